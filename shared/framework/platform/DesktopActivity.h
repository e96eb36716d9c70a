#pragma once

// What the user does elsewhere on the desktop, seen without taking anything
// from other programs: mouse button presses anywhere on the screen (no
// pointer grab) and changes of the active window.
//
//   connect(&platform::DesktopActivity::instance(), &platform::DesktopActivity::buttonPressed,
//           this, [this](quintptr window) { if (!isOurs(window)) hide(); });
//
// Windows are the desktop's window ids (QWindow::winId() for our own).
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace platform {

// One process-wide instance, replaceable by tests. Lives on the UI thread.
class DesktopActivity : public QObject {
    Q_OBJECT
public:
    ~DesktopActivity() override;

    static DesktopActivity& instance();
    // Test hook: instance() returns activity (not owned) until set back to nullptr.
    static void setInstance(DesktopActivity* activity);
    // A backend on the named X display ("" = the application's); without a
    // display it never reports anything.
    static std::unique_ptr<DesktopActivity> create(const QString& display = {});

signals:
    // A left, middle or right button went down; window is the innermost
    // window under the pointer (0 when unknown). Wheel turns do not count.
    void buttonPressed(quintptr window);
    // Another window became active, or the keyboard focus went to no window
    // at all and stayed there (window 0), as when a window of another display
    // server takes it. A change may be reported some time after it happened
    // (the focus must stay on no window first): changedAt says when it did,
    // so that a listener can tell a change older than what it did since.
    void activeWindowChanged(quintptr window, std::chrono::steady_clock::time_point changedAt);

protected:
    // Backend hook: begin watching; called once, on the first connection.
    virtual void StartWatching() {}

    void connectNotify(const QMetaMethod& signal) override;

private:
    bool m_watching = false;
};

} // namespace platform
