// The list box's rules: sorted insertion, search, selection notifications,
// measured heights and scrolling positions.
#include <QApplication>
#include <QCollator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "window/OwnerDrawListBox.h"

namespace {

// A copy of the texts in list order, so that a whole order can be compared in a single check.
std::vector<CString> itemsOf(const OwnerDrawListBox& list)
{
    std::vector<CString> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.text(i));
    return out;
}

// The list has no parent, so the caller owns it. Sorting is switched on before the first text,
// because addString picks the place of a text as it comes in.
OwnerDrawListBox* sortedList(std::initializer_list<const char*> texts)
{
    auto* list = new OwnerDrawListBox;
    list->setSorted(true);
    for (const char* t : texts)
        list->addString(t);
    return list;
}

// Heights from the text: 10 pixels plus one per character.
class Measurer : public OwnerDrawHandler {
public:
    // The list is borrowed, not owned. It is needed because a measure request names the item by
    // index and not by text.
    explicit Measurer(OwnerDrawListBox* list) : m_list(list) {}
    void DrawItem(LPDRAWITEMSTRUCT) override {}
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        EXPECT_EQ(mis->CtlType, ODT_LISTBOX);
        // On entry itemHeight carries the height the list suggests. It is saved before the last
        // line overwrites it with the answer.
        proposed = mis->itemHeight;
        const CString text = m_list->text(static_cast<int>(mis->itemID));
        seen.push_back(text);
        // size() counts bytes, which equals characters for the plain Latin texts measured in these
        // tests: "item10" gives 10 + 6 = 16.
        mis->itemHeight = 10 + static_cast<UINT>(text.size());
    }
    std::vector<CString> seen;
    UINT proposed = 0;

private:
    OwnerDrawListBox* m_list;
};

} // namespace

TEST(ListBox, SortedInsertionIgnoresCaseInTheLocalesOrder)
{
    struct Row { std::vector<const char*> added; std::vector<CString> expected; };
    // Texts equal but for case go in before their equals: "Zebra" then "zebra" ends as zebra,
    // Zebra. In the Russian row Ё sorts together with Е, so Ёж stands before ель, as ж comes
    // before л.
    const Row rows[] = {
        {{"pear", "Apple", "banana", "apple pie"}, {"Apple", "apple pie", "banana", "pear"}},
        {{"Zebra", "zebra", "Yak"}, {"Yak", "zebra", "Zebra"}},
        {{"яблоко", "Арбуз", "банан", "Ёж", "ель"}, {"Арбуз", "банан", "Ёж", "ель", "яблоко"}},
        {{"b", "a-b", "ab", "a"}, {"a", "a-b", "ab", "b"}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<OwnerDrawListBox> list(new OwnerDrawListBox);
        list->setSorted(true);
        for (const char* t : row.added)
            list->addString(t);
        EXPECT_EQ(itemsOf(*list), row.expected);
    }
}

TEST(ListBox, SortedOrderAgreesWithQCollator)
{
    // Hyphens, apostrophes, blanks, accents, digits and the empty text are the places where a
    // collation differs from comparing character codes.
    const char* words[] = {"co-op", "coop", "Coop", "cote", "côte", "Côté", "coté", "don't", "dont", "a b", "ab",
                           "A", "zebra", "Zürich", "zulu", "éclair", "eclair", "ёлка", "елка", "Юг", "юла",
                           "42", "4 2", "x_y", "x.y", "xy", "", " lead", "über", "uber"};
    OwnerDrawListBox list;
    list.setSorted(true);
    for (const char* w : words)
        list.addString(w);
    // The locale is fixed, so the expected order does not depend on the machine that runs the
    // test.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Checking neighbours is enough, as the order is transitive. A result of 0 passes too: how
    // equal texts are arranged is not judged here.
    for (int i = 1; i < list.count(); ++i)
        EXPECT_LE(collator.compare(QString::fromStdString(list.text(i - 1)), QString::fromStdString(list.text(i))), 0)
            << list.text(i - 1) << " before " << list.text(i);
}

TEST(ListBox, InsertStringKeepsItsIndexAndAddStringSearchesTheListAsItStands)
{
    std::unique_ptr<OwnerDrawListBox> list(sortedList({"a", "c"}));
    // The list is now a, z, c and no longer in order. "b" is then placed before the first item
    // that does not sort below it, which is z at 1.
    EXPECT_EQ(list->insertString(1, "z"), 1);
    EXPECT_EQ(list->addString("b"), 1);
    EXPECT_EQ(itemsOf(*list), (std::vector<CString>{"a", "b", "z", "c"}));
    // An index of -1 appends. An index past the end, as 9 with five items, is refused with -1 and
    // adds nothing.
    EXPECT_EQ(list->insertString(-1, "end"), 4);
    EXPECT_EQ(list->insertString(9, "far"), -1);
    // The result is the number of items left, which also confirms that "far" never went in. The
    // valid indices are then 0 to 3, so deleting 4 fails.
    EXPECT_EQ(list->deleteString(0), 4);
    EXPECT_EQ(list->deleteString(4), -1);
    list->resetContent();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->addString("again"), 0);
}

