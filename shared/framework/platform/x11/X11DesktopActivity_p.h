#pragma once

// Button presses anywhere on the screen through XInput2 raw events selected
// on the root window (delivered whoever holds a grab, and taking nothing from
// anyone), and the active window through the root's _NET_ACTIVE_WINDOW
// property and its focus events, all on the shared connection. Under
// XWayland, also the compositor's own word of a toplevel's activation where
// it gives one: a move between two native Wayland windows leaves the X focus
// where it was, on no window.
#include <QTimer>
#include <memory>

#include "platform/x11/Connection_p.h"
#include "platform/DesktopActivity.h"

namespace platform::wayland {
class ToplevelActivationWatch;
}

namespace platform::x11 {

class X11DesktopActivity : public DesktopActivity {
public:
    // Null when the server lacks XInput 2.
    static std::unique_ptr<X11DesktopActivity> create(std::shared_ptr<Connection> connection);
    ~X11DesktopActivity() override;

    // Also hears of activations in the Wayland session the display belongs to.
    void WatchToplevels(std::unique_ptr<wayland::ToplevelActivationWatch> toplevels);

protected:
    // DesktopActivity
    void StartWatching() override;

private:
    X11DesktopActivity(std::shared_ptr<Connection> connection, uint8_t inputOpcode);
    void onEvent(const xcb_generic_event_t& event);
    // The innermost window under the pointer.
    xcb_window_t windowUnderPointer();
    xcb_window_t activeWindow();
    // Focus on no window, or on whatever is under the pointer.
    bool focusOnNoWindow();
    // The focus went somewhere: reported if it stays on no window.
    void focusMoved();

    std::shared_ptr<Connection> m_connection;
    uint8_t m_inputOpcode = 0;
    int m_handler = 0;
    xcb_atom_t m_activeWindow = 0;
    static constexpr int FocusSettleMs = 100;
    // A child named "focusSettles": tests wait for it to have fired.
    QTimer* m_focusSettles;
    std::chrono::steady_clock::time_point m_focusMovedAt; // the move that is settling
    std::unique_ptr<wayland::ToplevelActivationWatch> m_toplevels;
};

} // namespace platform::x11
