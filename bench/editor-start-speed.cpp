// The real editor, started on generated dictionaries of 10,000, 100,000 and
// 1,000,000 terms under its own Xvfb with a window manager:
//   start    from starting the process to its window shown with the first
//            page of the list painted (the terms' colour on the screen)
//   refill   from Enter on the settings sheet to the first page painted again
//            (after a search had scrolled the list away from it)
//   memory   the editor's resident size at the first page and after the refill
//            (the largest of the runs)
// on a session bus of its own, beside the floor measured in the same run:
// reading the file and sorting its terms' keys with the same collation
// (QCollator, case-insensitive).
// Targets: start and refill within 200 ms at 100,000 terms and 1 s at
// 1,000,000; at most 200 MB resident at 1,000,000. The screen is read with
// xcb GetImage, a few milliseconds a look; the key presses go through xdotool.
//   build/bench/editor-start-speed [terms]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "GeneratedDictionary.h"
#include "glancio-XSession.h"

namespace {

// The terms' colour (COLORREF 0x004D8D03).
constexpr std::uint32_t kTermColour = 0x038D4D;

// Rows of the screen that hold the terms' colour, as a picture of the list's page.
class Screen {
public:
    explicit Screen(const QString& display) : m_c(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    }
    ~Screen() { xcb_disconnect(m_c); }

    // Where the terms' colour shows, one bit a pixel of the left half; empty when nowhere.
    std::vector<bool> termPixels()
    {
        const int w = m_screen->width_in_pixels / 2;
        const int h = m_screen->height_in_pixels;
        auto* r = xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, 0, 0, w, h, ~0u), nullptr);
        std::vector<bool> bits;
        if (!r)
            return bits;
        const auto* px = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
        const int n = xcb_get_image_data_length(r) / 4;
        bits.resize(static_cast<std::size_t>(n));
        int found = 0;
        for (int i = 0; i < n; ++i)
            found += (bits[i] = (px[i] & 0xFFFFFF) == kTermColour);
        std::free(r);
        if (found < 30)
            bits.clear();
        return bits;
    }

private:
    xcb_connection_t* m_c;
    xcb_screen_t* m_screen;
};

double Ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

constexpr int kRuns = 7;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Condition>
bool WaitFor(Condition condition, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (condition())
            return true;
        QThread::usleep(500);
    }
    return false;
}

void WriteSettings(const QString& configHome, const QString& dictionary)
{
    QDir().mkpath(configHome + QStringLiteral("/personal-dictionary"));
    QFile f(configHome + QStringLiteral("/personal-dictionary/registry.reg"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n\"DefaultDocument\"=\"" +
            dictionary.toUtf8() +
            "\"\n\"EnglishFontName\"=\"Liberation Sans\"\n\"EnglishFontHeight\"=dword:fffffff2\n"
            "\"EnglishFontColor\"=dword:004d8d03\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n");
}

struct Figures {
    double start = -1, refill = -1, memoryAtStart = -1, memory = -1;
};

Figures RunEditor(e2e::XSession& x, Screen& screen, const QProcessEnvironment& env)
{
    Figures f;
    QElapsedTimer t;
    t.start();
    QProcess* editor = x.start(QStringLiteral(DICTIONARY_PROGRAM), {}, env);
    std::vector<bool> first;
    if (!WaitFor([&] { return !(first = screen.termPixels()).empty(); }))
        return f;
    f.start = Ms(t.nsecsElapsed());
    f.memoryAtStart = bench::ResidentMb(QString::number(editor->processId()));

    // A search scrolls the list away from its first page.
    x.key(QStringLiteral("Tab"));
    x.type(QStringLiteral("m"));
    if (!WaitFor([&] { const auto now = screen.termPixels(); return !now.empty() && now != first; }))
        return f;
    x.key(QStringLiteral("ctrl+p"));
    if (!WaitFor([&] { return !x.findWindows(QStringLiteral("^Установки Словаря$")).isEmpty(); }))
        return f;
    t.restart();
    x.key(QStringLiteral("Return"));
    if (WaitFor([&] { return screen.termPixels() == first; }))
        f.refill = Ms(t.nsecsElapsed());
    // Settled: the search index made after the start and the refill.
    f.memory = bench::ResidentMb(QString::number(editor->processId()));
    editor->kill();
    editor->waitForFinished(5000);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString config = home.path() + QStringLiteral("/config");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toUtf8());

    e2e::XSession x;
    if (!x.isRunning() || !x.startWindowManager()) {
        std::fprintf(stderr, "no X server\n");
        return 2;
    }
    Screen screen(x.display());
    // A session bus of its own, as a desktop session has one: without any,
    // Qt starts one for the menu bar's first look at it (dbus-launch, ~0.1 s).
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1"),
                                              QStringLiteral("--address=unix:dir=") + home.path() + QStringLiteral("/runtime")});
    if (!bus.waitForStarted(5000) || !WaitFor([&] { bus.waitForReadyRead(10); return bus.canReadLine(); })) {
        std::fprintf(stderr, "no session bus\n");
        return 2;
    }
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine()).trimmed());
    std::vector<int> sizes = {10'000, 100'000, 1'000'000};
    if (argc > 1)
        sizes = {std::atoi(argv[1])};
    for (int count : sizes) {
        const QString path = home.path() + QStringLiteral("/terms-%1.dic").arg(count);
        const CString file = bench::MakeDictionary(path, count);
        WriteSettings(config, path);
        // Medians of a few runs each (and the best), against the noise of a shared machine.
        std::vector<double> starts, refills, floors;
        double memory = 0, memoryAtStart = 0;
        for (int run = 0; run < kRuns; ++run) {
            const Figures f = RunEditor(x, screen, env);
            if (f.start < 0 || f.refill < 0) {
                std::fprintf(stderr, "%d terms: the list was not painted\n", count);
                return 1;
            }
            starts.push_back(f.start);
            refills.push_back(f.refill);
            memory = std::max(memory, f.memory);
            memoryAtStart = std::max(memoryAtStart, f.memoryAtStart);
            floors.push_back(bench::ReadAndSortMs(file));
        }
        const double floor = Median(floors);
        std::printf("%9d terms  start median %7.1f ms (%.2fx floor), best %7.1f  refill median %7.1f ms (%.2fx), best %7.1f"
                    "  resident %6.1f MB at the first page, %6.1f MB after the refill  floor median %7.1f ms"
                    "  [median of %d; targets: 200 ms at 100,000, 1 s at 1,000,000; 200 MB]\n",
                    count, Median(starts), Median(starts) / floor, *std::min_element(starts.begin(), starts.end()),
                    Median(refills), Median(refills) / floor, *std::min_element(refills.begin(), refills.end()),
                    memoryAtStart, memory, floor, kRuns);
        std::fflush(stdout);
    }
    bus.kill();
    bus.waitForFinished(5000);
    return 0;
}
