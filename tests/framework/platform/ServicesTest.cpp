// The platform layer's logic that needs no display: layout matching, the
// service slots, the fake tray, the dummy clipboard, process start.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/Clipboard.h"
#include "platform/KeyboardLayout.h"
#include "platform/NotificationArea.h"
#include "platform/Process.h"
#include "platform/dummy/DummyClipboard.h"
#include "platform/dummy/DummyKeyboardLayout.h"
#include "platform/dummy/FakeNotificationArea.h"

using namespace platform;

// Outside the unnamed namespace on purpose: GoogleTest finds PrintTo through the namespace of the
// argument's type, which for QString is the global one.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// group is the expected index in groups, or -1 where none fits.
struct GroupCase {
    std::vector<QString> groups;
    HKL hkl;
    int group;
};

void PrintTo(const GroupCase& c, std::ostream* os)
{
    QStringList groups(c.groups.begin(), c.groups.end());
    *os << std::hex << c.hkl << " in [" << groups.join(QLatin1Char(',')).toStdString() << "]";
}

class FindLayoutGroupTest : public testing::TestWithParam<GroupCase> {};

TEST_P(FindLayoutGroupTest, PicksTheGroupOfTheLayoutsLanguage)
{
    EXPECT_EQ(FindLayoutGroup(GetParam().groups, GetParam().hkl), GetParam().group);
}

// Groups may be given as short codes or as descriptive names, and both have to match. The result
// is a position, not a language: "us" is 0 in the first row, 1 in the third and 2 after "gb" and
// "de". A near relative such as "ua" for Russian must give -1, as must an empty list.
INSTANTIATE_TEST_SUITE_P(Groups, FindLayoutGroupTest,
    testing::Values(GroupCase{{"us", "ru"}, kLayoutEnglishUS, 0}, GroupCase{{"us", "ru"}, kLayoutRussian, 1},
        GroupCase{{"ru", "us"}, kLayoutEnglishUS, 1}, GroupCase{{"gb", "de", "us"}, kLayoutEnglishUS, 2},
        GroupCase{{"English (US)", "Russian"}, kLayoutRussian, 1},
        GroupCase{{"English (US, intl., with dead keys)"}, kLayoutEnglishUS, 0},
        GroupCase{{"English (UK)", "de"}, kLayoutEnglishUS, -1}, // UK English is not US English
        GroupCase{{"us", "ua"}, kLayoutRussian, -1}, GroupCase{{}, kLayoutRussian, -1},
        GroupCase{{"us", "ru"}, 0x04070407, -1}));

TEST(KeyboardLayoutTest, ActivateGoesToTheInstalledInstanceAndReportsNoGroupAsZero)
{
    DummyKeyboardLayout layout({"us", "ru"});
    KeyboardLayout::setInstance(&layout);
    EXPECT_EQ(ActivateKeyboardLayout(kLayoutRussian, KLF_REORDER), kLayoutRussian);
    EXPECT_EQ(layout.LockedGroup(), 1);
    EXPECT_EQ(ActivateKeyboardLayout(0x04070407, KLF_REORDER), 0u);
    EXPECT_EQ(layout.LockedGroup(), 1) << "an unknown layout leaves the group alone";
    // The request that failed is recorded as well, in the order of the calls.
    EXPECT_EQ(layout.Requests(), (std::vector<HKL>{kLayoutRussian, 0x04070407}));
    // The dummy is a local, so it must be uninstalled before it goes out of scope. instance()
    // returns a reference even then, to some other object.
    KeyboardLayout::setInstance(nullptr);
    EXPECT_NE(&KeyboardLayout::instance(), &layout);
}

TEST(ClipboardTest, InstalledDummyDeliversInjectedTextAndCountsEmptying)
{
    DummyClipboard clipboard;
    Clipboard::setInstance(&clipboard);
    // instance() is the dummy by now, so the spy listens to the object that the text is injected
    // into.
    QSignalSpy spy(&Clipboard::instance(), &Clipboard::textChanged);
    clipboard.InjectText(QStringLiteral("apple"));
    Clipboard::instance().Empty();
    Clipboard::setInstance(nullptr);
    // Still one after Empty(): emptying the clipboard is not announced as new text.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("apple"));
    EXPECT_EQ(clipboard.EmptyCount(), 1);
}

// Events reaching the process-wide sink.
struct Received {
    std::uintptr_t hWnd;
    UINT message, id, event;
    bool operator==(const Received&) const = default;
};

