#include "platform/x11/X11Clipboard_p.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xfixes.h>

namespace platform::x11 {

std::unique_ptr<X11Clipboard> X11Clipboard::create(std::shared_ptr<Connection> connection, Selection selection)
{
    if (!connection)
        return {};
    xcb_connection_t* c = connection->xcb();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return {};
    // XFixes answers nothing before its version is asked.
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard(std::move(connection), selection));
    clipboard->m_xfixesEvent = ext->first_event;
    return clipboard;
}

X11Clipboard::X11Clipboard(std::shared_ptr<Connection> connection, Selection selection)
    : m_connection(std::move(connection))
{
    m_clipboard = selection == Selection::primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : m_connection->atom("CLIPBOARD");
    if (selection == Selection::primary) {
        m_rest.setSingleShot(true);
        m_rest.setInterval(SelectionRestMs);
        connect(&m_rest, &QTimer::timeout, this, [this] { fetch(m_resting.owner, m_resting.time); });
    }
    m_utf8 = m_connection->atom("UTF8_STRING");
    m_incr = m_connection->atom("INCR");
    m_property = m_connection->atom("DICTIONARY_CLIPBOARD");
    m_text = m_connection->atom("TEXT");
    m_plainUtf8 = m_connection->atom("text/plain;charset=utf-8");
    m_targets = m_connection->atom("TARGETS");
    m_secretHint = m_connection->atom("x-kde-passwordManagerHint");
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(TimeoutMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        abandon();
        startPending();
    });
}

X11Clipboard::~X11Clipboard()
{
    if (m_handler)
        m_connection->removeHandler(m_handler);
    xcb_connection_t* c = m_connection->xcb();
    if (m_fetch)
        xcb_destroy_window(c, m_fetch->window);
    for (xcb_window_t window : m_retired)
        xcb_destroy_window(c, window);
    if (m_watchWindow)
        xcb_destroy_window(c, m_watchWindow);
    xcb_flush(c);
}

void X11Clipboard::Empty()
{
    xcb_set_selection_owner(m_connection->xcb(), XCB_NONE, m_clipboard, XCB_CURRENT_TIME);
    m_connection->flush();
}

void X11Clipboard::StartWatching()
{
    xcb_connection_t* c = m_connection->xcb();
    m_watchWindow = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_watchWindow, m_connection->root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c, m_watchWindow, m_clipboard,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    m_handler = m_connection->addHandler([this](const xcb_generic_event_t& event) { onEvent(event); });
    m_connection->flush();
}

void X11Clipboard::onEvent(const xcb_generic_event_t& event)
{
    const uint8_t type = event.response_type & 0x7F; // without the sent-event bit
    if (type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (e.selection != m_clipboard)
            return;
        if (e.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER)
            onOwnerChanged(e.owner, e.selection_timestamp);
        else
            onOwnerChanged(XCB_NONE, e.timestamp); // the owner went away: no content
    } else if (type == XCB_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (m_fetch && !m_fetch->incremental && e.requestor == m_fetch->window)
            onSelectionNotify(e.property);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (m_fetch && m_fetch->incremental && e.window == m_fetch->window && e.atom == m_property
            && e.state == XCB_PROPERTY_NEW_VALUE)
            onPropertyNewValue();
    }
}

void X11Clipboard::onOwnerChanged(xcb_window_t owner, xcb_timestamp_t time)
{
    // One ownership announced twice is one change.
    if (owner != XCB_NONE && owner == m_lastOwner && time == m_lastTime)
        return;
    m_lastOwner = owner;
    m_lastTime = time;
    // The same owner copying again while it is asked will still answer: that
    // fetch ends first and the new one follows. Replaced each time, a fetch
    // from an owner that copies again whenever it is asked would never end.
    if (m_fetch && owner != XCB_NONE && owner == m_fetch->owner) {
        m_pending = Change{owner, time};
        return;
    }
    // Another owner: whatever was being fetched is no longer the clipboard's content.
    m_pending.reset();
    abandon();
    m_rest.stop();
    if (owner == XCB_NONE)
        return;
    if (m_rest.interval() > 0) {
        m_resting = Change{owner, time};
        m_rest.start();
        return;
    }
    fetch(owner, time);
}

void X11Clipboard::startPending()
{
    if (!m_pending || m_fetch)
        return;
    const Change change = *m_pending;
    m_pending.reset();
    fetch(change.owner, change.time);
}

void X11Clipboard::fetch(xcb_window_t owner, xcb_timestamp_t time)
{
    xcb_connection_t* c = m_connection->xcb();
    Fetch fetch;
    fetch.owner = owner;
    fetch.window = xcb_generate_id(c);
    fetch.time = time;
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, fetch.window, m_connection->root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    m_fetch = std::move(fetch);
    // Password managers offer a hint that marks a copy secret: such a copy is never read.
    request(m_targets);
}

void X11Clipboard::request(xcb_atom_t target)
{
    m_fetch->target = target;
    m_fetch->incremental = false;
    m_fetch->type = XCB_ATOM_NONE;
    m_fetch->data.clear();
    xcb_convert_selection(m_connection->xcb(), m_fetch->window, m_clipboard, target, m_property, m_fetch->time);
    m_deadline.start();
    m_connection->flush();
}

