/*
 * Gives a test a private X display and drives it by launching command-line programs and reading
 * their output. The constructor starts Xvfb and stores the display number, which environment()
 * hands to what is launched; an empty number marks a session that never came up. Long-running
 * programs go through start() and stay in m_children until the destructor ends them, newest first
 * and Xvfb last. Short commands go through run(), or through walkTree() when they walk the window
 * tree, and block until they finish. A running process need not have its window up yet, so the
 * window manager and tray host starts poll the display with waitFor().
 */
#include "glancio-XSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtCore/qtestsupport_core.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace e2e {

bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline)
{
    // cond may run blocking clients itself, as findWindows() does; the deadline is only looked at
    // between its calls, so a wait can overrun.
    return QTest::qWaitFor(cond, static_cast<int>(deadline.count()));
}

XSession::XSession()
{
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2];
    // On failure m_display stays empty and m_xvfb null: isRunning() is false and the destructor
    // has no server to end.
    if (::pipe(fds) != 0)
        return;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    m_xvfb = new QProcess;
    m_xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Xvfb inherits the pipe's write end, which has no close-on-exec flag, under the number given
    // after -displayfd. -noreset keeps the server from resetting whenever its last client leaves,
    // as happens between two short commands.
    m_xvfb->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    ::close(fds[1]);
    // With this process's copy of the write end closed, read() can report end of file when Xvfb
    // exits, which ends the loop before its 15 s are up.
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            // The number may come in pieces; the newline marks its end. "99\n" becomes display
            // ":99".
            number.append(buf, n);
            if (number.contains('\n'))
                break;
        }
    }
    ::close(fds[0]);
    number = number.trimmed();
    if (!number.isEmpty())
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
}

XSession::~XSession()
{
    m_clipboardOwner = nullptr;
    // Newest first, so that programs end before the window manager they were started under. Each
    // gets 2 s to end by itself before it is killed.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        QProcess* p = it->get();
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(2000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }
    // From here on the pointers that start() returned are invalid.
    m_children.clear();
    if (m_xvfb) {
        m_xvfb->terminate();
        if (!m_xvfb->waitForFinished(3000)) {
            m_xvfb->kill();
            m_xvfb->waitForFinished(2000);
        }
        delete m_xvfb;
    }
    // The check matters: QDir takes an empty path as the current directory, which would then be
    // deleted.
    if (!m_wmConfig.isEmpty())
        QDir(m_wmConfig).removeRecursively();
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // With these two left in, programs could reach the Wayland display or session bus of whoever
    // runs the tests.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

QProcess* XSession::start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    auto p = std::make_unique<QProcess>();
    // A given env replaces environment() as a whole, so it has to carry DISPLAY itself; callers
    // build theirs from environment().
    p->setProcessEnvironment(env.isEmpty() ? environment() : env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(program, args);
    // A failed start is not reported here: the pointer is never null, and callers look at state().
    p->waitForStarted(5000);
    // The vector holds pointers, so its growth does not move a QProcess and those handed out
    // earlier stay valid.
    m_children.push_back(std::move(p));
    return m_children.back().get();
}

QString runClient(const QProcessEnvironment& env, const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // p is local, so a client still running after 10 s is killed when the function returns.
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString XSession::run(const QString& program, const QStringList& args, int* exitCode)
{
    return runClient(environment(), program, args, exitCode);
}

bool XSession::startWindowManager(WindowManager which)
{
    QProcess* wm = nullptr;
    if (which == WindowManager::openbox) {
        // Its own defaults: no configuration of the user's is read.
        wm = start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    } else {
        // IceWM without its own task bar, so that trayer is the only tray host.
        m_wmConfig = QDir::tempPath() + QStringLiteral("/glancio-e2e-icewm-") + m_display.mid(1);
        // The display number without its colon keeps parallel sessions apart: ":99" gives a folder
        // ending in "-99".
        QDir().mkpath(m_wmConfig);
        QFile prefs(m_wmConfig + QStringLiteral("/preferences"));
        if (prefs.open(QIODevice::WriteOnly))
            prefs.write("ShowTaskBar=0\nTaskBarShowTray=0\nDesktopBackgroundColor=\"#3a6ea5\"\n");
        // Closing flushes the preferences to disk before icewm starts and reads them.
        prefs.close();
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("ICEWM_PRIVCFG"), m_wmConfig);
        wm = start(QStringLiteral("icewm"), {}, env);
    }
    if (wm->state() != QProcess::Running)
        return false;
    // A window manager that follows EWMH sets this property on the root window once it is in
    // charge. xprop can exit with 0 when the property is missing, so its text is checked too.
    return waitFor([&] {
        int rc = 0;
        const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &rc);
        return rc == 0 && out.contains(QStringLiteral("window id"));
    });
}

