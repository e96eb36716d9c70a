// The round push button drawn into an image: the face for each item action
// and state, the focus ring, and the caption's colour and place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QPainter>

#include <optional>
#include <ostream>

#include "RoundButton.h"
#include "window/DC.h"
#include "window/OwnerDrawButton.h"

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 40;
// Marks pixels that the button left alone, which works only while no colour it draws with equals
// this one.
const QColor kUntouched(255, 0, 255);

// QColor::rgb() gives full alpha, as QImage::pixel() does for an RGB32 image, so the two can be
// compared directly.
QRgb Rgb(COLORREF c)
{
    return gdi::toQColor(c).rgb();
}

enum class Face { Raised, Pressed, None };
// FaceColoured is a ring dotted in the button face colour, which hides a black one drawn earlier.
enum class Ring { None, Black, FaceColoured };

// What the context holds before the button draws.
constexpr COLORREF kContextText = RGB(0, 128, 0);

// One draw request and its expected result. When textColourIndex is set, textColour is ignored, so
// those rows just pass 0 for it.
struct Case {
    const char* name;
    UINT action;
    UINT state;
    Face face;
    Ring ring;
    std::optional<int> textColourIndex; // system colour; nullopt: see textColour
    COLORREF textColour;
};

// Lets a failure message show the row's name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

// The TEST_F tests share this fixture but must not call GetParam(), which has a value only inside
// TEST_P.
class RoundButtonDrawing : public ::testing::TestWithParam<Case> {
protected:
    RoundButtonDrawing() : widget("Ok")
    {
        widget.resize(kWidth, kHeight);
        button.SubclassWindow(&widget);
        // Big bold strokes leave pixels of the pure text colour.
        LOGFONT lf;
        lf.lfHeight = -26;
        lf.lfWeight = FW_BOLD;
        // Smoothed edges would blend text and fill into in-between colours, and the tests count
        // exact matches.
        lf.lfQuality = NONANTIALIASED_QUALITY;
        std::strcpy(lf.lfFaceName, "Liberation Sans");
        font.CreateFontIndirect(&lf);
    }

    // One draw request into an image of untouched pixels.
    QImage Draw(UINT action, UINT state, QImage image = {})
    {
        // A null image means a fresh canvas. Passing in an earlier result draws on top of it,
        // which is how a ring already on screen is covered in the focus test.
        if (image.isNull()) {
            image = QImage(kWidth, kHeight, QImage::Format_RGB32);
            image.fill(kUntouched);
        }
        QPainter painter(&image);
        CDC dc;
        dc.AttachPainter(&painter);
        dc.SelectObject(&font);
        // Where the button chooses no text colour the caption comes out in this green, so the rows
        // expecting kContextText show that none was chosen.
        dc.SetTextColor(kContextText);
        dc.SetBkMode(TRANSPARENT);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.itemAction = action;
        dis.itemState = state;
        dis.hwndItem = &widget;
        dis.hDC = &dc;
        // Right and bottom are exclusive: the item covers x 0 to 119 and y 0 to 39, so its last
        // row is kHeight - 1.
        dis.rcItem = CRect(0, 0, kWidth, kHeight);
        button.DrawItem(&dis);
        dc.Detach();
        return image;
    }

    // Declared before the button that is bound to it, and so destroyed after it.
    OwnerDrawButton widget;
    CRoundButton button;
    CFont font;
};

// Pixels of the caption: those in the middle that differ from the fill.
QRect CaptionBox(const QImage& image, QRgb fill)
{
    // Starts empty and grows by each differing pixel, so it stays empty when there is no caption.
    // The window, x 30 to 89 and y 6 to 33, leaves out the ring's top and the crescents at the
    // edges.
    QRect box;
    for (int y = 6; y < kHeight - 6; ++y)
        for (int x = 30; x < kWidth - 30; ++x)
            if (image.pixel(x, y) != fill)
                box |= QRect(x, y, 1, 1);
    return box;
}

