// Dialogs from templates: controls, dialog units, notifications, data
// exchange with validation, the modal run with Enter and Esc, a modal
// dialog that starts hidden, and the file chooser seam.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "MessageBoxRecorder.h"
#include "window/Button.h"
#include "window/CommandIds.h"
#include "window/DataExchange.h"
#include "window/Dialog.h"
#include "window/Edit.h"
#include "window/FileDialog.h"
#include "window/ListBox.h"
#include "window/OwnerDrawButton.h"
#include "window/OwnerDrawListBox.h"
#include "window/ResourcePath.h"
#include "window/Resources.h"
#include "window/Static.h"

namespace {

// The dialogs here are built from templates 200, 201 and 202, which are looked up under this root,
// so a test that creates one has to use this fixture. The FileChooser tests load no template and
// do without it. Nothing resets the root afterwards.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { framework::setResourceRoot(QStringLiteral(":/frameworktest")); }
};

// Types Cyrillic and other text one character at a time (keyClicks is Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    // A line edit inserts the text carried by the event, so the key code can stay unknown. Each
    // QChar is sent as its own press and release, and a character outside the 16-bit range would
    // arrive as two halves.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Shows the dialog and waits until it is the active window (focus needs it).
void showActive(CDialog& dlg)
{
    // The order matters: a window has to be on screen before it can be activated. A failed wait
    // returns from this helper only; the calling test goes on with the failure recorded.
    dlg.ShowWindow(SW_SHOW);
    dlg.GetSafeWidget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.GetSafeWidget()));
}

// Leads from a Qt widget back to its control id, so that focus can be compared with template ids.
// A widget without a window object gives 0, which then stands out in a list of expected ids.
UINT afxIdOf(QWidget* w)
{
    CWnd* c = CWnd::FromWidgetOrTemporary(w);
    return c ? static_cast<UINT>(c->GetDlgCtrlID()) : 0;
}

// Template 200 with its notifications written to events in the order they arrive. The value
// members are one side of the data exchange: they fill the controls on creation and are read back
// by UpdateData(TRUE) or by OK.
class CProbeDialog : public CDialog {
public:
    CProbeDialog() : CDialog(200) {}
    std::vector<CString> events;
    CString m_strText = "начало";
    CString m_strMulti;
    int m_nNumber = 7;
    int m_bCheck = 1;
    CButton m_btnAction;
    std::function<void()> onInit;

    // One function serves both directions, with pDX telling which. The calls run in order and a
    // failed one ends the exchange, so a bad text in 1001 is reported before 1006 is looked at.
    void DoDataExchange(CDataExchange* pDX) override
    {
        // After this binding GetDlgItem(1005) returns the address of m_btnAction itself and not a
        // temporary object.
        DDX_Control(pDX, 1005, m_btnAction);
        DDX_Text(pDX, 1001, m_strText);
        // Has to follow the DDX_Text of the same field, because it judges the value just exchanged
        // and a failure puts the focus on that field. It also gives the edit its typing limit of
        // 10.
        DDV_MaxChars(pDX, m_strText, 10);
        DDX_Text(pDX, 1002, m_strMulti);
        DDX_Check(pDX, 1003, m_bCheck);
        // A text that is no whole number, such as "x", fails the exchange with a message, and OK
        // then leaves the dialog open.
        DDX_Text(pDX, 1006, m_nNumber);
    }
    BOOL OnInitDialog() override
    {
        // The base goes first, so that onInit meets a dialog the base class has already set up.
        CDialog::OnInitDialog();
        if (onInit)
            onInit();
        // TRUE leaves the initial focus to the framework, which gives it to the first tab stop,
        // 1001.
        return TRUE;
    }
    // The text is read while the notification is being handled. The expected "update ы" therefore
    // proves that the field holds the new text at the update stage, before the change
    // notification.
    void OnUpdateText() { events.push_back("update " + GetDlgItemText(1001)); }
    void OnChangeText() { events.push_back("change " + GetDlgItemText(1001)); }
    void OnFocusText() { events.push_back("focus"); }
    void OnAction() { events.push_back("click"); }
    // Reads the selection at the time of the call, so the recorded index is the new one. The cast
    // relies on 1004 being a list box in the template.
    void OnSelChange() { events.push_back("select " + std::to_string(static_cast<CListBox*>(GetDlgItem(1004))->GetCurSel())); }
    DECLARE_MESSAGE_MAP()
};

