/*
 * Drives a Wayland connection from two notifiers on its socket. After watch(), readable data is
 * dispatched to listeners and their requests are flushed; a failure stops both notifiers, then
 * emits broken().
 */
#include "platform/wayland/ClientConnection_p.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdarg>
#include <wayland-client.h>

namespace platform::wayland {

wl_display* ClientConnection::connectToSession()
{
    // Without the variable libwayland would try its default socket name.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    // libwayland says on standard error why it cannot connect.
    wl_log_set_handler_client([](const char*, va_list) {});
    return wl_display_connect(nullptr);
}

ClientConnection::ClientConnection(wl_display* display) : m_display(display) {}

ClientConnection::~ClientConnection()
{
    // The notifiers must go before the disconnect closes their descriptor.
    stop();
    wl_display_disconnect(m_display);
}

void ClientConnection::watch()
{
    const int fd = wl_display_get_fd(m_display);
    m_readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &ClientConnection::dispatch);
    m_writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // A socket is nearly always writable, so left enabled this would fire constantly.
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &ClientConnection::flush);
}

void ClientConnection::dispatch()
{
    // A nonzero prepare means events are already queued: reading is skipped and they are
    // dispatched first.
    if (wl_display_prepare_read(m_display) == 0 && wl_display_read_events(m_display) < 0)
        return breakOff();
    if (wl_display_dispatch_pending(m_display) < 0)
        return breakOff();
    flush();
}

void ClientConnection::flush()
{
    // Before watch() and after stop() this does nothing.
    if (!m_writable)
        return;
    if (wl_display_flush(m_display) >= 0)
        m_writable->setEnabled(false);
    else if (errno == EAGAIN)
        m_writable->setEnabled(true); // the socket is full: the rest once it drains
    else
        breakOff();
}

void ClientConnection::stop()
{
    m_readable.reset();
    m_writable.reset();
}

void ClientConnection::breakOff()
{
    stop();
    emit broken();
}

} // namespace platform::wayland
