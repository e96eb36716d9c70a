// The search and edit form with a document: search as you type, the four
// buttons' handlers and their state table, data exchange and the template.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <memory>
#include <ostream>

#include "DictionaryDoc.h"
#include "DictionarySrchView.h"
#include "MessageBoxRecorder.h"
#include "docview/FrameWnd.h"
#include "view-TestSettings.h"
#include "window/CommandIds.h"
#include "window/OwnerDrawListBox.h"
#include "window/ResourcePath.h"
#include "window/Resources.h"

HKL g_hklEnglish = 0x04090409;
HKL g_hklRussian = 0x04190419;

namespace {

// The comma expression calls setResourceRoot while the globals are initialised, before a test can
// build the form from its template; the stored true only gives the call a variable to initialise.
const bool g_editorResources = (framework::setResourceRoot(":/dictionary"), true);

// Remembers the layouts asked for.
class RecordingLayout : public platform::KeyboardLayout {
public:
    bool Activate(HKL hkl) override
    {
        asked.push_back(hkl);
        return true;
    }
    int LockedGroup() const override { return -1; }
    std::vector<QString> GroupLayouts() const override { return {"us", "ru"}; }
    std::vector<HKL> asked;
};

using Terms = std::vector<std::pair<CString, CString>>;

// A control of the template carries its id.
bool IsControl(const QWidget* w)
{
    // Qt returns an invalid QVariant for a property that was not set, so helper widgets in the
    // focus chain are told apart from the form's own controls.
    return w->property("afxId").isValid();
}

// A test calls Open first: until then view is null, and the helpers that go through it would
// dereference it. The settings and the layout recorder are set up in the constructor, before the
// view exists; the destructor destroys the view while doc, boxes and layout, which are members,
// are still alive.
class SearchEditView : public ::testing::Test {
protected:
    SearchEditView()
    {
        view_test::WriteTermFontSettings({"Liberation Sans", -13, RGB(128, 0, 0)});
        // The instance points to a member of this fixture, so the destructor has to set it back to
        // null before layout goes away.
        platform::KeyboardLayout::setInstance(&layout);
        // The fixture owns the document; closing the view must not delete it.
        doc.m_bAutoDelete = FALSE;
    }
    ~SearchEditView() override
    {
        if (view)
            view->DestroyWindow();
        platform::KeyboardLayout::setInstance(nullptr);
    }

    void Open(const Terms& terms)
    {
        // The terms go into the document's map before the view exists, so OnInitialUpdate is what
        // brings them into the list. Of two equal terms the later translation would win.
        for (const auto& [term, translation] : terms)
            doc.m_terms[term] = translation;
        view = new CDictionarySrchView;
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        ASSERT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST, &context));
        view->OnInitialUpdate();
        view->GetSafeWidget()->show();
        doc.SetModifiedFlag(FALSE);
    }

    QLineEdit* Edit(UINT id) const { return qobject_cast<QLineEdit*>(view->GetDlgItemWidget(static_cast<int>(id))); }
    OwnerDrawListBox* List() const { return qobject_cast<OwnerDrawListBox*>(view->m_termList.GetSafeWidget()); }
    int Selection() const { return view->m_termList.GetCurSel(); }
    CString Term(int index) const { return view->m_termList.GetTerm(index); }
    std::vector<CString> Items() const
    {
        std::vector<CString> items;
        for (int i = 0; i < view->m_termList.GetCount(); ++i)
            items.push_back(Term(i));
        return items;
    }

    // The user types into the search field, one key at a time.
    void Type(const char* text) { QTest::keyClicks(Edit(IDC_SEARCH_WORD), text); }
    void ClearSearch() { Edit(IDC_SEARCH_WORD)->clear(); }
    // The user fills a field.
    void Fill(UINT id, const CString& text) { Edit(id)->setText(QString::fromStdString(text)); }
    // The user clicks item index in the list.
    void UserSelects(int index)
    {
        // The item's rectangle is in the viewport's coordinates, and the click lands 5 pixels
        // right of and 3 below its top left corner. That hits the row whatever its height,
        // provided the row is scrolled into view.
        CRect r;
        view->m_termList.GetItemRect(index, &r);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(r.left + 5, r.top + 3));
    }
    // The order is Add, Delete, Edit, Insert, as in SetButtons and StateCase. The comparison with
    // FALSE makes a real bool of each BOOL; a braced list does not accept the narrowing from int.
    std::array<bool, 4> Buttons() const
    {
        return {view->m_btnAdd.IsWindowEnabled() != FALSE, view->m_btnDelete.IsWindowEnabled() != FALSE,
                view->m_btnEdit.IsWindowEnabled() != FALSE, view->m_btnInsert.IsWindowEnabled() != FALSE};
    }
    void SetButtons(const std::array<bool, 4>& on)
    {
        view->m_btnAdd.EnableWindow(on[0]);
        view->m_btnDelete.EnableWindow(on[1]);
        view->m_btnEdit.EnableWindow(on[2]);
        view->m_btnInsert.EnableWindow(on[3]);
    }
    // A click that reaches the handler even on a disabled button.
    void Click(UINT id) { view->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); }

    RecordingLayout layout;
    test::MessageBoxRecorder boxes;
    CDictionaryDoc doc;
    CDictionarySrchView* view = nullptr;
};

