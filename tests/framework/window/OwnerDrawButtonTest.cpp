// The owner-draw requests of a push button, event by event.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include "window/OwnerDrawButton.h"

namespace {

// Drives an owner-draw push button by focus, mouse, keyboard and program calls, and compares the
// drawing requests it sends with an expected list. Recorder is the button's handler and appends
// each request to draws as an action and a state. ButtonWindow shows the button beside a second
// one that holds the focus, waits for the first full paint and clears the log, so a test starts
// with an idle, unfocused button. In the states, 16 is the focus bit and 1 the selected bit, so 17
// is both.
struct Draw {
    UINT action;
    UINT state;
    friend bool operator==(const Draw&, const Draw&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Draw& d)
    {
        return os << "{action " << d.action << ", state " << d.state << "}";
    }
};

class Recorder : public OwnerDrawHandler {
public:
    // The checks run on each request: the rectangle has to cover the whole button from its own
    // origin, and the id has to be the one ButtonWindow sets.
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        EXPECT_EQ(dis->CtlType, ODT_BUTTON);
        EXPECT_EQ(dis->CtlID, 1009u);
        EXPECT_EQ(dis->rcItem, CRect(0, 0, dis->hwndItem->width(), dis->hwndItem->height()));
        draws.push_back({dis->itemAction, dis->itemState});
        // Paint something, so that the kept image can be checked.
        CBrush brush(RGB(200, 0, 0));
        dis->hDC->FillRect(&dis->rcItem, &brush);
    }
    std::vector<Draw> draws;
};

struct ButtonWindow {
    ButtonWindow()
    {
        // The layout makes both buttons children of window, which deletes them; the pointers below
        // do not own them.
        auto* layout = new QVBoxLayout(&window);
        button = new OwnerDrawButton(QStringLiteral("&Add"));
        other = new QPushButton(QStringLiteral("other"));
        layout->addWidget(button);
        layout->addWidget(other);
        // Id and handler are set before show(), because the first paint already goes through
        // Recorder's checks.
        button->setControlId(1009);
        button->setOwnerDrawHandler(&recorder);
        button->setMinimumSize(80, 30);
        // Keeps the focus off the tested button, which is why its first paint is expected with
        // state 0.
        other->setFocus();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Painting comes from the event loop, so the first request has to be waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.draws.empty(); }));
        EXPECT_EQ(recorder.draws.back(), (Draw{ODA_DRAWENTIRE, 0}));
        recorder.draws.clear();
    }
    QWidget window;
    OwnerDrawButton* button = nullptr;
    QPushButton* other = nullptr;
    Recorder recorder;
};

