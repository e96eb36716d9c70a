// The term list: the colour each draw request gives the term, the heights
// measured for wrapped translations, and what a reset keeps.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <ostream>

#include "TermListBox.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Watchdog.h"
#include "view-TestSettings.h"
#include "window/DC.h"
#include "window/OwnerDrawListBox.h"

namespace {

// The three colours differ from each other and from the black translation and white background, so
// counting the pixels of one tells which colour the term was drawn in.
constexpr COLORREF kTermColour = RGB(200, 0, 0);
constexpr COLORREF kSelected = RGB(0, 0, 250);
constexpr COLORREF kPrevious = RGB(0, 160, 0);

class TermList : public CTermListBox {
public:
    using CTermListBox::m_crDraw;
    using CTermListBox::m_crFont;
    using CTermListBox::m_crSelected;
    using CTermListBox::m_hFont;
    using CTermListBox::m_nLineHeight;
    using CTermListBox::m_translations;
};

class TermListTest : public ::testing::Test {
protected:
    // The settings are written before ResetTerms, which reads them, and the box gets its sorting,
    // variable heights and size before the list is attached to it and items are measured. The
    // width of 300 matters to the wrapping test.
    TermListTest()
    {
        view_test::WriteTermFontSettings({"Liberation Sans", -24, kTermColour});
        box.setSorted(true);
        box.setVariableHeight(true);
        box.resize(300, 200);
        list.SubclassWindow(&box);
        list.ResetTerms();
    }

    // One draw request for item `index` into a white image of the item's size.
    QImage Draw(int index, UINT action, UINT state)
    {
        CRect item;
        list.GetItemRect(index, &item);
        QImage image(item.Width(), item.Height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        CDC dc;
        dc.AttachPainter(&painter);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTBOX;
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = action;
        dis.itemState = state;
        dis.hwndItem = &box;
        dis.hDC = &dc;
        // GetItemRect gives the item's place in the list, but the image holds this item alone, so
        // the rectangle is moved to the origin.
        dis.rcItem = CRect(0, 0, item.Width(), item.Height());
        list.DrawItem(&dis);
        dc.Detach();
        return image;
    }

    OwnerDrawListBox box;
    TermList list;
};

// Counts exact matches only. Smoothed letter edges have mixed colours and are left out, so callers
// that look for text ask for a minimum and not for an exact number. QRect's bottom and right lie
// inside the area, hence <=.
int CountPixels(const QImage& image, const QRect& area, COLORREF colour)
{
    const QRgb rgb = gdi::toQColor(colour).rgb();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == rgb;
    return n;
}

struct ColourCase {
    const char* name;
    // Whether item 0, the one drawn, is the list's selection. It is set apart from state, because
    // the flags of a request need not agree with it.
    bool isSelection;
    UINT action;
    UINT state;
    COLORREF expected;
};

std::ostream& operator<<(std::ostream& os, const ColourCase& c)
{
    return os << c.name;
}

class TermColour : public TermListTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(TermColour, FollowsTheActionTheWholeStateAndTheSelection)
{
    const ColourCase& c = GetParam();
    list.AddTerm("alpha", "альфа");
    list.AddTerm("beta", "бета");
    list.SetCurSel(c.isSelection ? 0 : 1);
    // A colour planted before the call makes it visible when DrawItem leaves m_crDraw untouched
    // and draws with the last one.
    list.m_crDraw = kPrevious;

