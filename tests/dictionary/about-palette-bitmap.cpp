// The packed bitmap reader behind the About box picture: resource 161 and a
// table of small hand-made bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "PaletteBitmap.h"
#include "window/DC.h"
#include "window/ResourcePath.h"

namespace {

// The editor's resources, whatever this test program is called.
const bool g_editorResources = (framework::setResourceRoot(":/dictionary"), true);

using namespace packed_dib;

// Callers keep the returned array in a local variable, because the raw pointers they take with
// constData() stay valid only while that array lives.
QByteArray Resource161()
{
    return FindBitmapResource(161);
}

TEST(PackedDibResource, Bitmap161IsA64By77EightBitBitmapWith256Colours)
{
    const QByteArray dib = Resource161();
    // The size is the sum of three parts: 40 bytes of header, 256 * 4 = 1024 bytes of colour table
    // and 64 * 77 = 4928 bytes of rows, which makes 5992.
    ASSERT_EQ(dib.size(), 5992);
    const auto header = ReadHeader(Bytes(dib));
    // A fatal check, since the lines below dereference the optional.
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 64);
    EXPECT_EQ(header->biHeight, 77);
    EXPECT_EQ(header->biBitCount, 8);
    EXPECT_EQ(header->biCompression, BI_RGB);
    EXPECT_EQ(ColourCount(*header), 256);
    EXPECT_EQ(RowsOffset(*header, 256), 1064u);
    // every row of 64 bytes is there, with nothing after the last one
    EXPECT_EQ(dib.size() - 1064, 64 * 77);
}

TEST(PackedDibResource, PaletteOf161CopiesTheTableRedGreenBlue)
{
    const QByteArray dib = Resource161();
    const auto pal = PaletteEntries(Bytes(dib), 256);
    ASSERT_TRUE(pal);
    ASSERT_EQ(pal->size(), 256u);
    int distinct = 0;
    for (int i = 0; i < 256; ++i) {
        // Table entry i starts at 40 + 4 * i and holds blue, green, red and a fourth byte, so the
        // comparisons below cross over: peRed is checked against entry[2].
        const auto* entry = reinterpret_cast<const unsigned char*>(dib.constData()) + 40 + 4 * i;
        const PALETTEENTRY& pe = (*pal)[i];
        EXPECT_EQ(pe.peBlue, entry[0]) << i;
        EXPECT_EQ(pe.peGreen, entry[1]) << i;
        EXPECT_EQ(pe.peRed, entry[2]) << i;
        EXPECT_EQ(pe.peFlags, 0) << i;
        // Counts the entries whose three colour bytes differ from the entry before, so the colours
        // A, B, A count as three. The test for i == 0 comes first and keeps memcmp from reading
        // the header bytes in front of the table.
        distinct += i == 0 || std::memcmp(entry, entry - 4, 3) != 0;
    }
    EXPECT_GT(distinct, 200); // a real 256-colour table, not a filler
}

TEST(PackedDibResource, DecodeTakesRowsBottomUpFromByte1064)
{
    const QByteArray dib = Resource161();
    const QImage image = Decode(Bytes(dib), 256);
    ASSERT_EQ(image.size(), QSize(64, 77));
    const auto* p = reinterpret_cast<const unsigned char*>(dib.constData());
    // The four corners and one inner point: a picture that is flipped, mirrored or shifted by a
    // row should miss at least one of them.
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 76}, {32, 40}, {63, 76}}) {
        // The last stored row is the top of the picture. Pixel (0, 0) is read at 1064 + 76 * 64 =
        // 5928 and pixel (0, 76) at 1064. The 64-byte rows are already a multiple of four, so no
        // padding enters the sum.
        const int index = p[1064 + (76 - y) * 64 + x];
        const unsigned char* entry = p + 40 + 4 * index;
        EXPECT_EQ(image.pixel(x, y), qRgb(entry[2], entry[1], entry[0])) << x << "," << y;
    }
}