// Both the installed area and the sink are process-wide, and the sink captures this. TearDown has
// to remove them before the fixture is destroyed, or a later event would reach a dead object.
class FakeTrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        NotificationArea::setInstance(&m_area);
        NotificationArea::SetMessageSink(
            [this](std::uintptr_t w, UINT m, UINT id, UINT e) { m_received.push_back({w, m, id, e}); });
    }
    void TearDown() override
    {
        NotificationArea::setInstance(nullptr);
        NotificationArea::SetMessageSink({});
    }
    // The id and the callback message are the same for each icon, so in these tests the window
    // alone tells icons apart.
    static NotifyIconData icon(std::uintptr_t window, UINT flags = NIF_MESSAGE | NIF_TIP, const char* tip = "tip")
    {
        NotifyIconData data;
        data.hWnd = window;
        data.uID = 99;
        data.uFlags = flags;
        data.uCallbackMessage = 0xC123;
        data.szTip = tip;
        return data;
    }

    FakeNotificationArea m_area;
    std::vector<Received> m_received;
};

TEST_F(FakeTrayTest, RecordsAddModifyDeleteAndRefusesUnknownOrDuplicateIcons)
{
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, icon(1)));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, icon(1))) << "the same window and id twice";
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, icon(1, NIF_TIP, "new tip")));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, icon(2)));
    ASSERT_EQ(m_area.Icons().size(), 1u);
    EXPECT_EQ(m_area.Icons()[0].szTip, "new tip");
    // Deleting goes by window and id; the tip that was changed above plays no part.
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, icon(1, NIF_MESSAGE)));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, icon(1, NIF_MESSAGE)));
    EXPECT_TRUE(m_area.Icons().empty());

    // Refused calls are recorded too: six calls were made, three of them refused, and all six
    // appear in order.
    std::vector<DWORD> messages;
    for (const auto& call : m_area.Calls())
        messages.push_back(call.message);
    EXPECT_EQ(messages, (std::vector<DWORD>{NIM_ADD, NIM_ADD, NIM_MODIFY, NIM_MODIFY, NIM_DELETE, NIM_DELETE}));
}

TEST_F(FakeTrayTest, AnswersAsToldSoCallersCanRetry)
{
    // A refusal ordered this way must leave no icon behind; otherwise the retry below would be
    // turned down as a duplicate.
    m_area.SetResult(NIM_ADD, false);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, icon(1)));
    EXPECT_TRUE(m_area.Icons().empty());
    m_area.SetResult(NIM_ADD, true);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, icon(1)));
}

TEST_F(FakeTrayTest, MouseEventsReachTheSinkWithTheIconsWindowMessageAndId)
{
    Shell_NotifyIcon(NIM_ADD, icon(1));
    Shell_NotifyIcon(NIM_ADD, icon(2));
    EXPECT_TRUE(m_area.SendMouseEvent(2, TrayMouse::LButtonDown));
    EXPECT_TRUE(m_area.SendMouseEvent(1, TrayMouse::RButtonDown));
    EXPECT_FALSE(m_area.SendMouseEvent(3, TrayMouse::LButtonDown));
    // Events arrive in the order they were sent, not in the order the icons were added. 0x201 is
    // the left press and 0x204 the right; window 3 has no icon, so it adds nothing.
    EXPECT_EQ(m_received, (std::vector<Received>{{2, 0xC123, 99, 0x201}, {1, 0xC123, 99, 0x204}}));
}

// started says both whether the test creates a script under this name and whether StartDetached is
// expected to report success.
struct SpawnCase {
    const char* name;
    bool started;
};

void PrintTo(const SpawnCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class StartDetachedTest : public testing::TestWithParam<SpawnCase> {};

// The path is the program itself: shell characters in it are part of the name.
TEST_P(StartDetachedTest, RunsThePathAsTheProgram)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QString::fromUtf8(GetParam().name));
    const QString marker = dir.filePath(QStringLiteral("ran"));
    if (GetParam().started) {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script leaves a marker file, proof that it really ran and was not merely reported as
        // started.
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        // Closed before the start: this flushes the text, and Linux refuses to execute a file that
        // is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_EQ(StartDetached(program.toStdString()), GetParam().started);
    if (GetParam().started) {
        // The program runs detached, so the marker may appear after StartDetached has returned; it
        // is polled for up to five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    }
}

// A shell would split the second name at the space and the semicolon and run two commands. Taken
// as a path, it names the one script written above.
INSTANTIATE_TEST_SUITE_P(Paths, StartDetachedTest,
    testing::Values(SpawnCase{"editor", true}, SpawnCase{"my editor; touch pwned", true},
        SpawnCase{"missing", false}));

// Needs no parameter, so it is a plain TEST. The parameterised cases are registered as
// Paths/StartDetachedTest, so the two do not clash despite the shared name.
TEST(StartDetachedTest, EmptyPathStartsNothing) { EXPECT_FALSE(StartDetached("")); }

} // namespace
