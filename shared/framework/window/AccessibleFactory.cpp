#include "window/AccessibleFactory_p.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>


#include "window/OwnerDrawButton.h"
#include "window/OwnerDrawButtonAccessible.h"
#include "window/OwnerDrawListBox.h"
#include "window/OwnerDrawListBoxAccessible.h"
#include "window/WidgetProperties_p.h"

namespace {

// Qt asks with each class name from the object's own up to QObject, so
// classes derived from these two get the same interfaces.
QAccessibleInterface* ownerDrawInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("OwnerDrawListBox"))
        if (auto* list = qobject_cast<OwnerDrawListBox*>(object))
            return new OwnerDrawListBoxAccessible(list);
    if (className == QLatin1String("OwnerDrawButton"))
        if (auto* button = qobject_cast<OwnerDrawButton*>(object))
            return new OwnerDrawButtonAccessible(button);
    // A dialog made from a template is a plain widget: readers are told it
    // is a dialog, so that they announce it when it comes up.
    if (className == QLatin1String("QWidget") && object->isWidgetType()) {
        auto* w = static_cast<QWidget*>(object);
        if (w->isWindow() && afx::widgetClass(w) == "#32770")
            return new QAccessibleWidget(w, QAccessible::Dialog);
    }
    return nullptr;
}

std::function<void(QAccessibleEvent&)>& announcementSink()
{
    static std::function<void(QAccessibleEvent&)> sink;
    return sink;
}

} // namespace

namespace afx {

bool accessibilityListening()
{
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
    // Qt's own widget factory comes with the application object; ours goes
    // in after it, so that it is asked first.
    static bool installed = false;
    if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    installed = true;
    QAccessible::installFactory(ownerDrawInterface);
}

} // namespace afx