// Handlers are tied to a pair of notification and control id. A notification from another control,
// for instance an edit update from 1006, leaves no trace in events.
BEGIN_MESSAGE_MAP(CProbeDialog, CDialog)
    OnEnUpdate(1001, &CProbeDialog::OnUpdateText),
    OnEnChange(1001, &CProbeDialog::OnChangeText),
    OnEnSetFocus(1001, &CProbeDialog::OnFocusText),
    OnBnClicked(1005, &CProbeDialog::OnAction),
    OnLbnSelChange(1004, &CProbeDialog::OnSelChange),
END_MESSAGE_MAP()

TEST_F(DialogTest, TemplateBuildsControlsAtDialogUnitGeometryWithTheDialogFont)
{
    CProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(200));
    QWidget* w = dlg.GetSafeWidget();
    // A unit is 1.5 pixels across and 13/8 down: 200 x 1.5 = 300, and 150 x 13 / 8 = 243.75,
    // rounded to 244. The list box below follows the same factors: 7 down is 11.375, so 11, and a
    // height of 60 is 97.5, so 98.
    EXPECT_EQ(w->size(), QSize(300, 244)); // 200 x 150 dialog units
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Проба"));
    // QFont reports the family that was asked for, even where the system draws with a substitute,
    // so this checks the request and not the installed fonts.
    EXPECT_EQ(w->font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(w->font().pixelSize(), 11);

    QWidget* list = dlg.GetDlgItemWidget(1004);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(qobject_cast<QListWidget*>(list), nullptr);
    // x 110, y 7, 80 x 60 dialog units, each converted by itself.
    EXPECT_EQ(list->geometry(), QRect(165, 11, 120, 98));
    EXPECT_NE(qobject_cast<QTextEdit*>(dlg.GetDlgItemWidget(1002)), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(dlg.GetDlgItemWidget(1003)), nullptr);
    EXPECT_TRUE(qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(IDOK))->isDefault());
    // The tab order test relies on this control being disabled.
    EXPECT_FALSE(dlg.GetDlgItemWidget(1007)->isEnabled());
    EXPECT_EQ(dlg.GetDefID(), static_cast<UINT>(IDOK));
    auto* group = w->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    // With this attribute Qt delivers mouse events as if the group box were not there, so controls
    // inside its frame stay clickable whatever the stacking order.
    EXPECT_TRUE(group->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(w->findChild<QLabel*>()->text(), QStringLiteral("Подпись"));

    // Temporary objects are of the control's class; a bound member is itself.
    EXPECT_NE(dynamic_cast<CEdit*>(dlg.GetDlgItem(1001)), nullptr);
    EXPECT_NE(dynamic_cast<CListBox*>(dlg.GetDlgItem(1004)), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(1005), &dlg.m_btnAction);
    EXPECT_EQ(dlg.GetDlgItem(1005)->GetParent(), &dlg);
    // An id the template does not contain gives null, not a temporary object around nothing.
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
}

