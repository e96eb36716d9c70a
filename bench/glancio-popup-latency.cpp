// Measures the time from a copy by another process to the spy's popup being
// shown, on a running X display with the spy started on a known dictionary.
//
//   glancio-popup-latency <count> <word>...
//
// This program owns the CLIPBOARD selection itself (it is the other process)
// and serves each word as UTF8_STRING, STRING or TEXT. The clock starts when
// it takes the selection and stops at the MapNotify of the popup window;
// then it takes the focus, so the popup hides, before the next copy. Prints
// one line per copy and the median.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;
xcb_window_t self = 0;
xcb_atom_t CLIPBOARD, TARGETS, UTF8_STRING, TEXT, WM_NAME_ATOM, NET_WM_NAME;
std::string serving;

xcb_atom_t atom(const char* name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::string windowName(xcb_window_t w)
{
    for (xcb_atom_t prop : {NET_WM_NAME, WM_NAME_ATOM}) {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (r) {
            std::string name(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            std::free(r);
            if (!name.empty())
                return name;
        }
    }
    return {};
}

xcb_window_t findWindow(xcb_window_t root, const std::string& name)
{
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!r)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* kids = xcb_query_tree_children(r);
    for (int i = 0; i < xcb_query_tree_children_length(r) && !found; ++i) {
        if (windowName(kids[i]) == name)
            found = kids[i];
        else
            found = findWindow(kids[i], name);
    }
    std::free(r);
    return found;
}

std::string atomName(xcb_atom_t a)
{
    auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    if (!r)
        return "?";
    std::string name(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r));
    std::free(r);
    return name;
}

void answer(const xcb_selection_request_event_t* req)
{
    if (std::getenv("LATENCY_TRACE"))
        std::fprintf(stderr, "request %s\n", atomName(req->target).c_str());
    xcb_selection_notify_event_t ev{};
    ev.response_type = XCB_SELECTION_NOTIFY;
    ev.time = req->time;
    ev.requestor = req->requestor;
    ev.selection = req->selection;
    ev.target = req->target;
    ev.property = req->property ? req->property : req->target;
    if (req->target == TARGETS) {
        const xcb_atom_t targets[] = {TARGETS, UTF8_STRING, XCB_ATOM_STRING, TEXT};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, ev.property, XCB_ATOM_ATOM, 32, 4, targets);
    } else if (req->target == UTF8_STRING || req->target == XCB_ATOM_STRING || req->target == TEXT) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, ev.property, req->target, 8,
                            serving.size(), serving.data());
    } else {
        ev.property = XCB_NONE;
    }
    xcb_send_event(c, 0, req->requestor, 0, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

// Handles events until pred says stop or the deadline passes.
template <typename Pred>
bool pump(Pred pred, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            struct timespec ts{0, 200000};
            nanosleep(&ts, nullptr);
            continue;
        }
        const int type = e->response_type & 0x7f;
        bool stop = false;
        if (type == XCB_SELECTION_REQUEST)
            answer(reinterpret_cast<xcb_selection_request_event_t*>(e));
        else
            stop = pred(type, e);
        std::free(e);
        if (stop)
            return true;
    }
    return false;
}

void copy(const std::string& text)
{
    serving = text;
    xcb_set_selection_owner(c, self, CLIPBOARD, XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <count> <word>...\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    std::vector<std::string> words(argv + 2, argv + argc);
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    CLIPBOARD = atom("CLIPBOARD");
    TARGETS = atom("TARGETS");
    UTF8_STRING = atom("UTF8_STRING");
    TEXT = atom("TEXT");
    WM_NAME_ATOM = XCB_ATOM_WM_NAME;
    NET_WM_NAME = atom("_NET_WM_NAME");

    // A small window of our own to own the selection and to take the focus.
    self = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, self, screen->root, 0, 0, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 13, "latency probe");
    xcb_map_window(c, self);
    xcb_flush(c);
    pump([](int type, xcb_generic_event_t*) { return type == XCB_MAP_NOTIFY; }, std::chrono::seconds(5));

    // Copies until the spy, which may still be loading its dictionary and
    // sees no copy made before it watches, shows its popup.
    xcb_window_t popup = 0;
    const auto findEnd = Clock::now() + std::chrono::seconds(60);
    while (!popup && Clock::now() < findEnd) {
        copy(words[0]);
        pump([](int, xcb_generic_event_t*) { return false; }, std::chrono::milliseconds(500));
        popup = findWindow(screen->root, "Glancio Book");
        if (popup) {
            auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, popup), nullptr);
            const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attrs);
            if (!viewable)
                popup = 0;
        }
    }
    if (!popup) {
        std::fprintf(stderr, "the popup window did not appear\n");
        return 1;
    }
    const uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(c, popup, XCB_CW_EVENT_MASK, mask);
    xcb_flush(c);

    auto hide = [&] {
        // Taking the focus deactivates the popup, which hides it.
        auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, popup), nullptr);
        const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attrs);
        if (!viewable)
            return true;
        // The window manager may hand the focus to the popup after it is
        // mapped; take it back until the popup hides.
        for (int attempt = 0; attempt < 25; ++attempt) {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, self, XCB_CURRENT_TIME);
            xcb_flush(c);
            if (pump([&](int type, xcb_generic_event_t* e) {
                    return type == XCB_UNMAP_NOTIFY && reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window == popup;
                }, std::chrono::milliseconds(200)))
                return true;
        }
        return false;
    };
    pump([](int, xcb_generic_event_t*) { return false; }, std::chrono::milliseconds(300));
    if (!hide()) {
        std::fprintf(stderr, "the popup did not hide\n");
        return 1;
    }

    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const std::string& word = words[static_cast<size_t>(i + 1) % words.size()];
        const auto t0 = Clock::now();
        copy(word);
        const bool shown = pump([&](int type, xcb_generic_event_t* e) {
            return type == XCB_MAP_NOTIFY && reinterpret_cast<xcb_map_notify_event_t*>(e)->window == popup;
        }, std::chrono::seconds(5));
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!shown) {
            std::fprintf(stderr, "copy %d (%s): the popup was not shown\n", i + 1, word.c_str());
            return 1;
        }
        ms.push_back(elapsed);
        std::printf("copy %2d  %-24s %7.2f ms\n", i + 1, word.c_str(), elapsed);
        if (!hide()) {
            std::fprintf(stderr, "the popup did not hide\n");
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median %.2f ms, min %.2f ms, max %.2f ms over %zu copies\n", ms[ms.size() / 2], ms.front(),
                ms.back(), ms.size());
    xcb_disconnect(c);
    return 0;
}
