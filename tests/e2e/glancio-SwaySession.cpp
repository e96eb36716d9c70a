/*
 * Runs a headless sway with XWayland in a runtime folder of its own and lets tests start programs
 * in it and query it. The constructor checks for the needed programs and calls launch, which
 * writes the config, starts sway and waits for its sockets and X display; any failure leaves a
 * reason in m_unavailable. Programs then get those addresses through environment(). Questions
 * about windows, focus and outputs go through swaymsg, whose JSON replies tree() flattens into a
 * list. The destructor ends the programs, then sway, then removes the folder.
 */
#include "glancio-SwaySession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "glancio-XSession.h"

namespace e2e {

namespace {

// The user sway runs as, as setpriv arguments; empty when it is this one.
QStringList dropPrivileges(QString* unavailable, uid_t* uid, gid_t* gid)
{
    *uid = ::geteuid();
    *gid = ::getegid();
    // An empty list means either that no switch is needed or that none is possible; only the
    // second case sets unavailable, which launch checks.
    if (*uid != 0)
        return {};
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        *unavailable = QStringLiteral("running as root and no unprivileged user \"nobody\" to run sway as");
        return {};
    }
    *uid = nobody->pw_uid;
    *gid = nobody->pw_gid;
    // setpriv insists on a choice about supplementary groups when it changes the group. The
    // closing "--" lets the caller append the program and its own options.
    return {QStringLiteral("--reuid=%1").arg(*uid), QStringLiteral("--regid=%1").arg(*gid),
            QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

// The tree's nodes, depth first.
void collectWindows(const QJsonObject& node, std::vector<QJsonObject>& out)
{
    // Outputs, workspaces and containers are included along with windows, so callers pick by name
    // or focus.
    out.push_back(node);
    for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
            collectWindows(child.toObject(), out);
}

} // namespace

SwaySession::SwaySession(const QByteArray& extraConfig)
{
    // The first missing program is the one reported, and launch is then not tried. A reason set by
    // launch itself is kept in preference to the general one below.
    for (const char* program : {"sway", "swaymsg", "Xwayland", "wl-copy", "wl-paste", "wtype", "setpriv", "xhost", "xdotool", "ss"})
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty() && m_unavailable.isEmpty())
            m_unavailable = QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)").arg(QLatin1String(program));
    if (m_unavailable.isEmpty() && !launch(extraConfig) && m_unavailable.isEmpty())
        m_unavailable = QStringLiteral("headless sway did not start");
}

SwaySession::~SwaySession()
{
    // Clients go before the compositor they are connected to, and the folder goes last because
    // sway's sockets and log are in it.
    for (auto& p : m_children) {
        p->kill();
        p->waitForFinished(3000);
    }
    m_children.clear();
    if (m_sway) {
        // setpriv replaces itself with sway, so the signal reaches sway in both ways of starting
        // it.
        m_sway->terminate();
        if (!m_sway->waitForFinished(5000)) {
            m_sway->kill();
            m_sway->waitForFinished(3000);
        }
        delete m_sway;
    }
    if (!m_runtime.isEmpty())
        QDir(m_runtime).removeRecursively();
}

bool SwaySession::launch(const QByteArray& extraConfig)
{
    uid_t uid = 0;
    gid_t gid = 0;
    const QStringList asUser = dropPrivileges(&m_unavailable, &uid, &gid);
    if (!m_unavailable.isEmpty())
        return false;
    // A runtime folder of the user's own, outside any folder private to us.
    QByteArray templ = QFile::encodeName(QDir::tempPath() + QStringLiteral("/glancio-sway-XXXXXX"));
    // Replaces the X's in templ with the name it created, so the path may only be read from templ
    // afterwards.
    if (!::mkdtemp(templ.data()))
        return false;
    // Stored before the next steps can fail, so the destructor removes the folder in those cases
    // too.
    m_runtime = QFile::decodeName(templ);
    if (::chown(templ.constData(), uid, gid) != 0 || ::chmod(templ.constData(), 0700) != 0)
        return false;
    const QString config = m_runtime + QStringLiteral("/config");
    const QString displayFile = m_runtime + QStringLiteral("/display");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("xwayland enable\noutput HEADLESS-1 resolution 1280x800\n");
    // sway picks the X display number itself; a command it runs is how that number gets back to
    // launch.
    file.write("exec echo \"$DISPLAY\" > " + QFile::encodeName(displayFile) + "\n");
    file.write(extraConfig);
    file.close();
    ::chown(QFile::encodeName(config).constData(), uid, gid);

    // Starts empty instead of from this process's environment, so no display or session setting of
    // the desktop running the tests reaches sway.
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), m_runtime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    // Software rendering, so no graphics device is needed.
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_sway = new QProcess;
    m_sway->setProcessEnvironment(env);
    m_sway->setStandardOutputFile(QProcess::nullDevice());
    m_sway->setStandardErrorFile(m_runtime + QStringLiteral("/sway.log"));
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (asUser.isEmpty())
        m_sway->start(sway, {QStringLiteral("-c"), config});
    else
        m_sway->start(QStandardPaths::findExecutable(QStringLiteral("setpriv")), asUser + QStringList{sway, QStringLiteral("-c"), config});
    if (!m_sway->waitForStarted(5000))
        return false;

    const bool up = waitFor([&] {
        // A sway that has exited ends the wait at once instead of using up the 15 seconds; the
        // state is checked again below to tell this from success.
        if (m_sway->state() != QProcess::Running)
            return true;
        const QDir dir(m_runtime);
        const QStringList wayland = dir.entryList({QStringLiteral("wayland-*")}, QDir::System);
        const QStringList ipc = dir.entryList({QStringLiteral("sway-ipc.*")}, QDir::System);
        QFile display(displayFile);
        for (const QString& name : wayland)
            if (!name.endsWith(QLatin1String(".lock")))
                m_waylandSocket = dir.filePath(name);
        if (!ipc.isEmpty())
            m_ipcSocket = dir.filePath(ipc.first());
        // The shell creates the file before it writes to it, so an empty read just means another
        // round.
        if (display.open(QIODevice::ReadOnly))
            m_xDisplay = QString::fromLocal8Bit(display.readAll()).trimmed();
        return !m_waylandSocket.isEmpty() && !m_ipcSocket.isEmpty() && !m_xDisplay.isEmpty();
    }, 15s);
    if (!up || m_sway->state() != QProcess::Running)
        return false;

    // A keyboard for the whole session: the seat has no input device, and a
    // program started without a keyboard would miss wtype's first keys.
    start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("3600000")});
    // In the Wayland protocol 2 is the keyboard bit of a seat's capabilities, so this waits until
    // wtype's virtual keyboard has arrived. wtype's sleep of 3600000 ms holds it for an hour.
    if (!waitFor([&] {
            return run(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_ipcSocket, QStringLiteral("-t"), QStringLiteral("get_seats")})
                .contains(QLatin1String("\"capabilities\": 2"));
        }))
        return false;

    // XWayland lets only sway's user in; as root, let this process's user in too.
    if (!asUser.isEmpty()) {
        // xhost must run as sway's user, who already has access. It is repeated until it succeeds,
        // and naming root is right because this branch is reached only with user id 0.
        QProcessEnvironment xenv = env;
        xenv.insert(QStringLiteral("DISPLAY"), m_xDisplay);
        return waitFor([&] {
            QProcess xhost;
            xhost.setProcessEnvironment(xenv);
            xhost.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                        asUser + QStringList{QStringLiteral("xhost"), QStringLiteral("+si:localuser:root")});
            return xhost.waitForFinished(5000) && xhost.exitCode() == 0;
        }, 15s);
    }
    return true;
}