TEST_F(SearchEditView, TheFormIsTemplate131WithItsControlsInTabOrder)
{
    Open({});
    const DLGTEMPLATE* t = AfxFindDialogTemplate(CDictionarySrchView::IDD);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size, CSize(258, 278));
    const QWidget* form = view->GetSafeWidget();
    EXPECT_EQ(form->size(), QSize(AfxDluToPixelsX(258), AfxDluToPixelsY(278)));

    struct Control {
        UINT id;
        CRect dlu; // left, top, width, height
        const char* text;
        bool enabled;
    };
    const Control controls[] = {
        {IDC_TERM_LIST, {7, 45, 244, 145}, "", true},
        {IDC_SEARCH_WORD, {89, 17, 140, 16}, "", true},
        {IDC_ENGLISH_TERM, {15, 220, 110, 12}, "", true},
        {IDC_RUSSIAN_TERM, {136, 220, 104, 12}, "", true},
        {IDC_SUGGESTION, {15, 233, 225, 11}, "", true},
        {IDC_ADD_TERM, {10, 245, 51, 20}, "Добавить  ", true},
        {IDC_DELETE_TERM, {65, 245, 54, 20}, "Удалить  ", false},
        {IDC_EDIT_TERM, {123, 245, 68, 20}, "Редактировать", false},
        {IDC_INSERT_TERM, {195, 245, 50, 20}, "Вставить  ", false},
    };
    QWidget* previous = nullptr;
    for (const Control& c : controls) {
        QWidget* w = view->GetDlgItemWidget(static_cast<int>(c.id));
        ASSERT_NE(w, nullptr) << c.id;
        // The right and bottom of dlu carry a width and a height, which is what QRect takes: the
        // list is 244 by 145 units from (7, 45), not a box ending at (244, 145).
        EXPECT_EQ(w->geometry(), QRect(AfxDluToPixelsX(c.dlu.left), AfxDluToPixelsY(c.dlu.top),
                                       AfxDluToPixelsX(c.dlu.right), AfxDluToPixelsY(c.dlu.bottom)))
            << c.id;
        EXPECT_EQ(view->GetDlgItem(static_cast<int>(c.id))->GetWindowText(), c.text) << c.id;
        EXPECT_EQ(w->isEnabled(), c.enabled) << c.id;
        // Walks on from the previous control, passing over widgets that do not take Tab or are not
        // in the template. Disabled buttons count, because only the focus policy is asked. If the
        // walk comes back to its start, next equals previous and the check below fails instead of
        // looping on.
        if (previous) {
            // The next control in the focus chain that takes the Tab key.
            QWidget* next = previous->nextInFocusChain();
            while (next != previous && !(next->focusPolicy() & Qt::TabFocus && IsControl(next)))
                next = next->nextInFocusChain();
            EXPECT_EQ(next, w) << c.id;
        }
        previous = w;
    }
    const int labels = static_cast<int>(std::count_if(t->controls.begin(), t->controls.end(), [](const DLGITEMTEMPLATE& i) {
        return i.text == "Интерфейс поиска" || i.text == "Английское слово:" || i.text == "Английский термин:"
               || i.text == "Русский термин:" || i.text == "Интерфейс редактирования словаря";
    }));
    EXPECT_EQ(labels, 5);
}

