// The owner-draw requests of a list box: selection, focus and scrolling.
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "window/OwnerDrawListBox.h"

namespace {

// Checks which items a list box asks its owner to draw, and that its kept image moves with
// scrolling instead of being drawn anew. Recorder logs item, action and state of each request and
// fills an item with its own colour on a full paint, so a pixel of the image tells which item was
// drawn there. ListWindow shows 20 items, five of them visible, with the focus in a line edit, and
// clears the log after the first paint. In the states, 1 is selected and 16 is focused.
struct Draw {
    int item;
    UINT action;
    UINT state;
    friend bool operator==(const Draw&, const Draw&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Draw& d)
    {
        return os << "{item " << d.item << ", action " << d.action << ", state " << d.state << "}";
    }
};

// The 100 pixel viewport set in ListWindow shows 100 / 20 = 5 items; the pixel rows in the
// scrolling test rest on this too.
constexpr int kItemHeight = 20;

// Red rises by 10 per item, so items 0 to 19 get 0 to 190: all different and within one byte.
QRgb colourOf(int item) { return qRgb(10 * item, 100, 200); }

// Items 20 pixels high, each painted in its own colour on a full paint.
class Recorder : public OwnerDrawHandler {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = kItemHeight; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        EXPECT_EQ(dis->CtlType, ODT_LISTBOX);
        draws.push_back({static_cast<int>(dis->itemID), dis->itemAction, dis->itemState});
        // Selection and focus requests leave the pixels alone, so the colours come from full
        // paints.
        if (dis->itemAction == ODA_DRAWENTIRE) {
            const QRgb c = colourOf(static_cast<int>(dis->itemID));
            // A COLORREF holds its channels in another order than a QRgb, so they are passed one
            // by one.
            dis->hDC->FillSolidRect(&dis->rcItem, RGB(qRed(c), qGreen(c), qBlue(c)));
        }
    }
    std::vector<Draw> draws;
};

struct ListWindow {
    ListWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        list = new OwnerDrawListBox;
        other = new QLineEdit;
        layout->addWidget(list);
        layout->addWidget(other);
        list->setOwnerDrawHandler(&recorder);
        // The frame is added on both sides, so the viewport itself is 100 pixels high.
        list->setFixedSize(200, 100 + 2 * list->frameWidth());
        for (int i = 0; i < 20; ++i)
            list->addString("item " + std::to_string(i));
        other->setFocus();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.draws.size() >= 5; }));
        // Flushes any paint still pending, so that a sixth request would show up in the next
        // check.
        list->updateNow();
        EXPECT_EQ(recorder.draws.size(), 5u) << "one full paint of the five visible items";
        recorder.draws.clear();
    }
    // The item has to be visible. itemRect gives viewport coordinates, and 5 pixels below the top
    // is well inside a 20 pixel item.
    void clickItem(int index)
    {
        CRect r;
        list->itemRect(index, &r);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, r.top + 5));
    }
    // Declared before window and so destroyed after it: the list's handler outlives the list.
    Recorder recorder;
    QWidget window;
    OwnerDrawListBox* list = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST(OwnerDrawListBox, SendsThePlatformsSequences)
{
    // prepare brings the list to its starting state and its requests are thrown away; expected
    // holds what act alone causes.
    struct Row {
        const char* name;
        std::function<void(ListWindow&)> prepare;
        std::function<void(ListWindow&)> act;
        std::vector<Draw> expected;
    };
    // The old item is drawn first, with state 0, then the new one. With the focus in the list the
    // new item gets 17 twice, for selection and for focus; without it, one request with state 1.
    const std::vector<Row> rows = {
        {"the user selects another item while the list has the focus",
         [](ListWindow& w) { w.clickItem(1); },
         [](ListWindow& w) { w.clickItem(3); },
         {{1, ODA_SELECT, 0}, {3, ODA_SELECT, 17}, {3, ODA_FOCUS, 17}}},
        {"the user moves the selection with the keyboard",
         [](ListWindow& w) { w.clickItem(1); },
         [](ListWindow& w) { QTest::keyClick(w.list, Qt::Key_Down); },
         {{1, ODA_SELECT, 0}, {2, ODA_SELECT, 17}, {2, ODA_FOCUS, 17}}},
        {"the program selects while another control has the focus",
         [](ListWindow& w) { w.list->setCurSel(1); },
         [](ListWindow& w) { w.list->setCurSel(2); },
         {{1, ODA_SELECT, 0}, {2, ODA_SELECT, 1}}},
        {"focus enters and leaves the list",
         [](ListWindow& w) { w.list->setCurSel(2); },
         [](ListWindow& w) {
             w.list->setFocus();
             w.other->setFocus();
         },
         {{2, ODA_FOCUS, 17}, {2, ODA_FOCUS, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ListWindow w;
        row.prepare(w);
        w.recorder.draws.clear();
        row.act(w);
        EXPECT_EQ(w.recorder.draws, row.expected);
    }
}

TEST(OwnerDrawListBox, ScrollingMovesTheKeptPixelsAndDrawsOnlyExposedItems)
{
    ListWindow w;
    // Moves the content up by 2 * 20 = 40 pixels: items 2 to 4 are kept, 5 and 6 come into view.
    w.list->setTopIndex(2);
    w.list->updateNow();
    EXPECT_EQ(w.recorder.draws, (std::vector<Draw>{{5, ODA_DRAWENTIRE, 0}, {6, ODA_DRAWENTIRE, 0}}));
    // Read again after the second scroll, so it has to refer to the list's own image; a copy would
    // still show the old pixels.
    const QImage& img = w.list->image();
    // Samples the middle row of each item: item 5 lies at (5 - 2) * 20 + 10 = 70.
    for (int item = 2; item <= 6; ++item)
        EXPECT_EQ(img.pixel(5, (item - 2) * kItemHeight + 10), colourOf(item)) << "item " << item;

    // The scroll bar's arrow: one whole item.
    w.recorder.draws.clear();
    w.list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    w.list->updateNow();
    EXPECT_EQ(w.recorder.draws, (std::vector<Draw>{{7, ODA_DRAWENTIRE, 0}}));
    // Rows 0 and 99 are the outermost ones, so a shift that is one pixel off shows here.
    EXPECT_EQ(img.pixel(5, 0), colourOf(3));
    EXPECT_EQ(img.pixel(5, 99), colourOf(7));
}

TEST(OwnerDrawListBox, NewItemsRepaintFromTheirPlaceDown)
{
    ListWindow w;
    // Items 0 to 2 stay where they are. Row 3 shows the new item and row 4 the former item 3; what
    // moved below the viewport is not drawn.
    w.list->insertString(3, "new");
    w.list->updateNow();
    EXPECT_EQ(w.recorder.draws,
              (std::vector<Draw>{{3, ODA_DRAWENTIRE, 0}, {4, ODA_DRAWENTIRE, 0}}));
}
