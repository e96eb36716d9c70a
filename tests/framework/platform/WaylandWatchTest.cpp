// The Wayland clipboard watch with a stand-in for wl-paste that runs our real
// relay: what is reported, what is dropped and what is given up; and the
// filter that tells the compositor's bridged copies from the user's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Clipboard.h"
#include "platform/wayland/SessionClipboard_p.h"
#include "platform/wayland/WaylandClipboardWatch_p.h"

namespace {

bool writable(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLOUT);
}

using platform::wayland::BridgeEchoFilter;
using platform::wayland::Side;
using platform::wayland::WaylandClipboardWatch;

constexpr char kText[] = "text/plain;charset=utf-8";

class WaylandWatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The relay finds "wl-paste" on PATH, as it finds the real one.
        ASSERT_TRUE(QFile::link(QStringLiteral(FAKE_WL_PASTE), m_dir.filePath(QStringLiteral("wl-paste"))));
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_savedPath);
        m_control = m_dir.filePath(QStringLiteral("control"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_control).constData(), 0600), 0);
        qputenv("FAKE_WL_CONTROL", QFile::encodeName(m_control));
        qputenv("FAKE_WL_STATE", QFile::encodeName(m_dir.filePath(QStringLiteral("types"))));
        qunsetenv("FAKE_WL_INITIAL");
    }
    void TearDown() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_watch.reset(); // ends the stand-in before PATH changes back
        qputenv("PATH", m_savedPath);
    }

    void start()
    {
        m_watch = std::make_unique<WaylandClipboardWatch>(m_dir.filePath(QStringLiteral("wl-paste")),
                                                          QStringLiteral(CLIPBOARD_RELAY));
        m_copies = std::make_unique<QSignalSpy>(m_watch.get(), &WaylandClipboardWatch::textCopied);
        m_watch->start();
        // The stand-in opens the control FIFO once it watches.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            m_fd = ::open(QFile::encodeName(m_control).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return m_fd >= 0;
        }, 10000));
    }

    void send(const QByteArray& kind, const QByteArray& types, const QByteArray& text = {})
    {
        const QByteArray line = kind + ' ' + types + ' ' + text.toHex() + '\n';
        qsizetype done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(m_fd, line.constData() + done, static_cast<size_t>(line.size() - done));
            if (n > 0) {
                done += n;
            } else if (errno == EAGAIN) {
                // The pipe is full: events keep flowing while the stand-in reads.
                ASSERT_TRUE(QTest::qWaitFor([&] { return writable(m_fd); }, 10000)) << "the stand-in stopped reading";
            } else {
                FAIL() << "control pipe";
            }
        }
    }
    void copy(const QByteArray& text, const QByteArray& types = kText) { send("copy", types, text); }

    // The copies reported, once `last` has been.
    QStringList reportedUpTo(const QString& last)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_copies->isEmpty() && m_copies->last().value(0) == last; }, 10000))
            << "reported: " << reported().join(QLatin1Char('|')).left(200).toStdString();
        return reported();
    }
    QStringList reported() const
    {
        QStringList texts;
        for (const QList<QVariant>& args : *m_copies)
            texts << args.value(0).toString();
        return texts;
    }

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
    QString m_control;
    int m_fd = -1;
    std::unique_ptr<WaylandClipboardWatch> m_watch;
    std::unique_ptr<QSignalSpy> m_copies;
};

TEST_F(WaylandWatchTest, EachTextCopyIsReportedOnceAndInOrder)
{
    start();
    copy("apple");
    copy("Ice cream\n");
    copy("\x89PNG", "image/png");                      // no text: wl-paste runs nothing
    copy("hunter2", "text/plain;charset=utf-8,x-kde-passwordManagerHint"); // a password manager's copy
    copy("ёж");
    copy(QByteArray(WaylandClipboardWatch::MaxTextBytes + 1, 'a')); // too long
    copy(QByteArray(WaylandClipboardWatch::MaxTextBytes, 'b'));     // just fits
    copy("last");
    const QStringList texts = reportedUpTo(QStringLiteral("last"));
    ASSERT_EQ(texts.size(), 5) << texts.join(QLatin1Char('|')).left(200).toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("apple"));
    EXPECT_EQ(texts[1], QStringLiteral("Ice cream\n"));
    EXPECT_EQ(texts[2], QStringLiteral("ёж"));
    EXPECT_TRUE(texts[3] == QString(WaylandClipboardWatch::MaxTextBytes, QLatin1Char('b'))) << "whole, in pieces";
    EXPECT_TRUE(m_watch->isWatching());
}

TEST_F(WaylandWatchTest, TheCopyThereBeforeTheWatchIsNotReported)
{
    QFile types(m_dir.filePath(QStringLiteral("types")));
    ASSERT_TRUE(types.open(QIODevice::WriteOnly));
    types.write(QByteArray(kText) + '\n');
    types.close();
    qputenv("FAKE_WL_INITIAL", QByteArray("old").toHex());
    start();
    copy("new");
    EXPECT_EQ(reportedUpTo(QStringLiteral("new")), QStringList{QStringLiteral("new")});
}

TEST_F(WaylandWatchTest, AStalledCopyIsGivenUpAndTheNextOneArrives)
{
    start();
    send("stall", kText);
    copy("after");
    EXPECT_EQ(reportedUpTo(QStringLiteral("after")), QStringList{QStringLiteral("after")});
}

TEST(WaylandWatch, WithoutDataControlTheWatchStopsQuietly)
{
    // wl-paste --watch ends at once where the compositor lacks data-control.
    WaylandClipboardWatch watch(QStringLiteral("/bin/false"), QStringLiteral(CLIPBOARD_RELAY));
    QSignalSpy stopped(&watch, &WaylandClipboardWatch::stopped);
    watch.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stopped.isEmpty(); }, 10000));
    EXPECT_FALSE(watch.isWatching());
}

struct Change {
    Side side;
    const char* text;
    bool reported;
};

struct EchoCase {
    const char* name;
    std::vector<Change> changes;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class BridgeEchoCases : public testing::TestWithParam<EchoCase> {};

TEST_P(BridgeEchoCases, OnlyTheUsersCopiesAreReported)
{
    BridgeEchoFilter filter;
    int i = 0;
    for (const Change& c : GetParam().changes) {
        EXPECT_EQ(filter.Take(c.side, QString::fromUtf8(c.text)), c.reported)
            << "change " << i << ": " << (c.side == Side::X11 ? "X11 " : "Wayland ") << c.text;
        ++i;
    }
}

constexpr Side X = Side::X11;
constexpr Side W = Side::Wayland;

INSTANTIATE_TEST_SUITE_P(
    Sequences, BridgeEchoCases,
    testing::Values(
        EchoCase{"WaylandCopyBridgedToX11AtEveryFocus", {{W, "apple", true}, {X, "apple", false}, {X, "apple", false}}},
        EchoCase{"X11CopyBridgedToWayland", {{X, "cat", true}, {W, "cat", false}}},
        EchoCase{"X11CopyRepeated", {{X, "cat", true}, {W, "cat", false}, {X, "cat", true}, {W, "cat", false}}},
        EchoCase{"WaylandCopyRepeated", {{W, "apple", true}, {X, "apple", false}, {W, "apple", true}}},
        EchoCase{"AnotherWordInBetween",
                 {{W, "apple", true}, {X, "cat", true}, {W, "cat", false}, {X, "apple", true}}},
        EchoCase{"X11Only", {{X, "cat", true}, {X, "cat", true}, {X, "dog", true}}}),
    [](const testing::TestParamInfo<EchoCase>& info) { return std::string(info.param.name); });

} // namespace