// Each key starts the search over from item 1 and not from the selection: the items are 'a',
// 'abc', 'abd', 'apple', and 'ab' stays on item 1, where a search onward from the selected item
// would go to 'abd' at 2.
TEST_F(SearchEditView, SearchSelectsTheFirstItemAfterItemZeroThatBeginsWithTheText)
{
    Open({{"a", "а"}, {"abc", "абв"}, {"abd", "абг"}, {"apple", "яблоко"}});
    Type("a");
    EXPECT_EQ(Selection(), 1) << "'abc', not 'a'";
    Type("b");
    EXPECT_EQ(Selection(), 1);
    Type("d");
    EXPECT_EQ(Term(Selection()), "abd");
    ClearSearch();
    Type("APP");
    EXPECT_EQ(Term(Selection()), "apple") << "the search ignores case";
    Type("x");
    EXPECT_EQ(Selection(), 0) << "no term begins with it: the first item";
    EXPECT_EQ(view->m_termList.GetTopIndex(), 0);
    ClearSearch();
    EXPECT_EQ(Selection(), 0) << "an empty field selects the first item";
    EXPECT_EQ(Buttons(), (std::array<bool, 4>{true, false, false, false})) << "searching leaves the buttons";
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(SearchEditView, SearchWithOnlyLaterItemsMissingTakesItemZero)
{
    Open({{"a", "а"}, {"b", "б"}});
    Type("a");
    EXPECT_EQ(Selection(), 0);
}

TEST_F(SearchEditView, SearchInAnEmptyListSelectsNothing)
{
    Open({});
    Type("a");
    EXPECT_EQ(Selection(), LB_ERR);
    ClearSearch();
    EXPECT_EQ(Selection(), LB_ERR);
}

// The 26 terms 'aaa' to 'zzz' have to be too many for the list's height, so that it can scroll;
// 'qqq' is item 16, and the nine items after it leave room to bring it to the top.
TEST_F(SearchEditView, SearchScrollsTheFoundItemToTheTop)
{
    Terms terms;
    for (char c = 'a'; c <= 'z'; ++c)
        terms.push_back({CString(3, c), "перевод"});
    Open(terms);
    Type("q");
    EXPECT_EQ(Term(Selection()), "qqq");
    EXPECT_EQ(view->m_termList.GetTopIndex(), Selection());
}

// Of 60 keys the field drops the last 10, so the text that UpdateData(TRUE) copies into
// m_strSearch already fits and the exchange has no reason to open a message box.
TEST_F(SearchEditView, SearchFieldTakesAtMostFiftyCharacters)
{
    Open({});
    Type(std::string(60, 'w').c_str());
    EXPECT_EQ(Edit(IDC_SEARCH_WORD)->text().size(), 50);
    view->UpdateData(TRUE);
    EXPECT_EQ(view->m_strSearch, std::string(50, 'w'));
    EXPECT_TRUE(boxes.shown().empty());
}

// With the cursor between 'a' and 'c', the 'b' goes in at 1 and the cursor moves to 2. A search
// that wrote its text back into the field would push the cursor to the end, 3.
TEST_F(SearchEditView, TypingInTheMiddleOfTheSearchKeepsTheCursor)
{
    Open({{"abc", "абв"}});
    Type("ac");
    Edit(IDC_SEARCH_WORD)->setCursorPosition(1);
    Type("b");
    EXPECT_EQ(Edit(IDC_SEARCH_WORD)->text(), "abc");
    EXPECT_EQ(Edit(IDC_SEARCH_WORD)->cursorPosition(), 2);
}

// The list and the document treat a repeated term differently: the list gains a second 'cat',
// while the document's map keeps one entry whose translation becomes 'кот'. The 'c' typed first
// shows that a successful Add empties the two term fields only.
TEST_F(SearchEditView, AddingAListedTermAddsASecondItemAndReplacesTheTranslation)
{
    Open({{"cat", "кошка"}});
    Type("c");
    Fill(IDC_ENGLISH_TERM, "cat");
    Fill(IDC_RUSSIAN_TERM, "кот");
    Click(IDC_ADD_TERM);
    EXPECT_EQ(Items(), (std::vector<CString>{"cat", "cat"}));
    EXPECT_EQ(doc.m_terms.GetCount(), 1);
    EXPECT_EQ(*doc.m_terms.Find("cat"), "кот");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text(), "");
    EXPECT_EQ(Edit(IDC_RUSSIAN_TERM)->text(), "");
    EXPECT_EQ(Edit(IDC_SEARCH_WORD)->text(), "c") << "the search keeps its text";
    EXPECT_EQ(List()->itemHeight(0), List()->itemHeight(1)) << "both items show one translation";
}

