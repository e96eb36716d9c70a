// The dummy backend: services with no desktop behind them.
#include "Backend_p.h"
#include "DummyClipboard.h"
#include "DummyDesktopActivity.h"
#include "DummyKeyboardLayout.h"
#include "DummyLockKeys.h"
#include "DummyWindowFrame.h"

namespace platform::backend {

std::unique_ptr<KeyboardLayout> createKeyboardLayout(const QString&) { return std::make_unique<DummyKeyboardLayout>(); }
std::unique_ptr<LockKeys> createLockKeys(const QString&) { return std::make_unique<DummyLockKeys>(); }
std::unique_ptr<Clipboard> createClipboard(const QString&) { return std::make_unique<DummyClipboard>(); }
std::unique_ptr<DesktopActivity> createDesktopActivity(const QString&) { return std::make_unique<DummyDesktopActivity>(); }
std::unique_ptr<WindowFrame> createWindowFrame(const QString&) { return std::make_unique<DummyWindowFrame>(); }

} // namespace platform::backend
