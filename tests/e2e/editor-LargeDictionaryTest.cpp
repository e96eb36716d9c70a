// The real editor on a dictionary of 100,000 terms under its own X session:
// it starts with the first page of its list painted and its search taking
// keys, and the refill after the settings sheet's OK paints the list again.
// Checked by the pixels of the term colours, not by a timer.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "TermFile.h"
#include "TestEnvironment.h"
#include "core/MapStringToString.h"
#include "editor-EditorFixture.h"

namespace {

constexpr int kTerms = 100'000;
// The terms' colour (COLORREF 0x004D8D03) and the selected term's blue.
const QRgb kTermColour = qRgb(0x03, 0x8D, 0x4D);
const QRgb kSelectedColour = qRgb(0, 0, 250);

int PixelsOf(const QImage& shot, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            n += (line[x] & 0xFFFFFF) == (colour & 0xFFFFFF);
    }
    return n;
}

// The same picture, but for the edges of text drawn twice over.
bool Alike(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 16 || std::abs(qGreen(p) - qGreen(q)) > 16 || std::abs(qBlue(p) - qBlue(q)) > 16)
                return false;
        }
    return true;
}

// The first row that holds the colour, or -1.
int TopmostRowOf(const QImage& shot, QRgb colour)
{
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF))
                return y;
    }
    return -1;
}

class LargeDictionary : public e2e::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        const QString path = QDir(test::dataHome()).filePath(QStringLiteral("large.dic"));
        // Entered in a shuffled order, so that the list has to sort.
        std::vector<int> order(kTerms);
        for (int i = 0; i < kTerms; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(12));
        CMapStringToString terms;
        for (int i : order)
            terms.SetAt("word" + std::to_string(100000 + i), "перевод номер " + std::to_string(i));
        SaveTermFile(path.toStdString(), terms);

        QDir().mkpath(test::configHome() + QStringLiteral("/personal-dictionary"));
        QFile settings(test::configHome() + QStringLiteral("/personal-dictionary/registry.reg"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n\"DefaultDocument\"=\"" +
                       path.toUtf8() +
                       "\"\n\"EnglishFontName\"=\"Liberation Sans\"\n\"EnglishFontHeight\"=dword:fffffff2\n"
                       "\"EnglishFontColor\"=dword:004d8d03\n");
        settings.close();
        // The rest of a user's setup around those values.
        runSetup();
    }
    bool Shows(const std::function<bool(const QImage&)>& wanted)
    {
        return e2e::waitFor([&] { return wanted(x.screenshot()); }, std::chrono::seconds(20));
    }
};

TEST_F(LargeDictionary, StartsWithItsFirstPagePaintedAndRefillsAfterTheSettingsSheet)
{
    startEditor();
    ASSERT_TRUE(e2e::waitFor([&] { return !x.findWindows(QStringLiteral("large\\.dic - Словарь")).isEmpty(); },
                             std::chrono::seconds(20)));
    QImage first;
    EXPECT_TRUE(Shows([&](const QImage& s) { return PixelsOf(first = s, kTermColour) > 30; })) << "the first page's terms";
    const int firstItemRow = TopmostRowOf(first, kTermColour);

    // The list's first page as the screen shows it, inside its frame (which
    // shows the focus).
    const QRect page(20, firstItemRow, 340, 200);
    const QImage firstPage = first.copy(page);

    // The search field, after the list in the tab order, finds as it is typed
    // into: the found term is scrolled to the top (a full repaint, so it keeps
    // the term colour) and no item of the first page is left.
    ASSERT_TRUE(x.key(QStringLiteral("Tab")));
    ASSERT_TRUE(x.type(QStringLiteral("word15")));
    EXPECT_TRUE(Shows([&](const QImage& s) {
        return !Alike(s.copy(page), firstPage) && TopmostRowOf(s, kTermColour) == firstItemRow && PixelsOf(s, kSelectedColour) == 0;
    })) << "the found term at the top";
    x.saveScreenshot(QDir::current().absoluteFilePath(QStringLiteral("e2e-editor-large-dictionary.png")));

    // OK on the settings sheet refills the list: the first page again.
    ASSERT_TRUE(x.key(QStringLiteral("ctrl+p")));
    ASSERT_TRUE(e2e::waitFor([&] { return !x.findWindows(QStringLiteral("^Установки Словаря$")).isEmpty(); }));
    ASSERT_TRUE(x.key(QStringLiteral("Return")));
    EXPECT_TRUE(Shows([&](const QImage& s) { return Alike(s.copy(page), firstPage); })) << "the refilled list";

}

} // namespace
