/*
 * Runs a Wayland display on a thread of its own and lets the test steer it with closures. post()
 * queues a closure and writes to an eventfd; the event loop wakes, takes the whole queue and runs
 * it in order, so protocol objects are touched by that thread alone while the loop runs. A copy
 * replaces the selection and offers it to each device, and a client's request for a type ends in
 * receive(), which writes the text from a sender thread or parks the pipe. The mutex guards the
 * queue and the records that both threads use.
 */
#include "FakeCompositor.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <deque>
#include <future>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <wayland-server.h>

#include "wlr-data-control-unstable-v1-server-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

namespace {

// Shared by the selection and the offers made from it, so an offer the client still holds can
// deliver its own text after a newer copy has replaced the selection.
struct Source {
    QList<QByteArray> types;
    QByteArray text;
    bool stall = false;
};

} // namespace

// The Wayland callbacks and the posted closures keep a raw pointer to this, so it has to stay at
// one address until the thread is joined and the display destroyed.
struct FakeCompositor::State {
    wl_display* display = nullptr;
    wl_client* client = nullptr;
    int wake = -1;
    std::thread thread;

    std::mutex mutex; // for what the test's thread reads or hands over
    std::deque<std::function<void()>> work;
    int toplevelCount = 0; // opened so far, counted on the test's thread
    QList<QByteArray> asked;
    // Write ends of the pipes that get no answer, owned here until the destructor closes them.
    std::vector<int> stalled;

    // The compositor's thread only.
    std::vector<wl_resource*> toplevelManagers;
    // The index in toplevels is the number the test holds, so a closed toplevel stays in its place
    // with open false; erasing it would shift the numbers after it.
    struct Toplevel {
        bool activated = false;
        bool open = true;
        std::vector<wl_resource*> handles; // one for each manager
    };
    std::vector<Toplevel> toplevels;
    std::vector<wl_resource*> devices;
    std::shared_ptr<Source> selection;
    // Grows with each request that is answered; joined only in the destructor, once the event loop
    // has ended and can add no more.
    std::vector<std::thread> senders;
    // Texts still being written. Atomic because the senders lower it without taking the mutex.
    std::atomic<int> sending{0};

    void offer(wl_resource* device);
    void announce(wl_resource* manager, Toplevel& toplevel);
    void tell(const Toplevel& toplevel);
    void receive(const std::shared_ptr<Source>& source, const char* type, int fd);
};

namespace {

struct OfferData {
    FakeCompositor::State* state;
    std::shared_ptr<Source> source;
};

// Destroying the resource also runs the destroy callback set with its implementation, and that is
// where the lists above lose their pointer to it.
void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// The entries of these tables go by position, in the order of the protocol's requests: here
// receive, then destroy. The descriptor passed to receive belongs to this side and has to be
// closed here.
const struct zwlr_data_control_offer_v1_interface kOfferRequests = {
    [](wl_client*, wl_resource* offer, const char* type, int32_t fd) {
        auto* data = static_cast<OfferData*>(wl_resource_get_user_data(offer));
        data->state->receive(data->source, type, fd);
    },
    destroyResource,
};

const struct zwlr_data_control_source_v1_interface kSourceRequests = {
    [](wl_client*, wl_resource*, const char*) {},
    destroyResource,
};

// The last entry is the primary selection's request, which came with version 2 of the protocol;
// the manager is advertised at version 1.
const struct zwlr_data_control_device_v1_interface kDeviceRequests = {
    [](wl_client*, wl_resource*, wl_resource*) {}, // set_selection: the tests' copies come from the compositor
    destroyResource,
    [](wl_client*, wl_resource*, wl_resource*) {},
};

const struct zwlr_data_control_manager_v1_interface kManagerRequests = {
    [](wl_client* client, wl_resource* manager, uint32_t id) {
        // The client has already given the new object its id, so a resource must exist for it even
        // though its types are ignored.
        wl_resource* source = wl_resource_create(client, &zwlr_data_control_source_v1_interface, 1, id);
        wl_resource_set_implementation(source, &kSourceRequests, nullptr, nullptr);
        (void)manager;
    },
    [](wl_client* client, wl_resource* manager, uint32_t id, wl_resource*) {
        auto* state = static_cast<FakeCompositor::State*>(wl_resource_get_user_data(manager));
        wl_resource* device =
            wl_resource_create(client, &zwlr_data_control_device_v1_interface, wl_resource_get_version(manager), id);
        // Runs when the client destroys the device and also when it disconnects. Without the
        // erase, the next copy would send to a freed resource.
        wl_resource_set_implementation(device, &kDeviceRequests, state, [](wl_resource* device) {
            auto* state = static_cast<FakeCompositor::State*>(wl_resource_get_user_data(device));
            std::erase(state->devices, device);
        });
        state->devices.push_back(device);
        state->offer(device); // the selection there already
    },
    destroyResource,
};

const struct wl_seat_interface kSeatRequests = {
    [](wl_client*, wl_resource*, uint32_t) {},
    [](wl_client*, wl_resource*, uint32_t) {},
    [](wl_client*, wl_resource*, uint32_t) {},
    destroyResource,
};

// Accepted and ignored apart from destroy: a toplevel changes only when the test says so.
const struct zwlr_foreign_toplevel_handle_v1_interface kHandleRequests = {
    [](wl_client*, wl_resource*) {},                       // set_maximized
    [](wl_client*, wl_resource*) {},                       // unset_maximized
    [](wl_client*, wl_resource*) {},                       // set_minimized
    [](wl_client*, wl_resource*) {},                       // unset_minimized
    [](wl_client*, wl_resource*, wl_resource*) {},         // activate: the tests activate
    [](wl_client*, wl_resource*) {},                       // close
    [](wl_client*, wl_resource*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}, // set_rectangle
    destroyResource,
    [](wl_client*, wl_resource*, wl_resource*) {},         // set_fullscreen
    [](wl_client*, wl_resource*) {},                       // unset_fullscreen
};

const struct zwlr_foreign_toplevel_manager_v1_interface kToplevelManagerRequests = {
    [](wl_client*, wl_resource* manager) { zwlr_foreign_toplevel_manager_v1_send_finished(manager); },
};

} // namespace

