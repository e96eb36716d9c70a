/*
 * Emulates the few window calls a tray icon needs, on three process-wide tables: message names,
 * window classes and live windows. CreateWindowExA copies the procedure of a registered class into
 * a new window and connects the notification area's events to SendMessageA. That calls the
 * procedure only while the window is in the live table, so events for a destroyed window are
 * dropped.
 */
#include "platform/TrayShell.h"

#include "platform/NotificationArea.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// Its address is the HWND, so it must not move while it lives.
struct NotifyWindow {
    CString className;
    CString title;
    WNDPROC proc = nullptr;
};

namespace {

constexpr UINT kFirstRegisteredMessage = 0xC000;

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

// Held by pointer, so growth of the vector leaves the handles valid.
std::vector<std::unique_ptr<NotifyWindow>>& liveWindows()
{
    static std::vector<std::unique_ptr<NotifyWindow>> windows;
    return windows;
}

// Compares addresses without following wnd, so a stale handle may be passed.
bool isLive(HWND wnd)
{
    const auto& all = liveWindows();
    return wnd && std::any_of(all.begin(), all.end(), [wnd](const auto& w) { return w.get() == wnd; });
}

// The notification area delivers an icon's mouse events to its window.
void routeTrayEventsToWindows()
{
    // The static's initializer installs the sink once, however many windows are made. The icon's
    // id arrives as wParam, the mouse event as lParam.
    static const bool routed = [] {
        platform::NotificationArea::SetMessageSink([](std::uintptr_t wnd, UINT message, UINT id, UINT event) {
            SendMessageA(reinterpret_cast<HWND>(wnd), message, id, static_cast<LPARAM>(event));
        });
        return true;
    }();
    (void)routed;
}

} // namespace

UINT RegisterWindowMessageA(const char* name)
{
    auto& messages = registeredMessages();
    const auto it = messages.find(name);
    if (it != messages.end())
        return it->second;
    // Ids count up from the base: the first name gets 0xC000, the second 0xC001, and a repeated
    // name its earlier id.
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
    // Copies the structure but not the strings it points to; later only lpfnWndProc is read.
    classes.emplace(wc->lpszClassName, *wc);
    // Counted after the insertion, so the first class gets 0xC001 and 0 stays free for failure.
    return static_cast<ATOM>(kFirstRegisteredMessage + classes.size());
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD, int, int, int, int, HWND,
                     const void*, const void*, void*)
{
    // The class must be registered before; the procedure gets no message about creation.
    const auto it = registeredClasses().find(className ? className : "");
    if (it == registeredClasses().end())
        return nullptr;
    auto wnd = std::make_unique<NotifyWindow>();
    wnd->className = className;
    wnd->title = title ? title : "";
    wnd->proc = it->second.lpfnWndProc;
    liveWindows().push_back(std::move(wnd));
    routeTrayEventsToWindows();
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
    // Only the address matters: a non-null token, the same for any name.
    static const char module = 0;
    return &module;
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data)
{
    // Compared with the fixed 88, not with sizeof, so callers must set NOTIFYICONDATA_SIZE.
    if (!data || data->cbSize != NOTIFYICONDATA_SIZE)
        return FALSE;
    platform::NotifyIconData icon;
    icon.hWnd = reinterpret_cast<std::uintptr_t>(data->hWnd);
    icon.uID = data->uID;
    icon.uFlags = data->uFlags;
    icon.uCallbackMessage = data->uCallbackMessage;
    if ((data->uFlags & NIF_ICON) && data->hIcon)
        icon.hIcon = *data->hIcon;
    // A tip that fills all 64 bytes needs no terminator.
    if (data->uFlags & NIF_TIP)
        icon.szTip.assign(data->szTip, strnlen(data->szTip, sizeof data->szTip));
    return platform::Shell_NotifyIcon(message, icon);
}

CString GetWindowText(HWND wnd) { return isLive(wnd) ? wnd->title : CString(); }
CString GetClassName(HWND wnd) { return isLive(wnd) ? wnd->className : CString(); }

LRESULT SendMessageA(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return isLive(wnd) && wnd->proc ? wnd->proc(wnd, message, wParam, lParam) : 0;
}