X11Clipboard::Property X11Clipboard::takeProperty(qsizetype maxBytes)
{
    // The server answers at once: only the owner may be slow, and it is not asked here.
    xcb_connection_t* c = m_connection->xcb();
    const uint32_t words = static_cast<uint32_t>(maxBytes / 4 + 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, m_fetch->window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr);
    Property property;
    if (!reply)
        return property;
    property.present = reply->type != XCB_ATOM_NONE;
    property.type = reply->type;
    const int length = xcb_get_property_value_length(reply);
    if (length > maxBytes || reply->bytes_after > 0) {
        // The server keeps a property not read to its end: drop it unread.
        property.tooLarge = true;
        xcb_delete_property(c, m_fetch->window, m_property);
    } else if (property.present && (reply->format == 8 || reply->format == 32)) {
        property.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    free(reply);
    return property;
}

void X11Clipboard::onSelectionNotify(xcb_atom_t property)
{
    if (m_fetch->target == m_targets || m_fetch->target == m_secretHint) {
        // A list of targets or a hint is small: anything larger is neither.
        const Property answer = property != XCB_NONE ? takeProperty(MaxHintBytes) : Property{};
        const bool answered = answer.present && !answer.tooLarge && answer.type != m_incr;
        if (m_fetch->target == m_targets && answered && answer.type == XCB_ATOM_ATOM
            && offers(answer.bytes, m_secretHint))
            request(m_secretHint);
        else if (m_fetch->target == m_secretHint && answered && answer.bytes.trimmed() == "secret")
            finish(false);
        else
            request(m_utf8);
        return;
    }
    if (property == XCB_NONE) {
        refused();
        return;
    }
    Property answer = takeProperty(MaxTextBytes);
    if (answer.tooLarge) {
        finish(false); // the owner is done with it
        return;
    }
    if (!answer.present) {
        finish(false);
        return;
    }
    if (answer.type == m_incr) {
        // Its value is a lower bound of the size: a text beyond the ceiling
        // is given up before its first chunk.
        quint32 atLeast = 0;
        if (answer.bytes.size() >= 4)
            std::memcpy(&atLeast, answer.bytes.constData(), 4);
        // Deleting the property (done) asks for the first chunk.
        m_fetch->incremental = true;
        if (atLeast > static_cast<quint32>(MaxTextBytes))
            m_fetch->discarding = true;
        m_deadline.start();
        m_connection->flush();
        return;
    }
    m_fetch->type = answer.type;
    m_fetch->data = std::move(answer.bytes);
    finish(true);
}

void X11Clipboard::refused()
{
    // Older programs offer only Latin-1 STRING; no text at all is no change.
    if (m_fetch->target == m_utf8)
        request(XCB_ATOM_STRING);
    else
        finish(false);
}

bool X11Clipboard::offers(const QByteArray& targets, xcb_atom_t target)
{
    const auto* begin = reinterpret_cast<const xcb_atom_t*>(targets.constData());
    const auto* end = begin + targets.size() / sizeof(xcb_atom_t);
    return std::find(begin, end, target) != end;
}

bool X11Clipboard::isText(xcb_atom_t type) const
{
    return type == m_utf8 || type == XCB_ATOM_STRING || type == m_text || type == m_plainUtf8;
}

void X11Clipboard::onPropertyNewValue()
{
    if (m_fetch->discarding) {
        discard();
        return;
    }
    Property chunk = takeProperty(MaxTextBytes - m_fetch->data.size());
    if (chunk.tooLarge) {
        m_fetch->discarding = true;
        m_fetch->data = QByteArray(); // its memory goes at once
        m_deadline.start();
        m_connection->flush();
        return;
    }
    if (!chunk.present)
        return;
    if (chunk.bytes.isEmpty()) {
        finish(true); // a zero-length chunk ends the transfer
        return;
    }
    m_fetch->type = chunk.type;
    m_fetch->data.append(chunk.bytes);
    m_deadline.start();
    m_connection->flush();
}

void X11Clipboard::discard()
{
    // Only the chunk's size is asked for: its bytes never reach this process.
    xcb_connection_t* c = m_connection->xcb();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, m_fetch->window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool present = reply && reply->type != XCB_ATOM_NONE;
    const bool last = present && reply->bytes_after == 0;
    free(reply);
    if (!present)
        return;
    xcb_delete_property(c, m_fetch->window, m_property); // asks for the next chunk
    if (last) {
        finish(false); // a zero-length chunk ended the transfer
        return;
    }
    m_deadline.start();
    m_connection->flush();
}

void X11Clipboard::finish(bool deliver)
{
    // Some owners answer any target with what they hold (a picture, say).
    if (deliver && !isText(m_fetch->type)) {
        refused();
        return;
    }
    m_deadline.stop();
    Fetch fetch = std::move(*m_fetch);
    m_fetch.reset();
    xcb_destroy_window(m_connection->xcb(), fetch.window);
    m_connection->flush();
    startPending();
    if (!deliver || fetch.data.isEmpty())
        return;
    const bool latin1 = fetch.type == XCB_ATOM_STRING;
    QString text = latin1 ? QString::fromLatin1(fetch.data) : QString::fromUtf8(fetch.data);
    // Listeners may open dialogs: let them run outside the connection's event handling.
    QMetaObject::invokeMethod(
        this, [this, text = std::move(text)] { emit textChanged(text); }, Qt::QueuedConnection);
}

void X11Clipboard::abandon()
{
    if (!m_fetch)
        return;
    m_deadline.stop();
    // The owner may still answer; a requestor window gone by then would hit
    // it with BadWindow, which ends many X programs. Keep it a while.
    const xcb_window_t window = m_fetch->window;
    m_fetch.reset();
    m_retired.push_back(window);
    QTimer::singleShot(RetireMs, this, [this, window] {
        std::erase(m_retired, window);
        xcb_destroy_window(m_connection->xcb(), window);
        m_connection->flush();
    });
}

} // namespace platform::x11