TEST(PackedDibResource, MissingResourceGivesNothing)
{
    EXPECT_TRUE(FindBitmapResource(9999).isEmpty());
}

// A tiny packed bitmap built by hand.
QByteArray MakeDib(int width, int height, int bits, int tableEntries, DWORD compression = BI_RGB, DWORD headerSize = 40,
    int missingBytes = 0)
{
    // The header starts as zeros, and fields that are not put below stay zero. headerSize must be
    // at least 20, because the last put writes bytes 16 to 19.
    QByteArray dib(static_cast<qsizetype>(headerSize), '\0');
    // Writes the low n bytes of v, lowest byte first. A height of -2 arrives as 0xFFFFFFFE and is
    // stored as FE FF FF FF.
    auto put = [&](int at, DWORD v, int n) {
        for (int i = 0; i < n; ++i)
            dib[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(0, headerSize, 4);
    put(4, static_cast<DWORD>(width), 4);
    put(8, static_cast<DWORD>(height), 4);
    put(12, 1, 2);
    put(14, static_cast<DWORD>(bits), 2);
    put(16, compression, 4);
    // Entry i is blue 10 + i, green 20 + i and red 30 + i, so entry 1 reads back as qRgb(31, 21,
    // 11). In a table of 256 the sums wrap past 255: the blue of entry 246 is 0.
    for (int i = 0; i < tableEntries; ++i)
        dib.append(static_cast<char>(10 + i)).append(static_cast<char>(20 + i)).append(static_cast<char>(30 + i)).append('\0');
    // Rows are padded to whole groups of four bytes: 3 pixels of 1 bit give (3 + 31) / 32 * 4 = 4
    // bytes, and 2 pixels of 24 bits give (48 + 31) / 32 * 4 = 8.
    const int stride = (width * bits + 31) / 32 * 4;
    // A negative height marks rows stored from the top down; the number of rows is its absolute
    // value.
    const int absHeight = height < 0 ? -height : height;
    // The stride is even, so each row begins with 0x10 and the expected top-left pixel is the same
    // for either row order. That byte selects entry 0 at 1 bit per pixel, entry 1 at 4 bits and
    // entry 16 at 8 bits, which is qRgb(46, 36, 26).
    for (int i = 0; i < stride * absHeight; ++i)
        dib.append(static_cast<char>(i % 2 ? 0x01 : 0x10));
    // The bytes are taken off the end, so a cut bitmap with rows keeps its whole header and table.
    dib.chop(missingBytes);
    return dib;
}

struct DibCase {
    const char* name;
    QByteArray dib;
    int colours;     // expected table size
    bool palette;    // a palette is built
    bool decodes;    // an image comes out
    QRgb topLeft;    // expected top-left pixel when it decodes
    QRgb entry1 = qRgb(31, 21, 11); // palette entry 1: the table is read right after 40 bytes
};

// GoogleTest finds this by argument type and prints the case's name where it would otherwise dump
// the bytes of the struct.
void PrintTo(const DibCase& c, std::ostream* os) { *os << c.name; }

class PackedDibCases : public testing::TestWithParam<DibCase> {};

TEST_P(PackedDibCases, HeaderTableAndRows)
{
    const DibCase& c = GetParam();
    const auto header = ReadHeader(Bytes(c.dib));
    ASSERT_TRUE(header);
    const int count = ColourCount(*header);
    EXPECT_EQ(count, c.colours);
    const auto pal = PaletteEntries(Bytes(c.dib), count);
    // A palette and an image are judged apart: the cut and the compressed case still give a
    // palette though no image comes out, and the 24-bit case gives an image without a palette.
    EXPECT_EQ(pal.has_value(), c.palette);
    if (pal) {
        EXPECT_EQ(static_cast<int>(pal->size()), count);
        // Index 1 needs a table of two entries or more; the smallest palette among the cases, the
        // mono one, has exactly two.
        const PALETTEENTRY& pe = (*pal)[1];
        // With a 44-byte header the palette is still read from byte 40. The four extra zero bytes
        // become entry 0, and entry 1 is the colour MakeDib wrote first, qRgb(30, 20, 10). The
        // decoded pixel of that case uses the table after byte 44.
        EXPECT_EQ(qRgb(pe.peRed, pe.peGreen, pe.peBlue), c.entry1);
    }
    const QImage image = Decode(Bytes(c.dib), count);
    EXPECT_EQ(!image.isNull(), c.decodes);
    if (!image.isNull()) {
        EXPECT_EQ(image.pixel(0, 0), c.topLeft);
    }
}

// Byte pattern of the rows is 10 01 10 01 ...: index 1 (8-bit), 0 (4-bit high nibble)...
INSTANTIATE_TEST_SUITE_P(Table, PackedDibCases,
    testing::Values(
        DibCase{"mono", MakeDib(3, 2, 1, 2), 2, true, true, qRgb(30, 20, 10)},
        DibCase{"sixteen", MakeDib(5, 3, 4, 16), 16, true, true, qRgb(31, 21, 11)},
        DibCase{"eight_top_down", MakeDib(4, -2, 8, 256), 256, true, true, qRgb(46, 36, 26)},
        DibCase{"true_colour_no_palette", MakeDib(2, 2, 24, 0), 0, false, true, qRgb(0x10, 0x01, 0x10)},
        DibCase{"rows_after_a_larger_header", MakeDib(2, 1, 8, 256, BI_RGB, 44), 256, true, true, qRgb(46, 36, 26),
            qRgb(30, 20, 10)},
        DibCase{"rows_cut_short", MakeDib(8, 8, 8, 256, BI_RGB, 40, 1), 256, true, false, 0},
        DibCase{"run_length_compressed", MakeDib(8, 8, 8, 256, 1), 256, true, false, 0}),
    [](const testing::TestParamInfo<DibCase>& info) { return std::string(info.param.name); });

TEST(PackedDib, TooShortForAHeader)
{
    // One byte less than the 40 of the smallest header accepted here.
    EXPECT_FALSE(ReadHeader(Bytes(QByteArray(39, '\0'))));
    // Room for 255 entries when 256 are asked for: a table that is four bytes short gives no
    // palette at all, not a shorter one.
    EXPECT_FALSE(PaletteEntries(Bytes(QByteArray(40 + 4 * 255, '\0')), 256));
}

} // namespace

// ---------------------------------------------------------------------------
// CPaletteBitmap: handles made from the resource, and the picture painted.

namespace {

// The top byte is FF because pixel() on an RGB32 image returns opaque colours, and the tests
// compare the whole value.
constexpr QRgb kBackground = 0xFF123456;

QImage Paint(CPaletteBitmap& picture)
{
    // Larger than the 79 by 87 pixels that the big picture reaches from (15, 10), so there is
    // background on all sides to check.
    QImage target(120, 110, QImage::Format_RGB32);
    target.fill(kBackground);
    QPainter painter(&target);
    CDC dc;
    dc.AttachPainter(&painter);
    picture.Draw(&dc);
    // The painter belongs to this function, so the DC lets go of it before both are destroyed.
    dc.Detach();
    return target;
}

TEST(PaletteBitmap, NothingUntilLoaded)
{
    CPaletteBitmap picture(161);
    EXPECT_EQ(picture.GetBitmapHandle(), nullptr);
    EXPECT_EQ(picture.GetPaletteHandle(), nullptr);
    EXPECT_EQ(picture.GetBitmapRecord().bmWidth, 0);
    // Draw is called without any handles here and must leave the target as it was.
    const QImage painted = Paint(picture);
    EXPECT_EQ(painted.pixel(15, 10), kBackground);
}

TEST(PaletteBitmap, Bitmap161GetsItsPaletteAndLandsAt15By10)
{
    CPaletteBitmap picture(161);
    picture.LoadPicture();
    ASSERT_NE(picture.GetBitmapHandle(), nullptr);
    ASSERT_NE(picture.GetPaletteHandle(), nullptr);
    EXPECT_EQ(picture.GetBitmapRecord().bmWidth, 64);
    EXPECT_EQ(picture.GetBitmapRecord().bmHeight, 77);

    CPalette* palette = CPalette::FromHandle(picture.GetPaletteHandle());
    ASSERT_EQ(palette->GetEntryCount(), 256);
    std::vector<PALETTEENTRY> entries(256);
    ASSERT_EQ(palette->GetPaletteEntries(0, 256, entries.data()), 256u);
    const QByteArray dib = Resource161();
    const auto* table = reinterpret_cast<const unsigned char*>(dib.constData()) + 40;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(entries[i].peRed, table[4 * i + 2]) << i;
        EXPECT_EQ(entries[i].peGreen, table[4 * i + 1]) << i;
        EXPECT_EQ(entries[i].peBlue, table[4 * i]) << i;
        EXPECT_EQ(entries[i].peFlags, 0) << i;
    }

    // The expected image comes from the same Decode that the tests above check byte by byte, so a
    // mismatch here points at the handles or the drawing.
    const QImage expected = Decode(Bytes(dib), 256);
    const QImage painted = Paint(picture);
    EXPECT_EQ(painted.copy(15, 10, 64, 77), expected);
    // nothing outside the 64 x 77 copy
    for (const auto& [x, y] : {std::pair{14, 10}, {15, 9}, {79, 10}, {15, 87}, {79, 87}, {14, 9}})
        EXPECT_EQ(painted.pixel(x, y), kBackground) << x << "," << y;
}

class PaletteBitmapFiles : public testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir().mkpath(m_root.path() + "/bitmap");
        framework::setResourceRoot(m_root.path());
    }
    // The resource root is shared by the whole program; without this, later tests would look for
    // resource 161 in a deleted folder.
    void TearDown() override { framework::setResourceRoot(":/dictionary"); }
    void Write(UINT id, const QByteArray& dib)
    {
        QFile f(QStringLiteral("%1/bitmap/%2.bmp").arg(m_root.path()).arg(id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A bitmap file carries 14 bytes in front of the packed bitmap: "BM" and twelve more, left
        // zero here. The file is closed when f goes out of scope, so the data is on disk before a
        // test loads it.
        f.write(QByteArray("BM") + QByteArray(12, '\0') + dib);
    }
    QTemporaryDir m_root;
};

TEST_F(PaletteBitmapFiles, AbsentResourceShowsNoPicture)
{
    CPaletteBitmap picture(161);
    picture.LoadPicture();
    EXPECT_EQ(picture.GetBitmapHandle(), nullptr);
    EXPECT_EQ(picture.GetPaletteHandle(), nullptr);
    EXPECT_EQ(Paint(picture).pixel(15, 10), kBackground);

    // A marker value that is compared but never dereferenced. It shows that a failed load leaves
    // the caller's palette variable alone and does not set it to null.
    HPALETTE untouched = reinterpret_cast<HPALETTE>(0x1);
    EXPECT_EQ(CPaletteBitmap::LoadBitmapResource(161, &untouched), nullptr);
    EXPECT_EQ(untouched, reinterpret_cast<HPALETTE>(0x1));
}

TEST_F(PaletteBitmapFiles, TrueColourBitmapHasNoPaletteAndIsDrawnAllTheSame)
{
    Write(7, MakeDib(2, 2, 24, 0));
    CPaletteBitmap picture(7);
    picture.LoadPicture();
    EXPECT_EQ(picture.GetPaletteHandle(), nullptr);
    ASSERT_NE(picture.GetBitmapHandle(), nullptr);
    const QImage painted = Paint(picture);
    EXPECT_EQ(painted.pixel(15, 10), qRgb(0x10, 0x01, 0x10));
    // The picture is two pixels wide, so 15 + 2 = 17 is the first column to its right.
    EXPECT_EQ(painted.pixel(17, 10), kBackground);
}

} // namespace
