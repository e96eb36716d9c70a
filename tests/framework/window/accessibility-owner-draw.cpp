// What assistive technology reads of the owner-drawn list box and button,
// through the accessible interfaces Qt hands to the desktop's bus.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>

#include "window/AccessibleFactory_p.h"
#include "window/OwnerDrawButton.h"
#include "window/OwnerDrawButtonAccessible.h"
#include "window/OwnerDrawListBox.h"
#include "window/OwnerDrawListBoxAccessible.h"

namespace {

// The accessibility events the layer sends, as (event, item) pairs; only
// while a test records them.
struct Announced {
    // With the type goes the index of the item; Qt uses -1 as the child when an event is about the
    // widget itself.
    QAccessible::Event type;
    int child;
    friend bool operator==(const Announced&, const Announced&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Announced& a)
    {
        // Types are printed in hexadecimal; the switch back to decimal keeps the child index
        // readable.
        return os << "{event 0x" << std::hex << a.type << std::dec << ", child " << a.child << "}";
    }
};

// Listens from construction to destruction, so where a test creates it decides which events are
// recorded. The sink holds this object's address, so the recorder must stay in place while it is
// installed. Its end sets an empty sink, not an earlier one, so recorders are not meant to be
// nested.
class AnnouncementRecorder {
public:
    AnnouncementRecorder()
    {
        afx::setAccessibilityAnnouncementSink([this](QAccessibleEvent& event) {
            // The sink also gets events of other objects, such as the line edit in the same
            // window; these are dropped.
            if (qobject_cast<OwnerDrawListBox*>(event.object()))
                events.push_back({event.type(), event.child()});
        });
    }
    ~AnnouncementRecorder() { afx::setAccessibilityAnnouncementSink(nullptr); }
    std::vector<Announced> events;
};

// Draws nothing, describes its items: the term list's kind of owner.
class DescribingOwner : public OwnerDrawHandler, public AccessibleItemText {
public:
    void DrawItem(LPDRAWITEMSTRUCT) override {}
    // With the 90 pixel viewport of ListWindow this shows exactly three items.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 30; }
    CString GetAccessibleItemDescription(int nIndex) const override
    {
        // at() is used because the method is const and operator[] would insert; items without an
        // entry have an empty description.
        return descriptions.count(nIndex) ? descriptions.at(nIndex) : CString();
    }
    std::map<int, CString> descriptions;
};

// Does not derive from AccessibleItemText, so the list has to manage with the items' own text.
class PlainOwner : public OwnerDrawHandler {
public:
    void DrawItem(LPDRAWITEMSTRUCT) override {}
};

// A list box above a line edit that holds the focus, so tests start with the list unfocused and
// nothing selected. The owner is passed in and not owned: tests declare it before the window, so
// that it lives longer.
struct ListWindow {
    explicit ListWindow(OwnerDrawHandler* owner, std::vector<CString> texts = {"apple", "apricot", "banana", "cherry"})
    {
        auto* layout = new QVBoxLayout(&window);
        list = new OwnerDrawListBox;
        other = new QLineEdit;
        layout->addWidget(list);
        layout->addWidget(other);
        // Set before the items are added, so that they go to their sorted places whatever the
        // order of texts.
        list->setSorted(true);
        list->setOwnerDrawHandler(owner);
        // The frame is added on both sides, leaving a viewport of 90 pixels.
        list->setFixedSize(200, 90 + 2 * list->frameWidth());
        for (const CString& t : texts)
            list->addString(t);
        other->setFocus();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Qt keeps one interface per object, so repeated calls give the same one, and tests can
    // compare the pointers.
    QAccessibleInterface* accessible() const { return QAccessible::queryAccessibleInterface(list); }
    QAccessibleInterface* item(int i) const { return accessible()->child(i); }
    // The item has to be visible, since the click goes to its place in the viewport.
    void clickItem(int index)
    {
        CRect r;
        list->itemRect(index, &r);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, r.top + 5));
    }

    QWidget window;
    OwnerDrawListBox* list = nullptr;
    QLineEdit* other = nullptr;
};

// Asks each child anew, so the result shows the list's content at the time of the call.
QStringList names(QAccessibleInterface* list)
{
    QStringList result;
    for (int i = 0; i < list->childCount(); ++i)
        result << list->child(i)->text(QAccessible::Name);
    return result;
}

