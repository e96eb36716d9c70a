// Iconifying and mapping again on the application's own connection, so
// that every request is ordered with Qt's own for the same window.
#include <QByteArray>
#include <QTimer>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Backend_p.h"
#include "platform/IconicHide.h"
#include "platform/x11/Connection_p.h"

namespace platform::backend {
namespace {

// ICCCM: WM_STATE's and WM_CHANGE_STATE's iconic state, WM_HINTS' input flag.
constexpr uint32_t kIconicState = 3;
constexpr uint32_t kInputHint = 1;
constexpr int kHintsLength = 9;
// EWMH: _NET_WM_STATE actions, the desktop of sticky windows, a request's source.
constexpr uint32_t kRemove = 0;
constexpr uint32_t kAdd = 1;
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kFromApplication = 1;
// How long a window manager may take to iconify a window.
constexpr int kIconifiedWithinMs = 400;

// An error (a window gone, such as the check window of a window manager
// that was killed) is taken here, so that it never reaches Qt's queue.
xcb_get_property_reply_t* propertyReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, &error);
    std::free(error);
    return reply;
}

std::vector<uint32_t> readProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply = propertyReply(c, cookie);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

class X11IconicHide : public IconicHide {
public:
    X11IconicHide(QWindow& window, xcb_connection_t* c)
        : m_window(&window), m_c(c), m_root(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root),
          m_wmCheck(x11::internAtom(c, "_NET_SUPPORTING_WM_CHECK")), m_wmState(x11::internAtom(c, "WM_STATE")),
          m_changeState(x11::internAtom(c, "WM_CHANGE_STATE")), m_protocols(x11::internAtom(c, "WM_PROTOCOLS")),
          m_takeFocus(x11::internAtom(c, "WM_TAKE_FOCUS")), m_netState(x11::internAtom(c, "_NET_WM_STATE")),
          m_skipTaskbar(x11::internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR")),
          m_skipPager(x11::internAtom(c, "_NET_WM_STATE_SKIP_PAGER")), m_wmName(x11::internAtom(c, "_NET_WM_NAME")),
          m_utf8(x11::internAtom(c, "UTF8_STRING")), m_desktop(x11::internAtom(c, "_NET_WM_DESKTOP")),
          m_currentDesktop(x11::internAtom(c, "_NET_CURRENT_DESKTOP"))
    {
    }

    bool hide() override
    {
        // Under Xwayland the compositor's own rules decide; a window manager
        // that once left the window on the screen is not asked again.
        if (m_hidden || m_refused || !m_window || !m_window->handle() ||
            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !windowManagerKeepsIconicWindowsOutOfReach())
            return false;
        const xcb_window_t id = m_window->winId();
        const auto hints = xcb_get_property(m_c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kHintsLength);
        const auto protocols = xcb_get_property(m_c, 0, id, m_protocols, XCB_ATOM_ATOM, 0, 64);
        const auto state = xcb_get_property(m_c, 0, id, m_netState, XCB_ATOM_ATOM, 0, 64);
        const auto desktop = xcb_get_property(m_c, 0, id, m_desktop, XCB_ATOM_CARDINAL, 0, 1);
        m_hints = readProperty(m_c, hints);
        m_hints.resize(kHintsLength, 0);
        m_protocolList = readProperty(m_c, protocols);
        const std::vector<uint32_t> states = readProperty(m_c, state);
        const std::vector<uint32_t> desktops = readProperty(m_c, desktop);

        // No input and no focus offers: the window manager cannot focus it,
        // and openbox keeps such a window out of its switcher and focus fallback.
        std::vector<uint32_t> unreachable = m_hints;
        unreachable[0] |= kInputHint;
        unreachable[1] = 0;
        writeHints(id, unreachable);
        std::vector<uint32_t> noOffers;
        for (uint32_t atom : m_protocolList)
            if (atom != m_takeFocus)
                noOffers.push_back(atom);
        m_protocolsChanged = noOffers.size() != m_protocolList.size();
        if (m_protocolsChanged)
            writeAtoms(id, m_protocols, noOffers);
        m_addedStates.clear();
        for (xcb_atom_t skip : {m_skipTaskbar, m_skipPager})
            if (std::find(states.begin(), states.end(), skip) == states.end())
                m_addedStates.push_back(skip);
        changeStates(id, kAdd);
        // On every desktop while hidden: openbox shows an iconic window again
        // only on its own desktop, which the user may have left meanwhile.
        m_desktopChanged = desktops.empty() || desktops[0] != kAllDesktops;
        if (m_desktopChanged)
            sendToRoot(id, m_desktop, {kAllDesktops, kFromApplication, 0, 0, 0});

        sendToRoot(id, m_changeState, {kIconicState, 0, 0, 0, 0});
        xcb_flush(m_c);
        m_hidden = true;
        const unsigned hide = ++m_hides;
        QTimer::singleShot(kIconifiedWithinMs, this, [this, hide] {
            if (hide != m_hides || !m_hidden || isIconic())
                return;
            m_refused = true;
            show();
            emit notIconified();
        });
        return true;
    }

    void show() override
    {
        if (!m_hidden)
            return;
        m_hidden = false;
        if (!m_window || !m_window->handle())
            return;
        const xcb_window_t id = m_window->winId();
        // The input hint first: the window manager decides on the focus as
        // it maps the window, and focus offers come back only after that.
        std::vector<uint32_t> hints = m_hints;
        hints[0] |= kInputHint;
        hints[1] = !(m_window->flags() & Qt::WindowDoesNotAcceptFocus);
        writeHints(id, hints);
        xcb_map_window(m_c, id);
        if (m_protocolsChanged)
            writeAtoms(id, m_protocols, m_protocolList);
        changeStates(id, kRemove);
        xcb_flush(m_c);
        // Then back to one desktop, the one shown now; read once the map is out.
        if (m_desktopChanged) {
            const auto current = readProperty(
                m_c, xcb_get_property(m_c, 0, m_root, m_currentDesktop, XCB_ATOM_CARDINAL, 0, 1));
            if (!current.empty())
                sendToRoot(id, m_desktop, {current[0], kFromApplication, 0, 0, 0});
            xcb_flush(m_c);
        }
    }

    bool isHidden() const override { return m_hidden; }

private:
    bool windowManagerKeepsIconicWindowsOutOfReach()
    {
        // EWMH: the root names a window of the window manager that names itself.
        const auto onRoot = readProperty(m_c, xcb_get_property(m_c, 0, m_root, m_wmCheck, XCB_ATOM_WINDOW, 0, 1));
        if (onRoot.empty())
            return false;
        const xcb_window_t check = onRoot[0];
        const auto onCheck = xcb_get_property(m_c, 0, check, m_wmCheck, XCB_ATOM_WINDOW, 0, 1);
        const auto name = xcb_get_property(m_c, 0, check, m_wmName, m_utf8, 0, 16);
        const bool runs = readProperty(m_c, onCheck) == std::vector<uint32_t>{check};
        xcb_get_property_reply_t* reply = propertyReply(m_c, name);
        const QByteArray wmName = reply ? QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                                     xcb_get_property_value_length(reply))
                                        : QByteArray();
        std::free(reply);
        // Others list iconic windows in their switchers whatever the window
        // asks (IceWM's QuickSwitchToMinimized), or are untried: there a
        // hidden window is withdrawn.
        return runs && wmName == "Openbox";
    }