QString XSession::focusedWindow()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed();
}

bool XSession::activate(const QString& titleRegex)
{
    QStringList windows;
    if (!waitFor([&] { return !(windows = findWindows(titleRegex)).isEmpty(); }))
        return false;
    int rc = 0;
    // --sync waits until the window is active, so that keys sent next reach it. Of several matches
    // the first is taken.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.front()}, &rc);
    return rc == 0;
}

bool XSession::startTrayHost()
{
    // Now and then trayer's panel window stays unmapped when it comes up
    // right after the window manager; a second start maps it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The trayer of the previous attempt must be gone first, as only one program can own the
        // system tray. Its QProcess stays in m_children.
        if (m_trayer && m_trayer->state() != QProcess::NotRunning) {
            m_trayer->terminate();
            m_trayer->waitForFinished(3000);
        }
        m_trayer = start(QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                          QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                          QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                          QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true"),
                          QStringLiteral("--transparent"), QStringLiteral("false"), QStringLiteral("--tint"),
                          QStringLiteral("0x303030")});
        if (m_trayer->state() != QProcess::Running)
            return false;
        // Long enough for a loaded machine: a restart only helps a panel that stays unmapped.
        if (waitFor([&] { return !findWindowsByClass(QStringLiteral("^trayer$")).isEmpty(); }, 15s))
            return true;
    }
    return false;
}

void XSession::stopTrayHost()
{
    if (m_trayer && m_trayer->state() != QProcess::NotRunning) {
        m_trayer->terminate();
        m_trayer->waitForFinished(3000);
    }
}

bool XSession::paintDesktop()
{
    // A gradient with a checker pattern rather than one colour, so that the
    // popup's shape and edge show against it.
    const QString image = QDir::tempPath() + QStringLiteral("/glancio-e2e-desktop-") + m_display.mid(1) + QStringLiteral(".png");
    int rc = 0;
    // The part in parentheses is a second image, a checkerboard at 15% opacity, which -composite
    // lays over the gradient. Both have the size of the Xvfb screen.
    run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1024x768"), QStringLiteral("gradient:#1d4e89-#7fb2e5"),
                                    QStringLiteral("("), QStringLiteral("-size"), QStringLiteral("1024x768"), QStringLiteral("pattern:checkerboard"),
                                    QStringLiteral("-alpha"), QStringLiteral("set"), QStringLiteral("-channel"), QStringLiteral("A"),
                                    QStringLiteral("-evaluate"), QStringLiteral("set"), QStringLiteral("15%"), QStringLiteral(")"),
                                    QStringLiteral("-composite"), image}, &rc);
    if (rc != 0)
        return false;
    // display sets the root window's background and exits with 1 all the same.
    run(QStringLiteral("display"), {QStringLiteral("-window"), QStringLiteral("root"), image}, &rc);
    QFile::remove(image);
    // The exit code says nothing here, so a pixel decides: black means that the root window still
    // has no background.
    const QImage shot = screenshot();
    return !shot.isNull() && shot.pixel(10, 10) != qRgb(0, 0, 0);
}

bool XSession::copyText(const QByteArray& text)
{
    if (m_clipboardOwner && m_clipboardOwner->state() != QProcess::NotRunning) {
        m_clipboardOwner->kill();
        m_clipboardOwner->waitForFinished(2000);
    }
    // -quiet keeps xclip in the foreground. It would otherwise fork away, and the state of this
    // process would not tell whether the text is still served.
    QProcess* p = start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    if (p->state() != QProcess::Running)
        return false;
    // xclip serves once it has read all of its input. Handed over here, not
    // a pipe's worth at each turn of the caller's event loop, which made a
    // large text take longer than the waits that follow it on a busy machine.
    p->write(text);
    // One wait may write only part of the text, so the 30 s bound a single step and not the whole
    // copy.
    while (p->bytesToWrite() > 0 && p->state() == QProcess::Running)
        if (!p->waitForBytesWritten(30000))
            return false;
    // End of input tells xclip that the text is complete; until then it goes on reading and serves
    // nothing.
    p->closeWriteChannel();
    m_clipboardOwner = p;
    return true;
}

QString walkTree(const QProcessEnvironment& env, const QString& program, const QStringList& args)
{
    // Other programs' windows come and go (xclip makes one per copy); xdotool
    // and xwininfo end with BadWindow when one goes while they walk the tree.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        p.waitForFinished(10000);
        // The error text decides, not the exit code, so a search without matches is a valid answer
        // and returns at once.
        if (!p.readAllStandardError().contains("X Error"))
            return QString::fromUtf8(p.readAllStandardOutput());
    }
    // After 20 broken walks callers get the same empty result as for no windows.
    return {};
}

