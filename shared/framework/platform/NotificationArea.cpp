/*
 * Offers tray icons through a classic notify-icon call. Shell_NotifyIcon passes requests to the
 * current area, while mouse events come back through Deliver to a single sink. The sink is kept
 * apart from the area, so replacing the area leaves it in place.
 */
#include "platform/NotificationArea.h"

#include "platform/Service_p.h"
#include "platform/SystemTrayArea_p.h"

namespace platform {

namespace {
using AreaSlot = ServiceSlot<NotificationArea>;

NotifyMessageSink& sink()
{
    // Built on first use, so a sink can be set even during static initialization.
    static NotifyMessageSink s;
    return s;
}
} // namespace

NotificationArea::~NotificationArea() = default;

NotificationArea& NotificationArea::instance()
{
    return AreaSlot::slot().get([] { return create(); });
}

void NotificationArea::setInstance(NotificationArea* area) { AreaSlot::slot().set(area); }

std::unique_ptr<NotificationArea> NotificationArea::create() { return std::make_unique<SystemTrayArea>(); }

void NotificationArea::SetMessageSink(NotifyMessageSink s) { sink() = std::move(s); }

void NotificationArea::Deliver(std::uintptr_t hWnd, UINT message, UINT id, TrayMouse event)
{
    // Calling an empty std::function throws, so events without a sink are dropped.
    if (sink())
        sink()(hWnd, message, id, static_cast<UINT>(event));
}

BOOL Shell_NotifyIcon(DWORD message, const NotifyIconData& data)
{
    NotificationArea& area = NotificationArea::instance();
    switch (message) {
    case NIM_ADD:
        return area.Add(data) ? TRUE : FALSE;
    case NIM_MODIFY:
        return area.Modify(data) ? TRUE : FALSE;
    case NIM_DELETE:
        return area.Delete(data) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

} // namespace platform
