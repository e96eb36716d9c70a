// How long a copy by another program takes to reach a clipboard listener,
// and how long the listener's event loop is held up meanwhile, for small and
// large texts, and for a copy made while an owner that never answers is
// being waited for. Starts its own Xvfb; copies with xclip.
//
//   build/bench/platform-clipboard-latency [copies per size, default 20]
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Clipboard.h"

#include <xcb/xcb.h>

namespace {

// With "-displayfd 1" the server picks a free display and writes its number and a newline to
// standard output, so the newline marks a complete number: "99\n" becomes ":99". The result is
// empty when no newline came within ten seconds.
QString startXvfb(QProcess& server)
{
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray out;
    const QDeadlineTimer deadline(10000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        server.waitForReadyRead(100);
        out += server.readAllStandardOutput();
    }
    return out.contains('\n') ? QStringLiteral(":") + QString::fromLatin1(out.trimmed()) : QString();
}

// Takes its own copy to sort, so the caller's order stays. There must be at least one value, as
// size() - 1 wraps round on an empty vector. The index is cut down, not rounded: for 20 values and
// p = 0.9 it is 17 (from 17.1), the 18th smallest.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * (values.size() - 1))];
}

// A clipboard owner that never answers: its connection's requests are never read.
class SilentOwner {
public:
    explicit SilentOwner(const QString& display) : m_c(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        const char name[] = "CLIPBOARD";
        // The reply is allocated by xcb and belongs to the caller, hence the free below. This is
        // the one reply the connection waits for; later requests are only sent.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr);
        m_clipboard = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(atom);
    }
    ~SilentOwner() { xcb_disconnect(m_c); }
    // A new window of this connection takes the clipboard.
    void copy()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        // Each call makes a fresh window, so every round is a real change of owner. The windows
        // last until the connection closes.
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_c, window, m_clipboard, XCB_CURRENT_TIME);
        // xcb buffers requests; without the flush the server might not learn of the new owner,
        // since nothing later on this connection would push them out.
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
};

// Waits by running the event loop instead of sleeping, so the clipboard's events and the ticker
// are still served.
void runFor(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // At least one copy, because percentile needs a value: "0" or a word that is no number gives
    // 1.
    const int copies = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QProcess server;
    const QString display = startXvfb(server);
    if (display.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    auto clipboard = platform::Clipboard::create(display);
    // The waits below note this count before a copy and run the loop until it changes.
    int received = 0;
    qsizetype receivedSize = 0;
    QObject::connect(clipboard.get(), &platform::Clipboard::textChanged, [&](const QString& text) {
        ++received;
        receivedSize = text.size();
    });

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    // restart() returns the milliseconds since the previous tick and begins the next gap. A
    // blocked loop delivers the tick late, which shows as a long gap; the timer's own 2 ms
    // interval is part of it.
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start(2);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Sends xclip to the private server instead of the desktop's display.
    env.insert(QStringLiteral("DISPLAY"), display);
    std::printf("%-10s %8s %8s %8s %14s\n", "text", "median", "p90", "max", "longest stall");
    for (const qsizetype size : {qsizetype(16), qsizetype(1) << 20, qsizetype(10) << 20}) {
        std::vector<double> latencies;
        longestGap = 0;
        for (int i = 0; i < copies; ++i) {
            // The letter moves on with each copy, so neighbouring texts differ: copy 0 is all "a",
            // copy 1 all "b", and copy 26 is "a" again.
            QByteArray text(size, 'a' + i % 26);
            auto xclip = std::make_unique<QProcess>();
            xclip->setProcessEnvironment(env);
            const int before = received;
            QElapsedTimer latency;
            latency.start();
            // Restarted for each copy, so the blocking kill and wait at the end of the previous
            // one do not count as a stall.
            sinceTick.start();
            // "-quiet" keeps xclip in the foreground. Otherwise it would fork and own the
            // clipboard from a process that kill() below does not reach. The latency includes
            // starting the program.
            xclip->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                     QStringLiteral("clipboard")});
            xclip->write(text);
            // xclip reads its input to the end before it offers the text, so the channel must be
            // closed.
            xclip->closeWriteChannel();
            const QDeadlineTimer deadline(20000);
            while (received == before && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            // The text is plain ASCII, so its length in characters equals the bytes sent.
            if (received == before || receivedSize != size) {
                std::fprintf(stderr, "copy of %lld bytes did not arrive whole\n", static_cast<long long>(size));
                return 1;
            }
            latencies.push_back(latency.nsecsElapsed() / 1e6);
            xclip->kill();
            xclip->waitForFinished();
        }
        std::printf("%-10s %6.1fms %6.1fms %6.1fms %12lldms\n",
            size < 1024 ? "16 B" : size < (10 << 20) ? "1 MB" : "10 MB", percentile(latencies, 0.5),
            percentile(latencies, 0.9), percentile(latencies, 1.0), static_cast<long long>(longestGap));
    }

    // A silent owner takes the clipboard; halfway through the wait for it a
    // copy by xclip follows, and the loop runs on until the wait would have
    // run out. The stall covers the whole round.
    SilentOwner silent(display);
    std::vector<double> latencies;
    longestGap = 0;
    // A round takes at least one and a half times TimeoutMs, so there are at most ten.
    const int rounds = std::min(copies, 10);
    for (int i = 0; i < rounds; ++i) {
        silent.copy();
        sinceTick.start();
        runFor(platform::Clipboard::TimeoutMs / 2);
        auto xclip = std::make_unique<QProcess>();
        xclip->setProcessEnvironment(env);
        // Read after the half wait, so a change reported during it is not taken for xclip's copy.
        const int before = received;
        QElapsedTimer latency;
        latency.start();
        xclip->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard")});
        xclip->write("after the silent owner");
        xclip->closeWriteChannel();
        const QDeadlineTimer deadline(20000);
        while (received == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (received == before) {
            std::fprintf(stderr, "the copy after a silent owner did not arrive\n");
            return 1;
        }
        latencies.push_back(latency.nsecsElapsed() / 1e6);
        // Half of TimeoutMs had passed before the copy, so this ends at least 1.5 times TimeoutMs
        // after the silent owner took over. A stall when the wait runs out still reaches
        // longestGap.
        runFor(platform::Clipboard::TimeoutMs);
        xclip->kill();
        xclip->waitForFinished();
    }
    std::printf("%-10s %6.1fms %6.1fms %6.1fms %12lldms   (a 16 B copy while an owner keeps silent)\n", "silent",
        percentile(latencies, 0.5), percentile(latencies, 0.9), percentile(latencies, 1.0),
        static_cast<long long>(longestGap));

    // The listener goes first, while its display is still running.
    clipboard.reset();
    server.terminate();
    server.waitForFinished();
    return 0;
}
