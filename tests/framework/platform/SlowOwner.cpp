// A clipboard owner that answers late. It takes CLIPBOARD and prints "owned";
// each request for text prints "asked" and is answered with "late" after the
// number of milliseconds given as its first argument, and then it prints
// "answered". TARGETS is answered at once; with "secret" as the second
// argument they list the password managers' hint, whose answer is then
// "secret". With "retake" it takes CLIPBOARD anew on each request for text,
// just before it answers, as a program copying the same text again and again
// may. With "cue" the delay starts only when a line arrives on its standard
// input. It prints "gone" when a window that asked it is destroyed, as a
// reader does once it is done with the copy.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Tells the requestor its conversion is done: in `property`, or refused with XCB_NONE.
void answer(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv)
{
    const int delayMs = argc > 1 ? std::atoi(argv[1]) : 0;
    const bool secret = argc > 2 && std::strcmp(argv[2], "secret") == 0;
    const bool retake = argc > 2 && std::strcmp(argv[2], "retake") == 0;
    const bool cue = argc > 2 && std::strcmp(argv[2], "cue") == 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t hint = intern(c, "x-kde-passwordManagerHint");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("owned\n");
    std::fflush(stdout);

    bool pending = false;
    bool cued = !cue;
    xcb_selection_request_event_t request{};
    xcb_window_t watched = XCB_NONE;
    Clock::time_point due;
    pollfd fds[] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        poll(fds, cue ? 2 : 1, 5);
        if (cue && (fds[1].revents & (POLLIN | POLLHUP))) {
            char line[64];
            if (read(STDIN_FILENO, line, sizeof line) <= 0)
                fds[1].fd = -1; // closed: nothing more to wait for
            if (!cued && pending)
                due = Clock::now() + std::chrono::milliseconds(delayMs);
            cued = true;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY) {
                if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == watched) {
                    watched = XCB_NONE;
                    std::printf("gone\n");
                    std::fflush(stdout);
                }
            } else if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST && !pending) {
                request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                if (request.requestor != watched) {
                    // Its end tells that the reader is done with the copy.
                    watched = request.requestor;
                    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, watched, XCB_CW_EVENT_MASK, &structure);
                }
                if (request.target == targets || request.target == hint) {
                    const xcb_atom_t offered[] = {targets, utf8, hint};
                    if (request.target == targets)
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            XCB_ATOM_ATOM, 32, secret ? 3 : 2, offered);
                    else if (secret)
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            request.target, 8, 6, "secret");
                    answer(c, request, request.target == targets || secret ? request.property : XCB_NONE);
                } else {
                    pending = true;
                    due = Clock::now() + std::chrono::milliseconds(delayMs);
                    std::printf("asked\n");
                    std::fflush(stdout);
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c))
            return 0;
        if (pending && cued && Clock::now() >= due) {
            pending = false;
            if (retake)
                xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
            const char text[] = "late";
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                strlen(text), text);
            answer(c, request, request.property);
            std::printf("answered\n");
            std::fflush(stdout);
        }
    }
}
