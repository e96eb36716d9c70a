// The add button: its hover, press and release states as one table, the
// frames it draws, its fixed size and the click it reports.
#include "HoverBitmapButton.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Resource.h"
#include "window/OwnerDrawButton.h"
#include "window/ResourcePath.h"

namespace {

enum class Event { MoveInside, MoveOutside, Leave, LeftDown, LeftUp };

// The last three fields hold what the button must report once the event has been handled. A frame
// is an index into the strip: 0 normal, 1 pressed, 2 hover.
struct Step {
    Event event;
    BOOL hover;
    int frame;
    BOOL capture;
};

struct StateCase {
    const char* name;
    std::vector<Step> steps;
    // The test framework finds this friend by argument lookup and prints the case name instead of
    // the raw bytes of the struct.
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

// The spy's resources, before the button loads its strip.
struct SpyResources {
    SpyResources() { framework::setResourceRoot(QStringLiteral(":/glancio")); }
};

// A base class is constructed before the members, so the resource root is set before the
// initialiser of button runs. A call in the constructor body would come after it.
class HoverButtonFixture : SpyResources {
public:
    HoverButtonFixture()
    {
        parent.resize(100, 60);
        // The template's 15 x 11 dialog units; the button makes itself 23 x 23.
        control = new OwnerDrawButton(&parent);
        // Both sides differ from 23 on purpose, so the size test can tell whether the button
        // resized the control.
        control->setGeometry(10, 5, 22, 18);
        button.SubclassWindow(control);
        parent.show();
        // The first paint draws the normal frame.
        (void)QTest::qWaitFor([this] { return !control->image().isNull(); }, 2000);
    }
    // The body runs before any member is destroyed, so the control still exists while the button
    // lets go of it.
    ~HoverButtonFixture() { button.UnsubclassWindow(); }

    // Messages go straight to the button, without Qt mouse events. The point (11, 11) is the
    // middle of 23 x 23, and x = 40 lies past the right edge. LeftUp carries the inside point even
    // when a MoveOutside came before it.
    void send(Event e)
    {
        switch (e) {
        case Event::MoveInside: button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(11, 11)); break;
        case Event::MoveOutside: button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, 11)); break;
        case Event::Leave: button.SendMessage(WM_MOUSELEAVE, 0, 0); break;
        case Event::LeftDown: button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(11, 11)); break;
        case Event::LeftUp: button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(11, 11)); break;
        }
    }

    // Frames lie side by side in the strip, so frame 2 starts at x = 46. The strip is read from
    // the resource again, independently of the button, and both pictures are converted to one
    // format because images are compared format and all.
    QImage frame(int i) const
    {
        QImage strip(framework::resourcePath(QStringLiteral("bitmap"), IDB_ADD_BUTTON, QStringLiteral("bmp")));
        return strip.copy(i * 23, 0, 23, 23).convertToFormat(QImage::Format_RGB32);
    }
    QImage shown() const { return control->image().copy(0, 0, 23, 23).convertToFormat(QImage::Format_RGB32); }

    QWidget parent;
    OwnerDrawButton* control = nullptr;
    CHoverBitmapButton button{IDB_ADD_BUTTON, CSize(23, 23)};
};

class HoverBitmapButtonStateTest : public testing::TestWithParam<StateCase> {};

// Every row starts on a new fixture in the normal state, so rows can't affect each other. State
// and picture are checked after each step, and a mismatch doesn't stop the later steps.
TEST_P(HoverBitmapButtonStateTest, FollowsTheTable)
{
    HoverButtonFixture f;
    ASSERT_EQ(f.button.GetFrame(), 0);
    ASSERT_FALSE(f.button.IsHovering());
    int n = 0;
    for (const Step& step : GetParam().steps) {
        f.send(step.event);
        ++n;
        EXPECT_EQ(f.button.IsHovering(), step.hover) << "after step " << n;
        EXPECT_EQ(f.button.GetFrame(), step.frame) << "after step " << n;
        EXPECT_EQ(f.button.HasCapture(), step.capture) << "after step " << n;
        const QImage shown = f.shown(), expected = f.frame(step.frame);
        EXPECT_EQ(shown, expected) << "the picture of step " << n << " is frame " << step.frame << ": "
                                   << shown.width() << "x" << shown.height() << " " << shown.pixel(11, 11) << " vs "
                                   << expected.width() << "x" << expected.height() << " " << expected.pixel(11, 11);
    }
}

