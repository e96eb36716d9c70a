// Measures the time from a copy by another process to the spy's popup being
// shown, on a running X display with the spy started on a known dictionary.
//
//   glancio-popup-latency <count> <word>...
//   glancio-popup-latency ready <unix time of the spy's start, ns> <word>
//   glancio-popup-latency roundtrip
//
// This program owns the CLIPBOARD selection itself (it is the other process)
// and serves each word as UTF8_STRING, STRING or TEXT. The clock starts when
// it takes the selection; "mapped" is the MapNotify of the popup window,
// "painted" the popup's last repaint (its last DAMAGE report before 100 ms
// without one). Then it asks the window manager to activate its own window,
// so the popup hides, before the next copy. Prints one line per copy, then
// the median and the worst of both, and the median time from the map to the
// last repaint (the spy's own share once the window manager has mapped it).
//
// LATENCY_TRACE=1 also prints, for every copy, what the probe saw happen to
// the popup after it and when: the spy's requests for the clipboard, each
// property change of the popup window (the spy's before its map, the window
// manager's while it manages it), its reparenting, configuring and mapping,
// and its repaints; and when the copy was made on CLOCK_MONOTONIC, the clock
// of xtrace --monotonic-timestamps.
//
// With "ready" it copies the word every 5 ms from its start until the popup
// shows, and prints the time from the spy's start to that show.
//
// With "roundtrip" it prints how long one X request with a reply takes on
// this display, back to back and after 2 ms of rest. A window manager that
// frames the popup anew at every show waits for dozens of them, so the
// mapped figure follows this one (idle CPUs of a virtual machine wake slowly).
#include <xcb/damage.h>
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
xcb_atom_t CLIPBOARD, TARGETS, UTF8_STRING, TEXT, WM_NAME_ATOM, NET_WM_NAME, NET_ACTIVE_WINDOW;
uint8_t damageEvent = 0;
std::string serving;
xcb_window_t watched = 0;

// What happened to the popup after a copy, in order, when tracing.
struct Mark {
    Clock::time_point at;
    std::string what;
    xcb_atom_t atom = XCB_ATOM_NONE;
};
const bool tracing = std::getenv("LATENCY_TRACE") != nullptr;
std::vector<Mark> marks;

void mark(std::string what, xcb_atom_t atom = XCB_ATOM_NONE)
{
    if (tracing)
        marks.push_back({Clock::now(), std::move(what), atom});
}

// Events on the popup worth a mark; names of atoms are asked for only when
// the marks are printed, so tracing adds no round trip to a copy.
void markEvent(int type, const xcb_generic_event_t* e)
{
    if (!tracing || !watched)
        return;
    switch (type) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window == watched)
            mark(p->state == XCB_PROPERTY_DELETE ? "property deleted" : "property", p->atom);
        break;
    }
    case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t*>(e)->window == watched)
            mark("reparented");
        break;
    case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == watched)
            mark("configured");
        break;
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t*>(e)->window == watched)
            mark("MAPPED");
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window == watched)
            mark("unmapped");
        break;
    default:
        if (damageEvent && type == damageEvent + XCB_DAMAGE_NOTIFY)
            mark("damage");
    }
}

std::string atomName(xcb_atom_t a);

// On standard error, which the bench script passes through: one line a mark,
// a repaint's many damage rectangles in one.
void printMarks(const char* copyLine, Clock::time_point t0)
{
    if (!tracing)
        return;
    std::fputs(copyLine, stderr);
    const auto since = [t0](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - t0).count(); };
    std::fprintf(stderr, "    copied at %.3f ms on CLOCK_MONOTONIC\n",
                std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        std::size_t rectangles = 1;
        while (m.what == "damage" && i + 1 < marks.size() && marks[i + 1].what == "damage"
               && since(marks[i + 1].at) - since(m.at) < 0.1) {
            ++rectangles;
            ++i;
        }
        if (m.what == "damage")
            std::fprintf(stderr, "    %7.2f ms  damage (%zu rectangles)\n", since(m.at), rectangles);
        else
            std::fprintf(stderr, "    %7.2f ms  %s%s%s\n", since(m.at), m.what.c_str(), m.atom ? " " : "",
                        m.atom ? atomName(m.atom).c_str() : "");
    }
}