    bool isIconic()
    {
        if (!m_window || !m_window->handle())
            return true; // nothing left on the screen
        const auto state = readProperty(
            m_c, xcb_get_property(m_c, 0, m_window->winId(), m_wmState, m_wmState, 0, 2));
        return !state.empty() && state[0] == kIconicState;
    }

    void writeHints(xcb_window_t id, const std::vector<uint32_t>& hints)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                            uint32_t(hints.size()), hints.data());
    }

    void writeAtoms(xcb_window_t id, xcb_atom_t property, const std::vector<uint32_t>& atoms)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.data());
    }

    void changeStates(xcb_window_t id, uint32_t action)
    {
        if (m_addedStates.empty())
            return;
        sendToRoot(id, m_netState,
                   {action, m_addedStates[0], m_addedStates.size() > 1 ? m_addedStates[1] : 0u, kFromApplication, 0});
    }

    void sendToRoot(xcb_window_t id, xcb_atom_t type, std::initializer_list<uint32_t> data)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = type;
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    }

    QPointer<QWindow> m_window;
    xcb_connection_t* const m_c;
    const xcb_window_t m_root;
    const xcb_atom_t m_wmCheck, m_wmState, m_changeState, m_protocols, m_takeFocus, m_netState, m_skipTaskbar,
        m_skipPager, m_wmName, m_utf8, m_desktop, m_currentDesktop;
    // What the hide changed, to be put back by the show.
    std::vector<uint32_t> m_hints;
    std::vector<uint32_t> m_protocolList;
    bool m_protocolsChanged = false;
    std::vector<uint32_t> m_addedStates;
    bool m_desktopChanged = false;
    bool m_hidden = false;
    bool m_refused = false;
    unsigned m_hides = 0;
};

} // namespace

std::unique_ptr<IconicHide> createIconicHide(QWindow& window)
{
    xcb_connection_t* c = x11::qtConnection();
    return c ? std::make_unique<X11IconicHide>(window, c) : nullptr;
}

} // namespace platform::backend
