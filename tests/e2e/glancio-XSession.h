#pragma once

// An X session of its own for end-to-end tests: Xvfb on a free display, a
// window manager, a tray host, and the command-line X clients the tests drive
// the programs with (xclip, xdotool, ImageMagick's import). Every process it
// starts ends with it.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// Polls cond until it holds or the deadline passes, keeping Qt's events flowing.
// The default deadline allows for a machine loaded by parallel test runs; it
// only bounds a failure, a condition that holds ends the wait at once.
bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline = 30s);

// Runs a client to its end in env and returns its standard output; exitCode
// gets -1 when it did not end normally.
QString runClient(const QProcessEnvironment& env, const QString& program, const QStringList& args,
                  int* exitCode = nullptr);

// Runs a client that walks the window tree (xdotool search, xwininfo -tree)
// and returns its output; a walk that ended on a window gone meanwhile (an X
// error) is made again.
QString walkTree(const QProcessEnvironment& env, const QString& program, const QStringList& args);

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool valid() const { return width > 0 && height > 0; }
};

enum class WindowManager { icewm, openbox };

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }
    // The environment for programs on this display (the test's XDG folders, xcb).
    QProcessEnvironment environment() const;

    // IceWM or openbox at their defaults; true once it manages the screen.
    bool startWindowManager(WindowManager wm = WindowManager::icewm);
    // The window that has the keyboard focus, as xdotool names it.
    QString focusedWindow();
    // Gives the keyboard focus to a window whose title matches titleRegex,
    // once there is one; false when none came or it could not be activated.
    bool activate(const QString& titleRegex);
    // trayer at the bottom right; true once its window is mapped.
    bool startTrayHost();
    void stopTrayHost();
    // A desktop background, so that a screenshot shows the popup's shape.
    bool paintDesktop();

    // Starts a program on this display; it is killed when the session ends.
    QProcess* start(const QString& program, const QStringList& args = {},
                    const QProcessEnvironment& env = {});
    // Runs an X client to its end and returns its standard output.
    QString run(const QString& program, const QStringList& args, int* exitCode = nullptr);

    // Copies text to the CLIPBOARD selection with xclip, which keeps serving
    // it; returns once xclip has the whole text.
    bool copyText(const QByteArray& text);
    // Ids of the mapped windows whose name matches (xdotool search --name).
    QStringList findWindows(const QString& nameRegex, bool onlyVisible = true);
    QStringList findWindowsByClass(const QString& classRegex, bool onlyVisible = true);
    WindowGeometry geometry(const QString& windowId);
    // The embedded tray icons: the mapped children of the tray host's window;
    // panel, when given, gets that window's place.
    std::vector<WindowGeometry> trayIcons(WindowGeometry* panel = nullptr);
    bool click(int x, int y, int button = 1);
    bool key(const QString& keys);
    bool type(const QString& text);
    QImage screenshot();
    // Saves a screenshot and returns its path.
    QString saveScreenshot(const QString& path);

private:
    QString m_display;
    QProcess* m_xvfb = nullptr;
    QProcess* m_trayer = nullptr;
    std::vector<std::unique_ptr<QProcess>> m_children;
    QProcess* m_clipboardOwner = nullptr;
    QString m_wmConfig;
};

} // namespace e2e
