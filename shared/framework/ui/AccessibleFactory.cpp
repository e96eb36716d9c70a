/*
 * Gives Qt accessible interfaces for two owner-drawn widgets and decides where accessibility
 * events go. The factory function is registered with Qt once, while announcing and the listening
 * check share a single replaceable sink that takes precedence over Qt.
 */
#include "AccessibleFactory_p.h"

#include <QAccessible>

#include <mutex>

#include "OwnerDrawButton.h"
#include "OwnerDrawButtonAccessible.h"
#include "OwnerDrawListBox.h"
#include "OwnerDrawListBoxAccessible.h"

namespace {

// Qt asks with each class name from the object's own up to QObject, so
// classes derived from these two get the same interfaces.
QAccessibleInterface* ownerDrawInterface(const QString& className, QObject* object)
{
    // The cast confirms the type behind the name; if it fails, null tells Qt to try elsewhere.
    if (className == QLatin1String("OwnerDrawListBox"))
        if (auto* list = qobject_cast<OwnerDrawListBox*>(object))
            return new OwnerDrawListBoxAccessible(list);
    if (className == QLatin1String("OwnerDrawButton"))
        if (auto* button = qobject_cast<OwnerDrawButton*>(object))
            return new OwnerDrawButtonAccessible(button);
    return nullptr;
}

// A local static is built on first use, so it is ready whatever the initialization order.
std::function<void(QAccessibleEvent&)>& announcementSink()
{
    static std::function<void(QAccessibleEvent&)> sink;
    return sink;
}

} // namespace

namespace afx {

bool accessibilityListening()
{
    // An installed sink counts as a listener even when no assistive tool is active.
    return announcementSink() || QAccessible::isActive();
}

void announceAccessibility(QAccessibleEvent& event)
{
    if (announcementSink())
        announcementSink()(event);
    else
        QAccessible::updateAccessibility(&event);
}

void setAccessibilityAnnouncementSink(std::function<void(QAccessibleEvent&)> sink)
{
    announcementSink() = std::move(sink);
}

void installAccessibleFactory()
{
    static std::once_flag once;
    // Repeated calls register the factory only once.
    std::call_once(once, [] { QAccessible::installFactory(ownerDrawInterface); });
}

} // namespace afx
