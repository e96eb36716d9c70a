#pragma once

// A Wayland session of its own for end-to-end tests: a headless sway with
// XWayland, run as an unprivileged user (sway refuses root: as root the
// tests run it as "nobody" and let their own X clients in with xhost). It
// ends with every process it started.
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace e2e {

class SwaySession {
public:
    // extraConfig: lines added to sway's configuration.
    explicit SwaySession(const QByteArray& extraConfig = {});
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Empty when the session runs; else why it cannot (a missing program).
    QString unavailable() const { return m_unavailable; }

    // For programs of this session: WAYLAND_DISPLAY, DISPLAY (XWayland), no
    // session bus, Qt left to choose its platform.
    QProcessEnvironment environment() const;
    QString xDisplay() const { return m_xDisplay; }

    QProcess* start(const QString& program, const QStringList& args = {}, const QProcessEnvironment& env = {});
    // Runs a client to its end; its standard output.
    QString run(const QString& program, const QStringList& args, int* exitCode = nullptr);
    // A sway command ("[title=\"x\"] focus"); true when sway accepted it.
    bool command(const QString& text);
    // The title of the focused window.
    QString focusedTitle();
    // Waits for a window of this title in sway's tree.
    bool waitForWindow(const QString& title);
    // Where sway shows the window of this title (invalid when it is not there).
    QRect windowRect(const QString& title);
    QSize outputSize();
    // The process holds a connection to this compositor.
    bool isClient(qint64 pid);

private:
    // The nodes of swaymsg -t type, depth first.
    std::vector<QJsonObject> tree(const char* type);
    bool launch(const QByteArray& extraConfig);

    QString m_unavailable;
    QString m_runtime; // sway's XDG_RUNTIME_DIR, owned by the user sway runs as
    QString m_waylandSocket;
    QString m_ipcSocket;
    QString m_xDisplay;
    QProcess* m_sway = nullptr;
    std::vector<std::unique_ptr<QProcess>> m_children;
};

} // namespace e2e
