#pragma once

// What a backend (x11/ or dummy/) provides; exactly one is linked.
#include <QString>
#include <memory>

namespace platform {
class Clipboard;
class DesktopActivity;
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
// An XEmbed tray (the _NET_SYSTEM_TRAY_S0 selection's owner) runs on the application's display.
bool embeddedTrayPresent();
} // namespace backend
} // namespace platform