// Gives one manager its own handle for the toplevel. The states and the closing done event are
// left to tell(), which callers must run afterwards.
void FakeCompositor::State::announce(wl_resource* manager, Toplevel& toplevel)
{
    // Id 0 lets the library pick an id from the server's range, since this object is introduced by
    // an event and not by a client's request.
    wl_resource* handle = wl_resource_create(wl_resource_get_client(manager), &zwlr_foreign_toplevel_handle_v1_interface,
                                             wl_resource_get_version(manager), 0);
    // The callback knows only the handle, so each toplevel is searched. After close() has taken
    // the handles out, nothing is found, which is fine.
    wl_resource_set_implementation(handle, &kHandleRequests, this, [](wl_resource* handle) {
        auto* s = static_cast<State*>(wl_resource_get_user_data(handle));
        for (Toplevel& toplevel : s->toplevels)
            std::erase(toplevel.handles, handle);
    });
    // The client has to learn of the handle before it gets any event on it, so this precedes the
    // title.
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    toplevel.handles.push_back(handle);
    zwlr_foreign_toplevel_handle_v1_send_title(handle, "a window");
}

// Sends the whole set of states, not a change: an active toplevel gives an array of one 32-bit
// value, an inactive one an empty array. The done event tells the client that the batch is
// complete.
void FakeCompositor::State::tell(const Toplevel& toplevel)
{
    wl_array states;
    wl_array_init(&states);
    if (toplevel.activated)
        *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    for (wl_resource* handle : toplevel.handles) {
        zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
        zwlr_foreign_toplevel_handle_v1_send_done(handle);
    }
    wl_array_release(&states);
}

// The order is the protocol's: the offer is introduced, its types are listed on it, and only then
// is it named as the selection, so the client knows the types by the time it acts on it.
void FakeCompositor::State::offer(wl_resource* device)
{
    if (!selection) {
        zwlr_data_control_device_v1_send_selection(device, nullptr);
        return;
    }
    wl_resource* offer = wl_resource_create(wl_resource_get_client(device), &zwlr_data_control_offer_v1_interface, 1, 0);
    // Each offer owns its OfferData, freed by the destroy callback, which also drops that offer's
    // share of the source.
    wl_resource_set_implementation(offer, &kOfferRequests, new OfferData{this, selection},
                                   [](wl_resource* offer) { delete static_cast<OfferData*>(wl_resource_get_user_data(offer)); });
    zwlr_data_control_device_v1_send_data_offer(device, offer);
    for (const QByteArray& type : selection->types)
        zwlr_data_control_offer_v1_send_offer(offer, type.constData());
    zwlr_data_control_device_v1_send_selection(device, offer);
}

