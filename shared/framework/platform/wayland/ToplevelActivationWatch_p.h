#pragma once

// Which toplevel window of a Wayland session becomes active, watched where
// the compositor offers the wlroots foreign-toplevel protocol (sway and other
// wlroots desktops). Under XWayland a move of the keyboard from one native
// Wayland window to another reaches no X client: the X focus stays on no
// window all along.
//
// A client of the compositor of its own, on the caller's thread and in its
// event loop; nothing waits for the compositor's answers. The toplevel
// active when the watch starts is not reported. A compositor without
// foreign-toplevel (KWin, Mutter) is no error: nothing is reported.
#include <QObject>
#include <map>
#include <memory>

#include "platform/wayland/ClientConnection_p.h"

struct wl_callback;
struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace platform::wayland {

class ToplevelActivationWatch : public QObject {
    Q_OBJECT
public:
    // Null outside a Wayland session, or when its compositor cannot be reached.
    static std::unique_ptr<ToplevelActivationWatch> create();
    // Watches through this connection, which it takes over.
    explicit ToplevelActivationWatch(wl_display* display);
    ~ToplevelActivationWatch() override;

    void start();

    enum class State { starting, watching, unavailable };
    State state() const { return m_state; }

signals:
    // A toplevel became active that was not active a moment before.
    void activated();

private:
    struct Toplevel {
        bool activated = false; // as last done
        bool pendingActivated = false; // as the states since
    };

    void stop();
    // The compositor has answered everything asked so far.
    void onSynced();
    void sync();

    void onGlobal(wl_registry* registry, uint32_t name, const char* interface);
    void onToplevel(zwlr_foreign_toplevel_handle_v1* handle);
    void onDone(zwlr_foreign_toplevel_handle_v1* handle);
    void onClosed(zwlr_foreign_toplevel_handle_v1* handle);

    ClientConnection m_connection; // destroyed last: its objects go first
    wl_registry* m_registry = nullptr;
    wl_callback* m_sync = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> m_toplevels;
    zwlr_foreign_toplevel_handle_v1* m_active = nullptr;
    bool m_bound = false; // the manager's binding has been asked for and answered
    State m_state = State::starting;
};

} // namespace platform::wayland