TEST(ListBox, FindStringSearchesAfterTheStartAndWraps)
{
    struct Row { std::vector<const char*> items; int start; const char* text; int expected; };
    // The item at start is looked at last, so {"a", "b"} from 0 still finds "a" at 0. A start past
    // the end, as 7, searches from the top. An empty text matches nothing, and a text longer than
    // the item is no match.
    const Row rows[] = {
        {{"a", "abc", "abd"}, 0, "a", 1},
        {{"a", "abc", "abd"}, 0, "ab", 1},
        {{"a", "abc", "abd"}, -1, "a", 0},
        {{"a", "abc", "abd"}, 1, "ab", 2},
        {{"a", "abc", "abd"}, 2, "ab", 1},
        {{"a", "abc", "abd"}, 7, "a", 0},
        {{"a", "b"}, 0, "a", 0},
        {{"apple", "banana"}, 0, "APP", 0},
        {{"apple", "banana"}, 0, "apples", -1},
        {{"apple", "banana"}, 0, "", -1},
        {{}, 0, "a", -1},
        {{"арбуз", "яблоко"}, 0, "ЯБЛ", 1},
        {{"\xF0\x90\x90\x80x", "y"}, 1, "\xF0\x90\x90\xA8", 0}, // a Deseret capital found by its small letter
        {{"internal", "internet", "intern"}, 0, "interne", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.text << " after " << row.start);
        // Not sorted, so the expected indices are simply the positions in the row.
        OwnerDrawListBox list;
        for (const char* t : row.items)
            list.addString(t);
        EXPECT_EQ(list.findString(row.start, row.text), row.expected);
    }
    OwnerDrawListBox list;
    for (const char* t : {"ab", "abc", "AB"})
        list.addString(t);
    // The search starts at item 1: "abc" merely begins with the text, so the exact search passes
    // it and takes "AB" at 2, ignoring case.
    EXPECT_EQ(list.findStringExact(0, "ab"), 2);
    EXPECT_EQ(list.findStringExact(-1, "abc"), 1);
    // Three items begin with "a", but none is equal to it.
    EXPECT_EQ(list.findStringExact(-1, "a"), -1);
}

