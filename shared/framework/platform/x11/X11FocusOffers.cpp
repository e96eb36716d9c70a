// Focus offers are WM_TAKE_FOCUS messages on the application's own connection.
#include <QAbstractNativeEventFilter>
#include <QWindow>
#include <xcb/xcb.h>

#include "platform/Backend_p.h"
#include "platform/FocusOffers.h"
#include "platform/x11/Connection_p.h"

namespace platform::backend {
namespace {

class X11FocusOfferFilter : public QAbstractNativeEventFilter {
public:
    X11FocusOfferFilter(FocusOffers& offers, xcb_connection_t* c)
        : m_offers(offers), m_protocols(x11::internAtom(c, "WM_PROTOCOLS")),
          m_takeFocus(x11::internAtom(c, "WM_TAKE_FOCUS")), m_state(x11::internAtom(c, "WM_STATE"))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const QWindow* window = m_offers.window();
        if (type != "xcb_generic_event_t" || !window || !window->handle())
            return false;
        const xcb_window_t id = window->winId();
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_UNMAP_NOTIFY:
            if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == id)
                m_managedAt = 0;
            break;
        case XCB_PROPERTY_NOTIFY: {
            // The window manager sets WM_STATE as it manages the window. When it
            // focuses a new window of its own accord, the offer bears the time
            // of an event from before that; a later offer is the user's.
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (property->window == id && property->atom == m_state && property->state == XCB_PROPERTY_NEW_VALUE)
                m_managedAt = property->time;
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (client->window == id && client->type == m_protocols && client->format == 32 &&
                client->data.data32[0] == m_takeFocus && m_managedAt != 0 &&
                int32_t(client->data.data32[1] - m_managedAt) >= 0) // server time wraps
                emit m_offers.offered();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    FocusOffers& m_offers;
    const xcb_atom_t m_protocols;
    const xcb_atom_t m_takeFocus;
    const xcb_atom_t m_state;
    xcb_timestamp_t m_managedAt = 0;
};

} // namespace

std::unique_ptr<QAbstractNativeEventFilter> createFocusOfferFilter(FocusOffers& offers)
{
    xcb_connection_t* c = x11::qtConnection();
    if (!c)
        return {};
    return std::make_unique<X11FocusOfferFilter>(offers, c);
}

} // namespace platform::backend