TEST_F(DialogTest, TabOrderFollowsTheTemplate)
{
    CProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(200));
    // Qt reports no focus widget while none of the application's windows is active, so the steps
    // below need an active dialog.
    showActive(dlg);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItemWidget(1001)) << "the first tab stop gets the focus";
    std::vector<UINT> order;
    // The focus starts on 1001, so seven steps visit the seven other enabled tab stops and end on
    // IDCANCEL.
    for (int i = 0; i < 7; ++i) {
        dlg.NextDlgCtrl();
        order.push_back(afxIdOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(order, (std::vector<UINT>{1002, 1003, 1004, 1005, 1006, IDOK, IDCANCEL})) << "disabled 1007 and the statics are skipped";
}

TEST_F(DialogTest, EditNotifiesUpdateThenChangeForUserAndProgramButNotForTheSameText)
{
    CProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(200));
    showActive(dlg);
    // Showing the dialog gives 1001 the focus, which is itself recorded.
    dlg.events.clear();
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(1001));
    edit->setFocus();
    // Emptying the field notifies as well, hence the second clearing of events before the part
    // that counts.
    edit->clear();
    dlg.events.clear();
    typeText(edit, QStringLiteral("ы"));
    // The field already holds this text, so no event is expected. The typed letter before it and
    // the "b" after it give two events each, which makes four.
    dlg.GetDlgItem(1001)->SetWindowText("ы");
    dlg.GetDlgItem(1001)->SetWindowText("b");
    EXPECT_EQ(dlg.events, (std::vector<CString>{"update ы", "change ы", "update b", "change b"}));
}

TEST_F(DialogTest, FocusClickAndUserSelectionNotifyButProgramSelectionDoesNot)
{
    CProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(200));
    showActive(dlg);
    // Field 1001 has the focus once the dialog is shown. Moving it away first makes the later
    // setFocus a real change; otherwise no focus event would come.
    dlg.GetDlgItemWidget(1005)->setFocus();
    dlg.events.clear();
    dlg.GetDlgItemWidget(1001)->setFocus();
    QTest::mouseClick(dlg.GetDlgItemWidget(1005), Qt::LeftButton);

    auto* list = static_cast<CListBox*>(dlg.GetDlgItem(1004));
    list->AddString("pear");
    list->AddString("Apple");
    list->AddString("banana");
    // A selection made by the program, which must leave no event. The list is sorted to Apple,
    // banana, pear, so this is "banana", while the click below lands on "pear" at index 2.
    list->SetCurSel(1);
    auto* view = qobject_cast<QListWidget*>(list->GetSafeWidget());
    // visualItemRect is in viewport coordinates, and an item view takes its mouse events through
    // the viewport, so the click goes there and not to the list widget.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(2)).center());
    EXPECT_EQ(dlg.events, (std::vector<CString>{"focus", "click", "select 2"}));
}

TEST_F(DialogTest, ListBoxSortsAddsKeepsInsertIndexAndSearchesAfterTheStart)
{
    CProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(200));
    auto* list = static_cast<CListBox*>(dlg.GetDlgItem(1004));
    // The template's list box is sorted without regard to case: "a" goes before "abd", then "ABC"
    // between them.
    for (const char* s : {"abd", "a", "ABC"})
        list->AddString(s);
    CString text;
    std::vector<CString> items;
    for (int i = 0; i < list->GetCount(); ++i) {
        list->GetText(i, text);
        items.push_back(text);
    }
    EXPECT_EQ(items, (std::vector<CString>{"a", "ABC", "abd"}));
    struct Row {
        int startAfter;
        const char* prefix;
        int found;
    };
    // The search begins at the item after startAfter and wraps. With a, ABC, abd, a start of 0
    // finds ABC at 1, -1 begins at item 0, and 2 wraps to item 0. A prefix that matches nothing
    // gives LB_ERR.
    for (const Row& r : {Row{0, "a", 1}, Row{-1, "a", 0}, Row{0, "abd", 2}, Row{2, "a", 0}, Row{0, "x", LB_ERR}})
        EXPECT_EQ(list->SendMessage(LB_FINDSTRING, r.startAfter, reinterpret_cast<LPARAM>(r.prefix)), r.found)
            << r.prefix << " after " << r.startAfter;
    // InsertString obeys the index even in a sorted list: the order is now zzz, a, ABC, abd.
    EXPECT_EQ(list->InsertString(0, "zzz"), 0);
    EXPECT_EQ(list->SendMessage(LB_GETCURSEL), LB_ERR);
    list->SendMessage(LB_SETCURSEL, 3);
    EXPECT_EQ(list->GetCurSel(), 3);
    // Index 3 is both the last item and the selected one. Its deletion clears the selection and
    // does not pass it to a neighbour.
    list->SendMessage(LB_DELETESTRING, 3);
    EXPECT_EQ(list->GetCurSel(), LB_ERR);
    EXPECT_EQ(list->GetCount(), 3);
}