// The search as a plain scan: items after startAfter, then from the top.
int scanFor(const OwnerDrawListBox& list, int startAfter, const QString& text, bool whole)
{
    const int n = list.count();
    // Runs k up to n, so that the item at startAfter itself comes last. An empty list never enters
    // the loop, which also keeps the modulo away from zero.
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the left side from going negative for a start of -1. With three items, -1
        // gives (-1 + 1 + 3) % 3 = 0 for the first step, and a start of 2 gives 6 % 3 = 0, the
        // wrap to the top.
        const int i = (startAfter + k + n) % n;
        const QString item = QString::fromStdString(list.text(i));
        if (whole ? item.compare(text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

TEST(ListBox, TheIndexedSearchFindsWhatAPlainScanFinds)
{
    // The index made by the first search, or on a thread of its own once the
    // first page is drawn, with the changes below coming while it is made.
    for (const bool drawnFirst : {false, true}) {
        SCOPED_TRACE(drawnFirst ? "made after the first page" : "made by the first search");
        OwnerDrawListBox list;
        list.setSorted(true);
        // Letters that sort together but match apart, case pairs, and items that
        // insertString put out of order.
        list.addStrings({"ёлка", "елка", "Ёж", "ель", "émile", "Emile", "éclair", "eclair", "Straße", "STRASSE",
                         "\xF0\x90\x90\x80x", "apple", "Apple", "app", "naïve", "naive", "Zürich", "zurich", "b"});
        if (drawnFirst) {
            list.resize(200, 300);
            list.show();
            // Draws the first page right away, so that the insertions below come close behind it.
            list.updateNow();
        } else {
            list.findString(-1, "b"); // the index exists and follows what comes next
        }
        // From here on the sorted list is no longer in order, so a search that relied on the
        // list's own order would go wrong.
        list.insertString(0, "zebra");
        list.insertString(9, "aardvark");
        list.addString("ёжик");
        // An index equal to the count puts the item at the end.
        list.insertString(list.count(), "Ёлочка");
        // Pairs such as "е" and "ё" sort together but must not find each other's items, while "Ё"
        // and "ё" must.
        const char* texts[] = {"е", "ё", "Ё", "ел", "ёл", "e", "é", "É", "ec", "éc", "stra", "straß", "STRASS", "strasse",
                               "\xF0\x90\x90\xA8", "a", "ap", "APPLE", "app", "z", "zü", "zu", "nai", "naï", "x", "ёлка",
                               "émile", "zebra", "aardvark", "Ёлочка"};
        const int n = list.count();
        for (const char* text : texts) {
            // Nineteen texts and four insertions make n = 23, so the starts are -1, 0, 5, 11, 21
            // and 22. The last of them has nothing after it and wraps at once.
            for (int start : {-1, 0, 5, n / 2, n - 2, n - 1}) {
                SCOPED_TRACE(::testing::Message() << text << " after " << start);
                const QString q = QString::fromUtf8(text);
                EXPECT_EQ(list.findString(start, text), scanFor(list, start, q, false));
                EXPECT_EQ(list.findStringExact(start, text), scanFor(list, start, q, true));
            }
        }
        // The index follows deletions too.
        list.deleteString(0);
        list.deleteString(3);
        for (const char* text : texts)
            EXPECT_EQ(list.findString(2, text), scanFor(list, 2, QString::fromUtf8(text), false)) << text;
    }
}

TEST(ListBox, OnlyTheUsersSelectionIsNotified)
{
    OwnerDrawListBox list;
    list.resize(200, 120);
    for (const char* t : {"one", "two", "three", "four"})
        list.addString(t);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Attached after the list is filled and shown, so it counts what follows and nothing from the
    // setup.
    QSignalSpy changed(&list, &OwnerDrawListBox::selectionChanged);

    EXPECT_EQ(list.setCurSel(2), 2);
    EXPECT_EQ(list.curSel(), 2);
    EXPECT_EQ(changed.count(), 0);

    CRect r;
    list.itemRect(1, &r);
    // A point two pixels inside item 1. itemRect gives viewport coordinates, so the click has to
    // go to the viewport.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, r.top + 2));
    EXPECT_EQ(list.curSel(), 1);
    EXPECT_EQ(changed.count(), 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, r.top + 2));
    EXPECT_EQ(changed.count(), 2) << "a click on the selected item is reported too";

    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.curSel(), 2);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.curSel(), 3);
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.curSel(), 0);
    // The search starts after item 0, so the first item with a "t" is "two" at 1.
    QTest::keyClick(&list, Qt::Key_T);
    EXPECT_EQ(list.text(list.curSel()), "two") << "a typed letter selects the next item beginning with it";
    // Two clicks and four keys make six. The changes by the program further down must leave the
    // count there.
    EXPECT_EQ(changed.count(), 6);

    EXPECT_EQ(list.setCurSel(-1), -1);
    EXPECT_EQ(list.curSel(), -1);
    // Selects "four", the last item, so that the insertion at 0 has to carry the selection from 3
    // to 4.
    list.setCurSel(3);
    list.insertString(0, "zero");
    EXPECT_EQ(list.curSel(), 4) << "an insertion above moves the selection down";
    list.deleteString(4);
    EXPECT_EQ(list.curSel(), -1) << "deleting the selected item leaves none selected";
    EXPECT_EQ(changed.count(), 6);
}

