/*
 * Drives a tray icon class without a real tray, through a fake notification area and direct calls
 * to the icon's window procedure. A probe reads the icon's window, added flag, message number and
 * list lookup, and a recording subclass turns handler calls into words in a string. Tests update,
 * remove or send events to an icon, then compare the calls the fake logged or the words recorded.
 * The fake has to be installed before an icon is made and outlive it, because destroying a shown
 * icon sends a removal.
 */
#include "TaskBarIcon.h"

#include "platform/dummy/FakeNotificationArea.h"

#include <QPixmap>
#include <gtest/gtest.h>
#include <string>

// Stays outside the anonymous namespace: a class of this name in there would be a distinct type,
// which a friend declaration at global scope would not cover.
class TaskBarIconProbe {
public:
    static HWND window(const CTaskBarIcon& icon) { return icon.m_hNotifyWnd; }
    static BOOL added(const CTaskBarIcon& icon) { return icon.m_bIconAdded; }
    static UINT notifyMessage() { return CTaskBarIcon::s_uNotifyMessage; }
    static CTaskBarIcon* find(HWND wnd) { return CTaskBarIcon::FindIcon(wnd); }
};

namespace {

// The events travel as plain numbers in LPARAM, so the tests use the Win32 values themselves.
constexpr UINT WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
               WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
               WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207;

// Names the handlers it was called through.
class RecordingIcon : public CTaskBarIcon {
public:
    // Each word ends in a space, so the string shows order and repeats: a left press and then a
    // right press give "ldown rdown ".
    std::string calls;
    void OnIconMouseMove() override { calls += "move "; }
    void OnIconLButtonDown() override { calls += "ldown "; }
    void OnIconLButtonUp() override { calls += "lup "; }
    void OnIconRButtonDown() override { calls += "rdown "; }
    void OnIconRButtonUp() override { calls += "rup "; }
    void OnIconLButtonDblClk() override { calls += "ldbl "; }
    void OnIconRButtonDblClk() override { calls += "rdbl "; }