    const QImage image = Draw(0, c.action, c.state);
    EXPECT_EQ(list.m_crDraw, c.expected);
    const QRect termLine(0, 0, image.width(), list.m_nLineHeight);
    EXPECT_GT(CountPixels(image, termLine, c.expected), 10) << "the term in its colour";
    const QRect translation(0, list.m_nLineHeight + 2, image.width(), image.height() - list.m_nLineHeight - 2);
    EXPECT_GT(CountPixels(image, translation, RGB(0, 0, 0)), 3) << "the translation is black";
    for (COLORREF other : {kTermColour, kSelected, kPrevious})
        if (other != c.expected) {
            EXPECT_EQ(CountPixels(image, image.rect(), other), 0);
        }
}

// The table amounts to this: drawing the entire item uses the term colour. So does ODA_SELECT,
// unless the state is exactly ODS_SELECTED; an added focus flag brings the term colour back. In
// the remaining cases, a bare ODS_SELECTED, ODA_FOCUS or an action that is none of the three, the
// selected item gets the selection colour and another item keeps the colour drawn last.
INSTANTIATE_TEST_SUITE_P(
    ByCase, TermColour,
    ::testing::Values(
        ColourCase{"selected_entire", true, ODA_DRAWENTIRE, ODS_SELECTED, kTermColour},
        ColourCase{"other_entire", false, ODA_DRAWENTIRE, 0, kTermColour},
        ColourCase{"selected_select_focus", true, ODA_SELECT, ODS_SELECTED | ODS_FOCUS, kTermColour},
        ColourCase{"other_select_none", false, ODA_SELECT, 0, kTermColour},
        ColourCase{"selected_select_exactly_selected", true, ODA_SELECT, ODS_SELECTED, kSelected},
        ColourCase{"other_select_exactly_selected", false, ODA_SELECT, ODS_SELECTED, kPrevious},
        ColourCase{"selected_focus", true, ODA_FOCUS, ODS_SELECTED | ODS_FOCUS, kSelected},
        ColourCase{"other_focus", false, ODA_FOCUS, ODS_FOCUS, kPrevious},
        ColourCase{"selected_other_action", true, 8, 0, kSelected},
        ColourCase{"other_other_action", false, 8, 0, kPrevious}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST_F(TermListTest, ResetReadsTheTermFontColourAndLineHeight)
{
    EXPECT_EQ(list.m_crFont, kTermColour);
    EXPECT_EQ(list.m_crSelected, kSelected);
    ASSERT_NE(list.m_hFont, nullptr);
    LOGFONT lf;
    ASSERT_GT(GetObject(list.m_hFont, sizeof lf, &lf), 0);
    // A negative height asks for the size of the characters without the leading above them, so the
    // full line in tmHeight comes out larger than 24.
    EXPECT_EQ(lf.lfHeight, -24);
    EXPECT_EQ(lf.lfWeight, FW_SEMIBOLD);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
    CDC dc;
    dc.AttachWindow(&box);
    dc.SelectObject(list.m_hFont);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(list.m_nLineHeight, tm.tmHeight);
    EXPECT_GT(list.m_nLineHeight, 24);

    // A later reset takes changed settings; a missing colour keeps the last one.
    view_test::WriteTermFontSettings({"Liberation Serif", -12, std::nullopt});
    list.ResetTerms();
    EXPECT_EQ(list.m_crFont, kTermColour);
    GetObject(list.m_hFont, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Serif");
    EXPECT_LT(list.m_nLineHeight, 24);
}

// Heights no screen shows (a hand-written "-16" reads as the bytes 2D 31 36 00)
// are drawn at a bounded size at once; the stored value stays as it was.
class HugeTermFont : public TermListTest, public ::testing::WithParamInterface<LONG> {};

TEST_P(HugeTermFont, IsBoundedForDrawingAndLeftAloneInTheSettings)
{
    view_test::WriteTermFontSettings({"Liberation Sans", GetParam(), kTermColour});
    const QString settingsPath = test::configHome() + "/personal-dictionary/registry.reg";
    // The file's bytes are compared before and after, so writing the bounded height back would be
    // noticed.
    const std::string stored = test::readFile(settingsPath);
    {
        test::Watchdog guard("the term list's reset with a font height of " + std::to_string(GetParam()));
        list.ResetTerms();
        list.AddTerm("cat", "кот");
        Draw(0, ODA_DRAWENTIRE, 0);
    }
    EXPECT_GT(list.m_nLineHeight, 0);
    EXPECT_LT(list.m_nLineHeight, 10000);
    EXPECT_EQ(test::readFile(settingsPath), stored);
}

// Both signs are covered. -0x7FFFFFFF lies one above the smallest LONG, so its size still fits
// when the sign is turned.
INSTANTIATE_TEST_SUITE_P(Heights, HugeTermFont, ::testing::Values(100000, 0x0036312D, -100000, -0x7FFFFFFF));

// An empty face and a height of 0 leave the choice to the font system, and the line height must
// still be positive. The colour comes from the reset in the fixture's constructor.
TEST_F(TermListTest, WithoutFontSettingsTheFaceIsEmptyAndTheHeightTheDefault)
{
    view_test::WriteTermFontSettings({});
    list.ResetTerms();
    LOGFONT lf;
    ASSERT_GT(GetObject(list.m_hFont, sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, "");
    EXPECT_EQ(lf.lfHeight, 0);
    EXPECT_EQ(list.m_crFont, kTermColour) << "kept from the earlier reset";
    EXPECT_GT(list.m_nLineHeight, 0);
}

// Item height = the list's proposal + the term line + the wrapped translation,
// measured in the context's default font at the client width less 10.
TEST_F(TermListTest, WrappedTranslationsAddWholeLines)
{
    const int standard = box.standardItemHeight();
    list.AddTerm("a", "один");
    const int oneLine = list.GetItemHeight(0);
    CDC dc;
    dc.AttachWindow(&box);
    // What is left of a one-line item after the list's proposal and the term line is the height of
    // one translation line.
    const int translationLine = oneLine - standard - list.m_nLineHeight;
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(translationLine, tm.tmHeight) << "one line of the default font";

    CString longTranslation;
    for (int i = 0; i < 40; ++i)
        longTranslation += "слово ";
    list.AddTerm("b", longTranslation);
    CRect client;
    list.GetClientRect(&client);
    // The hidden list's viewport, inside its frame, not a default size.
    EXPECT_GT(client.Width(), 280);
    EXPECT_LT(client.Width(), 300);
    CRect measure(0, 0, client.right - 10, 0);
    // DT_CALCRECT draws nothing and returns the height the text would take; divided by one line's
    // height it gives the number of lines. With five lines the item would be standard + term line
    // + 5 * translationLine high.
    const int lines = dc.DrawText(longTranslation, &measure, DT_CALCRECT | DT_WORDBREAK) / translationLine;
    EXPECT_GT(lines, 2);
    EXPECT_EQ(list.GetItemHeight(list.FindStringExact(-1, "b")), standard + list.m_nLineHeight + lines * translationLine);

    // The term line never wraps, however long the term.
    list.AddTerm(CString(200, 'w'), "один");
    // Two hundred 'w' are far wider than the client area, yet the height equals the one-line
    // item's. The index is looked up because sorting moves items.
    EXPECT_EQ(list.GetItemHeight(list.FindStringExact(-1, CString(200, 'w'))), oneLine);
}

// Translations are kept by term text and not by item, so the second 'cat' overwrites the first
// one's. ResetTerms empties the items only; the next AddTerm replaces the old text.
TEST_F(TermListTest, ResetEmptiesTheListButKeepsTranslationsUntilReplaced)
{
    list.AddTerm("cat", "кошка");
    list.AddTerm("cat", "кот");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.m_translations.GetCount(), 1) << "two items of one text share a translation";
    EXPECT_EQ(*list.m_translations.Find("cat"), "кот");

    list.ResetTerms();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(*list.m_translations.Find("cat"), "кот");
    list.AddTerm("cat", "котёнок");
    EXPECT_EQ(*list.m_translations.Find("cat"), "котёнок");
}

TEST_F(TermListTest, AddSortsIgnoringCaseInsertKeepsItsIndex)
{
    list.AddTerm("banana", "банан");
    list.AddTerm("Apple", "яблоко");
    list.AddTerm("cherry", "вишня");
    // AddTerm lets the box choose the place, InsertTerm does not: 'zebra' stays at 0, before
    // 'Apple'.
    list.InsertTerm(0, "zebra", "зебра");
    EXPECT_EQ(list.GetTerm(0), "zebra");
    EXPECT_EQ(list.GetTerm(1), "Apple");
    EXPECT_EQ(list.GetTerm(2), "banana");
    EXPECT_EQ(list.GetTerm(3), "cherry");
    EXPECT_EQ(*list.m_translations.Find("zebra"), "зебра");
    COMPAREITEMSTRUCT cis;
    EXPECT_EQ(list.CompareItem(&cis), 1);
}

TEST_F(TermListTest, NoItemDrawsNothing)
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CDC dc;
    dc.AttachPainter(&painter);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    // An item number of -1 is how a draw request says that the list has no item. All 50 * 50 =
    // 2500 pixels must still be white.
    dis.itemID = static_cast<UINT>(-1);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hDC = &dc;
    dis.rcItem = CRect(0, 0, 50, 50);
    list.DrawItem(&dis);
    dc.Detach();
    painter.end();
    EXPECT_EQ(CountPixels(image, image.rect(), RGB(255, 255, 255)), 2500);
}

} // namespace