TEST(ListBox, ItemsAreMeasuredOnceWhenFirstNeeded)
{
    OwnerDrawListBox list;
    Measurer measurer(&list);
    // Set before the items are added, so that any measuring on entry would be caught by the check
    // below.
    list.setOwnerDrawHandler(&measurer);
    list.setSorted(true);
    list.resize(200, 100);
    for (const char* t : {"ccc", "a", "bb"})
        list.addString(t);
    EXPECT_TRUE(measurer.seen.empty()) << "nothing is measured on entry";
    struct Row { int index; int top; int height; };
    // The sorted order is a, bb, ccc with heights 11, 12 and 13. The tops are the sums of the
    // heights above: 0, 11 and 11 + 12 = 23.
    for (const Row& row : {Row{0, 0, 11}, Row{1, 11, 12}, Row{2, 23, 13}}) {
        CRect r;
        ASSERT_EQ(list.itemRect(row.index, &r), 0);
        EXPECT_EQ(r.top, row.top);
        EXPECT_EQ(r.Height(), row.height);
        EXPECT_EQ(list.itemHeight(row.index), row.height);
    }
    std::vector<CString> seen = measurer.seen;
    // Sorted because the order in which items are measured is not part of the rule, only that each
    // is measured once.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<CString>{"a", "bb", "ccc"})) << "the owner reads the item's text";
    EXPECT_EQ(measurer.proposed, static_cast<UINT>(list.standardItemHeight()));
    // Without "a", "bb" moves to the top with its 12 pixels, so "ccc" begins at 12. The two
    // remaining heights are kept, and the number of measure calls stays at 3.
    list.deleteString(0);
    CRect r;
    list.itemRect(1, &r);
    EXPECT_EQ(r.top, 12) << "heights stay with their items";
    EXPECT_EQ(measurer.seen.size(), 3u) << "nothing is measured again";
}

TEST(ListBox, AFilledListMeasuresWhatItShows)
{
    OwnerDrawListBox list;
    Measurer measurer(&list);
    list.setOwnerDrawHandler(&measurer);
    list.setSorted(true);
    list.resize(200, 100);
    std::vector<CString> texts;
    // 7919 shares no factor with 10000, so the remainders run through 0 to 9999 once each in a
    // scattered order. Adding 10000 gives all numbers five digits, which makes text order the same
    // as number order.
    for (int i = 0; i < 10000; ++i)
        texts.push_back("item" + std::to_string((i * 7919) % 10000 + 10000));
    list.addStrings(texts);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.updateNow();
    // A page at the top, and the last page, which sets the scroll range.
    EXPECT_LE(measurer.seen.size(), 20u);
    EXPECT_EQ(list.text(0), "item10000");
    EXPECT_EQ(list.text(9999), "item19999");
    // The scroll bar counts items, not pixels. Each text has nine characters, hence 19 pixels. A
    // viewport of 98 pixels would hold 98 / 19 = 5 whole items and give a maximum of 9995.
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 10000 - list.viewport()->height() / 19)
        << "whole items of 19 pixels make the last page";
}

TEST(ListBox, AddingManyAtOnceOrdersAsAddingOneByOne)
{
    // The three spellings of "apple" are equal to the sorting. Added singly, a later one goes
    // before an earlier one, and the bulk path has to arrive at the same arrangement.
    const std::vector<CString> texts = {"pear", "Apple", "apple", "ёлка", "елка", "Émile", "emile", "b", "APPLE", "a b", "ab"};
    OwnerDrawListBox oneByOne;
    oneByOne.setSorted(true);
    for (const CString& t : texts)
        oneByOne.addString(t);
    OwnerDrawListBox atOnce;
    atOnce.setSorted(true);
    atOnce.addStrings(texts);
    EXPECT_EQ(itemsOf(atOnce), itemsOf(oneByOne));
}