TEST_F(DialogTest, DataExchangeShowsReadsAndValidates)
{
    // Collects the message boxes raised by validation, so that their number, texts and help ids
    // can be checked.
    test::MessageBoxRecorder boxes;
    CProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(200));
    // The test has not called UpdateData yet: Create itself has carried the members' values into
    // the controls.
    EXPECT_EQ(dlg.GetDlgItemText(1001), "начало");
    EXPECT_EQ(dlg.GetDlgItemText(1006), "7");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg.GetDlgItemWidget(1003))->isChecked());

    // These calls change the controls alone. The members keep their old values until
    // UpdateData(TRUE) reads all of them back.
    dlg.SetDlgItemText(1001, "слово");
    dlg.SetDlgItemText(1006, "-12");
    qobject_cast<QCheckBox*>(dlg.GetDlgItemWidget(1003))->setChecked(false);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_strText, "слово");
    EXPECT_EQ(dlg.m_nNumber, -12);
    EXPECT_EQ(dlg.m_bCheck, 0);
    EXPECT_TRUE(boxes.shown().empty());

    // The program may put a longer text than the limit; saving then fails
    // with the framework's message and the focus on the field.
    showActive(dlg);
    // Eleven letters, one over the limit of 10. Letters are what counts, although each takes two
    // bytes in the string.
    dlg.SetDlgItemText(1001, "одиннадцать");
    EXPECT_EQ(dlg.GetDlgItemText(1001), "одиннадцать") << "the limit never cuts a program's text";
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    ASSERT_EQ(boxes.texts(), std::vector<CString>{"Введите не более 10 символов."});
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItemWidget(1001));

    boxes.clear();
    // Field 1001 is repaired first, since its failure would end the exchange before 1006 is
    // parsed. With the recorder cleared, the single box that follows can only be about the number.
    dlg.SetDlgItemText(1001, "ok");
    dlg.SetDlgItemText(1006, "семь");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].helpId, AFX_IDP_PARSE_INT);
}

TEST_F(DialogTest, TypingStopsAtTheLimit)
{
    CProbeDialog dlg;
    // Set before Create, which copies it into the field. The default text would already use up six
    // of the ten characters.
    dlg.m_strText = "";
    ASSERT_TRUE(dlg.Create(200));
    showActive(dlg);
    QWidget* edit = dlg.GetDlgItemWidget(1001);
    edit->setFocus();
    // Thirteen letters are typed; the first ten stay and the last three are refused, not exchanged
    // for earlier ones.
    typeText(edit, QStringLiteral("абвгдежзийклм"));
    EXPECT_EQ(dlg.GetDlgItemText(1001), "абвгдежзий");
    EXPECT_EQ(static_cast<CEdit*>(dlg.GetDlgItem(1001))->GetLimitText(), 10u);
}

TEST_F(DialogTest, FieldWithoutHorizontalScrollTakesOnlyWhatItShows)
{
    CProbeDialog dlg;
    ASSERT_TRUE(dlg.Create(200));
    showActive(dlg);
    QWidget* edit = dlg.GetDlgItemWidget(1006); // 30 dialog units wide, no ES_AUTOHSCROLL
    edit->setFocus();
    // Removes the "7" put there by the data exchange, so that the count below is of typed letters
    // alone.
    qobject_cast<QLineEdit*>(edit)->clear();
    typeText(edit, QString(40, QLatin1Char('W')));
    const int taken = static_cast<int>(dlg.GetDlgItemText(1006).size());
    // The field is 30 x 1.5 = 45 pixels wide. How many letters fit depends on the glyph widths, so
    // the test gives a range: at least one is taken, and far fewer than the 40 typed.
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 10);
}

