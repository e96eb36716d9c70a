/*
 * Carries a small set of Windows window, message and tray calls over to Qt's QSystemTrayIcon
 * within one process. A class must be registered before a window of it can be created; the window
 * then stays in a process-wide list until DestroyWindow, and its address serves as the HWND.
 * Shell_NotifyIconA hands icon requests to the current NotificationArea, and a click on an icon
 * comes back through SendMessageA to the window's procedure. The shared tables take no lock and
 * QSystemTrayIcon belongs to the GUI thread, so keep the calls there.
 */
#include "TrayShell.h"

#include <QSystemTrayIcon>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// The object an HWND points to; the procedure is copied from the class when the window is created.
struct NotifyWindow {
    CString className;
    CString title;
    WNDPROC proc = nullptr;
};

namespace {

constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLButtonDown = 0x0201, kLButtonUp = 0x0202, kLButtonDblClk = 0x0203;
constexpr UINT kRButtonDown = 0x0204, kRButtonUp = 0x0205, kMButtonDown = 0x0207, kMButtonUp = 0x0208;

std::map<CString, UINT>& registeredMessages()
{
    static std::map<CString, UINT> messages;
    return messages;
}

std::map<CString, WNDCLASSA>& registeredClasses()
{
    static std::map<CString, WNDCLASSA> classes;
    return classes;
}

// Owns the windows. Each is allocated separately, so its address, which is the handle, stays the
// same when the vector grows or another window is erased.
std::vector<std::unique_ptr<NotifyWindow>>& liveWindows()
{
    static std::vector<std::unique_ptr<NotifyWindow>> windows;
    return windows;
}

// Compares addresses without following the handle, so null and the handle of a destroyed window
// can be asked about too.
bool isLive(HWND wnd)
{
    const auto& all = liveWindows();
    return wnd && std::any_of(all.begin(), all.end(), [wnd](const auto& w) { return w.get() == wnd; });
}

// The desktop's tray: one QSystemTrayIcon per (window, identifier). An icon
// added before a tray host exists docks when one appears (the order at log-on).
// Qt reports clicks, not presses; each becomes the press and the release.
class SystemTray final : public NotificationArea {
public:
    bool add(const NOTIFYICONDATA& data) override
    {
        // operator[] makes an empty slot for a new pair; a filled one means the icon is already
        // there, and the add is refused.
        auto& slot = m_icons[{data.hWnd, data.uID}];
        if (slot)
            return false;
        slot = std::make_unique<QSystemTrayIcon>();
        apply(*slot, data);
        // Copied out because the click handler runs long after data has gone. The callback message
        // is therefore fixed here: modify changes only the picture and the tip.
        const HWND wnd = data.hWnd;
        const UINT id = data.uID;
        const UINT message = data.uCallbackMessage;
        QObject::connect(slot.get(), &QSystemTrayIcon::activated, slot.get(),
                         [wnd, id, message](QSystemTrayIcon::ActivationReason reason) {
                             auto send = [&](UINT event) {
                                 // DestroyWindow leaves the window's icons in the tray, so a click
                                 // can arrive after its window has gone.
                                 if (isLive(wnd))
                                     SendMessageA(wnd, message, id, static_cast<LPARAM>(event));
                             };
                             switch (reason) {
                             case QSystemTrayIcon::Trigger: send(kLButtonDown); send(kLButtonUp); break;
                             case QSystemTrayIcon::Context: send(kRButtonDown); send(kRButtonUp); break;
                             // Sends this one message, without a press or release of its own.
                             case QSystemTrayIcon::DoubleClick: send(kLButtonDblClk); break;
                             case QSystemTrayIcon::MiddleClick: send(kMButtonDown); send(kMButtonUp); break;
                             default: break;
                             }
                         });
        slot->show();
        return true;
    }

    bool modify(const NOTIFYICONDATA& data) override
    {
        const auto it = m_icons.find({data.hWnd, data.uID});
        if (it == m_icons.end() || !it->second)
            return false;
        apply(*it->second, data);
        return true;
    }

