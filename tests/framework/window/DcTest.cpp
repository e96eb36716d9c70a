// Drawing through CDC into an image, checked by reading pixels.
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QDir>
#include <gtest/gtest.h>

#include "window/DC.h"
#include "window/ResourcePath.h"

namespace {

// Fully opaque white, as pixel() reports it for an RGB32 image, whose alpha always reads as 0xFF.
constexpr QRgb kWhite = 0xFFFFFFFF;

// An image with a context drawing into it.
struct Canvas {
    explicit Canvas(int w = 120, int h = 60) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        painter.begin(&image);
        dc.AttachPainter(&painter);
    }
    // Ends painting before any pixel is read. The reference points into this Canvas, so the canvas
    // must outlive it, and nothing more can be drawn through dc afterwards.
    const QImage& done()
    {
        dc.Detach();
        painter.end();
        return image;
    }
    // Members are destroyed in reverse order, so dc goes first, then painter, then image. The
    // painter therefore never outlives its image, even if a test returns before done().
    QImage image;
    QPainter painter;
    CDC dc;
};

bool isInk(QRgb c) { return c != kWhite; }

// Bounding box of every pixel that is not white.
QRect inkBox(const QImage& img, const QRect& area = QRect())
{
    // A null area stands for the whole image. QRect's right and bottom are the last column and row
    // inside it, hence the inclusive loops. The result stays a null QRect when there is no ink,
    // and the first ink pixel replaces that null box instead of joining it to the origin.
    const QRect r = area.isNull() ? img.rect() : area;
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (isInk(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

int inkCount(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += isInk(img.pixel(x, y));
    return n;
}

} // namespace

TEST(Drawing, EllipseAndRectangleKeepRightAndBottomOutside)
{
    struct Row { const char* figure; CRect box; };
    for (const Row& row : {Row{"ellipse", CRect(10, 8, 50, 40)}, Row{"rectangle", CRect(60, 5, 71, 20)}}) {
        SCOPED_TRACE(row.figure);
        Canvas c;
        CBrush red(RGB(255, 0, 0));
        c.dc.SelectObject(&red);
        if (std::string(row.figure) == "ellipse")
            c.dc.Ellipse(&row.box);
        else
            c.dc.Rectangle(&row.box);
        const QImage& img = c.done();
        // CRect names the first column and row outside, QRect takes a size. For the ellipse, 10 to
        // 50 and 8 to 40 become QRect(10, 8, 40, 32), whose last inked column is 49 and last row
        // 39.
        EXPECT_EQ(inkBox(img), QRect(row.box.left, row.box.top, row.box.Width(), row.box.Height()));
        const CPoint mid = row.box.CenterPoint();
        EXPECT_EQ(img.pixel(mid.x, mid.y), qRgb(255, 0, 0));
        // At mid height the ellipse touches the left edge of its box, so the same check finds the
        // outline of both figures.
        EXPECT_EQ(img.pixel(row.box.left, mid.y), qRgb(0, 0, 0)) << "outline in the selected black pen";
    }
}

TEST(Drawing, FillsCoverExactlyTheRectangleAndNullBrushLeavesTheInside)
{
    Canvas c;
    const CRect r(5, 5, 15, 12);
    c.dc.FillSolidRect(&r, RGB(0, 0, 255));
    EXPECT_EQ(c.dc.GetBkColor(), RGB(0, 0, 255)) << "FillSolidRect sets the background colour";
    CGdiObject* previous = c.dc.SelectStockObject(NULL_BRUSH);
    // The white brush comes back as the previous one, which also shows that FillSolidRect did not
    // leave a brush of its own selected.
    EXPECT_EQ(previous->GetSafeHandle(), GetStockObject(WHITE_BRUSH));
    c.dc.Ellipse(40, 5, 80, 45);
    const QImage& img = c.done();
    // 5 to 15 and 5 to 12 give 10 by 7 pixels. The search area stops at column 29, which keeps out
    // the ellipse that starts at 40.
    EXPECT_EQ(inkBox(img, QRect(0, 0, 30, 30)), QRect(5, 5, 10, 7));
    EXPECT_EQ(img.pixel(60, 25), kWhite);
}

TEST(Drawing, SelectObjectReturnsThePreviousObject)
{
    CDC dc;
    CPen a(PS_SOLID, 0, RGB(1, 2, 3));
    CPen b(PS_DOT, 1, RGB(4, 5, 6));
    CPen* stock = dc.SelectObject(&a);
    // Stock objects are compared by handle because the test has no object of its own for them; its
    // own pens are compared by address below.
    EXPECT_EQ(stock->GetSafeHandle(), GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(&b), &a);
    EXPECT_EQ(dc.GetCurrentPen(), &b);
    // The pens are declared after dc and so die before it. Selecting the stock pen again means dc
    // holds neither of them by then.
    EXPECT_EQ(dc.SelectObject(stock), &b);
    CFont* systemFont = dc.GetCurrentFont();
    EXPECT_EQ(systemFont->GetSafeHandle(), GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT))) << "deleting a stock object is a harmless no-op";
    EXPECT_EQ(dc.GetCurrentFont(), systemFont);
}

