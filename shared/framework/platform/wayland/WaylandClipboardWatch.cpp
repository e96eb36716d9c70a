#include "platform/wayland/WaylandClipboardWatch_p.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>

#include "platform/Clipboard.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

// Password managers mark what they copy; it is never read.
constexpr char kSecretType[] = "x-kde-passwordManagerHint";

// How much a MIME type is wanted for the text: 0 not at all.
int textRank(const char* type)
{
    if (qstricmp(type, "text/plain;charset=utf-8") == 0)
        return 3;
    if (qstrcmp(type, "UTF8_STRING") == 0) // what XWayland's bridge offers first
        return 2;
    if (qstrcmp(type, "text/plain") == 0) // no charset said: UTF-8 on today's desktops
        return 1;
    return 0;
}

} // namespace

std::unique_ptr<WaylandClipboardWatch> WaylandClipboardWatch::create()
{
    wl_display* display = ClientConnection::connectToSession();
    return display ? std::make_unique<WaylandClipboardWatch>(display) : nullptr;
}

WaylandClipboardWatch::WaylandClipboardWatch(wl_display* display) : m_connection(display)
{
    connect(&m_connection, &ClientConnection::broken, this, &WaylandClipboardWatch::stop);
    m_silence.setSingleShot(true);
    m_silence.setInterval(Clipboard::TimeoutMs);
    connect(&m_silence, &QTimer::timeout, this, &WaylandClipboardWatch::giveUp);
}

WaylandClipboardWatch::~WaylandClipboardWatch()
{
    giveUp();
    m_connection.stop();
    for (const auto& [offer, what] : m_offers)
        zwlr_data_control_offer_v1_destroy(offer);
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    if (m_manager)
        zwlr_data_control_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
}

void WaylandClipboardWatch::start()
{
    // Watched first: a copy that comes in with the binding's answer is fetched at once.
    m_connection.watch();
    m_registry = wl_display_get_registry(m_connection.display());
    static const wl_registry_listener registryListener = {
        [](void* watch, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            static_cast<WaylandClipboardWatch*>(watch)->onGlobal(registry, name, interface);
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(m_registry, &registryListener, this);
    bool listed = false;
    if (!roundtrip(&listed) || !m_manager || !m_seat)
        return stop();

    m_device = zwlr_data_control_manager_v1_get_data_device(m_manager, m_seat);
    static const zwlr_data_control_device_v1_listener deviceListener = {
        [](void* watch, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            static_cast<WaylandClipboardWatch*>(watch)->onDataOffer(offer);
        },
        [](void* watch, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            static_cast<WaylandClipboardWatch*>(watch)->onSelection(offer);
        },
        [](void* watch, zwlr_data_control_device_v1*) { static_cast<WaylandClipboardWatch*>(watch)->stop(); },
        [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}, // bound at version 1: never
    };
    zwlr_data_control_device_v1_add_listener(m_device, &deviceListener, this);
    // The compositor answers with the selection it holds, then with the sync.
    if (!roundtrip(&m_bound))
        return stop();

}

bool WaylandClipboardWatch::roundtrip(bool* done)
{
    wl_display* display = m_connection.display();
    wl_callback* sync = wl_display_sync(display);
    static const wl_callback_listener syncListener = {
        [](void* done, wl_callback*, uint32_t) { *static_cast<bool*>(done) = true; },
    };
    wl_callback_add_listener(sync, &syncListener, done);
    const QDeadlineTimer deadline(Clipboard::TimeoutMs);
    bool broken = false;
    while (!*done && !broken) {
        if (wl_display_flush(display) < 0 && errno != EAGAIN)
            break;
        if (wl_display_prepare_read(display) == 0) {
            pollfd socket{wl_display_get_fd(display), POLLIN, 0};
            const int ready = ::poll(&socket, 1, static_cast<int>(deadline.remainingTime()));
            if (ready <= 0) {
                wl_display_cancel_read(display);
                if (ready < 0 && errno == EINTR)
                    continue;
                break; // the compositor does not answer
            }
            broken = wl_display_read_events(display) < 0;
        }
        broken = broken || wl_display_dispatch_pending(display) < 0;
    }
    wl_callback_destroy(sync);
    return *done;
}

void WaylandClipboardWatch::stop()
{
    if (std::exchange(m_stopped, true))
        return;
    giveUp();
    m_connection.stop();
    if (m_device) {
        zwlr_data_control_device_v1_destroy(m_device);
        m_device = nullptr;
    }
    emit stopped();
}

void WaylandClipboardWatch::onGlobal(wl_registry* registry, uint32_t name, const char* interface)
{
    // Version 1 of each is all the watch needs: no primary selection.
    if (!m_seat && qstrcmp(interface, wl_seat_interface.name) == 0)
        m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!m_manager && qstrcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        m_manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void WaylandClipboardWatch::onDataOffer(zwlr_data_control_offer_v1* offer)
{
    m_offers[offer] = {};
    static const zwlr_data_control_offer_v1_listener offerListener = {
        [](void* watch, zwlr_data_control_offer_v1* offer, const char* type) {
            static_cast<WaylandClipboardWatch*>(watch)->onMimeType(offer, type);
        },
    };
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, this);
}

void WaylandClipboardWatch::onMimeType(zwlr_data_control_offer_v1* offer, const char* type)
{
    Offer& what = m_offers[offer];
    if (qstrcmp(type, kSecretType) == 0)
        what.secret = true;
    else if (textRank(type) > textRank(what.textType.constData()))
        what.textType = type;
}

void WaylandClipboardWatch::onSelection(zwlr_data_control_offer_v1* offer)
{
    // The previous selection's offer is the client's to destroy.
    if (m_selection && m_selection != offer) {
        m_offers.erase(m_selection);
        zwlr_data_control_offer_v1_destroy(m_selection);
    }
    m_selection = offer;
    if (!m_bound)
        return; // there before the watch
    // A newer copy replaces the one under way.
    giveUp();
    if (!offer)
        return;
    const Offer what = m_offers[offer];
    if (!what.secret && !what.textType.isEmpty())
        fetch(offer, what.textType);
}

void WaylandClipboardWatch::fetch(zwlr_data_control_offer_v1* offer, const QByteArray& type)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    // libwayland sends a copy of the write end; the source closes it when done.
    zwlr_data_control_offer_v1_receive(offer, type.constData(), ends[1]);
    ::close(ends[1]);
    m_connection.flush();
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    m_textFd = ends[0];
    m_textReadable = std::make_unique<QSocketNotifier>(m_textFd, QSocketNotifier::Read);
    connect(m_textReadable.get(), &QSocketNotifier::activated, this, &WaylandClipboardWatch::onTextReadable);
    m_silence.start();
}

void WaylandClipboardWatch::onTextReadable()
{
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(m_textFd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
        if (n < 0)
            continue;
        m_text.append(chunk, n);
        if (m_text.size() > Clipboard::MaxTextBytes)
            return giveUp(); // left unread: no word is that long
    }
    if (n < 0 && errno == EAGAIN) {
        m_silence.start(); // more to come
        return;
    }
    // At the end of the pipe the source is done; a failed read leaves a piece.
    const QByteArray text = std::exchange(m_text, {});
    giveUp();
    if (n == 0)
        emit textCopied(QString::fromUtf8(text));
}

void WaylandClipboardWatch::giveUp()
{
    m_silence.stop();
    m_textReadable.reset();
    if (m_textFd >= 0) {
        ::close(m_textFd);
        m_textFd = -1;
    }
    m_text.clear();
}

} // namespace platform::wayland
