#pragma once

// Hides a top-level window by asking the window manager to iconify it
// instead of withdrawing it: the window stays managed (framed) between
// shows, so that a show is a map, not a new manage (openbox frames a window
// anew in ~70 round trips). While hidden the window is out of the user's
// way: it takes no input and no focus offers, and asks to be left out of
// taskbars and pagers, so that no switcher lists it and the window manager
// never gives it the focus. Done where the window manager is known to keep
// such a window out of reach (openbox); hide() says where it is not
// (another window manager, none, Xwayland).
//
//   auto hiding = platform::IconicHide::create(widget->windowHandle());
//   if (!hiding || !hiding->hide()) widget->hide();
//   ...
//   hiding->show();
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <memory>

namespace platform {

class IconicHide : public QObject {
    Q_OBJECT
public:
    // Null where windows are never hidden this way (no X11 connection).
    static std::unique_ptr<IconicHide> create(QWindow* window);
    ~IconicHide() override;

    // Makes the window unreachable and asks to iconify it; false, with
    // nothing changed, where that is not done.
    virtual bool hide() = 0;
    // Maps it again, then makes it reachable as before the hide; the window
    // takes input as its flags say (Qt::WindowDoesNotAcceptFocus). Hidden,
    // it is on every desktop, so that it shows on the desktop shown now.
    virtual void show() = 0;
    // Between a hide that took and the next show.
    virtual bool isHidden() const = 0;

signals:
    // A window manager that ignores the request leaves the window on the
    // screen: told a moment after such a hide, so that the window is hidden
    // another way.
    void notIconified();

protected:
    IconicHide() = default;
};

} // namespace platform