TEST(Drawing, DottedPenLeavesGaps)
{
    // Counts the outline alone: the null brush leaves the inside white, so pixels differ only
    // through the pen style.
    auto outline = [](int style) {
        Canvas c;
        CPen pen(style, 1, 0);
        c.dc.SelectObject(&pen);
        c.dc.SelectStockObject(NULL_BRUSH);
        c.dc.Ellipse(10, 10, 60, 50);
        return inkCount(c.done());
    };
    const int solid = outline(PS_SOLID);
    const int dotted = outline(PS_DOT);
    // Wide bounds, since the exact dot pattern is not fixed here. If the solid outline had 150
    // pixels, the dotted one would need 51 to 99.
    EXPECT_GT(dotted, solid / 3);
    EXPECT_LT(dotted, solid * 2 / 3);
}

TEST(Drawing, BitBltCopiesFromAMemoryContext)
{
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&memory, 20, 10));
    // A memory context starts with a bitmap of its own, kept here so it can be put back before the
    // test's bitmap is destroyed.
    CBitmap* original = memory.SelectObject(&bitmap);
    ASSERT_NE(original, nullptr);
    memory.FillSolidRect(0, 0, 20, 10, RGB(0, 200, 0));
    // Marks the far corner. After the copy to (15, 10) it must appear at (15 + 19, 10 + 9) = (34,
    // 19), so a shifted or shortened copy would be noticed.
    memory.SetPixel(19, 9, RGB(255, 0, 0));
    BITMAP bm{};
    EXPECT_GT(bitmap.GetBitmap(&bm), 0);
    EXPECT_EQ(bm.bmWidth, 20);
    EXPECT_EQ(bm.bmHeight, 10);

    Canvas c;
    EXPECT_TRUE(c.dc.BitBlt(15, 10, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY));
    const QImage& img = c.done();
    EXPECT_EQ(inkBox(img), QRect(15, 10, 20, 10));
    EXPECT_EQ(img.pixel(15, 10), qRgb(0, 200, 0));
    EXPECT_EQ(img.pixel(34, 19), qRgb(255, 0, 0));
    EXPECT_EQ(memory.SelectObject(original), &bitmap);
}

TEST(Drawing, RegionFromPolygonUsesOddEvenFill)
{
    // A five-pointed star drawn in one stroke: its centre is covered twice.
    const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
    CRgn alternate, winding;
    ASSERT_TRUE(alternate.CreatePolygonRgn(star, 5, ALTERNATE));
    ASSERT_TRUE(winding.CreatePolygonRgn(star, 5, WINDING));
    // The outline winds twice round the centre. Two is even, so ALTERNATE leaves it out, but it is
    // not zero, so WINDING keeps it. The tip at (50, 10) is enclosed once and counts as inside,
    // while (5, 80) lies outside the star.
    EXPECT_FALSE(alternate.PtInRegion(50, 50));
    EXPECT_TRUE(winding.PtInRegion(50, 50));
    EXPECT_TRUE(alternate.PtInRegion(50, 10));
    EXPECT_FALSE(alternate.PtInRegion(5, 80));
}

