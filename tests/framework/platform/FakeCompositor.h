#pragma once

// A Wayland compositor of the tests' own: one seat and, unless told not to,
// the wlroots data-control protocol, on a thread of its own (the watch waits
// for its answers when it starts). Its selections offer any MIME types and
// send any text, or stall; it notes which types were asked for.
#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>

class FakeCompositor {
public:
    explicit FakeCompositor(bool dataControl = true);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // A client's end of a connection (for wl_display_connect_to_fd).
    int clientFd() const { return m_clientFd; }

    // A new selection. Asked for, its source sends the text and closes the
    // pipe, or with stall keeps it open and says nothing.
    void copy(const QList<QByteArray>& types, const QByteArray& text, bool stall = false);
    // Every type the client asked for, in order.
    QList<QByteArray> asked() const;
    // Every text sent so far has been written or refused by a closed pipe.
    bool sendsDone() const;
    // The client closed the pipe of a stalled source.
    bool stalledPipeClosed() const;
    // Drops the client's connection, as a compositor that goes away.
    void disconnectClient();

    struct State;

private:
    // Runs on the compositor's thread.
    void post(std::function<void()> work);

    std::unique_ptr<State> m_state;
    int m_clientFd = -1;
};
