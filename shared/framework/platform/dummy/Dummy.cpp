#include "platform/dummy/DummyClipboard.h"
#include "platform/dummy/DummyKeyboardLayout.h"
#include "platform/dummy/DummyLockKeys.h"
#include "platform/dummy/FakeNotificationArea.h"

namespace platform {

bool DummyKeyboardLayout::Activate(HKL hkl)
{
    // Recorded even when no group matches; a failure keeps the group locked before.
    m_requests.push_back(hkl);
    const int group = FindLayoutGroup(m_groups, hkl);
    if (group < 0)
        return false;
    m_locked = group;
    return true;
}

void DummyLockKeys::SetCapsLock(bool on)
{
    if (m_caps == on)
        return;
    m_caps = on;
    emit changed();
}

// The pointer leads into m_icons and is good only until that vector changes.
NotifyIconData* FakeNotificationArea::find(const NotifyIconData& data)
{
    for (NotifyIconData& icon : m_icons)
        if (icon.hWnd == data.hWnd && icon.uID == data.uID)
            return &icon;
    return nullptr;
}

bool FakeNotificationArea::Add(const NotifyIconData& data)
{
    m_calls.push_back({NIM_ADD, data});
    // A refused or duplicate add leaves the known icons as they were.
    if (!m_results[NIM_ADD] || find(data))
        return false;
    m_icons.push_back(data);
    return true;
}

bool FakeNotificationArea::Modify(const NotifyIconData& data)
{
    m_calls.push_back({NIM_MODIFY, data});
    NotifyIconData* icon = find(data);
    if (!m_results[NIM_MODIFY] || !icon)
        return false;
    if (data.uFlags & NIF_MESSAGE)
        icon->uCallbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        icon->hIcon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        icon->szTip = data.szTip;
    // Flags add up: an icon added with NIF_ICON and modified with NIF_TIP ends with both.
    icon->uFlags |= data.uFlags;
    return true;
}

bool FakeNotificationArea::Delete(const NotifyIconData& data)
{
    m_calls.push_back({NIM_DELETE, data});
    NotifyIconData* icon = find(data);
    if (!m_results[NIM_DELETE] || !icon)
        return false;
    // Turns the pointer back into an index, which erase needs as an iterator.
    m_icons.erase(m_icons.begin() + (icon - m_icons.data()));
    return true;
}

void FakeNotificationArea::SetResult(DWORD message, bool result)
{
    // Larger values would fall outside the three-element table and are ignored.
    if (message <= NIM_DELETE)
        m_results[message] = result;
}

bool FakeNotificationArea::SendMouseEvent(std::uintptr_t hWnd, TrayMouse event)
{
    for (const NotifyIconData& icon : m_icons) {
        if (icon.hWnd == hWnd) {
            // With several icons on one window, the one added first gets the event.
            Deliver(icon.hWnd, icon.uCallbackMessage, icon.uID, event);
            return true;
        }
    }
    return false;
}

} // namespace platform
