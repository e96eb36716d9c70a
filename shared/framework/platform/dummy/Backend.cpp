// The dummy backend: services with no desktop behind them.
#include "Backend_p.h"
#include "DummyClipboard.h"
#include "DummyKeyboardLayout.h"
#include "DummyLockKeys.h"

namespace platform::backend {

std::unique_ptr<KeyboardLayout> createKeyboardLayout(const QString&) { return std::make_unique<DummyKeyboardLayout>(); }
std::unique_ptr<LockKeys> createLockKeys(const QString&) { return std::make_unique<DummyLockKeys>(); }
std::unique_ptr<Clipboard> createClipboard(const QString&) { return std::make_unique<DummyClipboard>(); }

} // namespace platform::backend