TEST(Fonts, LogicalHeightsAndFaceSubstitution)
{
    LOGFONT lf;
    // A negative height gives the size of the characters, which becomes the pixel size 20. The
    // positive 20 further down is the height of the whole cell, so it is checked against tmHeight
    // instead.
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    CFont charHeight;
    ASSERT_TRUE(charHeight.CreateFontIndirect(&lf));
    EXPECT_EQ(charHeight.qFont().pixelSize(), 20);
    // QFontInfo reports the font really matched, not the one asked for, so this check needs
    // Liberation Sans to be installed.
    EXPECT_EQ(QFontInfo(charHeight.qFont()).family(), QStringLiteral("Liberation Sans"));

    CFont cellHeight;
    ASSERT_TRUE(cellHeight.CreateFont(20, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    CDC dc;
    dc.SelectObject(&cellHeight);
    TEXTMETRIC tm{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    // The cell may not exceed the requested 20 pixels, and may fall one short because font sizes
    // do not reach every height.
    EXPECT_LE(tm.tmHeight, 20);
    EXPECT_GE(tm.tmHeight, 19);
    EXPECT_EQ(tm.tmWeight, 600);
}

TEST(Text, SingleLineCentringAndPrefixUnderline)
{
    CFont font;
    // Without antialiasing there are no grey fringes, which isInk would count and which would blur
    // the limits checked below.
    ASSERT_TRUE(font.CreateFont(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial"));
    // Draws on a fresh canvas and also works out the baseline row from the vertical centring. With
    // a height of 18 and an ascent of 14 it is (40 - 18) / 2 + 14 = 25: plain text may reach row
    // 25, and an underline must reach 26 or lower.
    auto draw = [&](const char* text, UINT format, QRect* ink, int* baseline) {
        Canvas c(200, 40);
        c.dc.SelectObject(&font);
        CRect r(0, 0, 200, 40);
        c.dc.DrawText(text, &r, format);
        TEXTMETRIC tm{};
        c.dc.GetTextMetrics(&tm);
        *baseline = (40 - tm.tmHeight) / 2 + tm.tmAscent;
        *ink = inkBox(c.done());
    };
    const UINT centred = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    QRect plain, prefixed, noPrefix;
    int baseline = 0;
    draw("Ok", centred, &plain, &baseline);
    EXPECT_NEAR(plain.center().x(), 100, 2);
    EXPECT_LT(plain.bottom(), baseline + 1) << "no descender, nothing below the baseline";
    draw("&Ok", centred, &prefixed, &baseline);
    EXPECT_GT(prefixed.bottom(), baseline) << "the prefixed character is underlined";
    EXPECT_NEAR(prefixed.center().x(), 100, 2);
    draw("&Ok", centred | DT_NOPREFIX, &noPrefix, &baseline);
    EXPECT_GT(noPrefix.width(), plain.width() + 4) << "DT_NOPREFIX shows the ampersand";
    QRect trailing;
    draw("Ok    ", centred, &trailing, &baseline);
    // The blanks leave no ink but widen the measured line, so the letters move left by half the
    // width of the blanks.
    EXPECT_LT(trailing.center().x(), plain.center().x() - 4) << "trailing blanks count in the centring";
}

TEST(Text, WordBreakAndCalcRect)
{
    CDC dc;
    CFont font;
    ASSERT_TRUE(font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    dc.SelectObject(&font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const int lh = tm.tmHeight;
    const CSize wordWidth = dc.GetTextExtent(CString("wordy"));

    // The first width holds two words and a space but not a third, so four words make two lines.
    // In the third row "\n" and "\r\n" each count as one break. At width 10 no word fits, so each
    // takes a line of its own, while DT_SINGLELINE ignores the width.
    struct Row { const char* text; int width; UINT format; int lines; };
    const Row rows[] = {
        {"wordy wordy wordy wordy", wordWidth.cx * 2 + 10, DT_WORDBREAK, 2},
        {"wordy wordy wordy wordy", 1000, DT_WORDBREAK, 1},
        {"wordy\nwordy\r\nwordy", 1000, 0, 3},
        {"wordy wordy wordy wordy", 10, DT_WORDBREAK, 4},
        {"wordy wordy", 10, DT_SINGLELINE, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The rectangle starts only one pixel high and away from the origin. The height checked
        // below must therefore come from DT_CALCRECT, and the left and top must be kept.
        CRect r(3, 7, 3 + row.width, 8);
        const int h = dc.DrawText(row.text, -1, &r, row.format | DT_CALCRECT | DT_LEFT);
        EXPECT_EQ(h, row.lines * lh);
        EXPECT_EQ(r.top, 7);
        EXPECT_EQ(r.Height(), row.lines * lh);
        EXPECT_EQ(r.left, 3);
        if (row.format & DT_WORDBREAK && row.lines > 1) {
            EXPECT_GE(r.Width(), wordWidth.cx) << "a word wider than the rectangle widens it";
        }
    }
    CRect empty(0, 0, 50, 50);
    // Empty text still returns the height of one line, although the rectangle shrinks to nothing.
    EXPECT_EQ(dc.DrawText("", -1, &empty, DT_CALCRECT | DT_WORDBREAK), lh);
    EXPECT_EQ(empty, CRect(0, 0, 0, 0));
}

TEST(Text, WrappedTextIsClippedToItsRectangle)
{
    Canvas c(200, 100);
    CFont font;
    ASSERT_TRUE(font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(TRANSPARENT);
    // Too narrow and too low for the whole text, so some lines fall outside. Right 60 and bottom
    // 30 are exclusive, which makes column 59 and row 29 the last that may hold ink.
    CRect r(10, 10, 60, 30);
    c.dc.DrawText("several words that need many lines here", -1, &r, DT_WORDBREAK);
    const QRect ink = inkBox(c.done());
    EXPECT_GE(ink.top(), 10);
    EXPECT_LE(ink.bottom(), 29);
    EXPECT_LE(ink.right(), 59);
}

TEST(Text, TextOutPlacesTheCellTopAndFillsWhenOpaque)
{
    Canvas c;
    CFont font;
    ASSERT_TRUE(font.CreateFont(-14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    c.dc.SelectObject(&font);
    c.dc.SetBkColor(RGB(0, 0, 255));
    c.dc.SetTextColor(RGB(255, 0, 0));
    c.dc.TextOut(10, 20, CString("Hi"));
    const CSize extent = c.dc.GetTextExtent(CString("Hi"));
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.TextOut(60, 20, CString("Hi"));
    const QImage& img = c.done();
    // The mode has not been changed yet, so the first text fills its whole cell with blue and the
    // ink box equals the measured extent. Column 55 separates it from the second text.
    EXPECT_EQ(inkBox(img, QRect(0, 0, 55, 60)), QRect(10, 20, extent.cx, extent.cy));
    const QRect transparentInk = inkBox(img, QRect(55, 0, 65, 60));
    // In transparent mode only the glyphs leave ink, and they begin below the top of the cell at
    // row 20.
    EXPECT_GT(transparentInk.top(), 20);
    EXPECT_EQ(img.pixel(60, 20), kWhite);
}

TEST(Colours, SystemColoursComeFromThePalette)
{
    const QPalette pal = QGuiApplication::palette();
    // Expected values are read from the running palette, not written as numbers, so the test does
    // not depend on the desktop theme.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), gdi::toColorRef(pal.color(QPalette::Button)));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), gdi::toColorRef(pal.color(QPalette::Base)));
    EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), gdi::toColorRef(pal.color(QPalette::Disabled, QPalette::Text)));
    // Three different values expose swapped channels, which would give 3, 2, 1.
    EXPECT_EQ(gdi::toQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
}

TEST(Resources, BitmapsLoadByIdFromTheProgramsRoot)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("bitmap")));
    // Three frames of 23 columns side by side. The image is indexed, so fill and setPixel take
    // positions in the colour table: 0 is yellow, 1 is black.
    QImage strip(69, 24, QImage::Format_Indexed8);
    strip.setColorTable({qRgb(255, 255, 128), qRgb(0, 0, 0)});
    strip.fill(0);
    // Column 23 is the first of the second frame, so this single black pixel shows whether a copy
    // starts at the right column.
    strip.setPixel(23, 0, 1);
    ASSERT_TRUE(strip.save(root.path() + QStringLiteral("/bitmap/137.bmp")));
    framework::setResourceRoot(root.path());

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(137));
    EXPECT_EQ(bitmap.GetBitmapDimension(), CSize(69, 24));
    CBitmap missing;
    // No file was saved under 138, so loading fails and the object stays without a handle.
    EXPECT_FALSE(missing.LoadBitmap(138));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);

    // The second frame of the strip, copied as the hover button copies it.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    memory.SelectObject(&bitmap);
    Canvas c(30, 30);
    c.dc.BitBlt(0, 0, 23, 23, &memory, 23, 0, SRCCOPY);
    const QImage& img = c.done();
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 128));
    // The copy is 23 wide and covers columns 0 to 22, so column 23 must still be white.
    EXPECT_EQ(img.pixel(23, 0), kWhite);
    // The setting outlasts the test, but the temporary directory is deleted at its end, so the
    // root must not keep pointing there.
    framework::setResourceRoot(QString());
}

TEST(Palettes, CreatePaletteCopiesTheEntries)
{
    constexpr int n = 256;
    // LOGPALETTE already contains one entry, so only n - 1 more are added. A byte vector provides
    // the room for this variable-length structure.
    std::vector<unsigned char> storage(sizeof(LOGPALETTE) + (n - 1) * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = n;
    for (int i = 0; i < n; ++i)
        lp->palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(lp));
    EXPECT_EQ(palette.GetEntryCount(), n);
    PALETTEENTRY e{};
    EXPECT_EQ(palette.GetPaletteEntries(200, 1, &e), 1u);
    // Entry 200 was filled with red 200, green 255 - 200 = 55 and blue 7. The differing channels
    // show both a wrong index and a wrong order.
    EXPECT_EQ(e.peRed, 200);
    EXPECT_EQ(e.peGreen, 55);
    EXPECT_EQ(e.peBlue, 7);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CPalette* previous = dc.SelectPalette(&palette, TRUE);
    EXPECT_EQ(previous->GetSafeHandle(), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(dc.RealizePalette(), 0u) << "a true-colour device maps nothing";
    // Only the version changes in a buffer that was accepted before, so the refusal can come from
    // nothing else.
    lp->palVersion = 0x200;
    CPalette wrongVersion;
    EXPECT_FALSE(wrongVersion.CreatePalette(lp));
}
