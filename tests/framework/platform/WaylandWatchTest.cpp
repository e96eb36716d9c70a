// The Wayland clipboard watch against a compositor of the tests' own: what
// is reported, what is dropped unread and what is given up; and the filter
// that tells the compositor's bridged copies from the user's.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <wayland-client.h>

#include "FakeCompositor.h"
#include "platform/Clipboard.h"
#include "platform/wayland/SessionClipboard_p.h"
#include "platform/wayland/WaylandClipboardWatch_p.h"

namespace {

using platform::Clipboard;
using platform::wayland::BridgeEchoFilter;
using platform::wayland::Side;
using platform::wayland::WaylandClipboardWatch;

// The type that the watch prefers when a copy offers several, and the one the fence copies below
// are offered in.
constexpr char kText[] = "text/plain;charset=utf-8";
constexpr char kSecret[] = "x-kde-passwordManagerHint";

class WaylandWatchTest : public testing::Test {
protected:
    // The watch, started on a connection to the compositor.
    void start()
    {
        wl_display* display = wl_display_connect_to_fd(compositor.clientFd());
        ASSERT_NE(display, nullptr);
        // The order counts: both spies are connected before start(), since the watch can emit
        // stopped from within start(), as it does without data control.
        watch = std::make_unique<WaylandClipboardWatch>(display);
        copies = std::make_unique<QSignalSpy>(watch.get(), &WaylandClipboardWatch::textCopied);
        stops = std::make_unique<QSignalSpy>(watch.get(), &WaylandClipboardWatch::stopped);
        watch->start();
    }

    // The copies reported, once `last` has been.
    QStringList reportedUpTo(const QString& last)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The message is cut to 200 characters, as a wrongly reported copy may be
        // as long as Clipboard::MaxTextBytes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !copies->isEmpty() && copies->last().value(0) == last; }, 10000))
            << "reported: " << reported().join(QLatin1Char('|')).left(200).toStdString();
        return reported();
    }
    QStringList reported() const
    {
        QStringList texts;
        for (const QList<QVariant>& args : *copies)
            texts << args.value(0).toString();
        return texts;
    }

    // Members are destroyed in reverse order: the spies, then the watch, then the compositor.
    // Moving this one below the watch would turn that round.
    FakeCompositor compositor; // outlives the watch, whose pipes its senders write to
    // Null until start() runs, so that a test can prepare the compositor first.
    std::unique_ptr<WaylandClipboardWatch> watch;
    std::unique_ptr<QSignalSpy> copies;
    std::unique_ptr<QSignalSpy> stops;
};

struct CopyCase {
    const char* name;
    QList<QByteArray> types;
    QByteArray text;
    // Set together with `reported` = false, it means a copy that is read and then dropped, as in
    // TooLong.
    const char* asked; // the type the watch reads, nullptr when it reads none
    bool reported;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class WaylandCopyCases : public WaylandWatchTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(WaylandCopyCases, EachCopyIsReportedWholeOrNotAtAll)
{
    const CopyCase& c = GetParam();
    start();
    ASSERT_TRUE(watch->isWatching());
    compositor.copy(c.types, c.text);
    // The case must be over before the next copy is made, because a newer copy replaces one still
    // being read. A reported text is awaited at the watch, a dropped one until the compositor has
    // finished sending, and a copy that is never read needs no wait.
    if (c.reported) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !copies->isEmpty(); }, 10000));
    } else if (c.asked) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !compositor.asked().isEmpty() && compositor.sendsDone(); }, 10000));
    }
    // A later copy arrives after this one would have.
    compositor.copy({kText}, "next");
    const QStringList texts = reportedUpTo(QStringLiteral("next"));
    const QStringList expected =
        c.reported ? QStringList{QString::fromUtf8(c.text), QStringLiteral("next")} : QStringList{QStringLiteral("next")};
    EXPECT_TRUE(texts == expected) << texts.join(QLatin1Char('|')).left(200).toStdString();
    // The whole list is compared, so reading a copy twice or trying a second type fails too.
    // NoText expects just the read of "next"; X11StyleOnly expects UTF8_STRING and then kText.
    const QList<QByteArray> asked = c.asked ? QList<QByteArray>{c.asked, kText} : QList<QByteArray>{kText};
    EXPECT_EQ(compositor.asked(), asked) << "what the watch read";
}

