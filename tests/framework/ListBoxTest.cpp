// The list box's rules: sorted insertion, search, selection notifications,
// measured heights and scrolling positions.
#include <QCollator>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "window/OwnerDrawListBox.h"

namespace {

// Copies the texts in list order, so that a failed comparison prints the whole list.
std::vector<CString> itemsOf(const OwnerDrawListBox& list)
{
    std::vector<CString> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.text(i));
    return out;
}

// The caller owns the list. Sorting is switched on before the first string, because addString
// picks each string's place as it arrives.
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
    explicit Measurer(OwnerDrawListBox* list) : m_list(list) {}
    void DrawItem(LPDRAWITEMSTRUCT) override {}
    // Looks the text up in the list by itemID, so it works only if the item is already stored when
    // the list asks for its height. "bb" gives 10 + 2 = 12.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        EXPECT_EQ(mis->CtlType, ODT_LISTBOX);
        // On entry itemHeight holds the list's own suggestion; it is saved here before the line
        // below overwrites it.
        proposed = mis->itemHeight;
        const CString text = m_list->text(static_cast<int>(mis->itemID));
        seen.push_back(text);
        mis->itemHeight = 10 + static_cast<UINT>(text.size());
    }
    std::vector<CString> seen;
    UINT proposed = 0;

private:
    OwnerDrawListBox* m_list;
};

} // namespace

// The second row fixes the place of strings equal but for case: "zebra", added after "Zebra", goes
// in front of it. In the third, "Ёж" stands before "ель", so Ё sorts with Е and the next letters
// decide. In the last the hyphen counts and puts "a-b" between "a" and "ab".
TEST(ListBox, SortedInsertionIgnoresCaseInTheLocalesOrder)
{
    struct Row { std::vector<const char*> added; std::vector<CString> expected; };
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

// Comparing each item with the one before it is enough to check the whole order. The comparison
// allows 0 because "Coop" and "coop" are equal to a collator that ignores case, and either may
// come first.
TEST(ListBox, SortedOrderAgreesWithQCollator)
{
    const char* words[] = {"co-op", "coop", "Coop", "cote", "côte", "Côté", "coté", "don't", "dont", "a b", "ab",
                           "A", "zebra", "Zürich", "zulu", "éclair", "eclair", "ёлка", "елка", "Юг", "юла",
                           "42", "4 2", "x_y", "x.y", "xy", "", " lead", "über", "uber"};
    OwnerDrawListBox list;
    list.setSorted(true);
    for (const char* w : words)
        list.addString(w);
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (int i = 1; i < list.count(); ++i)
        EXPECT_LE(collator.compare(QString::fromStdString(list.text(i - 1)), QString::fromStdString(list.text(i))), 0)
            << list.text(i - 1) << " before " << list.text(i);
}

TEST(ListBox, InsertStringKeepsItsIndexAndAddStringSearchesTheListAsItStands)
{
    std::unique_ptr<OwnerDrawListBox> list(sortedList({"a", "c"}));
    // An explicit index overrides sorting: the list becomes a, z, c and is no longer in order. The
    // "b" added next still finds its place right after "a".
    EXPECT_EQ(list->insertString(1, "z"), 1);
    EXPECT_EQ(list->addString("b"), 1);
    EXPECT_EQ(itemsOf(*list), (std::vector<CString>{"a", "b", "z", "c"}));
    // Index -1 appends. Index 9 is beyond the five items, so that call fails with -1 and adds
    // nothing.
    EXPECT_EQ(list->insertString(-1, "end"), 4);
    EXPECT_EQ(list->insertString(9, "far"), -1);
    // deleteString returns how many items remain. With four left, index 4 is one past the end and
    // is refused.
    EXPECT_EQ(list->deleteString(0), 4);
    EXPECT_EQ(list->deleteString(4), -1);
    list->resetContent();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->addString("again"), 0);
}