    // Calls the window procedure directly, with the identifier in WPARAM and the event in LPARAM.
    // No message queue is involved, so the handlers have run by the time this returns.
    LRESULT notify(LPARAM event, WPARAM id = kIconId)
    {
        return CTaskBarIconWindowProc(TaskBarIconProbe::window(*this), TaskBarIconProbe::notifyMessage(), id, event);
    }
};

// The fake tray, installed for one test, answering as told.
struct FakeTray {
    platform::FakeNotificationArea fake;
    FakeTray() { platform::NotificationArea::setInstance(&fake); }
    // Unregisters the fake before the member itself is destroyed, so no pointer to a dead object
    // stays installed.
    ~FakeTray() { platform::NotificationArea::setInstance(nullptr); }
    const std::vector<platform::FakeNotificationArea::Call>& calls() const { return fake.Calls(); }
    // Sets one result for add, modify and delete alike, so a test need not say which of them it
    // expects next.
    void answer(bool ok)
    {
        for (DWORD m : {NIM_ADD, NIM_MODIFY, NIM_DELETE})
            fake.SetResult(m, ok);
    }
};

// Plain red, so that a single pixel read back from a recorded call shows that this picture was
// sent.
QIcon makePicture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

class TaskBarIconTest : public testing::Test {
protected:
    // A fixture member outlives the locals of the test body, so an icon declared in a test still
    // finds the fake when its destructor runs.
    FakeTray area;
    QIcon picture = makePicture();
};

TEST_F(TaskBarIconTest, OwnsAHiddenWindowOfTheFixedClassAndTitle)
{
    RecordingIcon icon;
    const HWND wnd = TaskBarIconProbe::window(icon);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(GetClassName(wnd), "CTaskBarWindowClass");
    EXPECT_EQ(GetWindowText(wnd), "CTaskBarWindow");
    // Registering the same string again yields the same message number, so this comparison checks
    // the registered name.
    EXPECT_EQ(TaskBarIconProbe::notifyMessage(), RegisterWindowMessageA("CtaskBarIconMessage"));
    EXPECT_TRUE(area.calls().empty()) << "nothing is shown before UpdateIcon";
}

TEST_F(TaskBarIconTest, AddsThenModifiesWithIdentifier99)
{
    RecordingIcon icon;
    ASSERT_TRUE(icon.UpdateIcon(&picture, "Glancio Book"));
    ASSERT_TRUE(icon.UpdateIcon(&picture, "Other tip"));
    ASSERT_EQ(area.calls().size(), 2u);
    EXPECT_EQ(area.calls()[0].message, NIM_ADD);
    EXPECT_EQ(area.calls()[1].message, NIM_MODIFY);
    // The tray knows an icon by its window and identifier together, so the modify has to repeat
    // both from the add.
    for (const auto& call : area.calls()) {
        EXPECT_EQ(call.data.uID, 99u);
        EXPECT_EQ(call.data.hWnd, reinterpret_cast<std::uintptr_t>(TaskBarIconProbe::window(icon)));
        EXPECT_EQ(call.data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
        EXPECT_EQ(call.data.uCallbackMessage, TaskBarIconProbe::notifyMessage());
        EXPECT_EQ(call.data.hIcon.pixmap(16).toImage().pixel(0, 0), qRgb(255, 0, 0));
    }
    EXPECT_EQ(area.calls()[0].data.szTip, "Glancio Book");
    EXPECT_EQ(area.calls()[1].data.szTip, "Other tip");
}

// Follows the added flag through three calls. A failed add leaves it clear, so the second update
// sends NIM_ADD again; a failed modify leaves it set, so the icon still counts as shown.
TEST_F(TaskBarIconTest, FailedAddIsTriedAgainAndFailedModifyKeepsTheIcon)
{
    RecordingIcon icon;
    area.answer(false);
    EXPECT_FALSE(icon.UpdateIcon(&picture, "tip"));
    EXPECT_FALSE(TaskBarIconProbe::added(icon));
    area.answer(true);
    EXPECT_TRUE(icon.UpdateIcon(&picture, "tip"));
    area.answer(false);
    EXPECT_FALSE(icon.UpdateIcon(&picture, "tip"));
    EXPECT_TRUE(TaskBarIconProbe::added(icon));
    ASSERT_EQ(area.calls().size(), 3u);
    EXPECT_EQ(area.calls()[0].message, NIM_ADD);
    EXPECT_EQ(area.calls()[1].message, NIM_ADD);
    EXPECT_EQ(area.calls()[2].message, NIM_MODIFY);
}

// Tests both sides of the limit: 63 characters pass whole, while 66 (63 y and 3 z) lose exactly
// the three z. With a terminating null, 63 characters fill a buffer of 64.
TEST_F(TaskBarIconTest, TipIsCutTo63Characters)
{
    RecordingIcon icon;
    const std::string exact(63, 'x');
    const std::string longer = std::string(63, 'y') + "zzz";
    icon.UpdateIcon(nullptr, exact.c_str());
    icon.UpdateIcon(nullptr, longer.c_str());
    EXPECT_EQ(area.calls()[0].data.szTip, exact);
    EXPECT_EQ(area.calls()[1].data.szTip, std::string(63, 'y'));
}

// A null tip and an empty one are treated alike: both leave out NIF_TIP. NIF_MESSAGE is sent in
// all three calls, even when there is nothing to show.
TEST_F(TaskBarIconTest, NoTipAndNoIconSendNeitherFlag)
{
    RecordingIcon icon;
    icon.UpdateIcon(nullptr, nullptr);
    icon.UpdateIcon(&picture, "");
    icon.UpdateIcon(nullptr, "tip");
    ASSERT_EQ(area.calls().size(), 3u);
    EXPECT_EQ(area.calls()[0].data.uFlags, NIF_MESSAGE);
    EXPECT_EQ(area.calls()[1].data.uFlags, NIF_MESSAGE | NIF_ICON);
    EXPECT_EQ(area.calls()[1].data.szTip, "");
    EXPECT_EQ(area.calls()[2].data.uFlags, NIF_MESSAGE | NIF_TIP);
    EXPECT_TRUE(area.calls()[2].data.hIcon.isNull());
}

TEST_F(TaskBarIconTest, RemoveWithoutAddDoesNotCallTheShell)
{
    RecordingIcon icon;
    EXPECT_FALSE(icon.RemoveIcon());
    EXPECT_TRUE(area.calls().empty());
}

// Unlike a failed modify, a failed delete still clears the flag. The next update therefore sends
// NIM_ADD instead of trying to modify an icon that may be gone.
TEST_F(TaskBarIconTest, RemoveClearsTheFlagWhateverTheShellAnswers)
{
    RecordingIcon icon;
    icon.UpdateIcon(&picture, "tip");
    area.answer(false);
    EXPECT_FALSE(icon.RemoveIcon());
    EXPECT_FALSE(TaskBarIconProbe::added(icon));
    ASSERT_EQ(area.calls().size(), 2u);
    EXPECT_EQ(area.calls()[1].message, NIM_DELETE);
    EXPECT_EQ(area.calls()[1].data.uID, 99u);
    EXPECT_EQ(area.calls()[1].data.uFlags, NIF_MESSAGE);
    EXPECT_TRUE(area.calls()[1].data.hIcon.isNull());
    area.answer(true);
    icon.UpdateIcon(&picture, "tip");
    EXPECT_EQ(area.calls().back().message, NIM_ADD) << "after a removal the next update adds again";
}

TEST_F(TaskBarIconTest, DestructionRemovesTheIconThenTheWindowAndLeavesTheList)
{
    // Declared outside the block so that the handle can still be looked up after its icon is
    // destroyed.
    HWND wnd = nullptr;
    {
        RecordingIcon icon;
        icon.UpdateIcon(&picture, "tip");
        wnd = TaskBarIconProbe::window(icon);
        EXPECT_EQ(TaskBarIconProbe::find(wnd), &icon);
    }
    ASSERT_EQ(area.calls().size(), 2u);
    EXPECT_EQ(area.calls()[1].message, NIM_DELETE);
    EXPECT_EQ(area.calls()[1].data.hWnd, reinterpret_cast<std::uintptr_t>(wnd));
    EXPECT_EQ(TaskBarIconProbe::find(wnd), nullptr);
    EXPECT_EQ(GetClassName(wnd), "") << "the hidden window is destroyed";
    // A late callback for the dead window must find no icon on the list and return 0, not reach
    // the destroyed object.
    EXPECT_EQ(CTaskBarIconWindowProc(wnd, TaskBarIconProbe::notifyMessage(), 99, WM_LBUTTONDOWN), 0);
}

TEST_F(TaskBarIconTest, DestructionWithoutAddCallsNothing)
{
    { RecordingIcon icon; }
    EXPECT_TRUE(area.calls().empty());
}

struct EventCase {
    LPARAM event;
    const char* handlers;
    // GoogleTest prints the parameter through this function, so a failing row shows as "event
    // 0x201" and not as raw bytes.
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << "event 0x" << std::hex << c.event; }
};

class TaskBarIconEventTest : public testing::TestWithParam<EventCase> {};

TEST_P(TaskBarIconEventTest, EachEventCallsExactlyItsHandler)
{
    // This fixture has no tray of its own. The fake is declared before the icon so that it is
    // destroyed after it.
    FakeTray area;
    RecordingIcon icon;
    EXPECT_EQ(icon.notify(GetParam().event), 0);
    EXPECT_EQ(icon.calls, GetParam().handlers);
}

// The last three rows must reach no handler. In 0x10201 the low word equals WM_LBUTTONDOWN, so the
// row shows that the whole value is compared and not just its low 16 bits.
INSTANTIATE_TEST_SUITE_P(Table, TaskBarIconEventTest, testing::Values(
    EventCase{WM_MOUSEMOVE, "move "},
    EventCase{WM_LBUTTONDOWN, "ldown "},
    EventCase{WM_LBUTTONUP, "lup "},
    EventCase{WM_RBUTTONDOWN, "rdown "},
    EventCase{WM_RBUTTONUP, "rup "},
    EventCase{WM_LBUTTONDBLCLK, "ldbl "},
    EventCase{WM_RBUTTONDBLCLK, "rdbl "},
    EventCase{WM_MBUTTONDOWN, ""},
    EventCase{0, ""},
    EventCase{0x10201, ""}));

TEST_F(TaskBarIconTest, IdentifierIsNotExaminedAndOtherMessagesGetTheDefault)
{
    RecordingIcon icon;
    icon.notify(WM_LBUTTONDOWN, 7);
    EXPECT_EQ(icon.calls, "ldown ");
    // Here WM_LBUTTONDOWN is the window message itself, not the event inside the callback message,
    // so the result is the default 0 and no handler runs.
    EXPECT_EQ(CTaskBarIconWindowProc(TaskBarIconProbe::window(icon), WM_LBUTTONDOWN, 99, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(icon.calls, "ldown ") << "only the callback message reaches the handlers";
}

// Both windows share one class and one procedure, so the right object can be found only by its
// handle. The events go out in reverse order of creation, to catch a lookup that simply takes the
// first or the latest icon.
TEST_F(TaskBarIconTest, TwoInstancesEachGetTheirOwnWindowAndCallbacks)
{
    RecordingIcon first;
    RecordingIcon second;
    const HWND a = TaskBarIconProbe::window(first);
    const HWND b = TaskBarIconProbe::window(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(GetClassName(b), "CTaskBarWindowClass");
    second.notify(WM_RBUTTONDOWN);
    first.notify(WM_LBUTTONDOWN);
    EXPECT_EQ(first.calls, "ldown ");
    EXPECT_EQ(second.calls, "rdown ");
    EXPECT_EQ(TaskBarIconProbe::find(a), &first);
    EXPECT_EQ(TaskBarIconProbe::find(b), &second);
}

// Goes through the fake tray instead of notify, so the window given in the add must lead back to
// the icon. The middle press is delivered too, but adds no word.
TEST_F(TaskBarIconTest, TrayClicksReachTheIconsHandlers)
{
    RecordingIcon icon;
    ASSERT_TRUE(icon.UpdateIcon(&picture, "tip"));
    const auto wnd = reinterpret_cast<std::uintptr_t>(TaskBarIconProbe::window(icon));
    ASSERT_TRUE(area.fake.SendMouseEvent(wnd, platform::TrayMouse::LButtonDown));
    ASSERT_TRUE(area.fake.SendMouseEvent(wnd, platform::TrayMouse::RButtonDown));
    ASSERT_TRUE(area.fake.SendMouseEvent(wnd, platform::TrayMouse::MButtonDown));
    EXPECT_EQ(icon.calls, "ldown rdown ");
}

// Whichever end new icons join, the second of three has neighbours on both sides. If its removal
// left a link to it, finding the last icon would step through freed memory.
TEST_F(TaskBarIconTest, MiddleOfTheListLeavesCleanly)
{
    auto first = std::make_unique<RecordingIcon>();
    auto middle = std::make_unique<RecordingIcon>();
    auto last = std::make_unique<RecordingIcon>();
    const HWND lastWnd = TaskBarIconProbe::window(*last);
    middle.reset();
    EXPECT_EQ(TaskBarIconProbe::find(lastWnd), last.get());
    first.reset();
    last->notify(WM_MOUSEMOVE);
    EXPECT_EQ(last->calls, "move ");
}

} // namespace