int CountPixels(const QImage& image, const QRect& area, QRgb colour)
{
    // QRect's right() and bottom() are the last pixels inside, hence the <= in both loops.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

TEST_P(RoundButtonDrawing, FaceRingAndCaption)
{
    const Case& c = GetParam();
    const QRgb shadow = Rgb(GetSysColor(COLOR_3DDKSHADOW));
    const QRgb highlight = Rgb(GetSysColor(COLOR_BTNHIGHLIGHT));
    const QRgb face = Rgb(GetSysColor(COLOR_BTNFACE));
    const QImage image = Draw(c.action, c.state);

    switch (c.face) {
    case Face::Raised:
        EXPECT_EQ(image.pixel(0, 0), kUntouched.rgb()) << "outside the ellipses";
        EXPECT_EQ(image.pixel(kWidth / 2, 1), highlight) << "highlight crescent at the top";
        EXPECT_EQ(image.pixel(1, kHeight / 2), highlight) << "highlight crescent at the left";
        EXPECT_EQ(image.pixel(kWidth / 2, kHeight - 1), shadow) << "shadow crescent at the bottom";
        EXPECT_EQ(image.pixel(kWidth - 1, kHeight / 2), shadow) << "shadow crescent at the right";
        // Row 39 is shadow and row 37 already face, so the bottom crescent is at most two rows
        // thick here.
        EXPECT_EQ(image.pixel(kWidth / 2, kHeight - 3), face);
        break;
    case Face::Pressed:
        EXPECT_EQ(image.pixel(0, 0), kUntouched.rgb());
        EXPECT_EQ(image.pixel(kWidth / 2, 1), shadow) << "dark crescent at the top";
        EXPECT_EQ(image.pixel(1, kHeight / 2), shadow) << "dark crescent at the left";
        EXPECT_EQ(image.pixel(kWidth / 2, kHeight - 1), shadow) << "outline at the bottom";
        // Row 39 is outline and row 38 already face: pressed, the bottom edge is one pixel thin.
        EXPECT_EQ(image.pixel(kWidth / 2, kHeight - 2), face) << "face reaches the bottom";
        break;
    case Face::None:
        // With no face drawn, the top and bottom edges keep the canvas colour.
        EXPECT_EQ(image.pixel(kWidth / 2, 1), kUntouched.rgb());
        EXPECT_EQ(image.pixel(kWidth / 2, kHeight - 1), kUntouched.rgb());
        break;
    }

    // The ring's top lies on row 3, the raised face's inner part in between.
    const QRect ringTop(kWidth / 2 - 20, 3, 40, 1);
    // The strip runs from x 40 to 79 on one row. A solid line would count 40 and a dotted one
    // fewer, which gives the bounds below.
    const int black = CountPixels(image, ringTop, qRgb(0, 0, 0));
    const int faceDots = CountPixels(image, ringTop, face);
    switch (c.ring) {
    case Ring::None:
        EXPECT_EQ(black, 0);
        break;
    case Ring::Black:
        EXPECT_GT(black, 5) << "dotted";
        EXPECT_LT(black, 40) << "dotted, not solid";
        EXPECT_EQ(image.pixel(12, kHeight / 2), face) << "filled with the face";
        break;
    case Ring::FaceColoured:
        EXPECT_EQ(black, 0);
        // Meaningful only without a face: the canvas is then magenta, so face-coloured pixels in
        // the strip must come from the ring.
        EXPECT_GT(faceDots, 5);
        // No brush chosen: the context's own (white) fills the ring.
        EXPECT_EQ(image.pixel(12, kHeight / 2), qRgb(255, 255, 255));
        break;
    }

    // Sampled inside the ring but left of the caption window, which starts at x 30. With neither
    // face nor ring this is the canvas colour, and the caption is still found against it.
    const QRgb fill = image.pixel(12, kHeight / 2);
    const QRect caption = CaptionBox(image, fill);
    ASSERT_FALSE(caption.isEmpty()) << "the caption is written in every case";
    const QRgb text = Rgb(c.textColourIndex ? GetSysColor(*c.textColourIndex) : c.textColour);
    EXPECT_GT(CountPixels(image, caption, text), 20) << "caption colour";
    // When the context's colour is the expected one, the count would be the caption itself, so the
    // check is skipped.
    if (text != Rgb(kContextText)) {
        EXPECT_EQ(CountPixels(image, caption, Rgb(kContextText)), 0);
    }
}

// The pressed caption is centred in the item rectangle less its top left pixel.
TEST_F(RoundButtonDrawing, PressedCaptionIsCentredInTheMovedRectangle)
{
    const QRgb face = Rgb(GetSysColor(COLOR_BTNFACE));
    QImage expected(kWidth, kHeight, QImage::Format_RGB32);
    expected.fill(gdi::toQColor(GetSysColor(COLOR_BTNFACE)));
    {
        QPainter painter(&expected);
        CDC dc;
        dc.AttachPainter(&painter);
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        // Measures 119 by 39, which moves the centre from (60, 20) to (60.5, 20.5).
        CRect moved(1, 1, kWidth, kHeight);
        dc.DrawText("Ok", &moved, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.Detach();
    }
    const QRect pressed = CaptionBox(Draw(ODA_SELECT, ODS_FOCUS | ODS_SELECTED), face);
    ASSERT_FALSE(pressed.isEmpty());
    // Only the boxes are compared: the expected image has no crescents and its text is in another
    // colour.
    EXPECT_EQ(pressed, CaptionBox(expected, face));
}

// Losing the focus covers a drawn ring; the selected objects are given back.
TEST_F(RoundButtonDrawing, FocusLostCoversTheRingAndRestoresTheContext)
{
    QImage image = Draw(ODA_SELECT, ODS_FOCUS);
    // Without a ring to begin with, the zero count after the focus is lost would prove nothing.
    ASSERT_GT(CountPixels(image, QRect(40, 3, 40, 1), qRgb(0, 0, 0)), 5);
    image = Draw(ODA_FOCUS, 0, image);
    EXPECT_EQ(CountPixels(image, QRect(40, 3, 40, 1), qRgb(0, 0, 0)), 0);

    QImage other(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&other);
    CDC dc;
    dc.AttachPainter(&painter);
    // Taken before drawing, to be compared with what is selected afterwards.
    CBrush* brush = dc.GetCurrentBrush();
    CPen* pen = dc.GetCurrentPen();
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.itemAction = ODA_SELECT;
    dis.itemState = ODS_FOCUS;
    dis.hDC = &dc;
    dis.rcItem = CRect(0, 0, kWidth, kHeight);
    button.DrawItem(&dis);
    // Comparing handles asks whether the same underlying object is selected, whichever wrapper the
    // getter returns.
    EXPECT_EQ(dc.GetCurrentBrush()->GetSafeHandle(), brush->GetSafeHandle());
    EXPECT_EQ(dc.GetCurrentPen()->GetSafeHandle(), pen->GetSafeHandle());
    dc.Detach();
}

// Requests for other controls are not drawn.
TEST_F(RoundButtonDrawing, OnlyButtonsAreDrawn)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kUntouched);
    QPainter painter(&image);
    CDC dc;
    dc.AttachPainter(&painter);
    DRAWITEMSTRUCT dis;
    // The same action gives a button its raised face, so the control type is what has to stop the
    // drawing here.
    dis.CtlType = ODT_LISTBOX;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hDC = &dc;
    dis.rcItem = CRect(0, 0, kWidth, kHeight);
    button.DrawItem(&dis);
    dc.Detach();
    painter.end();
    // All 120 * 40 = 4800 pixels must keep the fill; a single drawn one fails the test.
    EXPECT_EQ(CountPixels(image, image.rect(), kUntouched.rgb()), kWidth * kHeight);
}

