#pragma once

// A Wayland compositor of the tests' own: one seat and, unless told not to,
// the wlroots data-control and foreign-toplevel protocols, on a thread of its
// own (the watch waits for its answers when it starts). Its selections offer
// any MIME types and send any text, or stall; it notes which types were asked
// for. Its toplevels are opened, activated and closed by the test.
#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>

class FakeCompositor {
public:
    explicit FakeCompositor(bool dataControl = true, bool foreignToplevels = true);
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

    // A new toplevel, not active; its number for the calls below.
    int openToplevel();
    // Makes the toplevel the active one (the one active before is no longer).
    void activate(int toplevel);
    // Tells the toplevel's states again, as after a change of its title.
    void retell(int toplevel);
    void close(int toplevel);
    // Returns once the compositor has sent what it was told so far: a
    // client's round trip from then on comes back after all of it.
    void drain();

    struct State;

private:
    // Runs on the compositor's thread.
    void post(std::function<void()> work);

    std::unique_ptr<State> m_state;
    int m_clientFd = -1;
};