// Takes over fd, which is either parked or closed by the sender. The text is written on another
// thread because a pipe holds only so much: a blocked write here would stop the event loop, and
// the client with it.
void FakeCompositor::State::receive(const std::shared_ptr<Source>& source, const char* type, int fd)
{
    std::lock_guard lock(mutex);
    asked << QByteArray(type);
    if (source->stall) {
        stalled.push_back(fd);
        return;
    }
    // Raised under the same lock that records the type, so a test that sees the type in asked()
    // cannot find sendsDone() true before that text is finished.
    ++sending;
    senders.emplace_back([this, fd, text = source->text] {
        qsizetype done = 0;
        while (done < text.size()) {
            // A write may take only part of the text. If 65536 of 100000 bytes go through, done
            // becomes 65536 and the next round offers the other 34464.
            const ssize_t n = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the client closed its end
            done += n;
        }
        ::close(fd);
        --sending;
    });
}

FakeCompositor::FakeCompositor(bool dataControl, bool foreignToplevels) : m_state(std::make_unique<State>())
{
    // Holds for the whole process and is not restored. A write to a closed pipe then fails with
    // EPIPE, which ends the sender's loop instead of killing the test.
    std::signal(SIGPIPE, SIG_IGN); // a sender whose client gave up
    State& s = *m_state;
    s.display = wl_display_create();
    // Data devices are requested for a seat, so one is advertised whichever protocols are left
    // out.
    wl_global_create(s.display, &wl_seat_interface, 1, &s, [](wl_client* client, void*, uint32_t version, uint32_t id) {
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &kSeatRequests, nullptr, nullptr);
    });
    if (dataControl)
        wl_global_create(s.display, &zwlr_data_control_manager_v1_interface, 1, &s,
                         [](wl_client* client, void* state, uint32_t version, uint32_t id) {
                             wl_resource* manager = wl_resource_create(client, &zwlr_data_control_manager_v1_interface,
                                                                       static_cast<int>(version), id);
                             wl_resource_set_implementation(manager, &kManagerRequests, state, nullptr);
                         });
    if (foreignToplevels)
        wl_global_create(s.display, &zwlr_foreign_toplevel_manager_v1_interface, 3, &s,
                         [](wl_client* client, void* state, uint32_t version, uint32_t id) {
                             auto* s = static_cast<State*>(state);
                             wl_resource* manager = wl_resource_create(
                                 client, &zwlr_foreign_toplevel_manager_v1_interface, static_cast<int>(version), id);
                             wl_resource_set_implementation(manager, &kToplevelManagerRequests, s, [](wl_resource* manager) {
                                 auto* s = static_cast<State*>(wl_resource_get_user_data(manager));
                                 std::erase(s->toplevelManagers, manager);
                             });
                             s->toplevelManagers.push_back(manager);
                             // A manager that binds late still learns of the toplevels already
                             // open. tell() addresses each handle of a toplevel, so managers bound
                             // earlier hear the same states again.
                             for (State::Toplevel& toplevel : s->toplevels)
                                 if (toplevel.open) {
                                     s->announce(manager, toplevel);
                                     s->tell(toplevel);
                                 }
                         });
    // A connected pair needs no socket name, so the test cannot reach a real compositor by
    // mistake. If it fails, clientFd() stays -1.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
        s.client = wl_client_create(s.display, ends[0]);
        m_clientFd = ends[1];
    }
    s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wl_event_loop_add_fd(wl_display_get_event_loop(s.display), s.wake, WL_EVENT_READABLE,
                         [](int fd, uint32_t, void* state) {
                             eventfd_t count;
                             // The read sets the counter back to zero, so one wake-up may stand
                             // for several posts and the whole queue must be taken. Reading comes
                             // first: a post arriving in between raises the counter again and
                             // costs at most an empty round.
                             eventfd_read(fd, &count);
                             auto* s = static_cast<State*>(state);
                             std::deque<std::function<void()>> work;
                             {
                                 std::lock_guard lock(s->mutex);
                                 // Swapped out so that the closures run without the mutex and the
                                 // test's thread can go on queueing.
                                 work.swap(s->work);
                             }
                             for (const std::function<void()>& item : work)
                                 item();
                             return 0;
                         },
                         &s);
    // Started last: everything above is set up without locks because no other thread can see it
    // yet.
    s.thread = std::thread([&s] { wl_display_run(s.display); });
}

