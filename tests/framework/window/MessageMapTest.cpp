// Message maps as data: lookup through the class chain, command ranges,
// declined commands, command-state updates, window messages from Qt events;
// message boxes raised before the application runs.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

#include "window/CmdTarget.h"
#include "window/Wnd.h"

namespace {

// Sends commands, Qt events and early message boxes through the framework and checks what comes
// out the other end. The two target classes share one log, calls, so a test reads from it which
// handler ran, in which class and in what order, next to the value OnCmdMsg returned. The window
// tests attach Qt widgets to CWnd objects and check event delivery, ownership and the lookup from
// widget to window. The last test raises a box while no sink is set and expects it on a recorder
// installed later.
struct FakeCmdUI : CCmdUI {
    // -1 means the setter was not called, which 0 and 1 could not express.
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        enabled = on;
    }
    void SetCheck(int n) override { checked = n; }
};

class CBaseTarget : public CCmdTarget {
public:
    std::vector<CString> calls;
    void OnBase() { calls.push_back("base"); }
    // Not virtual: which OnShadowed runs is decided by the map entry found first, not by C++
    // overriding.
    void OnShadowed() { calls.push_back("base-shadowed"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
    OnCommandId(100, &CBaseTarget::OnBase),
    OnCommandId(101, &CBaseTarget::OnShadowed),
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
public:
    bool enableSave = false;
    void OnShadowed() { calls.push_back("derived-shadowed"); }
    void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }
    // Logs before declining, so a test can tell a handler that refused from one that was not
    // found.
    BOOL OnMaybe(UINT) { calls.push_back("maybe"); return FALSE; }
    void OnUpdateSave(CCmdUI* ui) { ui->Enable(enableSave); ui->SetCheck(enableSave ? 1 : 0); }
    void OnNotify() { calls.push_back("notify"); }
    DECLARE_MESSAGE_MAP()
};

// 101 stands in the base map too; this entry hides it, while 100 is found only by going on to
// CBaseTarget.
BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
    OnCommandId(101, &CDerivedTarget::OnShadowed),
    OnCommandRange(200, 203, &CDerivedTarget::OnRange),
    OnCommandEx(300, &CDerivedTarget::OnMaybe),
    OnUpdateCommandUI(400, &CDerivedTarget::OnUpdateSave),
    OnEnUpdate(500, &CDerivedTarget::OnNotify),
END_MESSAGE_MAP()

TEST(MessageMap, CommandsAreFoundInTheClassThenItsBases)
{
    CDerivedTarget t;
    EXPECT_TRUE(t.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(t.OnCmdMsg(101, CN_COMMAND, nullptr, nullptr));
    // Inside 200 to 203; 204 below is the first id past the end.
    EXPECT_TRUE(t.OnCmdMsg(202, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(t.OnCmdMsg(204, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(t.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr)) << "a handler may decline";
    EXPECT_FALSE(t.OnCmdMsg(500, CN_COMMAND, nullptr, nullptr)) << "a notification entry is not a command";
    EXPECT_TRUE(t.OnCmdMsg(500, EN_UPDATE, nullptr, nullptr));
    // Seven sends leave five entries: 204 and the command 500 reach no handler, while 300 is
    // logged although it returned FALSE.
    EXPECT_EQ(t.calls, (std::vector<CString>{"base", "derived-shadowed", "range 202", "maybe", "notify"}));
}

TEST(MessageMap, HandlerProbeCallsNothing)
{
    CDerivedTarget t;
    // Passing this structure turns the call into a question: it is filled with the target, and the
    // handler stays uncalled.
    AFX_CMDHANDLERINFO info;
    EXPECT_TRUE(t.OnCmdMsg(100, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &t);
    EXPECT_TRUE(t.calls.empty());
}

TEST(MessageMap, UpdateHandlerSetsTheStateAndUnhandledCommandsAreDisabled)
{
    CDerivedTarget t;
    struct Row {
        UINT id;
        bool enableSave;
        int enabled;
        int checked;
    };
    // 400 has an update handler that sets both values. 100 has only a command handler, so it is
    // enabled and its check stays -1. 999 has neither and is disabled.
    for (const Row& r : {Row{400, false, 0, 0}, Row{400, true, 1, 1}, Row{100, false, 1, -1}, Row{999, false, 0, -1}}) {
        t.enableSave = r.enableSave;
        // A new object for each row, so that both values start at -1 again.
        FakeCmdUI ui;
        ui.m_nID = r.id;
        ui.DoUpdate(&t, TRUE);
        EXPECT_EQ(ui.enabled, r.enabled) << "command " << r.id;
        EXPECT_EQ(ui.checked, r.checked) << "command " << r.id;
    }
}

class CMouseWnd : public CWnd {
public:
    std::vector<CPoint> ups;
    bool passOn = false;
    void OnRButtonUp(UINT flags, CPoint p)
    {
        // Logged before the choice, so ups grows whether or not the default runs.
        ups.push_back(p);
        if (passOn)
            CWnd::OnRButtonUp(flags, p);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMouseWnd, CWnd)
    OnWmRButtonUp(&CMouseWnd::OnRButtonUp),
END_MESSAGE_MAP()

class Recorder : public QWidget {
public:
    int releases = 0;

protected:
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST(WindowMessages, QtEventsReachHandlersAndDefaultLetsQtGoOn)
{
    CMouseWnd wnd;
    auto* w = new Recorder;
    // Owned hands the widget to wnd, so the test does not delete it.
    ASSERT_TRUE(wnd.Attach(w, CWnd::Ownership::Owned));
    EXPECT_EQ(CWnd::FromWidget(w), &wnd);
    w->resize(100, 100);
    QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(12, 34));
    ASSERT_EQ(wnd.ups.size(), 1u);
    EXPECT_EQ(wnd.ups[0], CPoint(12, 34));
    EXPECT_EQ(w->releases, 0) << "handled without the default: Qt does not see it";
    // From here the handler calls the base version, which lets the event go on to the widget:
    // releases goes from 0 to 1.
    wnd.passOn = true;
    QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(1, 2));
    EXPECT_EQ(w->releases, 1);
}

TEST(WindowMessages, OwnedWidgetDiesWithItsWindowAndBorrowedOneOutlivesIt)
{
    // QPointer turns null when its widget is destroyed, so it can be asked after the windows are
    // gone.
    QPointer<QWidget> owned = new QWidget;
    auto borrowed = std::make_unique<QWidget>();
    {
        // The inner block ends both windows before the checks below.
        CWnd a, b;
        a.Attach(owned, CWnd::Ownership::Owned);
        b.Attach(borrowed.get());
    }
    EXPECT_TRUE(owned.isNull());
    // The borrowed widget is still alive here, so this shows that its link to b was removed.
    EXPECT_EQ(CWnd::FromWidget(borrowed.get()), nullptr);
}

TEST(WindowMessages, WindowForgetsAWidgetDeletedUnderIt)
{
    CWnd wnd;
    auto* w = new QWidget;
    wnd.Attach(w);
    // Deleted while still attached: wnd has to drop its pointer now, not in its own destructor.
    delete w;
    EXPECT_EQ(wnd.GetSafeWidget(), nullptr);
    EXPECT_FALSE(wnd.IsWindow());
}

} // namespace

#include "MessageBoxRecorder.h"
#include "core/MessageBox.h"
#include "window/WinThread.h"

namespace {

TEST(MessageBoxes, BoxesRaisedBeforeAnySinkAreShownOnceTheApplicationRuns)
{
    MessageBoxSink previous = SetMessageBoxSink({}); // the core's default: stderr, kept for later
    // Empties the queue, so that boxes left from before cannot be counted below.
    TakeEarlyMessageBoxes();
    AfxMessageBox("Нет значения DefaultDocument", MB_OK | MB_ICONWARNING);
    // Created after the box was raised, so the text can reach it only from the queue.
    test::MessageBoxRecorder boxes;
    AfxShowQueuedMessageBoxes();
    ASSERT_EQ(boxes.texts(), std::vector<CString>{"Нет значения DefaultDocument"});
    EXPECT_EQ(boxes.shown()[0].type, MB_OK | MB_ICONWARNING);
    AfxShowQueuedMessageBoxes();
    EXPECT_EQ(boxes.shown().size(), 1u) << "each box is shown once";
    SetMessageBoxSink(std::move(previous));
}

} // namespace
