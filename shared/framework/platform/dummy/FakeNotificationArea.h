#pragma once

// A notification area for tests: records every call, answers as told, and
// sends mouse events to an icon's window like the real tray does.
#include <vector>

#include "platform/NotificationArea.h"

namespace platform {

class FakeNotificationArea : public NotificationArea {
public:
    struct Call {
        DWORD message; // NIM_ADD, NIM_MODIFY, NIM_DELETE
        NotifyIconData data;
    };

    // NotificationArea: recorded, then answered by the table of SetResult
    // (true by default). A successful add makes the icon known, a successful
    // delete forgets it.
    bool Add(const NotifyIconData& data) override;
    bool Modify(const NotifyIconData& data) override;
    bool Delete(const NotifyIconData& data) override;
    bool HostPresent() const override { return m_hostPresent; }

    // The answer for later calls of message.
    void SetResult(DWORD message, bool result);
    const std::vector<Call>& Calls() const { return m_calls; }
    // The icons added and not deleted.
    const std::vector<NotifyIconData>& Icons() const { return m_icons; }

    // Delivers a mouse event for the icon of window hWnd (its last callback
    // message and id) to the message sink; false when there is no such icon.
    bool SendMouseEvent(std::uintptr_t hWnd, TrayMouse event);

private:
    NotifyIconData* find(const NotifyIconData& data);

    std::vector<Call> m_calls;
    std::vector<NotifyIconData> m_icons;
    bool m_results[3] = {true, true, true};
    bool m_hostPresent = true;
};

} // namespace platform