// Sends the event straight to the widget, so the point may lie outside it, as in a drag. sendEvent
// returns after delivery, so requests drawn at once are already logged. buttons tells which
// buttons are held: the left one for press and move, none for the release.
void pressAt(QWidget* w, QPoint p, QEvent::Type type, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(OwnerDrawButton, SendsThePlatformsSequences)
{
    struct Row {
        const char* name;
        std::function<void(ButtonWindow&)> act;
        std::vector<Draw> expected;
        int clicks;
    };
    const QPoint inside(10, 10);
    const QPoint outside(-20, -20);
    const std::vector<Row> rows = {
        {"focus gained then lost",
         [](ButtonWindow& w) {
             // Gaining the focus sends 16, and passing it on sends 0.
             w.button->setFocus();
             w.other->setFocus();
         },
         {{ODA_FOCUS, 16}, {ODA_FOCUS, 0}},
         0},
        {"mouse press gives focus, then press and release",
         [&](ButtonWindow& w) {
             // The press first brings the focus (16), then the pressed look (17); the release
             // takes away the selected bit (16) and clicks.
             QTest::mousePress(w.button, Qt::LeftButton, {}, inside);
             QTest::mouseRelease(w.button, Qt::LeftButton, {}, inside);
         },
         {{ODA_FOCUS, 16}, {ODA_SELECT, 17}, {ODA_SELECT, 16}},
         1},
        {"dragging off and back on while pressed",
         [&](ButtonWindow& w) {
             // Focus gives 16 and the press 17; moving out gives 16, back in 17, out again 16. The
             // release outside then changes nothing in the look, so it adds no request and no
             // click.
             w.button->setFocus();
             pressAt(w.button, inside, QEvent::MouseButtonPress, Qt::LeftButton);
             pressAt(w.button, outside, QEvent::MouseMove, Qt::LeftButton);
             pressAt(w.button, inside, QEvent::MouseMove, Qt::LeftButton);
             pressAt(w.button, outside, QEvent::MouseMove, Qt::LeftButton);
             pressAt(w.button, outside, QEvent::MouseButtonRelease, Qt::NoButton);
         },
         {{ODA_FOCUS, 16}, {ODA_SELECT, 17}, {ODA_SELECT, 16}, {ODA_SELECT, 17}, {ODA_SELECT, 16}},
         0},
        {"space presses and releases",
         [](ButtonWindow& w) {
             w.button->setFocus();
             // The key gives the same requests as the mouse: 17 while down, 16 once released, then
             // one click.
             QTest::keyPress(w.button, Qt::Key_Space);
             QTest::keyRelease(w.button, Qt::Key_Space);
         },
         {{ODA_FOCUS, 16}, {ODA_SELECT, 17}, {ODA_SELECT, 16}},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh window for each row: focus, log and pressed state do not carry over.
        ButtonWindow w;
        QSignalSpy clicked(w.button, &QAbstractButton::clicked);
        row.act(w);
        EXPECT_EQ(w.recorder.draws, row.expected);
        EXPECT_EQ(clicked.count(), row.clicks);
    }
}

TEST(OwnerDrawButton, EnablingAndNewCaptionsRepaintFully)
{
    ButtonWindow w;
    // Runs the event loop until the log holds at least n requests, and returns false on a timeout.
    // The log is not cleared between steps, so n counts from the start of the test: 1, 3, then 4.
    auto drawn = [&](size_t n) { return QTest::qWaitFor([&] { return w.recorder.draws.size() >= n; }); };
    w.button->setEnabled(false);
    EXPECT_TRUE(drawn(1));
    EXPECT_EQ(w.recorder.draws, (std::vector<Draw>{{ODA_DRAWENTIRE, ODS_DISABLED}}));
    w.button->setEnabled(true);
    // Called before the event loop runs again, so the full paint caused by enabling comes after
    // the focus request and already carries 16.
    w.button->setFocus();
    EXPECT_TRUE(drawn(3));
    // Stops the test here if the count is off, since the lines below index into the log.
    ASSERT_EQ(w.recorder.draws.size(), 3u);
    // The focus change draws at once, the full paint follows.
    EXPECT_EQ(w.recorder.draws[1], (Draw{ODA_FOCUS, 16}));
    EXPECT_EQ(w.recorder.draws[2], (Draw{ODA_DRAWENTIRE, 16})) << "a full paint carries the focus state";
    w.button->setText(QStringLiteral("&Delete"));
    EXPECT_TRUE(drawn(4));
    ASSERT_EQ(w.recorder.draws.size(), 4u);
    EXPECT_EQ(w.recorder.draws[3], (Draw{ODA_DRAWENTIRE, 16}));
    EXPECT_EQ(w.button->image().pixel(5, 5), qRgb(200, 0, 0)) << "the owner's pixels are kept";
}

TEST(OwnerDrawButton, ThePressedLookSetByTheProgramIsDrawn)
{
    ButtonWindow w;
    w.button->setDown(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.recorder.draws.empty(); }));
    // State 1 without 16: the look changed while the other button kept the focus.
    EXPECT_EQ(w.recorder.draws, (std::vector<Draw>{{ODA_SELECT, ODS_SELECTED}}));
}

TEST(OwnerDrawButton, MnemonicClicks)
{
    ButtonWindow w;
    QSignalSpy clicked(w.button, &QAbstractButton::clicked);
    // Sent to the window, not to the button: Alt+A has to find it through the "&A" of its caption.
    QTest::keyClick(&w.window, Qt::Key_A, Qt::AltModifier);
    // The click may come later than the key, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }));
}
