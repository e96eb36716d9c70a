// The dummy backend: services with no desktop behind them.
#include "platform/Backend_p.h"

#include <QAbstractNativeEventFilter>

#include "platform/IconicHide.h"

#include "platform/dummy/DummyClipboard.h"
#include "platform/dummy/DummyDesktopActivity.h"
#include "platform/dummy/DummyKeyboardLayout.h"
#include "platform/dummy/DummyLockKeys.h"
#include "platform/dummy/DummyWindowFrame.h"

namespace platform::backend {

// Starts without layout groups and with LockedGroup() at -1.
std::unique_ptr<KeyboardLayout> createKeyboardLayout(const QString&) { return std::make_unique<DummyKeyboardLayout>(); }
std::unique_ptr<LockKeys> createLockKeys(const QString&) { return std::make_unique<DummyLockKeys>(); }
std::unique_ptr<Clipboard> createClipboard(const QString&) { return std::make_unique<DummyClipboard>(); }
// A separate object from the clipboard's, so text injected into one is not signalled by the other.
std::unique_ptr<Clipboard> createSelection(const QString&) { return std::make_unique<DummyClipboard>(); }
std::unique_ptr<DesktopActivity> createDesktopActivity(const QString&) { return std::make_unique<DummyDesktopActivity>(); }
// CaptionHeight() is nullopt until a height is set, so value_or(19) yields 19.
std::unique_ptr<WindowFrame> createWindowFrame(const QString&) { return std::make_unique<DummyWindowFrame>(); }
// Null means there is no filter to install; callers must check before using it.
std::unique_ptr<QAbstractNativeEventFilter> createFocusOfferFilter(FocusOffers&) { return {}; }
std::unique_ptr<IconicHide> createIconicHide(QWindow&) { return {}; }
// Leaves SystemTrayArea::HostPresent to depend on the session bus alone.
bool embeddedTrayPresent() { return false; }

} // namespace platform::backend
