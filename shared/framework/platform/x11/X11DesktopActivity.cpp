#include "platform/x11/X11DesktopActivity_p.h"

#include <cstdlib>
#include <xcb/xinput.h>

#include "platform/wayland/ToplevelActivationWatch_p.h"

namespace platform::x11 {

std::unique_ptr<X11DesktopActivity> X11DesktopActivity::create(std::shared_ptr<Connection> connection)
{
    if (!connection)
        return nullptr;
    xcb_connection_t* c = connection->xcb();
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present)
        return nullptr;
    // Raw events reach the root window from XInput 2.1 on.
    auto* version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    const bool supported = version && (version->major_version > 2 || version->minor_version >= 1);
    free(version);
    if (!supported)
        return nullptr;
    return std::unique_ptr<X11DesktopActivity>(new X11DesktopActivity(std::move(connection), input->major_opcode));
}

X11DesktopActivity::X11DesktopActivity(std::shared_ptr<Connection> connection, uint8_t inputOpcode)
    : m_connection(std::move(connection)), m_inputOpcode(inputOpcode), m_focusSettles(new QTimer(this))
{
    m_focusSettles->setObjectName(QStringLiteral("focusSettles"));
    m_focusSettles->setSingleShot(true);
    m_focusSettles->setInterval(FocusSettleMs);
    connect(m_focusSettles, &QTimer::timeout, this, [this] {
        if (focusOnNoWindow())
            emit activeWindowChanged(0, m_focusMovedAt);
    });
}

X11DesktopActivity::~X11DesktopActivity()
{
    if (m_handler)
        m_connection->removeHandler(m_handler);
}

void X11DesktopActivity::WatchToplevels(std::unique_ptr<wayland::ToplevelActivationWatch> toplevels)
{
    m_toplevels = std::move(toplevels);
}

void X11DesktopActivity::StartWatching()
{
    xcb_connection_t* c = m_connection->xcb();
    const xcb_window_t root = m_connection->root();
    m_activeWindow = m_connection->atom("_NET_ACTIVE_WINDOW");
    m_handler = m_connection->addHandler([this](const xcb_generic_event_t& event) { onEvent(event); });

    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_input_xi_select_events(c, root, 1, &mask.head);

    // This connection's own event mask on the root; other clients' are their own.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &events);
    // A round trip: once watching has started, nothing is missed.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    m_connection->flush();

    // An XWayland window's activation moves the X focus, which the events
    // above tell; a native Wayland window's is told by the compositor alone,
    // and the X focus then stays on no window.
    if (m_toplevels) {
        connect(m_toplevels.get(), &wayland::ToplevelActivationWatch::activated, this, &X11DesktopActivity::focusMoved);
        m_toplevels->start();
    }
}

void X11DesktopActivity::focusMoved()
{
    m_focusMovedAt = std::chrono::steady_clock::now();
    m_focusSettles->start();
}

void X11DesktopActivity::onEvent(const xcb_generic_event_t& event)
{
    switch (event.response_type & ~0x80) {
    case XCB_GE_GENERIC: {
        const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (ge.extension != m_inputOpcode || ge.event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            return;
        const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        if (press.detail >= 1 && press.detail <= 3)
            emit buttonPressed(windowUnderPointer());
        return;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // No active window at all is a step of the window manager between
        // two windows, not a window of its own.
        if (notify.window == m_connection->root() && notify.atom == m_activeWindow)
            if (const xcb_window_t window = activeWindow())
                emit activeWindowChanged(window, std::chrono::steady_clock::now());
        return;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
        // Window managers pass the focus through no window on its way from
        // one window to the next: only focus that stays there counts.
        if (focus.event == m_connection->root())
            focusMoved();
        return;
    }
    default:
        return;
    }
}

xcb_window_t X11DesktopActivity::windowUnderPointer()
{
    xcb_connection_t* c = m_connection->xcb();
    xcb_window_t window = m_connection->root();
    for (int depth = 0; depth < 32; ++depth) {
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr);
        const xcb_window_t child = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
        free(reply);
        if (child == XCB_WINDOW_NONE)
            break;
        window = child;
    }
    return window == m_connection->root() ? 0 : window;
}

xcb_window_t X11DesktopActivity::activeWindow()
{
    xcb_connection_t* c = m_connection->xcb();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, m_connection->root(), m_activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = 0;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return window;
}

bool X11DesktopActivity::focusOnNoWindow()
{
    xcb_connection_t* c = m_connection->xcb();
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool none = reply && (reply->focus == XCB_INPUT_FOCUS_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT);
    free(reply);
    return none;
}

} // namespace platform::x11
