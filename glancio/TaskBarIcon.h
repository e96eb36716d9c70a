#pragma once

// One icon in the notification area whose mouse events arrive as calls of
// virtual handlers. Each instance owns a hidden window that receives the
// notification area's callback message; a process-wide list maps a hidden
// window back to its instance.
#include "platform/TrayShell.h"

class CTaskBarIcon {
public:
    CTaskBarIcon();
    virtual ~CTaskBarIcon();
    CTaskBarIcon(const CTaskBarIcon&) = delete;
    CTaskBarIcon& operator=(const CTaskBarIcon&) = delete;

    // Adds the icon on the first successful call, modifies it afterwards.
    BOOL UpdateIcon(HICON hIcon, const char* tip);
    BOOL RemoveIcon();

    // Mouse events on the icon; every handler of the base does nothing.
    virtual void OnIconMouseMove() {}
    virtual void OnIconLButtonDown() {}
    virtual void OnIconLButtonUp() {}
    virtual void OnIconRButtonDown() {}
    virtual void OnIconRButtonUp() {}
    virtual void OnIconLButtonDblClk() {}
    virtual void OnIconRButtonDblClk() {}

    LRESULT HandleNotify(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

    static constexpr const char* kWindowClassName = "CTaskBarWindowClass";
    static constexpr const char* kWindowTitle = "CTaskBarWindow";
    static constexpr const char* kNotifyMessageName = "CtaskBarIconMessage";
    static constexpr UINT kIconId = 99;
    static constexpr int kTipSize = 64; // so a tip keeps at most 63 characters

protected:
    HWND m_hNotifyWnd = nullptr;
    BOOL m_bIconAdded = FALSE;
    CTaskBarIcon* m_pNext = nullptr;

    static CTaskBarIcon* s_pFirstIcon;
    static BOOL s_bClassRegistered;
    static UINT s_uNotifyMessage;

    static BOOL RegisterNotifyClass();
    static HWND CreateNotifyWindow();
    static CTaskBarIcon* FindIcon(HWND wnd);

    friend LRESULT CTaskBarIconWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend class TaskBarIconProbe; // tests look at the members
};

// The hidden window class's window procedure; the program file exports it,
// and only it.
[[gnu::visibility("default")]] LRESULT CTaskBarIconWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