// The order matters. Termination is queued behind earlier work, which therefore still runs; after
// the join no request can add a sender or a stalled pipe. Joining a sender waits until the client
// has read its text or closed the pipe. Clients go before the display, and their destroy callbacks
// still find the lists in State.
FakeCompositor::~FakeCompositor()
{
    State& s = *m_state;
    post([&s] { wl_display_terminate(s.display); });
    s.thread.join();
    for (std::thread& sender : s.senders)
        sender.join();
    for (int fd : s.stalled)
        ::close(fd);
    wl_display_destroy_clients(s.display);
    wl_display_destroy(s.display);
    ::close(s.wake);
}

// Queues first and wakes second; the other way round, the loop could wake to an empty queue and
// sleep on with the closure waiting.
void FakeCompositor::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->work.push_back(std::move(work));
    }
    eventfd_write(m_state->wake, 1);
}

void FakeCompositor::copy(const QList<QByteArray>& types, const QByteArray& text, bool stall)
{
    auto source = std::make_shared<Source>(Source{types, text, stall});
    State* s = m_state.get();
    post([s, source] {
        s->selection = source;
        for (wl_resource* device : s->devices)
            s->offer(device);
    });
}

QList<QByteArray> FakeCompositor::asked() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->asked;
}

bool FakeCompositor::sendsDone() const { return m_state->sending == 0; }

bool FakeCompositor::stalledPipeClosed() const
{
    std::lock_guard lock(m_state->mutex);
    for (int fd : m_state->stalled) {
        // The write end of a pipe reports POLLERR once no read end is left, whether or not it was
        // requested. The zero timeout makes this a look at the present state, to be repeated by
        // the caller.
        pollfd pipe{fd, POLLOUT, 0};
        if (::poll(&pipe, 1, 0) == 1 && (pipe.revents & POLLERR))
            return true;
    }
    return false;
}

void FakeCompositor::disconnectClient()
{
    State* s = m_state.get();
    post([s] {
        if (s->client)
            wl_client_destroy(s->client);
        // Makes a second call do nothing instead of destroying the client twice.
        s->client = nullptr;
    });
}

// The number is taken and the closure queued under one lock, so numbers match positions: the third
// call returns 2 and its closure fills toplevels[2]. post() would lock the same mutex again, which
// std::mutex does not allow, hence the queueing by hand.
int FakeCompositor::openToplevel()
{
    State* s = m_state.get();
    std::lock_guard lock(s->mutex);
    const int number = s->toplevelCount++;
    s->work.push_back([s] {
        s->toplevels.emplace_back();
        State::Toplevel& toplevel = s->toplevels.back();
        for (wl_resource* manager : s->toplevelManagers)
            s->announce(manager, toplevel);
        s->tell(toplevel);
    });
    eventfd_write(s->wake, 1);
    return number;
}

void FakeCompositor::activate(int toplevel)
{
    State* s = m_state.get();
    post([s, toplevel] {
        // Visits them all so that the one losing activation is told too, while unchanged ones get
        // no event. Events go out by number: with 1 active, activate(0) first tells 0 that it is
        // active and then 1 that it is not.
        for (std::size_t i = 0; i < s->toplevels.size(); ++i) {
            State::Toplevel& each = s->toplevels[i];
            const bool activated = static_cast<int>(i) == toplevel;
            if (each.open && each.activated != activated) {
                each.activated = activated;
                s->tell(each);
            }
        }
    });
}

void FakeCompositor::retell(int toplevel)
{
    State* s = m_state.get();
    post([s, toplevel] { s->tell(s->toplevels.at(static_cast<std::size_t>(toplevel))); });
}

void FakeCompositor::close(int toplevel)
{
    State* s = m_state.get();
    post([s, toplevel] {
        State::Toplevel& closing = s->toplevels.at(static_cast<std::size_t>(toplevel));
        closing.open = false;
        // Emptying the list first means that later calls of tell() reach nobody. The resources
        // themselves live on until the client destroys them or disconnects.
        for (wl_resource* handle : std::exchange(closing.handles, {}))
            zwlr_foreign_toplevel_handle_v1_send_closed(handle);
    });
}

// Closures run in the order they were queued, so once this one has run, so have those before it.
// The wait also keeps the promise alive for the reference. It must not be called on the
// compositor's thread, which would wait for itself.
void FakeCompositor::drain()
{
    std::promise<void> drained;
    post([&drained] { drained.set_value(); });
    drained.get_future().wait();
}