// Fifty items, 10 + length pixels high (16), in a list 100 pixels high: six
// whole items to a page, so the last top item is 44.
class Behaviour : public ::testing::Test {
public:
    // list is declared before measurer and so is built first; its address is valid when the
    // measurer stores it.
    Behaviour() : measurer(&list)
    {
        list.setOwnerDrawHandler(&measurer);
        list.setSorted(true);
        // The frame is added on top, so that the viewport itself is 100 pixels high: 100 / 16
        // gives six whole items.
        list.resize(200, 100 + 2 * list.frameWidth());
        list.show();
        // A constructor cannot use the ASSERT form, which returns a value-less statement from the
        // function, so a failure here is recorded and the setup goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        Refill();
    }
    void Refill()
    {
        list.resetContent();
        // Sorted inserts in an order that puts most of them before item 0.
        for (int i = 49; i >= 0; --i)
            list.addString("item" + std::to_string(i + 10));
    }
    // The item has to be on the visible page, because the click is made at its place in the
    // viewport.
    void Click(int index)
    {
        CRect r;
        list.itemRect(index, &r);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, r.top + 3));
    }
    void Wheel(int notches)
    {
        const QPoint at(10, 10);
        // Qt gives 120 units for one notch, negative when turning towards the user, so a positive
        // count scrolls down.
        QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), {}, QPoint(0, -120 * notches), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
    }
    OwnerDrawListBox list;
    Measurer measurer;
};