// Two buttons times three pairs with at least one empty field give six rounds. Insert is disabled
// on a fresh form, but Click sends WM_COMMAND straight to the view, so its handler runs as well.
TEST_F(SearchEditView, AddOrInsertWithAnEmptyFieldSaysSoAndChangesNothing)
{
    Open({{"cat", "кошка"}});
    for (UINT button : {IDC_ADD_TERM, IDC_INSERT_TERM}) {
        for (const auto& [english, russian] : Terms{{"dog", ""}, {"", "собака"}, {"", ""}}) {
            boxes.clear();
            Fill(IDC_ENGLISH_TERM, english);
            Fill(IDC_RUSSIAN_TERM, russian);
            Click(button);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, button == IDC_ADD_TERM ? "Нечего добавлять!" : "Нечего вставлять!");
            EXPECT_EQ(boxes.shown()[0].type, MB_OK);
            EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text().toStdString(), english) << "fields stay";
        }
    }
    EXPECT_EQ(Items(), std::vector<CString>{"cat"});
    EXPECT_EQ(doc.m_terms.GetCount(), 1);
    EXPECT_FALSE(doc.IsModified());
}

// The document holds one 'cat' for both items, so deleting item 1 takes the term away although
// item 0 still shows it.
TEST_F(SearchEditView, DeletingOneOfTwoEqualItemsRemovesTheTermAndKeepsTheOtherItem)
{
    Open({{"cat", "кошка"}});
    Fill(IDC_ENGLISH_TERM, "cat");
    Fill(IDC_RUSSIAN_TERM, "кот");
    Click(IDC_ADD_TERM);
    doc.SetModifiedFlag(FALSE);
    UserSelects(1);
    ASSERT_EQ(Selection(), 1);
    Fill(IDC_ENGLISH_TERM, "unread");
    Click(IDC_DELETE_TERM);
    EXPECT_EQ(Items(), std::vector<CString>{"cat"});
    EXPECT_FALSE(doc.m_terms.Find("cat"));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Selection(), LB_ERR);
    EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text(), "unread") << "the fields are not read";
}

// Edit copies the selected pair into the fields and leaves the selection alone, because Insert
// uses it as the place to write to.
TEST_F(SearchEditView, InsertAfterEditReplacesTheItemInItsPlace)
{
    Open({{"apple", "яблоко"}, {"cat", "кошка"}, {"dog", "собака"}});
    UserSelects(1);
    Click(IDC_EDIT_TERM);
    EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text(), "cat");
    EXPECT_EQ(Edit(IDC_RUSSIAN_TERM)->text(), "кошка");
    EXPECT_FALSE(doc.IsModified()) << "Edit changes nothing";
    Fill(IDC_RUSSIAN_TERM, "кот");
    Click(IDC_INSERT_TERM);
    EXPECT_EQ(Items(), (std::vector<CString>{"apple", "cat", "dog"}));
    EXPECT_EQ(*doc.m_terms.Find("cat"), "кот");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text(), "");

    // A changed term stands at the old place, out of order, until a refill.
    UserSelects(0);
    Click(IDC_EDIT_TERM);
    Fill(IDC_ENGLISH_TERM, "zebra");
    Click(IDC_INSERT_TERM);
    EXPECT_EQ(Items(), (std::vector<CString>{"zebra", "cat", "dog"}));
    EXPECT_FALSE(doc.m_terms.Find("apple"));
    EXPECT_EQ(*doc.m_terms.Find("zebra"), "яблоко");
    // RefillTermList reads the document again and the terms come back sorted, so 'zebra' moves
    // from 0 to 2.
    view->RefillTermList();
    EXPECT_EQ(Items(), (std::vector<CString>{"cat", "dog", "zebra"}));
}

