#pragma once

// The desktop's notification area (system tray), shaped like the classic
// notify-icon call: icons are keyed by an owner window (an opaque number) and
// an id; mouse events go back to that window as its callback message.
//
//   platform::NotifyIconData data;
//   data.hWnd = myWindow; data.uID = 99;
//   data.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
//   data.uCallbackMessage = myMessage; data.hIcon = icon; data.szTip = "Glancio";
//   platform::Shell_NotifyIcon(platform::NIM_ADD, data);
//   platform::NotificationArea::SetMessageSink(&MyWindowProc);
//
// Left click arrives as LButtonDown, right click as RButtonDown, double click
// as LButtonDblClk, middle click as MButtonDown; one message per event.
#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/String.h"
#include "core/Types.h"

namespace platform {

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;

inline constexpr UINT NIF_MESSAGE = 1;
inline constexpr UINT NIF_ICON = 2;
inline constexpr UINT NIF_TIP = 4;

// Mouse events as their window-message numbers (the callback's lParam).
enum class TrayMouse : UINT {
    MouseMove = 0x0200,
    LButtonDown = 0x0201,
    LButtonUp = 0x0202,
    LButtonDblClk = 0x0203,
    RButtonDown = 0x0204,
    RButtonUp = 0x0205,
    RButtonDblClk = 0x0206,
    MButtonDown = 0x0207,
};

struct NotifyIconData {
    std::uintptr_t hWnd = 0;   // owner window, opaque here
    UINT uID = 0;
    UINT uFlags = 0;           // NIF_*: which of the fields below count
    UINT uCallbackMessage = 0; // NIF_MESSAGE
    QIcon hIcon;               // NIF_ICON
    CString szTip;             // NIF_TIP, UTF-8; the caller cuts it to its length
};

// Receives the mouse events: (owner window, callback message, icon id, event).
using NotifyMessageSink = std::function<void(std::uintptr_t hWnd, UINT message, UINT id, UINT event)>;

// One process-wide instance, replaceable by tests (see dummy/FakeNotificationArea.h).
class NotificationArea {
public:
    virtual ~NotificationArea();

    // False when an icon with the same window and id exists already, or no
    // tray icon can be made here. The icon docks whenever a tray host is or
    // later becomes present.
    virtual bool Add(const NotifyIconData& data) = 0;
    // Changes the fields that data.uFlags names; false for an unknown icon.
    virtual bool Modify(const NotifyIconData& data) = 0;
    // Removes the icon; false for an unknown icon.
    virtual bool Delete(const NotifyIconData& data) = 0;
    // Whether a tray host runs on the desktop now, so that icons are seen.
    virtual bool HostPresent() const = 0;

    static NotificationArea& instance();
    // Test hook: instance() returns area (not owned) until set back to nullptr.
    static void setInstance(NotificationArea* area);
    // The tray of the desktop the application runs on (QSystemTrayIcon).
    static std::unique_ptr<NotificationArea> create();

    // Where every backend delivers mouse events; process-wide, kept across
    // setInstance. Events arrive on the UI thread from its event loop.
    static void SetMessageSink(NotifyMessageSink sink);

protected:
    static void Deliver(std::uintptr_t hWnd, UINT message, UINT id, TrayMouse event);
};

// NIM_ADD, NIM_MODIFY or NIM_DELETE on NotificationArea::instance().
BOOL Shell_NotifyIcon(DWORD message, const NotifyIconData& data);

} // namespace platform