// Runs body once the modal loop of dlg is running and its window is up.
void whenShown(CDialog& dlg, std::function<void()> body)
{
    // DoModal does not return until the dialog ends, so the body has to come from a timer started
    // beforehand. It polls because the window does not exist until DoModal creates it. The timer
    // has no parent and disposes of itself.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &dlg, body] {
        if (dlg.GetSafeWidget() && dlg.GetSafeWidget()->isVisible()) {
            // Stopped before body runs, because body may process events and a second tick would
            // start it again. deleteLater is needed since this lambda belongs to the timer's own
            // connection. dlg is held by reference and must outlive the timer.
            timer->stop();
            timer->deleteLater();
            body();
        }
    });
    timer->start();
}

TEST_F(DialogTest, EnterConfirmsThroughOnOkAndEscCancels)
{
    {
        CProbeDialog dlg;
        whenShown(dlg, [&dlg] {
            QWidget* edit = dlg.GetDlgItemWidget(1001);
            edit->setFocus();
            // The text is set in the control only. m_strText can receive it only if Enter leads to
            // OK and its data exchange.
            qobject_cast<QLineEdit*>(edit)->setText("новое");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_strText, "новое");
        EXPECT_EQ(dlg.GetSafeWidget(), nullptr) << "the window is gone after the modal run";
    }
    {
        CProbeDialog dlg;
        whenShown(dlg, [&dlg] {
            qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(1001))->setText("брошено");
            // Esc is sent to the multi-line field, to show that the field does not keep the key
            // for itself. Cancelling skips the exchange, so the abandoned text never reaches
            // m_strText.
            QTest::keyClick(dlg.GetDlgItemWidget(1002), Qt::Key_Escape);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_strText, "начало");
    }
    {
        CProbeDialog dlg;
        // Closing the window counts as a cancel.
        whenShown(dlg, [&dlg] { dlg.GetSafeWidget()->close(); });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
}

TEST_F(DialogTest, EnterStaysInOkWhenValidationFails)
{
    test::MessageBoxRecorder boxes;
    CProbeDialog dlg;
    int enters = 0;
    whenShown(dlg, [&] {
        qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(1006))->setText("x");
        // The key goes to the check box, not to a button, so it has to find its way to the default
        // button. keyClick returns once the key is handled, which lets the next lines look at the
        // outcome at once.
        QTest::keyClick(dlg.GetDlgItemWidget(1003), Qt::Key_Return);
        ++enters;
        EXPECT_TRUE(dlg.GetSafeWidget()->isVisible()) << "the dialog stays after a failed check";
        qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(1006))->setText("5");
        QTest::keyClick(dlg.GetDlgItemWidget(1003), Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Proves that the body ran, and ran once, although it pressed Enter twice. Of the two presses,
    // just the first raised a box.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(dlg.m_nNumber, 5);
}

// The spy's popup: its first show is undone, so the modal run goes on hidden.
class CHiddenStartDialog : public CDialog {
public:
    CHiddenStartDialog() : CDialog(201) {}
    bool m_bFirstShow = true;
    int shows = 0;
    void OnWindowPosChanged(WINDOWPOS* pos)
    {
        // Position changes that do not show the window pass through to the base, and the flag
        // keeps waiting for a real show.
        if (m_bFirstShow && (pos->flags & SWP_SHOWWINDOW)) {
            // Cleared before hiding, so that a position change caused by ShowWindow finds the
            // first show already dealt with.
            m_bFirstShow = false;
            ShowWindow(SW_HIDE);
            // Neither the base class nor the shows counter hears of the undone show, so shows
            // counts just the later ones.
            return;
        }
        if (pos->flags & SWP_SHOWWINDOW)
            ++shows;
        CDialog::OnWindowPosChanged(pos);
    }
    DECLARE_MESSAGE_MAP()
};

// This entry is what routes the message to OnWindowPosChanged.
BEGIN_MESSAGE_MAP(CHiddenStartDialog, CDialog)
    OnWmWindowPosChanged(&CHiddenStartDialog::OnWindowPosChanged),
END_MESSAGE_MAP()

TEST_F(DialogTest, ModalDialogWhoseFirstShowIsUndoneRunsHiddenUntilShown)
{
    CHiddenStartDialog dlg;
    std::vector<bool> visible;
    int polls = 0;
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Everything is captured by reference. That holds because the timer stops itself at the fifth
    // poll, while DoModal is still running in this scope.
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        // Ticks before the window exists are not counted, so poll 3 means that the modal loop has
        // been running with the window in place.
        if (!dlg.GetSafeWidget())
            return;
        ++polls;
        if (polls == 3) {
            visible.push_back(dlg.GetSafeWidget()->isVisible());
            // SWP_NOSIZE makes the two zeros for the size count for nothing. This is the second
            // show, so the handler lets it through and shows becomes 1.
            dlg.SetWindowPos(&wndTopMost, 10, 10, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            visible.push_back(dlg.GetSafeWidget()->isVisible());
        }
        if (polls == 5) {
            // Enter in a multi-line field without ES_WANTRETURN is the dialog's OK.
            dlg.GetDlgItemWidget(1000)->setFocus();
            QTest::keyClick(dlg.GetDlgItemWidget(1000), Qt::Key_Return);
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.m_bFirstShow);
    EXPECT_EQ(visible, (std::vector<bool>{false, true}));
    EXPECT_EQ(dlg.shows, 1);
}

TEST_F(DialogTest, MissingTemplateFails)
{
    CDialog dlg(999);
    // The result -1 is distinct from IDOK and IDCANCEL, so a caller can tell a dialog that never
    // ran from a cancelled one.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(999));
}

TEST(FileChooser, FilterPairsAreParsedAndTrimmed)
{
    // Title and pattern alternate between bars, and a double bar ends the list. The blanks around
    // the bar are dropped, those inside the title are kept.
    const auto f = CFileDialog::ParseFilter("Словарь (*.dic) | *.dic ||");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].first, "Словарь (*.dic)");
    EXPECT_EQ(f[0].second, "*.dic");
    // A semicolon joins patterns within one entry, so this is two pairs: A with *.a, and B with
    // *.b;*.c.
    EXPECT_EQ(CFileDialog::ParseFilter("A|*.a|B|*.b;*.c||").size(), 2u);
    EXPECT_TRUE(CFileDialog::ParseFilter("").empty());
}

TEST(FileChooser, SeamAnswersAndSaveAppendsTheDefaultExtension)
{
    // An answer without a value stands for a cancelled chooser; open FALSE means a save dialog.
    struct Row {
        BOOL open;
        std::optional<CString> answer;
        int result;
        CString path;
    };
    // The default extension is added when saving a name that has none. A name with its own
    // extension keeps it, opening leaves the name as chosen, and a cancel leaves the path empty.
    const std::vector<Row> rows{
        {FALSE, CString("/tmp/новый"), IDOK, "/tmp/новый.DIC"},
        {FALSE, CString("/tmp/words.dic"), IDOK, "/tmp/words.dic"},
        {TRUE, CString("/tmp/новый"), IDOK, "/tmp/новый"},
        {FALSE, std::nullopt, IDCANCEL, ""},
    };
    for (const Row& r : rows) {
        FileChooserRequest seen;
        // The sink answers in place of a real chooser and keeps a copy of the request. It refers
        // to seen and r, which end with this round, so the previous sink is put back at the end.
        FileChooserSink previous = SetFileChooserSink([&](const FileChooserRequest& req) {
            seen = req;
            return r.answer;
        });
        CFileDialog dlg(r.open, "DIC", "*.dic", 0, "Словарь (*.dic)|*.dic||");
        EXPECT_EQ(dlg.DoModal(), r.result);
        EXPECT_EQ(dlg.GetPathName(), r.path);
        EXPECT_EQ(seen.open, r.open != FALSE);
        EXPECT_EQ(seen.initialPath, "*.dic");
        ASSERT_EQ(seen.filters.size(), 1u);
        SetFileChooserSink(std::move(previous));
    }
}

} // namespace

namespace {

class CDrawnButton : public CButton {
public:
    // The button paints nothing; the recorded pairs show what it was asked to do and in which
    // order.
    std::vector<std::pair<UINT, UINT>> draws; // action, state
    void DrawItem(LPDRAWITEMSTRUCT d) override { draws.emplace_back(d->itemAction, d->itemState); }
};

class CDrawnList : public CListBox {
public:
    std::vector<CString> measured;
    int draws = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT m) override
    {
        CString text;
        // The item is known by its index alone, so it has to be in the list already when its
        // height is asked for.
        GetText(static_cast<int>(m->itemID), text);
        measured.push_back(text);
        m->itemHeight = 30;
    }
    void DrawItem(LPDRAWITEMSTRUCT) override { ++draws; }
};

class COwnerDrawnDialog : public CDialog {
public:
    COwnerDrawnDialog() : CDialog(202) {}
    CDrawnButton m_btnAdd;
    CDrawnList m_list;
    std::vector<CString> events;
    // Binding the members is what lets the controls call their MeasureItem and DrawItem overrides.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1009, m_btnAdd);
        DDX_Control(pDX, 1016, m_list);
    }
    void OnAdd() { events.push_back("add"); }
    void OnSelChange() { events.push_back("select " + std::to_string(m_list.GetCurSel())); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerDrawnDialog, CDialog)
    OnBnClicked(1009, &COwnerDrawnDialog::OnAdd),
    OnLbnSelChange(1016, &COwnerDrawnDialog::OnSelChange),
END_MESSAGE_MAP()

TEST_F(DialogTest, OwnerDrawnControlsAskTheirBoundObjectsToMeasureAndDraw)
{
    COwnerDrawnDialog dlg;
    ASSERT_TRUE(dlg.Create(202));
    EXPECT_NE(qobject_cast<OwnerDrawButton*>(dlg.GetDlgItemWidget(1009)), nullptr);
    EXPECT_NE(qobject_cast<OwnerDrawListBox*>(dlg.GetDlgItemWidget(1016)), nullptr);
    // The list is sorted, so "apple", added second, takes index 0.
    for (const char* s : {"pear", "apple"})
        dlg.m_list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    CString first;
    dlg.m_list.GetText(0, first);
    EXPECT_EQ(first, "apple");
    EXPECT_EQ(dlg.m_list.GetItemHeight(0), 30);
    EXPECT_EQ(dlg.m_list.measured.size(), 2u) << "measured once each, when first needed";

    showActive(dlg);
    // Painting comes from the event loop some time after the window is shown, so the test waits
    // for the first draw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_btnAdd.draws.empty(); }));
    EXPECT_EQ(dlg.m_btnAdd.draws.front().first, ODA_DRAWENTIRE);
    // Paints at once, so the counter can be read on the next line without waiting.
    static_cast<OwnerDrawListBox*>(dlg.m_list.GetSafeWidget())->updateNow();
    EXPECT_GT(dlg.m_list.draws, 0);

    QTest::mouseClick(dlg.GetDlgItemWidget(1009), Qt::LeftButton);
    auto* list = static_cast<OwnerDrawListBox*>(dlg.m_list.GetSafeWidget());
    CRect r;
    list->itemRect(1, &r);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.toQRect().center());
    // Made by the program, so it must add nothing to the two events expected below.
    dlg.m_list.SetCurSel(0);
    EXPECT_EQ(dlg.events, (std::vector<CString>{"add", "select 1"}));
}

} // namespace
