// The font chooser the program page opens: the Russian dialog's start from a
// logical font and what it writes back, and CFontDialog's seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <cstring>

#include "window/FontChooser.h"

namespace {

// Builds a FontChooser from a font request, drives its widgets by object name and checks what
// Store writes back into the same request. Further tests cover the copying of face names into a
// LOGFONT, and CFontDialog both answered through a replaced sink and run as a real modal dialog.
// The CHOOSEFONT carries a pointer to the caller's LOGFONT, so results appear in the local font,
// while the colour travels in the CHOOSEFONT itself.
constexpr DWORD kPageFlags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_FORCEFONTEXIST;

// As in Win32, a negative height is a character height in pixels and 0 leaves the size to the
// default.
LOGFONT Font(const char* face, LONG height, LONG weight = 0, BYTE italic = 0)
{
    LOGFONT lf;
    SetFaceName(lf, face);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    return lf;
}

// The result points at lf rather than copying it, so lf must outlive the request and shows
// whatever Store writes.
CHOOSEFONT Request(LOGFONT& lf, COLORREF colour)
{
    CHOOSEFONT cf;
    cf.lpLogFont = &lf;
    cf.Flags = kPageFlags;
    cf.rgbColors = colour;
    return cf;
}

// A wrong name or widget type is reported by name, but without ending the test, and yields null.
template <class T> T* Child(QWidget& w, const char* name)
{
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(child) << name;
    return child;
}

TEST(FontChooser, StartsFromTheGivenFontAndKeepsAnUntouchedOneExactly)
{
    LOGFONT lf = Font("Liberation Sans", -14, FW_BOLD, 1);
    CHOOSEFONT cf = Request(lf, RGB(0, 0, 128));
    FontChooser chooser(cf);
    EXPECT_EQ(Child<QLineEdit>(chooser, "face")->text(), "Liberation Sans");
    EXPECT_EQ(Child<QListWidget>(chooser, "styleList")->currentItem()->text(), "полужирный курсив");
    EXPECT_EQ(Child<QLineEdit>(chooser, "size")->text(), "11"); // 14 px at 96 dpi is 10.5 pt
    EXPECT_EQ(Child<QComboBox>(chooser, "colour")->currentText(), "Тёмно-синий");
    EXPECT_TRUE(chooser.IsAcceptable());

    chooser.Store(cf);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
    // The size field shows 11, and 11 pt would convert back to 11 * 96 / 72 = 14.67 px; the stored
    // height can only stay -14 because an untouched size is not recomputed from the field.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(cf.rgbColors, RGB(0, 0, 128));
}

TEST(FontChooser, WritesFaceStyleSizeEffectsAndColour)
{
    LOGFONT lf = Font("Liberation Sans", 0);
    // A COLORREF keeps red in its lowest byte, so 0xFF is pure red.
    CHOOSEFONT cf = Request(lf, 0xFF);
    FontChooser chooser(cf);
    EXPECT_EQ(Child<QLineEdit>(chooser, "size")->text(), ""); // a height of 0 shows no size
    EXPECT_EQ(Child<QComboBox>(chooser, "colour")->currentText(), "Красный");

    auto* faces = Child<QListWidget>(chooser, "faceList");
    const auto serif = faces->findItems("Liberation Serif", Qt::MatchFixedString);
    ASSERT_FALSE(serif.isEmpty());
    faces->setCurrentItem(serif.first());
    Child<QListWidget>(chooser, "styleList")->setCurrentRow(3);
    auto* sizes = Child<QListWidget>(chooser, "sizeList");
    sizes->setCurrentItem(sizes->findItems("18", Qt::MatchExactly).first());
    Child<QCheckBox>(chooser, "underline")->setChecked(true);
    Child<QCheckBox>(chooser, "strikeOut")->setChecked(true);
    auto* colour = Child<QComboBox>(chooser, "colour");
    colour->setCurrentIndex(colour->findText("Зелёный"));

    chooser.Store(cf);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Serif");
    // 18 pt at 96 dpi is 18 * 96 / 72 = 24 px, stored negative as a character height; iPointSize
    // counts tenths of a point, hence 180.
    EXPECT_EQ(lf.lfHeight, -24);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(cf.iPointSize, 180);
    EXPECT_EQ(cf.rgbColors, RGB(0, 128, 0));
}

TEST(FontChooser, RefusesAFaceThatDoesNotExistAndABadSize)
{
    LOGFONT lf = Font("Liberation Sans", -13);
    CHOOSEFONT cf = Request(lf, 0);
    FontChooser chooser(cf);
    auto* face = Child<QLineEdit>(chooser, "face");
    auto* size = Child<QLineEdit>(chooser, "size");
    QPushButton* okButton = nullptr;
    // The button is found by its caption, so a changed caption leaves okButton null and the
    // assertion after the loop ends the test.
    for (auto* b : chooser.findChildren<QPushButton*>())
        if (b->text() == "ОК")
            okButton = b;
    ASSERT_TRUE(okButton);

    // Typed keys take the path of a user's edit and emit textEdited, which setText would not do.
    QTest::keyClicks(face, "XYZ");
    EXPECT_FALSE(chooser.IsAcceptable());
    EXPECT_FALSE(okButton->isEnabled());
    face->clear();
    QTest::keyClicks(face, "liberation mono"); // case does not matter
    EXPECT_TRUE(chooser.IsAcceptable());
    size->clear();
    QTest::keyClicks(size, "0");
    EXPECT_FALSE(chooser.IsAcceptable());
    size->clear();
    QTest::keyClicks(size, "12");
    EXPECT_TRUE(okButton->isEnabled());
    chooser.Store(cf);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Mono"); // the listed spelling
    // 12 pt * 96 / 72 = 16 px.
    EXPECT_EQ(lf.lfHeight, -16);
}

// A face missing from the font database is accepted when it is the one the dialog started with,
// unlike an unknown name typed in later. The assertion first makes sure that the name really is
// absent.
TEST(FontChooser, AnAliasedCurrentFaceStaysChoosable)
{
    const char* absent = "Nonexistent Face For Tests";
    ASSERT_FALSE(QFontDatabase::families().contains(absent));
    LOGFONT lf = Font(absent, -13);
    CHOOSEFONT cf = Request(lf, 0);
    FontChooser chooser(cf);
    EXPECT_TRUE(chooser.IsAcceptable());
}

TEST(FaceName, CutsLongNamesOnACharacterBoundary)
{
    struct Row {
        CString face;
        CString stored;
    };
    // The face field has 32 bytes including the terminator, so 31 are usable. Each of these
    // letters takes two bytes in UTF-8: a cut at 31 would split the sixteenth, so 30 bytes remain.
    // With a leading "x" the same 15 letters end exactly at 31.
    const CString cyrillic16 = "АБВГДЕЖЗИЙКЛМНОП"; // 32 bytes
    const std::vector<Row> rows{
        {"Arial", "Arial"},
        {CString(31, 'x'), CString(31, 'x')},
        {CString(40, 'x'), CString(31, 'x')},
        {cyrillic16, cyrillic16.substr(0, 30)},
        {"x" + cyrillic16, "x" + cyrillic16.substr(0, 30)},
    };
    for (const Row& row : rows) {
        LOGFONT lf;
        // Filling the field with a visible character first exposes a missing terminator, since the
        // comparison would then read on into the z's.
        std::memset(lf.lfFaceName, 'z', sizeof lf.lfFaceName);
        SetFaceName(lf, row.face);
        EXPECT_EQ(CString(lf.lfFaceName), row.stored) << row.face;
    }
}

TEST(FontDialog, WorksOnTheCallersFontThroughTheSeam)
{
    LOGFONT lf = Font("Arial", -13);
    CFontDialog dlg(&lf, kPageFlags);
    EXPECT_EQ(dlg.m_cf.lpLogFont, &lf);
    EXPECT_TRUE(dlg.m_cf.Flags & CF_INITTOLOGFONTSTRUCT);
    dlg.m_cf.rgbColors = 0xFF;

    int calls = 0;
    // The sink stands in for the dialog: its return value becomes the result of DoModal, and its
    // changes reach lf through the pointer. It captures locals by reference, so the previous sink
    // is put back before they go out of scope.
    const FontChooserSink previous = SetFontChooserSink([&](CHOOSEFONT& cf) {
        ++calls;
        EXPECT_STREQ(cf.lpLogFont->lfFaceName, "Arial");
        EXPECT_EQ(cf.rgbColors, 0xFFu);
        SetFaceName(*cf.lpLogFont, "Liberation Serif");
        cf.rgbColors = RGB(1, 2, 3);
        return 1;
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    SetFontChooserSink(previous);
    EXPECT_EQ(calls, 1);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Serif");
    EXPECT_EQ(dlg.GetColor(), RGB(1, 2, 3));

    CFontDialog own;
    // Without a caller's font the dialog has to point at its own member.
    EXPECT_EQ(own.m_cf.lpLogFont, &own.m_lf);
}

TEST(FontDialog, CancellingTheRealDialogLeavesTheFontAlone)
{
    LOGFONT lf = Font("Liberation Sans", -17, FW_NORMAL);
    const LOGFONT before = lf;
    CFontDialog dlg(&lf, kPageFlags);
    dlg.m_cf.rgbColors = 0xFF;
    // Queued before DoModal, the callback runs inside the dialog's own event loop, when the modal
    // widget exists. It changes the face before rejecting, so the byte comparison below would
    // notice an edit written through before OK.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        auto* face = modal->findChild<QLineEdit*>("face");
        face->setText("Liberation Mono");
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_EQ(std::memcmp(&lf, &before, sizeof lf), 0);
    EXPECT_EQ(dlg.GetColor(), 0xFFu);
}

} // namespace