// Collects indexes in a list, so that a test would also notice two items marked at once.
std::vector<int> selectedItems(QAccessibleInterface* list)
{
    std::vector<int> result;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->state().selected)
            result.push_back(i);
    return result;
}

} // namespace

TEST(OwnerDrawListBoxAccessible, IsAListOfItemsNamedByTheirTextAndDescribedByTheirOwner)
{
    DescribingOwner owner;
    // The keys are positions after sorting, not the order of adding: 0 is apple, and 1, banana,
    // has no description.
    owner.descriptions = {{0, "яблоко"}, {2, "банан"}};
    ListWindow w(&owner, {"banana", "apple", "cherry"});
    QAccessibleInterface* list = w.accessible();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(names(list), (QStringList{"apple", "banana", "cherry"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->child(i)->role(), QAccessible::ListItem);
        // Parent, child and index have to agree, or a reader walking the tree up and down would
        // lose its place.
        EXPECT_EQ(list->child(i)->parent(), list);
        EXPECT_EQ(list->indexOfChild(list->child(i)), i);
        EXPECT_TRUE(list->child(i)->state().selectable);
    }
    EXPECT_EQ(list->child(0)->text(QAccessible::Description), "яблоко");
    EXPECT_EQ(list->child(1)->text(QAccessible::Description), "");
    EXPECT_EQ(list->child(2)->text(QAccessible::Description), "банан");
    // An index just past the end or below zero gives a null pointer.
    EXPECT_EQ(list->child(3), nullptr);
    EXPECT_EQ(list->child(-1), nullptr);

    // Without a describing owner, or without any owner, items have their text only.
    PlainOwner plain;
    ListWindow p(&plain, {"one"});
    EXPECT_EQ(p.item(0)->text(QAccessible::Name), "one");
    EXPECT_EQ(p.item(0)->text(QAccessible::Description), "");
    // The owner is taken away while the interface is in use; the name then has to come from the
    // list's text alone.
    p.list->setOwnerDrawHandler(nullptr);
    EXPECT_EQ(p.item(0)->text(QAccessible::Name), "one");
}

TEST(OwnerDrawListBoxAccessible, AnOwnersNameReplacesTheText)
{
    class NamingOwner : public PlainOwner, public AccessibleItemText {
    public:
        // An empty name means "use the item's text", so items 0 and 2 keep "a" and "c".
        CString GetAccessibleItemName(int nIndex) const override { return nIndex == 1 ? "second" : ""; }
    } owner;
    ListWindow w(&owner, {"a", "b", "c"});
    EXPECT_EQ(names(w.accessible()), (QStringList{"a", "second", "c"}));
}

TEST(OwnerDrawListBoxAccessible, ItemsFollowTheListsContent)
{
    PlainOwner owner;
    ListWindow w(&owner);
    QAccessibleInterface* list = w.accessible();
    QAccessibleInterface* banana = list->child(2);
    // The id is kept because the pointer may not be used once its object is gone; looking up an id
    // then simply gives null.
    const QAccessible::Id bananaId = QAccessible::uniqueId(banana);
    EXPECT_EQ(list->child(2), banana) << "asked again, the same item";

    // Sorts in at index 2 and moves banana to 3, so an interface bound to index 2 would now speak
    // for another item.
    w.list->addString("avocado"); // apple apricot avocado banana cherry
    EXPECT_EQ(list->childCount(), 5);
    EXPECT_EQ(names(list), (QStringList{"apple", "apricot", "avocado", "banana", "cherry"}));
    EXPECT_EQ(QAccessible::accessibleInterface(bananaId), nullptr)
        << "the object that stood for banana at 2 is gone now that avocado stands there";

    // Deleting index 0 twice removes apple and then apricot, which has moved up to 0.
    w.list->deleteString(0);
    w.list->deleteString(0);
    EXPECT_EQ(names(list), (QStringList{"avocado", "banana", "cherry"}));
    // Unlike banana above, this object is asked after its item is deleted, so it has to be still
    // there then and report itself invalid.
    QAccessibleInterface* last = list->child(2);
    w.list->deleteString(2);
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_FALSE(last->isValid()) << "an item deleted from the list";
    w.list->resetContent();
    EXPECT_EQ(list->childCount(), 0);
}

TEST(OwnerDrawListBoxAccessible, TheSelectedItemIsMarkedAndTheFocusFollowsIt)
{
    PlainOwner owner;
    ListWindow w(&owner);
    QAccessibleInterface* list = w.accessible();
    EXPECT_TRUE(selectedItems(list).empty());

    w.list->setCurSel(2);
    EXPECT_EQ(selectedItems(list), std::vector<int>{2});
    // Selected and focused are separate states: an item counts as focused only while the list
    // itself has the focus.
    EXPECT_FALSE(list->child(2)->state().focused) << "the focus is in the other field";
    EXPECT_EQ(list->focusChild(), nullptr);

    w.list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.list->hasFocus(); }));
    EXPECT_TRUE(list->child(2)->state().focused);
    // Both calls have to give the same object, not just an equal item.
    EXPECT_EQ(list->focusChild(), list->child(2));

    // Down moves the selection from 2 to 3, and the focused state has to leave the old item along
    // with it.
    QTest::keyClick(w.list, Qt::Key_Down);
    EXPECT_EQ(selectedItems(list), std::vector<int>{3});
    EXPECT_TRUE(list->child(3)->state().focused);
    EXPECT_FALSE(list->child(2)->state().focused);

    w.list->setCurSel(-1);
    EXPECT_TRUE(selectedItems(list).empty());
}