// Bound to the control, the button paints the control's own image.
TEST_F(RoundButtonDrawing, BoundControlShowsTheRaisedFaceAndItsCaption)
{
    widget.setText(QString::fromUtf8("Добавить  "));
    widget.redrawEntire();
    const QImage& image = widget.image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(kWidth / 2, 1), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(image.pixel(kWidth / 2, kHeight - 1), Rgb(GetSysColor(COLOR_3DDKSHADOW)));
    // Converted so that its pixels compare with the opaque colours from Rgb().
    const QRect caption = CaptionBox(image.convertToFormat(QImage::Format_RGB32), Rgb(GetSysColor(COLOR_BTNFACE)));
    ASSERT_FALSE(caption.isEmpty());
    // The trailing blanks are centred with the word, which sits left of the middle.
    EXPECT_LT(caption.center().x(), kWidth / 2);
}

// Through the control, losing the focus covers the ring and fills the inside
// with the brush the control's context holds: the button face.
TEST_F(RoundButtonDrawing, BoundControlLosingTheFocusShowsTheFaceAgain)
{
    widget.show();
    QApplication::setActiveWindow(&widget);
    widget.setFocus();
    // Focus may arrive only once the event loop has run, and clearFocus() below has an effect only
    // on a widget that holds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget.hasFocus(); }));
    widget.redrawEntire();
    widget.clearFocus();
    const QImage image = widget.image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(CountPixels(image, QRect(40, 3, 40, 1), qRgb(0, 0, 0)), 0);
    // In the focus_lost row, drawn straight into a bare context, this same pixel is white.
    EXPECT_EQ(image.pixel(12, kHeight / 2), Rgb(GetSysColor(COLOR_BTNFACE)));
}