TEST_F(Behaviour, SelectionCaretAndScrollingFollowThePlatformsListBox)
{
    // reported is the number of selectionChanged signals during act, and a selection of -1 means
    // that nothing is selected.
    struct Row {
        const char* name;
        std::function<void(Behaviour&)> act;
        int selection;
        int reported;
        int top;
    };
    const Row rows[] = {
        {"a click on the item the program selected is reported", [](Behaviour& b) {
             // The selection by the program is silent, and the click changes nothing, yet the
             // click alone has to give one signal.
             b.list.setCurSel(2);
             b.Click(2);
         }, 2, 1, 0},
        {"a click on another item", [](Behaviour& b) { b.Click(3); }, 3, 1, 0},
        {"Down after a reset selects item 0", [](Behaviour& b) {
             b.list.setFocus();
             // The caret is on item 0 but nothing is selected, so the first Down selects item 0
             // and does not step on to 1.
             QTest::keyClick(&b.list, Qt::Key_Down);
         }, 0, 1, 0},
        {"Up on the first item stays", [](Behaviour& b) {
             b.list.setCurSel(0);
             QTest::keyClick(&b.list, Qt::Key_Up);
         }, 0, 0, 0},
        {"Down on the last item stays, the last page whole", [](Behaviour& b) {
             // Selecting item 49 scrolls until it is the last whole item of a page of six: 49 - 5
             // = 44. Down then has nowhere to go and reports nothing.
             b.list.setCurSel(49);
             QTest::keyClick(&b.list, Qt::Key_Down);
         }, 49, 0, 44},
        {"Down below the page scrolls by one item", [](Behaviour& b) {
             // Items 0 to 5 fill the first page, so 5 is its last. Moving to 6 needs the page to
             // start at 1.
             b.list.setCurSel(5);
             QTest::keyClick(&b.list, Qt::Key_Down);
         }, 6, 1, 1},
        {"the scroll bar's arrow moves one item", [](Behaviour& b) {
             // Scrolling leaves the selection alone: still -1, and no signal.
             b.list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         }, -1, 0, 1},
        {"the arrow at the bottom stays", [](Behaviour& b) {
             // The request for 49 is cut to 44, the last start that leaves a full page, and the
             // arrow cannot go beyond that.
             b.list.setTopIndex(49);
             b.list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         }, -1, 0, 44},
        {"one notch of the wheel moves three items", [](Behaviour& b) { b.Wheel(1); }, -1, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh list, so that selection, caret and scroll position do not
        // carry over from the row before.
        Refill();
        list.setFocus();
        EXPECT_EQ(list.caretIndex(), 0) << "a reset puts the caret on item 0";
        // Made after the refill, so that it counts just the signals caused by act.
        QSignalSpy reported(&list, &OwnerDrawListBox::selectionChanged);
        row.act(*this);
        EXPECT_EQ(list.curSel(), row.selection);
        EXPECT_EQ(reported.count(), row.reported);
        EXPECT_EQ(list.topIndex(), row.top);
        CRect r;
        list.itemRect(list.topIndex(), &r);
        EXPECT_EQ(r.top, 0) << "no item is cut at the top";
    }
}

TEST(ListBox, TopIndexAndSelectionScrollByWholeItems)
{
    OwnerDrawListBox list;
    Measurer measurer(&list);
    list.setOwnerDrawHandler(&measurer);
    list.resize(200, 100);
    for (int i = 0; i < 50; ++i)
        list.addString("item" + std::to_string(i + 10)); // 16 pixels each
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The return value 0 means success; it is not the former top index.
    EXPECT_EQ(list.setTopIndex(10), 0);
    EXPECT_EQ(list.topIndex(), 10);
    CRect r;
    list.itemRect(10, &r);
    EXPECT_EQ(r.top, 0);
    list.setTopIndex(49);
    list.itemRect(49, &r);
    // The viewport height divided by 16, rounded down, is the number of whole items on a page. The
    // top index stops where that many items remain.
    EXPECT_EQ(list.topIndex(), 50 - list.viewport()->height() / 16) << "the last page stays full";
    EXPECT_LE(r.bottom, list.viewport()->height());

    list.setTopIndex(0);
    // Starting from the top puts item 20 below the page, so the list has to scroll down to it.
    list.setCurSel(20);
    list.itemRect(20, &r);
    EXPECT_LE(r.bottom, list.viewport()->height()) << "a selection below the page becomes its last whole item";
    // Less than one item's height is left below it, so the list has not scrolled further than
    // needed.
    EXPECT_GT(r.bottom + 16, list.viewport()->height());
    // Item 3 lies above the page now, and scrolling up makes it the first item.
    list.setCurSel(3);
    EXPECT_EQ(list.topIndex(), 3);

    // A page holds six items of 16 pixels: the keys move by a page.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_PageDown);
    // The page shows items 3 to 8. PageDown goes to its last item, 8, and PageUp back to its
    // first, 3.
    EXPECT_EQ(list.curSel(), 3 + 5);
    QTest::keyClick(&list, Qt::Key_PageUp);
    EXPECT_EQ(list.curSel(), 3);
}

TEST(ListBox, DraggingBelowTheListKeepsSelecting)
{
    OwnerDrawListBox list;
    list.resize(200, 100);
    for (int i = 0; i < 40; ++i)
        list.addString("item " + std::to_string(i));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changed(&list, &OwnerDrawListBox::selectionChanged);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    // The pointer moves once and then rests 20 pixels below the viewport. Any further progress has
    // to come from the list itself while the button is down.
    QTest::mouseMove(list.viewport(), QPoint(10, list.viewport()->height() + 20));
    // Waits through the event loop, since the list moves on in steps over time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.curSel() >= 10; }));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(10, list.viewport()->height() + 20));
    const int afterRelease = list.curSel();
    EXPECT_GE(changed.count(), 2) << "each step is the user's selection";
    CRect r;
    list.itemRect(afterRelease, &r);
    // The selected item ends exactly at the lower edge, so the item the drag has reached is shown
    // whole.
    EXPECT_EQ(r.bottom, list.viewport()->height());
}

TEST(ListBox, AHiddenListMeasuresAgainstItsRealClientWidth)
{
    // Filled before it is shown, as a form fills its list while it is built.
    QWidget form;
    form.resize(500, 400);
    auto* list = new OwnerDrawListBox(&form);
    // 366 is the outer width. The frame and the scroll bar take their part of it, so the viewport
    // is narrower.
    list->setGeometry(10, 10, 366, 200);
    int measuredWidth = 0;
    // A local struct cannot capture the variables around it, so the list and the place for the
    // result are handed over as pointers before the handler is set.
    struct WidthProbe : OwnerDrawHandler {
        OwnerDrawListBox* list;
        int* width;
        void DrawItem(LPDRAWITEMSTRUCT) override {}
        void MeasureItem(LPMEASUREITEMSTRUCT mis) override
        {
            *width = list->viewport()->width();
            // Twenty items of 30 pixels need 600, far more than the height of 200, so the list has
            // to have a scroll bar.
            mis->itemHeight = 30;
        }
    } probe;
    probe.list = list;
    probe.width = &measuredWidth;
    list->setOwnerDrawHandler(&probe);
    for (int i = 0; i < 20; ++i)
        list->addString("item");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The width seen at the last measuring is compared with the final one. A height worked out
    // from wrapped text would be wrong if the scroll bar narrowed the viewport afterwards.
    EXPECT_EQ(measuredWidth, list->viewport()->width()) << "the scroll bar is already there";
    // Guards against a match of two useless values, such as a width of zero on both sides.
    EXPECT_GT(measuredWidth, 300);
}
