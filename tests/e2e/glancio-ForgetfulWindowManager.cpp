// A window manager that forgets one show when told to: it maps and places
// windows as they ask, but after a line "drop" on its standard input it
// ignores the next map request of the window named by its argument, as a
// window manager still withdrawing that window from a hide a moment ago may.
// Prints "ready" once it manages the screen and "dropped" when it dropped one.
// Given a second argument, it names itself so (EWMH _NET_SUPPORTING_WM_CHECK
// and _NET_WM_NAME), yet it never iconifies a window: it reads no client
// messages at all.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Claims the root window's substructure redirection, then alternates between X events and standard
// input until either ends. Map and configure requests are granted as asked, except while a flag
// armed from standard input waits for a map request of the target window, which uses it up. The
// helpers share the connection below, so main sets it before calling them.
xcb_connection_t* c = nullptr;

// Tries netWmName first, then WM_NAME, and returns the first that is not empty. A null reply, as
// for a window already destroyed, just moves on to the next property. The length 256 counts 32-bit
// units, so up to 1024 bytes are read.
std::string nameOf(xcb_window_t window, xcb_atom_t netWmName)
{
    for (xcb_atom_t property : {netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (!r)
            continue;
        // The property value has no terminating zero, so its length must be passed.
        const std::string name(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        if (!name.empty())
            return name;
    }
    return {};
}

// Passes a request on unchanged. X expects one value per set mask bit, lowest bit first, so the
// order of the tests below matters: a mask of width and height alone puts width in values[0] and
// height in values[1].
void configure(const xcb_configure_request_event_t* e)
{
    uint32_t values[7];
    int n = 0;
    // x and y are signed 16-bit: -5 becomes 0xFFFFFFFB, which the server reads back as -5.
    if (e->value_mask & XCB_CONFIG_WINDOW_X)
        values[n++] = uint32_t(e->x);
    if (e->value_mask & XCB_CONFIG_WINDOW_Y)
        values[n++] = uint32_t(e->y);
    if (e->value_mask & XCB_CONFIG_WINDOW_WIDTH)
        values[n++] = e->width;
    if (e->value_mask & XCB_CONFIG_WINDOW_HEIGHT)
        values[n++] = e->height;
    if (e->value_mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
        values[n++] = e->border_width;
    if (e->value_mask & XCB_CONFIG_WINDOW_SIBLING)
        values[n++] = e->sibling;
    if (e->value_mask & XCB_CONFIG_WINDOW_STACK_MODE)
        values[n++] = e->stack_mode;
    xcb_configure_window(c, e->window, e->value_mask, values);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <window name> [<own name>]\n", argv[0]);
        return 2;
    }
    const std::string target = argv[1];
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Only one client at a time may select substructure redirection on a root window. The checked
    // request waits for the server's verdict, so "ready" is never printed without it.
    if (xcb_generic_error_t* error = xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "another window manager runs\n");
        std::free(error);
        return 1;
    }
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_NET_WM_NAME"), nullptr);
    const xcb_atom_t netWmName = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (argc == 3) {
        auto intern = [](const char* name) {
            auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return a;
        };
        const xcb_atom_t check = intern("_NET_SUPPORTING_WM_CHECK");
        const xcb_window_t own = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, own, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // EWMH readers follow the root's property to the window and expect that window to name
        // itself too, so both carry the same value.
        for (xcb_window_t w : {root, own})
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, check, XCB_ATOM_WINDOW, 32, 1, &own);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, netWmName, intern("UTF8_STRING"), 8,
                            uint32_t(std::strlen(argv[2])), argv[2]);
        xcb_flush(c);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // A flag, not a count: two "drop" lines before a matching map request drop one show.
    bool drop = false;
    std::string input;
    pollfd fds[] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        // Empties the queue before polling, since events that xcb has already read no longer make
        // the socket readable.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // The top bit only marks events sent by another client.
            switch (e->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t*>(e)->window;
                // The name is asked for only while a drop is pending, which spares other maps the
                // round trips.
                if (drop && nameOf(window, netWmName) == target) {
                    drop = false;
                    std::printf("dropped\n");
                    std::fflush(stdout);
                } else {
                    xcb_map_window(c, window);
                }
                break;
            }
            case XCB_CONFIGURE_REQUEST:
                configure(reinterpret_cast<xcb_configure_request_event_t*>(e));
                break;
            default:
                break;
            }
            std::free(e);
        }
        // Without this, the buffered map and configure requests could sit unsent while poll
        // blocks.
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return 0;
        if (::poll(fds, 2, -1) < 0)
            return 1;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                return 0; // the test ended
            input.append(buffer, std::size_t(n));
            // A read may end in mid-line, so the rest stays in input: "dr" followed by "op\n"
            // still arms the flag.
            for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                if (input.compare(0, end, "drop") == 0)
                    drop = true;
        }
    }
}
