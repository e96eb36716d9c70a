/*
 * Reads a packed bitmap out of the program's resources and turns it into a device bitmap and a
 * palette. LoadBitmapResource fetches the bytes, has BuildPalette make the palette and count the
 * colours, then passes that count to Decode, which needs it to find the pixel rows. Decode yields
 * an RGB image whatever the depth, so the picture's colours don't depend on the palette.
 * LoadPicture keeps both handles for Draw, and the destructor frees them.
 */
#include "PaletteBitmap.h"

#include <QFile>

#include <cstring>

#include "window/DC.h"
#include "window/ResourcePath.h"

namespace packed_dib {

namespace {

// Puts the value together from its lowest byte up, whatever the machine's byte order: 28 00 00 00
// in hex gives 40. The caller makes sure that four bytes are there from at on.
DWORD ReadDword(std::span<const BYTE> p, std::size_t at)
{
    return static_cast<DWORD>(p[at]) | static_cast<DWORD>(p[at + 1]) << 8 | static_cast<DWORD>(p[at + 2]) << 16
        | static_cast<DWORD>(p[at + 3]) << 24;
}

WORD ReadWord(std::span<const BYTE> p, std::size_t at)
{
    return static_cast<WORD>(p[at] | p[at + 1] << 8);
}

// Entries are stored blue, green, red. An index past the end of the table gives black, so a stray
// pixel value can't read outside it.
QRgb TableColour(std::span<const BYTE> table, std::size_t index)
{
    const std::size_t at = 4 * index;
    if (at + 4 > table.size())
        return qRgb(0, 0, 0);
    return qRgb(table[at + 2], table[at + 1], table[at]);
}

constexpr qsizetype kFileHeaderSize = 14;

} // namespace

QByteArray FindBitmapResource(UINT id)
{
    QFile file(framework::resourcePath(QStringLiteral("bitmap"), id, QStringLiteral("bmp")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bmp = file.readAll();
    // A file of 14 bytes or fewer has nothing after its file header and counts as no resource.
    if (bmp.size() <= kFileHeaderSize || !bmp.startsWith("BM"))
        return {};
    return bmp.mid(kFileHeaderSize);
}

std::optional<BITMAPINFOHEADER> ReadHeader(std::span<const BYTE> dib)
{
    if (dib.size() < kInfoHeaderSize)
        return std::nullopt;
    BITMAPINFOHEADER h;
    h.biSize = ReadDword(dib, 0);
    h.biWidth = static_cast<LONG>(ReadDword(dib, 4));
    h.biHeight = static_cast<LONG>(ReadDword(dib, 8));
    h.biPlanes = ReadWord(dib, 12);
    h.biBitCount = ReadWord(dib, 14);
    h.biCompression = ReadDword(dib, 16);
    h.biSizeImage = ReadDword(dib, 20);
    h.biXPelsPerMeter = static_cast<LONG>(ReadDword(dib, 24));
    h.biYPelsPerMeter = static_cast<LONG>(ReadDword(dib, 28));
    h.biClrUsed = ReadDword(dib, 32);
    h.biClrImportant = ReadDword(dib, 36);
    // A header longer than 40 bytes is accepted as long as it lies within the data; Decode relies
    // on this when it cuts the colour table out from biSize on.
    if (h.biSize < kInfoHeaderSize || h.biSize > dib.size())
        return std::nullopt;
    return h;
}

int ColourCount(const BITMAPINFOHEADER& header)
{
    return header.biBitCount <= 8 ? 1 << header.biBitCount : 0;
}

std::size_t RowsOffset(const BITMAPINFOHEADER& header, int colourCount)
{
    return static_cast<std::size_t>(header.biSize) + 4 * static_cast<std::size_t>(colourCount);
}

std::optional<std::vector<PALETTEENTRY>> PaletteEntries(std::span<const BYTE> dib, int count)
{
    // 16 colours, for example, need 40 + 64 = 104 bytes.
    if (count <= 0 || dib.size() < kInfoHeaderSize + 4 * static_cast<std::size_t>(count))
        return std::nullopt;
    std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = dib.data() + kInfoHeaderSize + 4 * i;
        entries[static_cast<std::size_t>(i)] = {entry[2], entry[1], entry[0], 0};
    }
    return entries;
}

QImage Decode(std::span<const BYTE> dib, int colourCount)
{
    const auto header = ReadHeader(dib);
    if (!header || header->biCompression != BI_RGB || header->biWidth <= 0 || header->biHeight == 0)
        return {};
    const int bits = header->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {};
    const long long width = header->biWidth;
    // Widened before the sign is changed, because the lowest LONG has no positive counterpart in
    // its own type. A negative height means that the rows are stored top-down.
    const long long height = header->biHeight < 0 ? -static_cast<long long>(header->biHeight) : header->biHeight;
    // The limit also keeps the int arithmetic on pixel offsets below far from overflow.
    if (width > 0x7FFF || height > 0x7FFF)
        return {};
    // Rows are padded to a multiple of four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) /
    // 32 = 8 words, so 32 bytes.
    const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    const std::size_t rows = RowsOffset(*header, colourCount);
    // Dividing what is left by the stride avoids a product that could overflow. The stride is at
    // least 4 here, as the width is positive, and the first test keeps the subtraction from
    // wrapping.
    if (rows > dib.size() || (dib.size() - rows) / stride < static_cast<std::size_t>(height))
        return {};
    const auto table = dib.subspan(header->biSize, rows - header->biSize);

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // In a bottom-up picture of height 3, the top line y = 0 is stored row 2.
        const int stored = header->biHeight > 0 ? static_cast<int>(height) - 1 - y : y;
        const BYTE* src = dib.data() + rows + stride * static_cast<std::size_t>(stored);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit of its byte: x = 0 shifts by 7, x = 7 by
                // 0.
                dst[x] = TableColour(table, (src[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                // Two pixels share a byte, the even x in its upper half.
                dst[x] = TableColour(table, (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                dst[x] = TableColour(table, src[x]);
                break;
            case 16: {
                // Five bits for each colour, red highest and the top bit ignored. Scaling by 255 /
                // 31 takes 31 to 255 and 16 to 131.
                const int v = src[2 * x] | src[2 * x + 1] << 8;
                dst[x] = qRgb((v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31, (v & 31) * 255 / 31);
                break;
            }
            case 24:
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            default:
                dst[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
                break;
            }
        }
    }
    return image;
}

} // namespace packed_dib

// ---------------------------------------------------------------------------

CPaletteBitmap::CPaletteBitmap(UINT nResourceId)
    : m_nResourceId(nResourceId)
{
}

// The handles given out by GetBitmapHandle and GetPaletteHandle stay owned by this object and end
// with it.
CPaletteBitmap::~CPaletteBitmap()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    if (m_hPalette)
        DeleteObject(m_hPalette);
}

void CPaletteBitmap::LoadPicture()
{
    m_hBitmap = LoadBitmapResource(static_cast<WORD>(m_nResourceId), &m_hPalette);
    // Cleared first, so that the record reads as zero when no bitmap could be made.
    m_bm = BITMAP{};
    if (m_hBitmap)
        GetObject(m_hBitmap, sizeof m_bm, &m_bm);
}

HBITMAP CPaletteBitmap::LoadBitmapResource(UINT nId, HPALETTE* phPalette)
{
    const QByteArray resource = packed_dib::FindBitmapResource(nId);
    if (resource.isEmpty())
        return nullptr;
    const auto dib = packed_dib::Bytes(resource);

    // The screen's context: on a true-colour screen realizing maps nothing.
    CDC screen;
    // BuildPalette fills in the count even when it returns no palette for want of table bytes.
    int count = 0;
    *phPalette = BuildPalette(dib, &count);
    if (*phPalette) {
        screen.SelectPalette(CPalette::FromHandle(*phPalette), FALSE);
        screen.RealizePalette();
    }
    // Colours taken as RGB from the table; the rows follow the header's own
    // size and the table.
    const QImage picture = packed_dib::Decode(dib, count);
    return picture.isNull() ? nullptr : CreateBitmapFromImage(picture);
}

HPALETTE CPaletteBitmap::BuildPalette(std::span<const BYTE> dib, int* nCount)
{
    const auto header = packed_dib::ReadHeader(dib);
    *nCount = header ? packed_dib::ColourCount(*header) : 0;
    if (*nCount == 0)
        return nullptr;
    const auto entries = packed_dib::PaletteEntries(dib, *nCount);
    if (!entries)
        return nullptr;
    // The record is variable-length: count entries follow the version.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (entries->size() - 1), 0);
    // LOGPALETTE already holds one entry, hence the size less one above. The list can't be empty
    // here: a count of 0 has returned before, so that subtraction doesn't wrap.
    auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(*nCount);
    std::memcpy(pal->palPalEntry, entries->data(), sizeof(PALETTEENTRY) * entries->size());
    return CreatePalette(pal);
}

void CPaletteBitmap::Draw(CDC* target)
{
    CDC memory;
    memory.CreateCompatibleDC(target);
    // Points at a local object, so it has to be reset before this function returns.
    m_hMemDC = &memory;
    if (m_hPalette) {
        memory.SelectPalette(CPalette::FromHandle(m_hPalette), TRUE);
        memory.RealizePalette();
    }
    if (m_hBitmap) {
        memory.SelectObject(static_cast<HGDIOBJ>(m_hBitmap));
        target->BitBlt(15, 10, m_bm.bmWidth, m_bm.bmHeight, &memory, 0, 0, SRCCOPY);
    }
    memory.DeleteDC();
    m_hMemDC = nullptr;
}