    bool remove(const NOTIFYICONDATA& data) override
    {
        return m_icons.erase({data.hWnd, data.uID}) > 0;
    }

private:
    static void apply(QSystemTrayIcon& icon, const NOTIFYICONDATA& data)
    {
        if ((data.uFlags & NIF_ICON) && data.hIcon)
            icon.setIcon(*data.hIcon);
        // The strnlen bound keeps the read inside szTip even when the text fills it with no
        // terminating zero.
        if (data.uFlags & NIF_TIP)
            icon.setToolTip(QString::fromUtf8(data.szTip, static_cast<int>(strnlen(data.szTip, sizeof data.szTip))));
    }

    std::map<std::pair<HWND, UINT>, std::unique_ptr<QSystemTrayIcon>> m_icons;
};

NotificationArea* g_area = nullptr;

// The area set through SetNotificationArea wins; null brings back the desktop's tray.
NotificationArea& area()
{
    static SystemTray tray;
    return g_area ? *g_area : tray;
}

} // namespace

void SetNotificationArea(NotificationArea* newArea) { g_area = newArea; }

UINT RegisterWindowMessageA(const char* name)
{
    auto& messages = registeredMessages();
    const auto it = messages.find(name);
    if (it != messages.end())
        return it->second;
    // Names are never removed, so the count gives a fresh number: the first name gets 0xC000, the
    // second 0xC001, and a repeated name keeps its own.
    const UINT id = kFirstRegisteredMessage + static_cast<UINT>(messages.size());
    messages.emplace(name, id);
    return id;
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    auto& classes = registeredClasses();
    if (classes.count(wc->lpszClassName))
        return 0;
    classes.emplace(wc->lpszClassName, *wc);
    // Counted after the insertion, so the first class gets 0xC001; 0 is kept for failure,
    // including a name registered twice.
    return static_cast<ATOM>(kFirstRegisteredMessage + classes.size());
}

// Uses only the class name and title, and sends the new window no message. An unregistered class
// gives null.
HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD, int, int, int, int, HWND,
                     const void*, const void*, void*)
{
    const auto it = registeredClasses().find(className ? className : "");
    if (it == registeredClasses().end())
        return nullptr;
    auto wnd = std::make_unique<NotifyWindow>();
    wnd->className = className;
    wnd->title = title ? title : "";
    wnd->proc = it->second.lpfnWndProc;
    liveWindows().push_back(std::move(wnd));
    return liveWindows().back().get();
}

BOOL DestroyWindow(HWND wnd)
{
    auto& all = liveWindows();
    const auto it = std::find_if(all.begin(), all.end(), [wnd](const auto& w) { return w.get() == wnd; });
    if (it == all.end())
        return FALSE;
    all.erase(it);
    return TRUE;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

const void* GetModuleHandleA(const char*)
{
    static const char module = 0;
    return &module;
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data)
{
    // The size must match exactly, so a structure of another layout is refused before its fields
    // are read.
    if (!data || data->cbSize != NOTIFYICONDATA_SIZE)
        return FALSE;
    switch (message) {
    case NIM_ADD: return area().add(*data) ? TRUE : FALSE;
    case NIM_MODIFY: return area().modify(*data) ? TRUE : FALSE;
    case NIM_DELETE: return area().remove(*data) ? TRUE : FALSE;
    default: return FALSE;
    }
}

CString GetWindowText(HWND wnd) { return isLive(wnd) ? wnd->title : CString(); }
CString GetClassName(HWND wnd) { return isLive(wnd) ? wnd->className : CString(); }

// Calls the procedure directly and returns its result, so the handler has finished when this
// returns; a window that is not live gives 0.
LRESULT SendMessageA(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return isLive(wnd) && wnd->proc ? wnd->proc(wnd, message, wParam, lParam) : 0;
}
