#pragma once

// The desktop's accessibility bus for end-to-end tests, private to one X
// session: a session bus of its own (dbus-daemon --session), the accessibility
// bus on it (at-spi-bus-launcher, which starts the registry), and programs
// started with Qt's accessibility switched on. The trees are read as a screen
// reader reads them, through pyatspi (accessibility-tree.py).
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "glancio-XSession.h"

namespace e2e {

// One object of an application's tree, as accessibility-tree.py prints it.
struct AccessibleNode {
    QJsonObject json;

    QString role() const { return json.value(QStringLiteral("role")).toString(); }
    QString name() const { return json.value(QStringLiteral("name")).toString(); }
    QString description() const { return json.value(QStringLiteral("description")).toString(); }
    QString text() const { return json.value(QStringLiteral("text")).toString(); }
    bool hasText() const { return json.contains(QStringLiteral("text")); }
    bool is(const QString& state) const;
    std::vector<AccessibleNode> children() const;
    // Every object below this one (depth first) that matches.
    std::vector<AccessibleNode> findAll(const std::function<bool(const AccessibleNode&)>& match) const;
    std::vector<AccessibleNode> findAll(const QString& role) const;
    // One line per object, indented by depth: role, name, text, description
    // and the states that tests look at; for failure messages.
    std::string outline(int depth = 0) const;
};

// What a screen reader hears of one application: its focus and selection
// events, as they arrive.
struct AccessibleEvent {
    QString type;   // "focus:", "object:state-changed:selected", ...
    int detail = 0; // 1: the state was set, 0: cleared
    QString role;
    QString name;
};

class AtSpiBus;

class EventListener {
public:
    EventListener(const AtSpiBus& bus, const QString& application);
    ~EventListener();
    // True once it listens on the bus.
    bool isListening() const { return m_listening; }
    // Every event heard so far.
    const std::vector<AccessibleEvent>& events();
    // Waits until an event that matches has been heard.
    bool waitFor(const std::function<bool(const AccessibleEvent&)>& match, std::chrono::milliseconds deadline = 10s);

private:
    QProcess m_reader;
    bool m_listening = false;
    std::vector<AccessibleEvent> m_events;
};

class AtSpiBus {
public:
    explicit AtSpiBus(XSession& session);
    ~AtSpiBus();
    AtSpiBus(const AtSpiBus&) = delete;
    AtSpiBus& operator=(const AtSpiBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    // The session's environment with this bus and Qt's accessibility on.
    QProcessEnvironment environment() const;

    // The application's tree; false when it is not on the bus (yet).
    bool tree(const QString& application, AccessibleNode* root) const;
    // Reads the tree until match holds for it or the deadline passes; root
    // is the last tree read.
    bool waitForTree(const QString& application, const std::function<bool(const AccessibleNode&)>& match,
                     AccessibleNode* root, std::chrono::milliseconds deadline = 15s) const;

private:
    XSession& m_session;
    QString m_address;
    QProcess m_bus;
    QProcess m_launcher;
};

} // namespace e2e
