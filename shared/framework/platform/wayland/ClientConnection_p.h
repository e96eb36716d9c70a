#pragma once

// A connection to the Wayland compositor, read in the caller's event loop:
// what arrives is dispatched to the listeners of its objects as it comes;
// what is sent goes out at once, or once the socket drains when it is full.
#include <QObject>
#include <memory>

struct wl_display;

class QSocketNotifier;

namespace platform::wayland {

class ClientConnection : public QObject {
    Q_OBJECT
public:
    // The session's compositor (WAYLAND_DISPLAY); null outside a Wayland
    // session or when it cannot be reached, without a word on standard
    // error: the X11 side then works alone, which is no error of the user's.
    static wl_display* connectToSession();

    // Takes the connection over; disconnects it last, so the owner destroys
    // its objects of the connection first.
    explicit ClientConnection(wl_display* display);
    ~ClientConnection() override;

    wl_display* display() const { return m_display; }
    // From now on, what arrives is dispatched in the event loop.
    void watch();
    void flush();
    // Nothing more is read or sent.
    void stop();

signals:
    // The compositor went away or broke the connection; it is stopped.
    void broken();

private:
    void dispatch();
    void breakOff();

    wl_display* m_display;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
};

} // namespace platform::wayland