// Insert checks the fields before the selection. Empty fields bring the message; filled ones
// without a selection end the handler silently, with list, document, fields and buttons as they
// were.
TEST_F(SearchEditView, EditWithNothingSelectedEmptiesTheFieldsAndStillEnablesInsert)
{
    Open({{"cat", "кошка"}});
    Fill(IDC_ENGLISH_TERM, "dog");
    Fill(IDC_RUSSIAN_TERM, "собака");
    Click(IDC_EDIT_TERM);
    EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text(), "");
    EXPECT_EQ(Edit(IDC_RUSSIAN_TERM)->text(), "");
    EXPECT_EQ(Buttons(), (std::array<bool, 4>{false, false, false, true}));

    Click(IDC_INSERT_TERM);
    EXPECT_EQ(boxes.texts(), std::vector<CString>{"Нечего вставлять!"});
    boxes.clear();
    Fill(IDC_ENGLISH_TERM, "dog");
    Fill(IDC_RUSSIAN_TERM, "собака");
    Click(IDC_INSERT_TERM);
    EXPECT_TRUE(boxes.shown().empty()) << "no selection: nothing at all";
    EXPECT_EQ(Items(), std::vector<CString>{"cat"});
    EXPECT_EQ(Buttons(), (std::array<bool, 4>{false, false, false, true}));
    EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text(), "dog");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(SearchEditView, EditOfATermTheDocumentLacksGivesAnEmptyTranslation)
{
    Open({{"cat", "кошка"}});
    doc.m_terms.RemoveKey("cat");
    UserSelects(0);
    Click(IDC_EDIT_TERM);
    EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text(), "cat");
    EXPECT_EQ(Edit(IDC_RUSSIAN_TERM)->text(), "");
    // The lookup must not create an entry; indexing the map with [], as Open does to fill it,
    // would add an empty 'cat'.
    EXPECT_EQ(doc.m_terms.GetCount(), 0);
}

// A second OnInitialUpdate on the same view stands for another document being loaded. 'dog' is
// added first but listed second, because the list is sorted. The texts in the fields and the
// button states are not part of the refill.
TEST_F(SearchEditView, AnotherDocumentRefillsTheListButKeepsFieldsAndButtons)
{
    Open({{"cat", "кошка"}});
    Type("c");
    UserSelects(0);
    Click(IDC_EDIT_TERM);
    const std::array<bool, 4> buttons = Buttons();
    doc.DeleteContents();
    doc.m_terms["dog"] = "собака";
    doc.m_terms["bird"] = "птица";
    view->OnInitialUpdate();
    EXPECT_EQ(Items(), (std::vector<CString>{"bird", "dog"}));
    EXPECT_EQ(Edit(IDC_SEARCH_WORD)->text(), "c");
    EXPECT_EQ(Edit(IDC_ENGLISH_TERM)->text(), "cat");
    EXPECT_EQ(Edit(IDC_RUSSIAN_TERM)->text(), "кошка");
    EXPECT_EQ(Buttons(), buttons);
}

TEST_F(SearchEditView, FocusOnTheFieldsSwitchesTheKeyboardLayout)
{
    Open({});
    // Qt delivers focus changes only within the active window, so without this the setFocus calls
    // below would bring no layout request.
    QApplication::setActiveWindow(view->GetSafeWidget());
    // The steps alternate between the two layouts, so a field that asked for nothing would find
    // the other one at the back of the record and fail.
    const std::pair<UINT, HKL> steps[] = {
        {IDC_RUSSIAN_TERM, 0x04190419}, {IDC_ENGLISH_TERM, 0x04090409},
        {IDC_RUSSIAN_TERM, 0x04190419}, {IDC_SEARCH_WORD, 0x04090409}};
    for (const auto& [id, hkl] : steps) {
        Edit(id)->setFocus();
        ASSERT_FALSE(layout.asked.empty());
        EXPECT_EQ(layout.asked.back(), hkl) << id;
    }
    const std::size_t asked = layout.asked.size();
    List()->setFocus();
    view->m_btnAdd.SetFocus();
    EXPECT_EQ(layout.asked.size(), asked) << "nothing switches back when the focus leaves";
}