// Each row runs FaceRingAndCaption once, and its name becomes the test's suffix, so names must be
// unique and hold only letters, digits and underscores. The disabled rows show that focus outranks
// disabled: ODS_DISABLED alone gives highlight-coloured text, but with ODS_FOCUS added the caption
// has the enabled colour again. Action 8 is none of the three ODA_ values, so only the caption is
// drawn.
INSTANTIATE_TEST_SUITE_P(
    ByActionAndState, RoundButtonDrawing,
    ::testing::Values(
        Case{"entire_enabled", ODA_DRAWENTIRE, 0, Face::Raised, Ring::None, COLOR_ACTIVECAPTION, 0},
        Case{"entire_focused_shows_no_ring", ODA_DRAWENTIRE, ODS_FOCUS, Face::Raised, Ring::None, COLOR_ACTIVECAPTION, 0},
        Case{"entire_disabled", ODA_DRAWENTIRE, ODS_DISABLED, Face::Raised, Ring::None, COLOR_BTNHIGHLIGHT, 0},
        Case{"entire_disabled_and_focused", ODA_DRAWENTIRE, ODS_DISABLED | ODS_FOCUS, Face::Raised, Ring::None, COLOR_ACTIVECAPTION, 0},
        Case{"select_released_focused", ODA_SELECT, ODS_FOCUS, Face::Raised, Ring::Black, COLOR_ACTIVECAPTION, 0},
        Case{"select_pressed", ODA_SELECT, ODS_FOCUS | ODS_SELECTED, Face::Pressed, Ring::None, std::nullopt, RGB(0, 0, 150)},
        Case{"select_other_state", ODA_SELECT, ODS_SELECTED, Face::None, Ring::None, std::nullopt, kContextText},
        Case{"focus_gained", ODA_FOCUS, ODS_FOCUS, Face::None, Ring::Black, COLOR_ACTIVECAPTION, 0},
        Case{"focus_lost", ODA_FOCUS, 0, Face::None, Ring::FaceColoured, COLOR_ACTIVECAPTION, 0},
        Case{"other_action", 8, ODS_FOCUS, Face::None, Ring::None, std::nullopt, kContextText}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
