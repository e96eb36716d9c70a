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
std::unique_ptr<DesktopActivity> createDesktopActivity(const QString& display);
std::unique_ptr<WindowFrame> createWindowFrame(const QString& display);
} // namespace backend
} // namespace platform
