#pragma once

// The notification area and the hidden window that receives its callback
// message, as the tray icon class calls them. Thin: hidden windows are
// registered by class name, a message goes to the class's window procedure,
// and Shell_NotifyIconA adds, modifies and deletes one icon of the platform's
// notification area, whose mouse events come back to the icon's window.
#include <QIcon>
#include <cstdint>

#include "core/String.h"
#include "core/Types.h"
#include "platform/NotificationArea.h"

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct NotifyWindow;                 // a hidden window: never shown, receives messages
using HWND = NotifyWindow*;
using HICON = const QIcon*;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

struct WNDCLASSA {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    const void* hInstance = nullptr;
    HICON hIcon = nullptr;
    const void* hCursor = nullptr;
    const void* hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

using platform::NIF_ICON;
using platform::NIF_MESSAGE;
using platform::NIF_TIP;
using platform::NIM_ADD;
using platform::NIM_DELETE;
using platform::NIM_MODIFY;
constexpr DWORD NOTIFYICONDATA_SIZE = 88; // the size the structure has on the original platform

struct NOTIFYICONDATA {
    DWORD cbSize = 0;
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    char szTip[64] = {};
};

UINT RegisterWindowMessageA(const char* name);
ATOM RegisterClassA(const WNDCLASSA* wc);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, const void* menu, const void* instance, void* param);
BOOL DestroyWindow(HWND wnd);
LRESULT DefWindowProcA(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
const void* GetModuleHandleA(const char* name);
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data);

// What a hidden window is and what it stands for.
CString GetWindowText(HWND wnd);
CString GetClassName(HWND wnd);
// Delivers a message to a hidden window through its class's window procedure.
LRESULT SendMessageA(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