// JustFits and TooLong mark the limit from both sides: MaxTextBytes bytes are reported, while one
// more is read but dropped. The two secret cases expect no read at all, wherever the hint stands
// among the types.
INSTANTIATE_TEST_SUITE_P(
    Copies, WaylandCopyCases,
    testing::Values(
        CopyCase{"Word", {"TARGETS", kText, "text/plain"}, "apple", kText, true},
        CopyCase{"LineWithNewline", {kText}, "Ice cream\n", kText, true},
        CopyCase{"Cyrillic", {kText}, "ёж", kText, true},
        CopyCase{"CharsetInCapitals", {"text/plain;charset=UTF-8"}, "cat", "text/plain;charset=UTF-8", true},
        CopyCase{"X11StyleOnly", {"UTF8_STRING", "STRING"}, "dog", "UTF8_STRING", true},
        CopyCase{"Utf8PreferredToX11Style", {"UTF8_STRING", kText}, "owl", kText, true},
        CopyCase{"NoText", {"image/png"}, "\x89PNG", nullptr, false},
        CopyCase{"PlainWithoutCharset", {"text/plain"}, "pear", "text/plain", true},
        CopyCase{"OtherCharset", {"text/plain;charset=iso-8859-1"}, "latin", nullptr, false},
        CopyCase{"MarkedSecret", {kText, kSecret}, "hunter2", nullptr, false},
        CopyCase{"MarkedSecretFirst", {kSecret, kText}, "hunter2", nullptr, false},
        CopyCase{"JustFits", {kText}, QByteArray(Clipboard::MaxTextBytes, 'b'), kText, true},
        CopyCase{"TooLong", {kText}, QByteArray(Clipboard::MaxTextBytes + 1, 'a'), kText, false}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST_F(WaylandWatchTest, TheCopyThereBeforeTheWatchIsNotReported)
{
    compositor.copy({kText}, "old");
    start();
    compositor.copy({kText}, "new");
    EXPECT_EQ(reportedUpTo(QStringLiteral("new")), QStringList{QStringLiteral("new")});
    EXPECT_EQ(compositor.asked(), QList<QByteArray>{kText}) << "the old one was never read";
}

TEST_F(WaylandWatchTest, ASilentSourceIsGivenUpAndTheNextCopyArrives)
{
    start();
    compositor.copy({kText}, "stalled", /*stall=*/true);
    // Ten times the time-out leaves room for a slow machine; the test checks that the watch gives
    // up, not how soon.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compositor.stalledPipeClosed(); }, 10 * Clipboard::TimeoutMs))
        << "the watch closed the silent source's pipe";
    compositor.copy({kText}, "after");
    EXPECT_EQ(reportedUpTo(QStringLiteral("after")), QStringList{QStringLiteral("after")});
}

TEST_F(WaylandWatchTest, ANewerCopyReplacesOneUnderWay)
{
    start();
    compositor.copy({kText}, "stalled", /*stall=*/true);
    // Without this wait the second copy could arrive before the first is read, and nothing would
    // be under way to replace.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compositor.asked().isEmpty(); }, 10000));
    compositor.copy({kText}, "after");
    EXPECT_EQ(reportedUpTo(QStringLiteral("after")), QStringList{QStringLiteral("after")});
    EXPECT_TRUE(compositor.stalledPipeClosed()) << "the stalled one was given up for it";
}

TEST_F(WaylandWatchTest, TheWatchStopsWhenTheCompositorGoesAway)
{
    start();
    ASSERT_TRUE(watch->isWatching());
    compositor.disconnectClient();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stops->isEmpty(); }, 10000));
    EXPECT_FALSE(watch->isWatching());
    // Checked after the wait, so that a second stopped signal for the same loss would show.
    EXPECT_EQ(stops->size(), 1);
}

TEST(WaylandWatch, WithoutDataControlTheWatchStopsQuietly)
{
    FakeCompositor compositor(/*dataControl=*/false);
    WaylandClipboardWatch watch(wl_display_connect_to_fd(compositor.clientFd()));
    QSignalSpy stopped(&watch, &WaylandClipboardWatch::stopped);
    watch.start();
    // No event loop runs between start() and this check, so a signal posted for later would not be
    // counted.
    EXPECT_EQ(stopped.size(), 1) << "at once, in start()";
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
    // One filter takes the whole sequence, since each verdict depends on the changes before it; a
    // fresh one per change would have no earlier copy to compare with.
    BridgeEchoFilter filter;
    int i = 0;
    for (const Change& c : GetParam().changes) {
        EXPECT_EQ(filter.Take(c.side, QString::fromUtf8(c.text)), c.reported)
            << "change " << i << ": " << (c.side == Side::X11 ? "X11 " : "Wayland ") << c.text;
        ++i;
    }
}

// Short names that keep the sequences below readable.
constexpr Side X = Side::X11;
constexpr Side W = Side::Wayland;

// The rows fit one rule: a change is dropped when it repeats the last reported text from the other
// side. In X11CopyRepeated the second X "cat" is reported, as the last report came from X too,
// while in the first row X "apple" is dropped twice because that report came from Wayland. In
// AnotherWordInBetween the last report is "cat" when X brings "apple", so "apple" counts as a new
// copy.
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
