#pragma once

// The Wayland clipboard, watched where the compositor offers the wlroots
// data-control protocol (KWin, sway and other wlroots desktops), for the
// copies of native Wayland programs that such compositors hand to X11
// programs only while one of them has the focus.
//
// A client of the compositor of its own, on the caller's thread and in its
// event loop. A new selection's MIME types arrive before the selection, so a
// copy marked secret is dropped unread. Its UTF-8 text comes through a pipe:
// given up after Clipboard::TimeoutMs of silence or beyond
// Clipboard::MaxTextBytes, and a newer copy replaces the one under way. The
// selection that exists when the watch starts is not reported.
#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/wayland/ClientConnection_p.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;

namespace platform::wayland {

class WaylandClipboardWatch : public QObject {
    Q_OBJECT
public:
    // Null outside a Wayland session, or when its compositor cannot be reached.
    static std::unique_ptr<WaylandClipboardWatch> create();
    // Watches through this connection, which it takes over.
    explicit WaylandClipboardWatch(wl_display* display);
    ~WaylandClipboardWatch() override;

    // Binds the seat's data-control device, waiting for the compositor's
    // answer for up to Clipboard::TimeoutMs; stopped() at once where it
    // offers no data-control.
    void start();
    // The watch runs: the compositor offers data-control.
    bool isWatching() const { return m_device != nullptr; }

signals:
    void textCopied(const QString& text);
    // No data-control here, or the compositor went away.
    void stopped();

private:
    // What a selection offer says of itself.
    struct Offer {
        QByteArray textType; // the UTF-8 text type it offers, empty when none
        bool secret = false;
    };

    // Sends a sync and dispatches until its answer (set in `done`) or the timeout.
    bool roundtrip(bool* done);
    void stop();

    void onGlobal(wl_registry* registry, uint32_t name, const char* interface);
    void onDataOffer(zwlr_data_control_offer_v1* offer);
    void onMimeType(zwlr_data_control_offer_v1* offer, const char* type);
    void onSelection(zwlr_data_control_offer_v1* offer);

    void fetch(zwlr_data_control_offer_v1* offer, const QByteArray& type);
    void onTextReadable();
    // Forgets the copy under way.
    void giveUp();

    ClientConnection m_connection; // destroyed last: its objects go first
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_data_control_manager_v1* m_manager = nullptr;
    zwlr_data_control_device_v1* m_device = nullptr;
    std::map<zwlr_data_control_offer_v1*, Offer> m_offers; // the selection and those announced
    zwlr_data_control_offer_v1* m_selection = nullptr;
    bool m_bound = false; // the first selection, older than the watch, has come
    bool m_stopped = false;

    int m_textFd = -1; // the pipe of the copy under way
    std::unique_ptr<QSocketNotifier> m_textReadable;
    QByteArray m_text;
    QTimer m_silence;
};

} // namespace platform::wayland