// The search begins at the item after start and tests start itself last. From 0, "a" finds "abc"
// at 1 although item 0 matches too; from 2, "ab" wraps round to 1; in {"a", "b"} the search comes
// back to item 0. A start of -1, or one past the end such as 7, begins at the top. An empty text
// matches nothing, and letter case is ignored beyond ASCII too.
TEST(ListBox, FindStringSearchesAfterTheStartAndWraps)
{
    struct Row { std::vector<const char*> items; int start; const char* text; int expected; };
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
        OwnerDrawListBox list;
        for (const char* t : row.items)
            list.addString(t);
        EXPECT_EQ(list.findString(row.start, row.text), row.expected);
    }
    OwnerDrawListBox list;
    for (const char* t : {"ab", "abc", "AB"})
        list.addString(t);
    // An exact search compares the whole text but still ignores case: after item 0 it passes over
    // "abc" and takes "AB" at 2. The bare prefix "a" finds nothing.
    EXPECT_EQ(list.findStringExact(0, "ab"), 2);
    EXPECT_EQ(list.findStringExact(-1, "abc"), 1);
    EXPECT_EQ(list.findStringExact(-1, "a"), -1);
}

TEST(ListBox, OnlyTheUsersSelectionIsNotified)
{
    OwnerDrawListBox list;
    list.resize(200, 120);
    for (const char* t : {"one", "two", "three", "four"})
        list.addString(t);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changed(&list, &OwnerDrawListBox::selectionChanged);

    // A selection made by the program returns the new index and stays silent, so the signal count
    // is still 0.
    EXPECT_EQ(list.setCurSel(2), 2);
    EXPECT_EQ(list.curSel(), 2);
    EXPECT_EQ(changed.count(), 0);

    CRect r;
    list.itemRect(1, &r);
    // The item's rectangle is in viewport coordinates, so a point two pixels below its top falls
    // inside item 1.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, r.top + 2));
    EXPECT_EQ(list.curSel(), 1);
    EXPECT_EQ(changed.count(), 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, r.top + 2));
    EXPECT_EQ(changed.count(), 1) << "clicking the selected item changes nothing";

    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.curSel(), 2);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.curSel(), 3);
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.curSel(), 0);
    // The letter search starts after the current item 0, so "two" at 1 is reached before "three"
    // at 2.
    QTest::keyClick(&list, Qt::Key_T);
    EXPECT_EQ(list.text(list.curSel()), "two") << "a typed letter selects the next item beginning with it";
    // The five are the first click, Down, End, Home and the typed letter. The repeated click and
    // setCurSel add none.
    EXPECT_EQ(changed.count(), 5);

    EXPECT_EQ(list.setCurSel(-1), -1);
    EXPECT_EQ(list.curSel(), -1);
    list.setCurSel(3);
    // The selected "four" moves from index 3 to 4, and neither this shift nor the deletion below
    // sends a signal.
    list.insertString(0, "zero");
    EXPECT_EQ(list.curSel(), 4) << "an insertion above moves the selection down";
    list.deleteString(4);
    EXPECT_EQ(list.curSel(), -1) << "deleting the selected item leaves none selected";
    EXPECT_EQ(changed.count(), 5);
}

TEST(ListBox, ItemsAreMeasuredWhenTheyEnterTheList)
{
    OwnerDrawListBox list;
    Measurer measurer(&list);
    // The handler has to be in place before the first addString, since each item is measured as it
    // is added.
    list.setOwnerDrawHandler(&measurer);
    list.setSorted(true);
    list.resize(200, 100);
    for (const char* t : {"ccc", "a", "bb"})
        list.addString(t);
    EXPECT_EQ(measurer.seen, (std::vector<CString>{"ccc", "a", "bb"})) << "the owner reads the new item's text";
    EXPECT_EQ(measurer.proposed, static_cast<UINT>(list.standardItemHeight()));
    struct Row { int index; int top; int height; };
    // Sorted, the items are "a", "bb" and "ccc", with heights 11, 12 and 13. Each top is the sum
    // of the heights above it: 0, 11, and 11 + 12 = 23.
    for (const Row& row : {Row{0, 0, 11}, Row{1, 11, 12}, Row{2, 23, 13}}) {
        CRect r;
        ASSERT_EQ(list.itemRect(row.index, &r), 0);
        EXPECT_EQ(r.top, row.top);
        EXPECT_EQ(r.Height(), row.height);
        EXPECT_EQ(list.itemHeight(row.index), row.height);
    }
    // With "a" gone, index 1 is "ccc", and above it lies only "bb" with its 12 pixels.
    list.deleteString(0);
    CRect r;
    list.itemRect(1, &r);
    EXPECT_EQ(r.top, 12) << "heights stay with their items";
    EXPECT_EQ(measurer.seen.size(), 3u) << "nothing is measured again";
}