TEST(OwnerDrawListBoxAccessible, AnnouncesSelectionAndFocusChanges)
{
    // prepare runs before the recorder exists, so expected holds only the events that act causes.
    struct Row {
        const char* name;
        std::function<void(ListWindow&)> prepare;
        std::function<void(ListWindow&)> act;
        std::vector<Announced> expected;
    };
    // The old item's removal comes before the new selection. Focus is sent last, and only when the
    // list has the focus, so selections made by the program here end without it. Selecting the
    // selected item again sends nothing, and a first selection has nothing to remove.
    const std::vector<Row> rows = {
        {"the program selects while the focus is elsewhere",
         [](ListWindow& w) { w.list->setCurSel(0); },
         [](ListWindow& w) { w.list->setCurSel(2); },
         {{QAccessible::SelectionRemove, 0}, {QAccessible::Selection, 2}}},
        {"the first selection",
         [](ListWindow&) {},
         [](ListWindow& w) { w.list->setCurSel(1); },
         {{QAccessible::Selection, 1}}},
        {"the selection cleared",
         [](ListWindow& w) { w.list->setCurSel(1); },
         [](ListWindow& w) { w.list->setCurSel(-1); },
         {{QAccessible::SelectionRemove, 1}}},
        {"selecting the selected item again",
         [](ListWindow& w) { w.list->setCurSel(1); },
         [](ListWindow& w) { w.list->setCurSel(1); },
         {}},
        {"the user moves the selection with the keyboard",
         [](ListWindow& w) { w.clickItem(0); },
         [](ListWindow& w) { QTest::keyClick(w.list, Qt::Key_Down); },
         {{QAccessible::SelectionRemove, 0}, {QAccessible::Selection, 1}, {QAccessible::Focus, 1}}},
        {"the user clicks an item",
         [](ListWindow& w) { w.list->setFocus(); },
         [](ListWindow& w) { w.clickItem(2); },
         {{QAccessible::Selection, 2}, {QAccessible::Focus, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlainOwner owner;
        ListWindow w(&owner);
        row.prepare(w);
        // Created after prepare, so that its events are not recorded.
        AnnouncementRecorder recorder;
        row.act(w);
        EXPECT_EQ(recorder.events, row.expected);
    }
}

TEST(OwnerDrawListBoxAccessible, FocusEnteringTheListReachesTheCaretItem)
{
    PlainOwner owner;
    ListWindow w(&owner);
    // Selected before the recorder starts, so that item 3 can show up only through the focus.
    w.list->setCurSel(3);
    AnnouncementRecorder recorder;
    w.list->setFocus();
    const Announced caret{QAccessible::Focus, 3};
    // The item's event may come after setFocus() returns and after one for the list itself. So the
    // test waits and looks at the last event, not at the whole log.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.events.empty() && recorder.events.back() == caret; }))
        << "after the list itself, its item";
    // back() on an empty vector is undefined, so the test stops here if nothing came.
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), caret);
}

TEST(OwnerDrawListBoxAccessible, ItemsLieWhereTheyAreDrawn)
{
    DescribingOwner owner; // items 30 pixels high, 3 of 4 visible
    ListWindow w(&owner);
    QAccessibleInterface* list = w.accessible();
    const QRect first = list->child(0)->rect();
    // Accessible rectangles are in screen coordinates, so the viewport's corner is mapped before
    // comparing.
    EXPECT_EQ(first.topLeft(), w.list->viewport()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(first.height(), 30);
    // childAt takes screen coordinates too, so the centre of an item's rectangle has to lead back
    // to that item.
    EXPECT_EQ(list->childAt(first.center().x(), first.center().y()), list->child(0));
    const QRect second = list->child(1)->rect();
    EXPECT_EQ(list->childAt(second.center().x(), second.center().y()), list->child(1));
    EXPECT_FALSE(list->child(0)->state().offscreen);
    // Item 3 starts at 3 * 30 = 90, the first row below the viewport.
    EXPECT_TRUE(list->child(3)->state().offscreen);
    // Items 1 to 3 now fill the 90 pixels, so 0 and 3 change places in being visible.
    w.list->setTopIndex(1);
    EXPECT_TRUE(list->child(0)->state().offscreen);
    EXPECT_FALSE(list->child(3)->state().offscreen);
}

TEST(OwnerDrawButtonAccessible, ReadsTheCaptionWithoutMnemonicOrTrailingBlanks)
{
    // A single '&' is dropped and a double one read as one. Blanks at the end go, blanks at the
    // start stay, and an empty caption gives an empty name.
    const std::vector<std::pair<QString, QString>> rows = {
        {"Добавить  ", "Добавить"},
        {"Ok    ", "Ok"},
        {"Редактировать", "Редактировать"},
        {"&Удалить  ", "Удалить"},
        {"Save && close", "Save & close"},
        {"  lead kept", "  lead kept"},
        {"", ""},
    };
    for (const auto& [caption, read] : rows) {
        SCOPED_TRACE(caption.toStdString());
        OwnerDrawButton button(caption);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&button);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name), read);
        EXPECT_EQ(button.text(), caption) << "what the button shows is untouched";
    }
}