// Medians of an X round trip, back to back and each after 2 ms of rest.
void printRoundTrip()
{
    const auto measure = [](int count, long restNs) {
        std::vector<double> us;
        for (int i = 0; i < count; ++i) {
            const timespec rest{0, restNs};
            if (restNs)
                nanosleep(&rest, nullptr);
            const auto start = Clock::now();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        std::sort(us.begin(), us.end());
        return us[us.size() / 2];
    };
    const double busy = measure(1000, 0);
    const double rested = measure(200, 2000000);
    std::printf("X round trip: median %.0f us back to back, %.0f us after 2 ms of rest\n", busy, rested);
}

xcb_atom_t atom(const char* name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The window named name under root, searched level by level with all of a
// level's requests sent before any reply is read: a few round trips in
// all, however many windows the window manager and the tray have made.
xcb_window_t findWindow(xcb_window_t root, const std::string& name)
{
    std::vector<xcb_window_t> level{root};
    while (!level.empty()) {
        std::vector<xcb_query_tree_cookie_t> trees;
        for (xcb_window_t w : level)
            trees.push_back(xcb_query_tree(c, w));
        std::vector<xcb_window_t> children;
        for (auto cookie : trees) {
            auto* r = xcb_query_tree_reply(c, cookie, nullptr);
            if (!r)
                continue;
            const xcb_window_t* kids = xcb_query_tree_children(r);
            children.insert(children.end(), kids, kids + xcb_query_tree_children_length(r));
            std::free(r);
        }
        std::vector<xcb_get_property_cookie_t> names;
        for (xcb_window_t w : children)
            for (xcb_atom_t prop : {NET_WM_NAME, WM_NAME_ATOM})
                names.push_back(xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 256));
        xcb_window_t found = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto* r = xcb_get_property_reply(c, names[i], nullptr);
            if (!r)
                continue;
            const std::string value(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            std::free(r);
            if (!found && value == name)
                found = children[i / 2];
        }
        if (found)
            return found;
        level = std::move(children);
    }
    return 0;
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
    mark("asked for", req->target);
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
        if (type == XCB_SELECTION_REQUEST) {
            answer(reinterpret_cast<xcb_selection_request_event_t*>(e));
        } else {
            markEvent(type, e);
            stop = pred(type, e);
        }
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
    if (argc < 2 || (argc < 3 && std::strcmp(argv[1], "roundtrip") != 0)) {
        std::fprintf(stderr, "usage: %s <count> <word>... | ready <start ns> <word> | roundtrip\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "roundtrip") == 0) {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "no display\n");
            return 2;
        }
        printRoundTrip();
        xcb_disconnect(c);
        return 0;
    }
    const bool readyMode = std::strcmp(argv[1], "ready") == 0;
    if (readyMode && argc < 4) {
        std::fprintf(stderr, "usage: %s ready <start ns> <word>\n", argv[0]);
        return 2;
    }
    const int count = readyMode ? 0 : std::atoi(argv[1]);
    const long long startedNs = readyMode ? std::atoll(argv[2]) : 0;
    std::vector<std::string> words(argv + (readyMode ? 3 : 2), argv + argc);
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
    NET_ACTIVE_WINDOW = atom("_NET_ACTIVE_WINDOW");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (damage && damage->present) {
        damageEvent = damage->first_event;
        std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    }

    // A small window of our own to own the selection and to take the focus.
    self = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, self, screen->root, 0, 0, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 13, "latency probe");
    xcb_map_window(c, self);
    xcb_flush(c);
    pump([](int type, xcb_generic_event_t*) { return type == XCB_MAP_NOTIFY; }, std::chrono::seconds(5));
    // A second window: activating the one that is not active changes the
    // active window each time.
    const xcb_window_t second = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, second, screen->root, 60, 0, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, second);
    xcb_flush(c);
    pump([](int type, xcb_generic_event_t*) { return type == XCB_MAP_NOTIFY; }, std::chrono::seconds(5));
    xcb_window_t next = self;

    // Copies until the spy, which may still be loading its dictionary and
    // sees no copy made before it watches, shows its popup.
    xcb_window_t popup = 0;
    const auto findEnd = Clock::now() + std::chrono::seconds(60);
    while (!popup && Clock::now() < findEnd) {
        copy(words[0]);
        pump([](int, xcb_generic_event_t*) { return false; }, std::chrono::milliseconds(readyMode ? 5 : 500));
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
    if (readyMode) {
        const long long nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::system_clock::now().time_since_epoch()).count();
        std::printf("start to ready %.1f ms\n", (nowNs - startedNs) / 1e6);
        xcb_disconnect(c);
        return 0;
    }
    if (damageEvent) {
        const xcb_damage_damage_t id = xcb_generate_id(c);
        xcb_damage_create(c, id, popup, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }
    const uint32_t mask[] = {uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY) | (tracing ? uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE) : 0u)};
    xcb_change_window_attributes(c, popup, XCB_CW_EVENT_MASK, mask);
    xcb_flush(c);

    auto hide = [&] {
        // Taking the focus deactivates the popup, which hides it.
        auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, popup), nullptr);
        const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attrs);
        if (!viewable)
            return true;
        // Another window becoming active hides the popup: ask the window
        // manager, as a pager would, and take the focus as well.
        for (int attempt = 0; attempt < 25; ++attempt) {
            xcb_client_message_event_t activate{};
            activate.response_type = XCB_CLIENT_MESSAGE;
            activate.format = 32;
            activate.window = next;
            activate.type = NET_ACTIVE_WINDOW;
            activate.data.data32[0] = 2; // from a pager
            xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&activate));
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, next, XCB_CURRENT_TIME);
            next = next == self ? second : self;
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

    // The map is the window manager's; what follows it, up to the last
    // repaint, is the spy's own.
    std::vector<double> ms, painted, paintedAfterMap;
    int missed = 0;
    for (int i = 0; i < count; ++i) {
        const std::string& word = words[static_cast<size_t>(i + 1) % words.size()];
        marks.clear();
        watched = popup;
        const auto t0 = Clock::now();
        copy(word);
        const bool shown = pump([&](int type, xcb_generic_event_t* e) {
            return type == XCB_MAP_NOTIFY && reinterpret_cast<xcb_map_notify_event_t*>(e)->window == popup;
        }, std::chrono::seconds(5));
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!shown) {
            // Counted, not timed: a copy that is lost leaves the figures alone.
            std::printf("copy %2d  %-24s not shown\n", i + 1, word.c_str());
            ++missed;
            if (!hide())
                return 1;
            continue;
        }
        // The last repaint: damage reports until 100 ms pass without one.
        auto lastPaint = Clock::now();
        if (damageEvent)
            while (pump([&](int type, xcb_generic_event_t*) {
                       if (type != damageEvent + XCB_DAMAGE_NOTIFY)
                           return false;
                       lastPaint = Clock::now();
                       return true;
                   }, std::chrono::milliseconds(100))) {
            }
        const double paint = std::chrono::duration<double, std::milli>(lastPaint - t0).count();
        ms.push_back(elapsed);
        painted.push_back(paint);
        paintedAfterMap.push_back(paint - elapsed);
        char line[128];
        std::snprintf(line, sizeof line, "copy %2d  %-24s mapped %7.2f ms  painted %7.2f ms\n", i + 1, word.c_str(),
                      elapsed, paint);
        std::fputs(line, stdout);
        printMarks(line, t0);
        watched = 0;
        if (!hide()) {
            std::fprintf(stderr, "the popup did not hide\n");
            return 1;
        }
    }
    if (ms.empty()) {
        std::fprintf(stderr, "no copy was shown\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(painted.begin(), painted.end());
    std::sort(paintedAfterMap.begin(), paintedAfterMap.end());
    std::printf("mapped median %.2f ms, worst %.2f ms; painted median %.2f ms, worst %.2f ms over %zu copies (%d not shown);"
                " painted after the map median %.2f ms\n",
                ms[ms.size() / 2], ms.back(), painted[painted.size() / 2], painted.back(), ms.size(), missed,
                paintedAfterMap[paintedAfterMap.size() / 2]);
    xcb_disconnect(c);
    return 0;
}