TEST(ListBox, TopIndexAndSelectionScrollByPixels)
{
    OwnerDrawListBox list;
    Measurer measurer(&list);
    list.setOwnerDrawHandler(&measurer);
    list.resize(200, 100);
    for (int i = 0; i < 50; ++i)
        list.addString("item" + std::to_string(i + 10)); // 16 pixels each
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.setTopIndex(10), 0);
    EXPECT_EQ(list.topIndex(), 10);
    CRect r;
    list.itemRect(10, &r);
    EXPECT_EQ(r.top, 0);
    // Item 49 cannot reach the top without leaving blank space below it, so scrolling stops where
    // its bottom edge meets the viewport's.
    list.setTopIndex(49);
    list.itemRect(49, &r);
    EXPECT_EQ(r.bottom, list.viewport()->height()) << "the last page stays full";

    list.setTopIndex(0);
    list.setCurSel(20);
    // Item 20 covers pixels 320 to 336 of the content. Its bottom edge lines up exactly with the
    // viewport's, which may leave the topmost visible item cut off.
    list.itemRect(20, &r);
    EXPECT_EQ(r.bottom, list.viewport()->height()) << "a selection below the page is scrolled up to the bottom";
    // Item 3 now lies above the page, so the list scrolls just far enough to make it the top item.
    list.setCurSel(3);
    EXPECT_EQ(list.topIndex(), 3);

    // A page holds six items of 16 pixels: the keys move by a page.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_PageDown);
    // The exact step depends on how much height the frame leaves the viewport, so a range is
    // accepted.
    EXPECT_GE(list.curSel(), 3 + 4);
    EXPECT_LE(list.curSel(), 3 + 6);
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
    // The pointer moves only once, to 20 pixels below the viewport. After that the list must keep
    // selecting by itself while qWaitFor runs the event loop.
    QTest::mouseMove(list.viewport(), QPoint(10, list.viewport()->height() + 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.curSel() >= 10; }));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(10, list.viewport()->height() + 20));
    // Read after the release, so that a step taken just before it is included.
    const int afterRelease = list.curSel();
    EXPECT_GE(changed.count(), 2) << "each step is the user's selection";
    CRect r;
    list.itemRect(afterRelease, &r);
    // The list scrolls along with the selection, which keeps the selected item flush with the
    // bottom edge.
    EXPECT_EQ(r.bottom, list.viewport()->height());
}

TEST(ListBox, AHiddenListMeasuresAgainstItsRealClientWidth)
{
    // Filled before it is shown, as a form fills its list while it is built.
    QWidget form;
    form.resize(500, 400);
    auto* list = new OwnerDrawListBox(&form);
    list->setGeometry(10, 10, 366, 200);
    int measuredWidth = 0;
    // A local struct cannot capture the test's variables, so the list and the result are handed
    // over as pointers.
    struct WidthProbe : OwnerDrawHandler {
        OwnerDrawListBox* list;
        int* width;
        void DrawItem(LPDRAWITEMSTRUCT) override {}
        // Each call overwrites the width, so the test sees the one used for the last item.
        void MeasureItem(LPMEASUREITEMSTRUCT mis) override
        {
            *width = list->viewport()->width();
            // Twenty items of 30 pixels make 600, far more than the 200 pixels of the list, so a
            // vertical scroll bar is needed.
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
    EXPECT_EQ(measuredWidth, list->viewport()->width()) << "the scroll bar is already there";
    // The list is 366 pixels wide, so its viewport stays above 300 even after the frame and the
    // scroll bar take their share.
    EXPECT_GT(measuredWidth, 300);
}