TEST(OwnerDrawButtonAccessible, ReportsItsStateAndIsPressedThroughTheReader)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new OwnerDrawButton("Удалить  ");
    auto* other = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
    // Counts real clicks, so a press through the interface is checked by its effect.
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    button->setEnabled(false);
    EXPECT_TRUE(a->state().disabled);
    // The press is not offered while the button is disabled, and asking for it all the same must
    // do nothing.
    EXPECT_FALSE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 0) << "a disabled button cannot be pressed";

    button->setEnabled(true);
    EXPECT_FALSE(a->state().disabled);
    EXPECT_TRUE(a->state().focusable);
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Read without waiting: the press has to click before doAction returns.
    EXPECT_EQ(clicks.count(), 1);

    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
    EXPECT_TRUE(a->state().focused);
    // Pressed by the program, without mouse or key, and the state has to follow in both
    // directions.
    button->setDown(true);
    EXPECT_TRUE(a->state().pressed);
    button->setDown(false);
    EXPECT_FALSE(a->state().pressed);
}

TEST(OwnerDrawButtonAccessible, AButtonWithoutCaptionIsNamedByItsTooltip)
{
    OwnerDrawButton picture;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&picture);
    EXPECT_EQ(a->text(QAccessible::Name), "");
    // Set after the interface was obtained, so the name has to be worked out on each request and
    // not stored.
    picture.setToolTip("Insert word");
    EXPECT_EQ(a->text(QAccessible::Name), "Insert word");
    EXPECT_EQ(a->text(QAccessible::Description), "") << "not said twice";
    // A name set by the program goes before the tooltip, which is then free to serve as the
    // description.
    picture.setAccessibleName("Add");
    EXPECT_EQ(a->text(QAccessible::Name), "Add");
    EXPECT_EQ(a->text(QAccessible::Description), "Insert word");
    EXPECT_EQ(picture.text(), "");

    // The accelerator comes from the '&' before O. It is compared in native text, since the way
    // shortcuts are written depends on the platform.
    OwnerDrawButton captioned("&Open  ");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&captioned)->text(QAccessible::Accelerator),
              QKeySequence(Qt::ALT | Qt::Key_O).toString(QKeySequence::NativeText));
}
