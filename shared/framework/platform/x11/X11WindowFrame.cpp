/*
 * Learns the caption height asynchronously: the constructor registers an event handler, creates
 * the probe window and sends the request, then returns with no height known. When the property
 * changes on the probe, onEvent passes control to readExtents, which stores the top extent and
 * emits changed. Until then CaptionHeight returns an empty optional.
 */
#include "platform/x11/X11WindowFrame_p.h"

#include <cstdlib>

namespace platform::x11 {

std::unique_ptr<X11WindowFrame> X11WindowFrame::create(std::shared_ptr<Connection> connection)
{
    if (!connection)
        return nullptr;
    return std::unique_ptr<X11WindowFrame>(new X11WindowFrame(std::move(connection)));
}

X11WindowFrame::X11WindowFrame(std::shared_ptr<Connection> connection) : m_connection(std::move(connection))
{
    xcb_connection_t* c = m_connection->xcb();
    m_extents = m_connection->atom("_NET_FRAME_EXTENTS");
    // The handler captures this, so the destructor has to remove it before the object goes away.
    m_handler = m_connection->addHandler([this](const xcb_generic_event_t& event) { onEvent(event); });

    m_probe = xcb_generate_id(c);
    // Selected as the window is created, ahead of the request, so the answering property change
    // cannot be missed.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_probe, m_connection->root(), 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = m_probe;
    request.type = m_connection->atom("_NET_REQUEST_FRAME_EXTENTS");
    // Window managers select these substructure events on the root window, which is how a message
    // sent there reaches them.
    xcb_send_event(c, 0, m_connection->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    m_connection->flush();
}

X11WindowFrame::~X11WindowFrame()
{
    m_connection->removeHandler(m_handler);
    xcb_destroy_window(m_connection->xcb(), m_probe);
    xcb_flush(m_connection->xcb());
}

void X11WindowFrame::onEvent(const xcb_generic_event_t& event)
{
    // The top bit marks events sent by another client; it is masked off before comparing.
    if ((event.response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (notify.window == m_probe && notify.atom == m_extents)
        readExtents();
}

void X11WindowFrame::readExtents()
{
    xcb_connection_t* c = m_connection->xcb();
    // The length counts 32-bit units, so 4 asks for the 16 bytes checked below.
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, m_probe, m_extents, XCB_ATOM_CARDINAL, 0, 4),
                                         nullptr);
    // left, right, top, bottom
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        const auto* extents = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // With extents 1, 1, 30, 1 the caption height becomes 30.
        m_caption = static_cast<int>(extents[2]);
        emit changed();
    }
    free(reply);
}

} // namespace platform::x11