QProcessEnvironment SwaySession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The socket's full path, which libwayland accepts in place of a name. A bare name would be
    // looked up in the caller's XDG_RUNTIME_DIR, which is not sway's folder.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandSocket);
    env.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    // Without these two, a Qt program chooses its platform itself and does not inherit the address
    // of the tester's session bus.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

QProcess* SwaySession::start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env.isEmpty() ? environment() : env);
    p->start(program, args);
    p->waitForStarted(5000);
    // The session owns the process, so the pointer returned stays good until the session is
    // destroyed. A program that failed to start is returned as well; its state tells.
    m_children.push_back(std::move(p));
    return m_children.back().get();
}

QString SwaySession::run(const QString& program, const QStringList& args, int* exitCode)
{
    return runClient(environment(), program, args, exitCode);
}

bool SwaySession::command(const QString& text)
{
    const QString out = run(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_ipcSocket, text});
    // swaymsg answers with one result per command and a single success is enough here, so text
    // should hold one command.
    return out.contains(QLatin1String("\"success\": true"));
}

std::vector<QJsonObject> SwaySession::tree(const char* type)
{
    const QJsonDocument doc = QJsonDocument::fromJson(
        run(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_ipcSocket, QStringLiteral("-t"), QLatin1String(type)}).toUtf8());
    std::vector<QJsonObject> nodes;
    // get_outputs replies with an array, get_tree with one nested object. A reply that is not JSON
    // yields a single empty node, in which callers find no fields.
    if (doc.isArray())
        for (const QJsonValue& v : doc.array())
            nodes.push_back(v.toObject());
    else
        collectWindows(doc.object(), nodes);
    return nodes;
}

QString SwaySession::focusedTitle()
{
    // An empty workspace can hold the focus itself, and then its name is returned.
    for (const QJsonObject& node : tree("get_tree"))
        if (node.value(QLatin1String("focused")).toBool())
            return node.value(QLatin1String("name")).toString();
    return {};
}

bool SwaySession::waitForWindow(const QString& title)
{
    // A missing window gives a default QRect, which is not valid, and so does one that still has
    // no width or height.
    return waitFor([&] { return windowRect(title).isValid(); });
}

QRect SwaySession::windowRect(const QString& title)
{
    for (const QJsonObject& node : tree("get_tree"))
        if (node.value(QLatin1String("name")).toString() == title) {
            const QJsonObject r = node.value(QLatin1String("rect")).toObject();
            return {r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                    r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt()};
        }
    return {};
}

bool SwaySession::isClient(qint64 pid)
{
    QSet<QString> sockets; // the process's, as "socket:[inode]"
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // A socket's link leads to no real file, so it is listed only with QDir::System. From
    // "socket:[12345]" the set keeps 12345. A process whose folder cannot be read leaves the set
    // empty and the answer false.
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (const QString target = fd.symLinkTarget(); target.contains(QLatin1String("socket:[")))
            sockets.insert(target.section(QLatin1Char('['), 1).chopped(1));
    // ss lists the compositor's end of each connection: its socket's path, then the peer's inode.
    const QString list = run(QStringLiteral("ss"), {QStringLiteral("-x"), QStringLiteral("-H")});
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The fields run type, state, two queue sizes, path, own inode, "*", peer inode, which
        // puts the path at 4 and the client's inode at 7.
        if (f.size() >= 8 && f[4] == m_waylandSocket && sockets.contains(f[7]))
            return true;
    }
    return false;
}

QSize SwaySession::outputSize()
{
    for (const QJsonObject& output : tree("get_outputs")) {
        const QJsonObject r = output.value(QLatin1String("rect")).toObject();
        // Only the first output counts; with the config's resolution and no scaling that is 1280
        // by 800.
        return {r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt()};
    }
    return {};
}

} // namespace e2e
