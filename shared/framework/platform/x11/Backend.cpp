// The x11 backend: XKB and XFixes on the display the application runs on.
// Off X (Qt's offscreen platform in tests, Wayland without XWayland) the
// services fall back to inert dummies.
#include <QGuiApplication>
#include <cstdlib>

#include "platform/Backend_p.h"
#include "platform/dummy/DummyClipboard.h"
#include "platform/dummy/DummyDesktopActivity.h"
#include "platform/dummy/DummyKeyboardLayout.h"
#include "platform/dummy/DummyLockKeys.h"
#include "platform/dummy/DummyWindowFrame.h"
#include "platform/wayland/SessionClipboard_p.h"
#include "platform/wayland/ToplevelActivationWatch_p.h"
#include "platform/x11/X11Clipboard_p.h"
#include "platform/x11/X11DesktopActivity_p.h"
#include "platform/x11/X11WindowFrame_p.h"
#include "platform/x11/Xkb_p.h"

namespace platform::backend {

namespace {
std::shared_ptr<x11::Connection> connectionFor(const QString& display)
{
    if (!display.isEmpty())
        return x11::Connection::open(display);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return x11::Connection::open(QString::fromLocal8Bit(qgetenv("DISPLAY")));
}
} // namespace

std::unique_ptr<KeyboardLayout> createKeyboardLayout(const QString& display)
{
    if (auto layout = x11::XkbKeyboardLayout::create(connectionFor(display)))
        return layout;
    return std::make_unique<DummyKeyboardLayout>();
}

std::unique_ptr<LockKeys> createLockKeys(const QString& display)
{
    if (auto keys = x11::XkbLockKeys::create(connectionFor(display)))
        return keys;
    return std::make_unique<DummyLockKeys>();
}

std::unique_ptr<Clipboard> createClipboard(const QString& display)
{
    std::unique_ptr<Clipboard> x11 = x11::X11Clipboard::create(connectionFor(display));
    if (!x11)
        x11 = std::make_unique<DummyClipboard>();
    // In a Wayland session the Wayland side is watched too, where it can be.
    if (display.isEmpty())
        if (auto wayland = wayland::WaylandClipboardWatch::create())
            return std::make_unique<wayland::SessionClipboard>(std::move(x11), std::move(wayland));
    return x11;
}

std::unique_ptr<Clipboard> createSelection(const QString& display)
{
    if (auto selection = x11::X11Clipboard::create(connectionFor(display), x11::X11Clipboard::Selection::primary))
        return selection;
    return std::make_unique<DummyClipboard>();
}

std::unique_ptr<DesktopActivity> createDesktopActivity(const QString& display)
{
    if (auto activity = x11::X11DesktopActivity::create(connectionFor(display))) {
        // In a Wayland session the compositor's activations are heard too, where it tells them.
        if (display.isEmpty())
            if (auto toplevels = wayland::ToplevelActivationWatch::create())
                activity->WatchToplevels(std::move(toplevels));
        return activity;
    }
    return std::make_unique<DummyDesktopActivity>();
}

std::unique_ptr<WindowFrame> createWindowFrame(const QString& display)
{
    if (auto frame = x11::X11WindowFrame::create(connectionFor(display)))
        return frame;
    return std::make_unique<DummyWindowFrame>();
}

bool embeddedTrayPresent()
{
    const std::shared_ptr<x11::Connection> connection = connectionFor({});
    if (!connection)
        return false;
    xcb_connection_t* c = connection->xcb();
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, connection->atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    const bool present = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return present;
}

} // namespace platform::backend