QStringList XSession::findWindows(const QString& nameRegex, bool onlyVisible)
{
    QStringList args{QStringLiteral("search")};
    if (onlyVisible)
        args << QStringLiteral("--onlyvisible");
    args << QStringLiteral("--name") << nameRegex;
    // "12\n34\n" gives two ids. Skipping empty parts makes empty output an empty list, which the
    // isEmpty() checks of callers rely on.
    return walkTree(environment(), QStringLiteral("xdotool"), args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList XSession::findWindowsByClass(const QString& classRegex, bool onlyVisible)
{
    QStringList args{QStringLiteral("search")};
    if (onlyVisible)
        args << QStringLiteral("--onlyvisible");
    args << QStringLiteral("--class") << classRegex;
    return walkTree(environment(), QStringLiteral("xdotool"), args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

WindowGeometry XSession::geometry(const QString& windowId)
{
    const QString out = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    WindowGeometry g;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const auto kv = line.split(QLatin1Char('='));
        // --shell prints lines such as "WIDTH=120". For an unknown window nothing matches, g stays
        // all zero and valid() is false.
        if (kv.size() != 2)
            continue;
        const int v = kv[1].toInt();
        if (kv[0] == QLatin1String("X")) g.x = v;
        else if (kv[0] == QLatin1String("Y")) g.y = v;
        else if (kv[0] == QLatin1String("WIDTH")) g.width = v;
        else if (kv[0] == QLatin1String("HEIGHT")) g.height = v;
    }
    return g;
}

std::vector<WindowGeometry> XSession::trayIcons(WindowGeometry* panel)
{
    // trayer's panel window holds the embedded icons as its children; the
    // tree lists each with its size and absolute position.
    std::vector<WindowGeometry> icons;
    const QString out = walkTree(environment(), QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    // In `  0x1400003 "panel": ("panel" "trayer")  120x24+0+0  +904+744` the groups are indent,
    // id, name with class, width 120, height 24, then absolute x 904 and y 744. The position
    // relative to the parent is skipped.
    static const QRegularExpression line(QStringLiteral(R"(^(\s+)(0x[0-9a-f]+) (.*?)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)"));
    int panelIndent = -1;
    for (const QString& text : out.split(QLatin1Char('\n'))) {
        const auto m = line.match(text);
        if (!m.hasMatch())
            continue;
        const int indent = static_cast<int>(m.captured(1).size());
        // Depth shows in the indent: with the panel at 5, lines at 8 or 11 are inside it, and the
        // next one at 5 or less ends it.
        if (panelIndent >= 0 && indent <= panelIndent)
            panelIndent = -1;
        if (m.captured(3).contains(QLatin1String("(\"panel\" \"trayer\")"))) {
            panelIndent = indent;
            if (panel)
                *panel = {m.captured(6).toInt(), m.captured(7).toInt(), m.captured(4).toInt(), m.captured(5).toInt()};
            continue;
        }
        if (panelIndent < 0)
            continue;
        WindowGeometry g{m.captured(6).toInt(), m.captured(7).toInt(), m.captured(4).toInt(), m.captured(5).toInt()};
        // Drops helper windows and wide containers: 24x24 passes, 1x1 and 120x24 do not.
        if (g.width < 8 || g.height < 8 || g.width > 64)
            continue;
        // Only an icon on screen takes clicks.
        const QString state = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m.captured(2)});
        if (state.contains(QLatin1String("Map State: IsViewable")))
            icons.push_back(g);
    }
    return icons;
}

bool XSession::click(int x, int y, int button)
{
    int rc = 0;
    // x and y are screen coordinates, as trayIcons() returns them.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                    QStringLiteral("click"), QString::number(button)}, &rc);
    return rc == 0;
}

bool XSession::key(const QString& keys)
{
    int rc = 0;
    // The keys go to whichever window has the focus, so activate() comes first where that matters.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}, &rc);
    return rc == 0;
}

bool XSession::type(const QString& text)
{
    int rc = 0;
    // At 20 ms a key, some 500 characters take the whole 10 s that run() waits.
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}, &rc);
    return rc == 0;
}

QImage XSession::screenshot()
{
    // Not through run(), which decodes output as UTF-8 and would spoil the PNG bytes.
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    p.waitForFinished(15000);
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}

QString XSession::saveScreenshot(const QString& path)
{
    const QImage image = screenshot();
    // The condition covers both checks: a null image or a failed save gives an empty string.
    return !image.isNull() && image.save(path) ? path : QString();
}

} // namespace e2e