// The button state table: from a start state, one event, the buttons after it.
struct StateCase {
    const char* name;
    std::array<bool, 4> before; // Add, Delete, Edit, Insert
    bool selection;             // an item is selected before the event
    bool fieldsFilled;
    enum Event { UserSelects, Add, Delete, Edit, Insert, Search, ClickFound, Refill } event;
    std::array<bool, 4> after;
};

// GoogleTest prints a parameter through this operator, so a failure names the case instead of
// dumping its bytes.
std::ostream& operator<<(std::ostream& os, const StateCase& c)
{
    return os << c.name;
}

class ButtonStates : public SearchEditView, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ButtonStates, FollowTheTable)
{
    const StateCase& c = GetParam();
    Open({{"cat", "кошка"}, {"dog", "собака"}});
    // Selecting comes before SetButtons because the click itself changes the buttons; the other
    // way round it would spoil the start state.
    if (c.selection)
        UserSelects(0);
    SetButtons(c.before);
    if (c.fieldsFilled) {
        Fill(IDC_ENGLISH_TERM, "bird");
        Fill(IDC_RUSSIAN_TERM, "птица");
    }
    switch (c.event) {
    case StateCase::UserSelects: UserSelects(1); break;
    case StateCase::Add: Click(IDC_ADD_TERM); break;
    case StateCase::Delete: Click(IDC_DELETE_TERM); break;
    case StateCase::Edit: Click(IDC_EDIT_TERM); break;
    case StateCase::Insert: Click(IDC_INSERT_TERM); break;
    case StateCase::Search: Type("d"); break;
    case StateCase::ClickFound:
        // The search has already selected 'dog', so the click does not change the selection; it
        // still has to count as the user's choice and enable Add, Delete and Edit.
        Type("d");
        UserSelects(Selection());
        break;
    case StateCase::Refill: view->RefillTermList(); break;
    }
    EXPECT_EQ(Buttons(), c.after);
}

constexpr std::array<bool, 4> kStart{true, false, false, false};
constexpr std::array<bool, 4> kAllOff{false, false, false, false};
constexpr std::array<bool, 4> kAllOn{true, true, true, true};
constexpr std::array<bool, 4> kEditing{false, false, false, true};

// Start states that differ from the usual ones show which buttons an event touches. Delete with a
// selection turns {false, true, true, true} into {true, false, false, true}: Add goes on, Delete
// and Edit go off, Insert is left alone. A refused Add, Delete or Insert, a search and a refill
// keep all four.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonStates,
    ::testing::Values(
        StateCase{"select_enables_add_delete_edit", kAllOff, false, false, StateCase::UserSelects, {true, true, true, false}},
        StateCase{"select_leaves_insert", kEditing, false, false, StateCase::UserSelects, kAllOn},
        StateCase{"add_done_changes_nothing", kStart, false, true, StateCase::Add, kStart},
        StateCase{"add_refused_changes_nothing", {true, true, false, true}, false, false, StateCase::Add, {true, true, false, true}},
        StateCase{"delete_with_selection", {false, true, true, true}, true, false, StateCase::Delete, {true, false, false, true}},
        StateCase{"delete_without_selection", {false, true, true, false}, false, false, StateCase::Delete, {false, true, true, false}},
        StateCase{"edit_with_selection", kAllOn, true, false, StateCase::Edit, kEditing},
        StateCase{"edit_without_selection", {true, true, true, false}, false, false, StateCase::Edit, kEditing},
        StateCase{"insert_field_empty", kEditing, true, false, StateCase::Insert, kEditing},
        StateCase{"insert_without_selection", kEditing, false, true, StateCase::Insert, kEditing},
        StateCase{"insert_done", kAllOn, true, true, StateCase::Insert, kStart},
        StateCase{"search_selects", kStart, false, false, StateCase::Search, kStart},
        StateCase{"click_on_the_item_the_search_selected", kStart, false, false, StateCase::ClickFound, {true, true, true, false}},
        StateCase{"search_keeps_editing", kEditing, false, false, StateCase::Search, kEditing},
        StateCase{"refill", {false, true, false, true}, true, false, StateCase::Refill, {false, true, false, true}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

} // namespace
