/*
 * Starts a private session bus and the accessibility launcher inside an X session, then reads
 * applications through a Python script that prints JSON. The constructor works in a fixed order:
 * the daemon, its address, the launcher, then a poll until the accessibility bus is announced; a
 * non-empty m_address at the end marks success. Each tree() call runs a new reader and yields a
 * snapshot, while an EventListener keeps one reader running and turns its lines into events.
 */
#include "accessibility-AtSpiBus.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace e2e {

namespace {

// Debian's own interpreter, where python3-pyatspi lives, whatever python3
// comes first on the PATH.
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kTreeScript = QStringLiteral(ACCESSIBILITY_TREE_SCRIPT);

// Asks the process to end and waits up to 3 s, then kills it and waits up to 2 s more, so the
// QProcess is normally not destroyed while its program still runs.
void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace

bool AccessibleNode::is(const QString& state) const
{
    return json.value(QStringLiteral("states")).toArray().contains(state);
}

std::vector<AccessibleNode> AccessibleNode::children() const
{
    std::vector<AccessibleNode> result;
    for (const QJsonValue& v : json.value(QStringLiteral("children")).toArray())
        result.push_back({v.toObject()});
    return result;
}

// The node itself is not tested. A match does not end the descent, so a matching object inside
// another matching one is returned too, after its parent.
std::vector<AccessibleNode> AccessibleNode::findAll(const std::function<bool(const AccessibleNode&)>& match) const
{
    std::vector<AccessibleNode> result;
    for (const AccessibleNode& child : children()) {
        if (match(child))
            result.push_back(child);
        for (AccessibleNode& below : child.findAll(match))
            result.push_back(std::move(below));
    }
    return result;
}

std::vector<AccessibleNode> AccessibleNode::findAll(const QString& role) const
{
    return findAll([&](const AccessibleNode& n) { return n.role() == role; });
}

std::string AccessibleNode::outline(int depth) const
{
    std::string out = std::string(static_cast<size_t>(depth) * 2, ' ') + role().toStdString() + " '" + name().toStdString() + "'";
    if (hasText())
        out += " text='" + text().toStdString() + "'";
    if (!description().isEmpty())
        out += " description='" + description().toStdString() + "'";
    for (const char* s : {"focused", "selected", "enabled", "showing"})
        if (is(QString::fromLatin1(s)))
            out += std::string(" [") + s + "]";
    out += "\n";
    for (const AccessibleNode& c : children())
        out += c.outline(depth + 1);
    return out;
}

AtSpiBus::AtSpiBus(XSession& session) : m_session(session)
{
    if (!session.isRunning())
        return;
    m_bus.setProcessEnvironment(session.environment());
    // --nofork keeps the daemon this object's own child, so that stop() reaches it;
    // --print-address=1 writes the address to standard output, where the wait below reads it.
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000))
        return;
    QString address;
    // A daemon that exits early ends the wait at once, with the address still empty.
    waitFor([&] {
        if (m_bus.canReadLine())
            address = QString::fromUtf8(m_bus.readLine()).trimmed();
        return !address.isEmpty() || m_bus.state() == QProcess::NotRunning;
    });
    if (address.isEmpty())
        return;
    // Set before the launcher starts, because environment() passes m_address on to it.
    m_address = address;

    // The launcher puts the accessibility bus's address on the session bus
    // (org.a11y.Bus) and on the X root window, where Qt and pyatspi look.
    m_launcher.setProcessEnvironment(environment());
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    const bool up = m_launcher.waitForStarted(5000) && waitFor([&] {
        int rc = 0;
        // A started launcher is not yet a usable bus: the property must hold a unix: address,
        // which the exit code alone would not show.
        const QString out = m_session.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("AT_SPI_BUS")}, &rc);
        return rc == 0 && out.contains(QStringLiteral("unix:"));
    });
    // Makes isRunning() false; the daemon may still run until the destructor stops it.
    if (!up)
        m_address.clear();
}

AtSpiBus::~AtSpiBus()
{
    // The launcher goes first, while the bus it is connected to still exists.
    stop(m_launcher);
    stop(m_bus);
}

QProcessEnvironment AtSpiBus::environment() const
{
    QProcessEnvironment env = m_session.environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    return env;
}

bool AtSpiBus::tree(const QString& application, AccessibleNode* root) const
{
    QProcess reader;
    reader.setProcessEnvironment(environment());
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(kPython, {kTreeScript, application});
    if (!reader.waitForFinished(20000)) {
        reader.kill();
        reader.waitForFinished(2000);
        return false;
    }
    // Output that is not a JSON object counts as a failed read and leaves root as it was.
    const QJsonDocument doc = QJsonDocument::fromJson(reader.readAllStandardOutput());
    if (!doc.isObject())
        return false;
    root->json = doc.object();
    return true;
}

EventListener::EventListener(const AtSpiBus& bus, const QString& application)
{
    m_reader.setProcessEnvironment(bus.environment());
    m_reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_reader.start(kPython, {kTreeScript, QStringLiteral("--events"), application});
    // Lines before "ready" are dropped; those after it stay buffered for events().
    m_listening = m_reader.waitForStarted(5000) && e2e::waitFor([&] {
        while (m_reader.canReadLine())
            if (m_reader.readLine().trimmed() == "ready")
                return true;
        return false;
    });
}

EventListener::~EventListener()
{
    stop(m_reader);
}

const std::vector<AccessibleEvent>& EventListener::events()
{
    // Takes complete lines only, so half an event waits for its rest. A line that is no JSON
    // object parses to an empty one and is skipped.
    while (m_reader.canReadLine()) {
        const QJsonObject o = QJsonDocument::fromJson(m_reader.readLine()).object();
        if (!o.isEmpty())
            m_events.push_back({o.value(QStringLiteral("type")).toString(), o.value(QStringLiteral("detail")).toInt(),
                                o.value(QStringLiteral("role")).toString(), o.value(QStringLiteral("name")).toString()});
    }
    return m_events;
}

bool EventListener::waitFor(const std::function<bool(const AccessibleEvent&)>& match, std::chrono::milliseconds deadline)
{
    // Tests all events since the listener started, not just new ones, so an event heard before
    // this call also satisfies it.
    return e2e::waitFor([&] {
        const auto& heard = events();
        return std::any_of(heard.begin(), heard.end(), match);
    }, deadline);
}

bool AtSpiBus::waitForTree(const QString& application, const std::function<bool(const AccessibleNode&)>& match,
                           AccessibleNode* root, std::chrono::milliseconds deadline) const
{
    // match sees only a tree that was read successfully. After a timeout root still holds the last
    // such tree, which failure messages can print.
    return waitFor([&] { return tree(application, root) && match(*root); }, deadline);
}

} // namespace e2e