using E = Event;
// Hover flag and frame are separate: after a press and release the frame is 2 while hovering stays
// FALSE. That is why the last row ends on frame 2: with no hover to end, MoveOutside leaves frame
// 1 alone, LeftUp sets 2, and Leave changes nothing.
INSTANTIATE_TEST_SUITE_P(Table, HoverBitmapButtonStateTest, testing::Values(
    StateCase{"moveOnShowsHoverAndTakesTheCapture", {{E::MoveInside, TRUE, 2, TRUE}, {E::MoveInside, TRUE, 2, TRUE}}},
    StateCase{"moveOffShowsNormalAndReleases", {{E::MoveInside, TRUE, 2, TRUE}, {E::MoveOutside, FALSE, 0, FALSE}}},
    StateCase{"leavingWhileCapturedIsAMoveOff", {{E::MoveInside, TRUE, 2, TRUE}, {E::Leave, FALSE, 0, FALSE}}},
    StateCase{"moveOutsideWithoutHoverChangesNothing", {{E::MoveOutside, FALSE, 0, FALSE}, {E::Leave, FALSE, 0, FALSE}}},
    StateCase{"pressShowsPressedAndEndsHover", {{E::MoveInside, TRUE, 2, TRUE}, {E::LeftDown, FALSE, 1, FALSE}}},
    StateCase{"releaseShowsHover", {{E::MoveInside, TRUE, 2, TRUE}, {E::LeftDown, FALSE, 1, FALSE}, {E::LeftUp, FALSE, 2, FALSE}}},
    StateCase{"moveInsideDuringPressTracksAgain", {{E::LeftDown, FALSE, 1, FALSE}, {E::MoveInside, TRUE, 2, TRUE}, {E::LeftUp, TRUE, 2, TRUE}}},
    StateCase{"dragOffAndReleaseKeepsHoverFrame", {{E::LeftDown, FALSE, 1, FALSE}, {E::MoveOutside, FALSE, 1, FALSE},
                                                   {E::LeftUp, FALSE, 2, FALSE}, {E::Leave, FALSE, 2, FALSE}}}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(HoverBitmapButton, EndsAt23By23WhateverTheTemplateSays)
{
    HoverButtonFixture f;
    EXPECT_EQ(f.control->size(), QSize(23, 23));
    EXPECT_EQ(f.control->pos(), QPoint(10, 5)) << "resized, not moved";
}

TEST(HoverBitmapButton, StateBitsNeverChangeThePicture)
{
    HoverButtonFixture f;
    f.control->setFocus();
    // Focus and the disabled state are both set before the redraw is requested. No mouse event has
    // arrived, so frame 0 is the one expected.
    f.control->setEnabled(false);
    f.control->redrawEntire();
    EXPECT_EQ(f.shown(), f.frame(0));
}

// Real Qt mouse events are used here, because the clicked signal comes from Qt's own press and
// release handling.
TEST(HoverBitmapButton, ClickIsReportedOnlyWhenReleasedOverTheButton)
{
    HoverButtonFixture f;
    QSignalSpy clicks(f.control, &QAbstractButton::clicked);
    QTest::mousePress(f.control, Qt::LeftButton, {}, QPoint(11, 11));
    EXPECT_EQ(f.button.GetFrame(), 1);
    QTest::mouseRelease(f.control, Qt::LeftButton, {}, QPoint(11, 11));
    EXPECT_EQ(f.button.GetFrame(), 2);
    EXPECT_EQ(clicks.count(), 1);

    // The spy keeps counting across both rounds, so a count still at 1 means this second release,
    // at x = 60, added no click. The frame goes to 2 all the same.
    QTest::mousePress(f.control, Qt::LeftButton, {}, QPoint(11, 11));
    QTest::mouseRelease(f.control, Qt::LeftButton, {}, QPoint(60, 11));
    EXPECT_EQ(clicks.count(), 1) << "released away from the button";
    EXPECT_EQ(f.button.GetFrame(), 2);
}

} // namespace
