#pragma once

// What a backend (x11/ or dummy/) provides; exactly one is linked.
#include <QString>
#include <memory>

class QAbstractNativeEventFilter;
class QWindow;

namespace platform {
class Clipboard;
class DesktopActivity;
class FocusOffers;
class IconicHide;
class KeyboardLayout;
class LockKeys;
class WindowFrame;

namespace backend {
std::unique_ptr<KeyboardLayout> createKeyboardLayout(const QString& display);
std::unique_ptr<LockKeys> createLockKeys(const QString& display);
std::unique_ptr<Clipboard> createClipboard(const QString& display);
std::unique_ptr<Clipboard> createSelection(const QString& display);
std::unique_ptr<DesktopActivity> createDesktopActivity(const QString& display);
std::unique_ptr<WindowFrame> createWindowFrame(const QString& display);
// Watches the application's own connection; none where there is nothing to watch.
std::unique_ptr<QAbstractNativeEventFilter> createFocusOfferFilter(FocusOffers& offers);
// Hides window by iconifying it; none where there is no X11 connection.
std::unique_ptr<IconicHide> createIconicHide(QWindow& window);
// An XEmbed tray (the _NET_SYSTEM_TRAY_S0 selection's owner) runs on the application's display.
bool embeddedTrayPresent();
} // namespace backend
} // namespace platform
