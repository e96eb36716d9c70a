/*
 * Puts icons into the notification area and turns their mouse messages into calls of virtual
 * handlers. The constructor links the object into the list at s_pFirstIcon and makes its hidden
 * window; UpdateIcon gives the shell that window and s_uNotifyMessage. Mouse events then reach
 * CTaskBarIconWindowProc, which finds the object by its window and passes the message to
 * HandleNotify. The window class and the message number are shared by all instances. The list and
 * these statics have no lock, so instances belong on one thread.
 */
#include "TaskBarIcon.h"

#include <cstring>

#include "window/Messages.h"

CTaskBarIcon* CTaskBarIcon::s_pFirstIcon = nullptr;
BOOL CTaskBarIcon::s_bClassRegistered = FALSE;
UINT CTaskBarIcon::s_uNotifyMessage = 0;

namespace {

using Handler = void (CTaskBarIcon::*)();

struct MouseEvent {
    UINT message;
    Handler handler;
};

// Each mouse event of the icon calls exactly one handler.
constexpr MouseEvent kMouseEvents[] = {
    {WM_MOUSEMOVE, &CTaskBarIcon::OnIconMouseMove},
    {WM_LBUTTONDOWN, &CTaskBarIcon::OnIconLButtonDown},
    {WM_LBUTTONUP, &CTaskBarIcon::OnIconLButtonUp},
    {WM_RBUTTONDOWN, &CTaskBarIcon::OnIconRButtonDown},
    {WM_RBUTTONUP, &CTaskBarIcon::OnIconRButtonUp},
    {WM_LBUTTONDBLCLK, &CTaskBarIcon::OnIconLButtonDblClk},
    {WM_RBUTTONDBLCLK, &CTaskBarIcon::OnIconRButtonDblClk},
};

} // namespace

CTaskBarIcon::CTaskBarIcon()
{
    // The walk goes over the links rather than the objects, so it ends at the null link to fill,
    // and an empty list needs no case of its own.
    CTaskBarIcon** link = &s_pFirstIcon;
    while (*link)
        link = &(*link)->m_pNext;
    *link = this;
    if (RegisterNotifyClass())
        m_hNotifyWnd = CreateNotifyWindow();
}

CTaskBarIcon::~CTaskBarIcon()
{
    // Leaving the list comes first: messages sent while the icon and window go away then find no
    // instance and get default handling, not a handler of a half-destroyed object.
    for (CTaskBarIcon** link = &s_pFirstIcon; *link; link = &(*link)->m_pNext) {
        if (*link == this) {
            *link = m_pNext;
            break;
        }
    }
    // The icon goes before the window, because the shell knows it by window handle and identifier.
    if (m_bIconAdded)
        RemoveIcon();
    if (m_hNotifyWnd) {
        DestroyWindow(m_hNotifyWnd);
        m_hNotifyWnd = nullptr;
    }
}

BOOL CTaskBarIcon::RegisterNotifyClass()
{
    if (s_bClassRegistered)
        return TRUE;
    s_uNotifyMessage = RegisterWindowMessageA(kNotifyMessageName);
    WNDCLASSA wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = CTaskBarIconWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClassName;
    // After a failure the flag stays FALSE, so the next instance tries to register again.
    s_bClassRegistered = RegisterClassA(&wc) != 0;
    return s_bClassRegistered;
}

HWND CTaskBarIcon::CreateNotifyWindow()
{
    return CreateWindowExA(0, kWindowClassName, kWindowTitle, 0, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

CTaskBarIcon* CTaskBarIcon::FindIcon(HWND wnd)
{
    for (CTaskBarIcon* icon = s_pFirstIcon; icon; icon = icon->m_pNext)
        if (icon->m_hNotifyWnd == wnd)
            return icon;
    return nullptr;
}

BOOL CTaskBarIcon::UpdateIcon(HICON hIcon, const char* tip)
{
    if (!m_hNotifyWnd)
        return FALSE;
    NOTIFYICONDATA data;
    data.cbSize = NOTIFYICONDATA_SIZE;
    data.hWnd = m_hNotifyWnd;
    data.uID = kIconId;
    // The flags say which fields count. When an icon is modified, a null hIcon or an empty tip
    // thus leaves the present icon or tip in place.
    data.uFlags = NIF_MESSAGE;
    if (hIcon)
        data.uFlags |= NIF_ICON;
    if (tip && *tip) {
        data.uFlags |= NIF_TIP;
        // strncpy writes no terminator when the tip fills the space, so the next line sets it: of
        // an 80-byte tip, 63 bytes are kept.
        std::strncpy(data.szTip, tip, kTipSize - 1);
        data.szTip[kTipSize - 1] = '\0';
    }
    data.uCallbackMessage = s_uNotifyMessage;
    data.hIcon = hIcon;
    if (m_bIconAdded)
        return Shell_NotifyIconA(NIM_MODIFY, &data);
    // A failed add leaves the flag FALSE, and the next call adds again instead of modifying.
    m_bIconAdded = Shell_NotifyIconA(NIM_ADD, &data);
    return m_bIconAdded;
}

BOOL CTaskBarIcon::RemoveIcon()
{
    if (!m_bIconAdded)
        return FALSE;
    // Cleared whether or not the delete succeeds, so a later UpdateIcon adds the icon anew.
    m_bIconAdded = FALSE;
    NOTIFYICONDATA data;
    data.cbSize = NOTIFYICONDATA_SIZE;
    data.hWnd = m_hNotifyWnd;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE;
    data.uCallbackMessage = s_uNotifyMessage;
    return Shell_NotifyIconA(NIM_DELETE, &data);
}

LRESULT CTaskBarIcon::HandleNotify(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != s_uNotifyMessage)
        return DefWindowProcA(wnd, message, wParam, lParam);
    // wParam, the icon identifier, is not examined.
    for (const MouseEvent& event : kMouseEvents) {
        // The callback carries the mouse message in lParam; one that is not in the table is
        // dropped, and 0 is returned.
        if (static_cast<LPARAM>(event.message) == lParam) {
            (this->*event.handler)();
            break;
        }
    }
    return 0;
}

LRESULT CTaskBarIconWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive while the window is being created find no instance yet.
    if (CTaskBarIcon* icon = CTaskBarIcon::FindIcon(wnd))
        return icon->HandleNotify(wnd, message, wParam, lParam);
    return DefWindowProcA(wnd, message, wParam, lParam);
}
