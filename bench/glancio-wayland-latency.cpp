// The spy on a Wayland desktop: the time from a copy to the popup being
// shown, for a copy made with wl-copy (seen through the Wayland watch) beside
// one made with xclip in an X11 window (seen through the X11 watch), 20 of
// each interleaved in one run under a headless sway with XWayland. Prints
// median and worst of each and their ratio, and for comparison Wayland copies
// made right after a synthetic key press, as the tests make them.
// Usage: build/bench/glancio-wayland-latency
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

#include "glancio-SpyFixture.h"
#include "glancio-SwaySession.h"

namespace {

constexpr int kCopies = 20;

// The popup's map and unmap, seen by an X client of its own on XWayland.
class PopupWatch {
public:
    explicit PopupWatch(const QString& display) : m_c(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~PopupWatch() { xcb_disconnect(m_c); }

    bool find()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, root), nullptr);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !m_popup; ++i) {
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64), nullptr);
            if (name && QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                                   xcb_get_property_value_length(name)) == "Glancio Book")
                m_popup = children[i];
            std::free(name);
        }
        std::free(tree);
        if (m_popup) {
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_c, m_popup, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(m_c);
        }
        return m_popup != 0;
    }

    // Waits for the popup to be mapped (or unmapped); false after 5 s.
    bool waitFor(bool mapped)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
                const uint8_t type = e->response_type & 0x7f;
                std::free(e);
                if ((mapped && type == XCB_MAP_NOTIFY) || (!mapped && type == XCB_UNMAP_NOTIFY))
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return false;
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_popup = 0;
};

struct Figures {
    double median, worst;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    e2e::SwaySession sway;
    if (!sway.unavailable().isEmpty()) {
        std::printf("glancio-wayland-latency: no headless Wayland session: %s\n", qPrintable(sway.unavailable()));
        return 0;
    }
    QTemporaryDir home;
    for (const char* dir : {"config/personal-dictionary", "data", "runtime"})
        QDir().mkpath(home.filePath(QString::fromLatin1(dir)));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString dictionary = home.filePath(QStringLiteral("data/bench.dic"));
    QFile dic(dictionary);
    dic.open(QIODevice::WriteOnly);
    dic.write(e2e::dictionaryBytes({{"Apple", "яблоко"}, {"Air", "воздух"}}));
    dic.close();
    QFile settings(home.filePath(QStringLiteral("config/personal-dictionary/registry.reg")));
    settings.open(QIODevice::WriteOnly);
    settings.write("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n\"DefaultDocument\"=\"" +
                   dictionary.toUtf8() + "\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n");
    settings.close();

    QProcessEnvironment env = sway.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    sway.start(QStringLiteral(WAYLAND_COPIER_PROGRAM), {QStringLiteral("Apple")});
    sway.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("x11-window"), QStringLiteral("X11")});
    if (!sway.waitForWindow(QStringLiteral("wayland-copier")) || !sway.waitForWindow(QStringLiteral("x11-window")))
        return 1;
    sway.start(QStringLiteral(GLANCIO_PROGRAM), {}, env);

    auto focus = [&](const char* title) {
        e2e::waitFor([&] {
            return sway.command(QStringLiteral("[title=\"%1\"] focus").arg(QLatin1String(title)))
                   && sway.focusedTitle() == QLatin1String(title);
        });
    };
    auto waylandCopy = [&] {
        sway.run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Shift_L")});
        sway.start(QStringLiteral("wl-copy"), {QStringLiteral("Apple")});
    };
    // The first lookup finds the popup window; the watch must be running.
    PopupWatch popup(sway.xDisplay());
    focus("wayland-copier");
    bool found = false;
    for (int attempt = 0; attempt < 50 && !found; ++attempt) {
        waylandCopy();
        found = e2e::waitFor([&] { return popup.find(); }, std::chrono::milliseconds(300));
    }
    if (!found) {
        std::printf("glancio-wayland-latency: the popup never came up\n");
        return 1;
    }

    // The clock starts as the copying tool is started; the popup must have
    // hidden (its window lost the focus) before each copy.
    auto timeWaylandCopy = [&](std::vector<double>& times, bool keyPressFirst) {
        focus("x11-window");
        focus("wayland-copier");
        popup.waitFor(false);
        if (keyPressFirst)
            sway.run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Shift_L")});
        QElapsedTimer clock;
        clock.start();
        sway.start(QStringLiteral("wl-copy"), {QStringLiteral("Apple")});
        if (popup.waitFor(true))
            times.push_back(clock.nsecsElapsed() / 1e6);
    };
    auto timeX11Copy = [&](std::vector<double>& times) {
        focus("wayland-copier");
        focus("x11-window");
        popup.waitFor(false);
        QElapsedTimer clock;
        clock.start();
        QProcess* xclip = sway.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        xclip->write("Air");
        xclip->closeWriteChannel();
        if (popup.waitFor(true))
            times.push_back(clock.nsecsElapsed() / 1e6);
    };
    std::vector<double> wayland, x11, afterKey;
    for (int i = 0; i < kCopies; ++i) {
        timeWaylandCopy(wayland, /*keyPressFirst=*/false); // wl-copy sets it through data-control: no key needed
        timeX11Copy(x11);
    }
    // Afterwards: each key press leaves its keymap to be compiled again at the next X11 focus.
    for (int i = 0; i < kCopies; ++i)
        timeWaylandCopy(afterKey, /*keyPressFirst=*/true);
    for (const auto* times : {&wayland, &x11, &afterKey})
        if (times->empty()) {
            std::printf("glancio-wayland-latency: no popup for some kind of copy\n");
            return 1;
        }
    const Figures w = figures(wayland), x = figures(x11), k = figures(afterKey);
    std::printf("copy -> popup shown under headless sway, %d copies each, Wayland and X11 interleaved (process start of the copying tool included):\n", kCopies);
    std::printf("  Wayland copy (wl-copy, Wayland window focused): median %.1f ms, worst %.1f ms (%zu shown)\n", w.median, w.worst, wayland.size());
    std::printf("  X11 copy (xclip, X11 window focused):           median %.1f ms, worst %.1f ms (%zu shown)\n", x.median, x.worst, x11.size());
    std::printf("  ratio of medians Wayland / X11: %.2f (target <= 1.5)\n", w.median / x.median);
    // Each wtype run is a new virtual keyboard with a keymap of its own, which
    // XWayland compiles (xkbcomp) while the X server waits: a cost of the
    // test's synthetic keyboard that a real keyboard's Ctrl+C does not have.
    std::printf("  for comparison, Wayland copy right after a wtype key press (XWayland busy compiling wtype's keymap):\n");
    std::printf("                                                  median %.1f ms, worst %.1f ms (%zu shown)\n", k.median, k.worst, afterKey.size());
    return 0;
}
