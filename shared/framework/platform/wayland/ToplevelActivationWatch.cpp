#include "platform/wayland/ToplevelActivationWatch_p.h"

#include <utility>
#include <wayland-client.h>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace platform::wayland {

std::unique_ptr<ToplevelActivationWatch> ToplevelActivationWatch::create()
{
    wl_display* display = ClientConnection::connectToSession();
    return display ? std::make_unique<ToplevelActivationWatch>(display) : nullptr;
}

ToplevelActivationWatch::ToplevelActivationWatch(wl_display* display) : m_connection(display)
{
    connect(&m_connection, &ClientConnection::broken, this, &ToplevelActivationWatch::stop);
}

ToplevelActivationWatch::~ToplevelActivationWatch()
{
    m_connection.stop();
    for (const auto& [handle, toplevel] : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (m_manager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    if (m_sync)
        wl_callback_destroy(m_sync);
    if (m_registry)
        wl_registry_destroy(m_registry);
}

void ToplevelActivationWatch::start()
{
    m_connection.watch();
    m_registry = wl_display_get_registry(m_connection.display());
    static const wl_registry_listener registryListener = {
        [](void* watch, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            static_cast<ToplevelActivationWatch*>(watch)->onGlobal(registry, name, interface);
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(m_registry, &registryListener, this);
    sync();
    m_connection.flush();
}

void ToplevelActivationWatch::sync()
{
    m_sync = wl_display_sync(m_connection.display());
    static const wl_callback_listener syncListener = {
        [](void* watch, wl_callback*, uint32_t) { static_cast<ToplevelActivationWatch*>(watch)->onSynced(); },
    };
    wl_callback_add_listener(m_sync, &syncListener, this);
}

void ToplevelActivationWatch::onSynced()
{
    wl_callback_destroy(std::exchange(m_sync, nullptr));
    if (!m_manager)
        return stop(); // the globals are listed: no foreign-toplevel here
    if (!std::exchange(m_bound, true))
        return sync(); // the toplevels there already come before the answer
    m_state = State::watching;
}

void ToplevelActivationWatch::stop()
{
    m_state = State::unavailable;
    m_connection.stop();
}

void ToplevelActivationWatch::onGlobal(wl_registry* registry, uint32_t name, const char* interface)
{
    // Version 1 tells the activated state; nothing later is needed.
    if (m_manager || qstrcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
        return;
    m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, 1));
    static const zwlr_foreign_toplevel_manager_v1_listener managerListener = {
        [](void* watch, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
            static_cast<ToplevelActivationWatch*>(watch)->onToplevel(handle);
        },
        [](void* watch, zwlr_foreign_toplevel_manager_v1*) { static_cast<ToplevelActivationWatch*>(watch)->stop(); },
    };
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &managerListener, this);
}

void ToplevelActivationWatch::onToplevel(zwlr_foreign_toplevel_handle_v1* handle)
{
    m_toplevels[handle] = {};
    static const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
        [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}, // title
        [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}, // app_id
        [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},  // output_enter
        [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},  // output_leave
        [](void* watch, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
            bool activated = false;
            for (const auto* state = static_cast<const uint32_t*>(states->data);
                 reinterpret_cast<const char*>(state) < static_cast<const char*>(states->data) + states->size; ++state)
                activated = activated || *state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
            static_cast<ToplevelActivationWatch*>(watch)->m_toplevels[handle].pendingActivated = activated;
        },
        [](void* watch, zwlr_foreign_toplevel_handle_v1* handle) {
            static_cast<ToplevelActivationWatch*>(watch)->onDone(handle);
        },
        [](void* watch, zwlr_foreign_toplevel_handle_v1* handle) {
            static_cast<ToplevelActivationWatch*>(watch)->onClosed(handle);
        },
        [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}, // parent: not bound
    };
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, this);
}

void ToplevelActivationWatch::onDone(zwlr_foreign_toplevel_handle_v1* handle)
{
    Toplevel& toplevel = m_toplevels[handle];
    const bool wasActivated = std::exchange(toplevel.activated, toplevel.pendingActivated);
    if (!toplevel.activated) {
        if (m_active == handle)
            m_active = nullptr;
        return;
    }
    // A title change, for one, repeats the active one's states.
    if (wasActivated && m_active == handle)
        return;
    m_active = handle;
    if (m_state == State::watching)
        emit activated();
}

void ToplevelActivationWatch::onClosed(zwlr_foreign_toplevel_handle_v1* handle)
{
    if (m_active == handle)
        m_active = nullptr;
    m_toplevels.erase(handle);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

} // namespace platform::wayland
