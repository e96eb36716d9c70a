#include "platform/x11/Connection_p.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::x11 {

namespace {
std::map<QString, std::weak_ptr<Connection>>& connections()
{
    static std::map<QString, std::weak_ptr<Connection>> s;
    return s;
}
} // namespace

std::shared_ptr<Connection> Connection::open(const QString& display)
{
    if (auto existing = connections()[display].lock())
        return existing;
    int screen = 0;
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : name.constData(), &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return {};
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return {};
    }
    std::shared_ptr<Connection> connection(new Connection(c, it.data->root));
    connections()[display] = connection;
    return connection;
}

Connection::Connection(xcb_connection_t* c, xcb_window_t root) : m_xcb(c), m_root(root)
{
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { dispatch(true); });
    // A reply awaited elsewhere may have pulled events off the socket: the
    // notifier will not fire for those, so look before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { dispatch(false); });
}

Connection::~Connection()
{
    delete m_notifier;
    xcb_disconnect(m_xcb);
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Connection::atom(const char* name)
{
    const auto found = m_atoms.find(name);
    if (found != m_atoms.end())
        return found->second;
    const xcb_atom_t atom = internAtom(m_xcb, name);
    if (atom != XCB_ATOM_NONE)
        m_atoms.emplace(name, atom);
    return atom;
}

QString Connection::atomName(xcb_atom_t atom)
{
    if (atom == XCB_ATOM_NONE)
        return {};
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(m_xcb, xcb_get_atom_name(m_xcb, atom), nullptr);
    if (!reply)
        return {};
    QString name = QString::fromUtf8(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    free(reply);
    return name;
}

int Connection::addHandler(Handler handler)
{
    const int id = m_nextHandler++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

void Connection::removeHandler(int id) { m_handlers.erase(id); }

void Connection::flush()
{
    xcb_flush(m_xcb);
    dispatch(false);
}

void Connection::dispatch(bool readSocket)
{
    // Handlers may make requests that queue further events; the outer loop
    // takes those too.
    if (m_dispatching)
        return;
    m_dispatching = true;
    while (xcb_generic_event_t* event = readSocket ? xcb_poll_for_event(m_xcb) : xcb_poll_for_queued_event(m_xcb)) {
        std::vector<int> ids;
        for (const auto& [id, handler] : m_handlers)
            ids.push_back(id);
        for (int id : ids) {
            const auto it = m_handlers.find(id);
            if (it == m_handlers.end())
                continue;
            const Handler handler = it->second; // it may remove itself
            handler(*event);
        }
        free(event);
    }
    m_dispatching = false;
    // A lost server leaves the socket readable for ever.
    if (xcb_connection_has_error(m_xcb))
        m_notifier->setEnabled(false);
}

} // namespace platform::x11
