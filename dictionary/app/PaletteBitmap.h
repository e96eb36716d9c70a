#pragma once

// CPaletteBitmap turns a packed bitmap resource with a colour table into a
// device bitmap and a matching logical palette, and paints it at (15, 10).
// The reading itself is the packed_dib functions below.
#include <optional>
#include <span>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "core/Types.h"
#include "window/GdiObjects.h"

class CDC;

// The records of a packed device-independent bitmap, as stored in the
// resource: a 40-byte BITMAPINFOHEADER, the colour table of 4-byte entries
// (blue, green, red, reserved), then the pixel rows.
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0; // positive: rows stored bottom-up
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

// Reading a packed bitmap: pure functions over its bytes, every offset
// checked against the size.
namespace packed_dib {

// The packed bitmap of the program's bitmap resource id: the resource's BMP
// file without its 14-byte file header. Empty when there is no such resource.
QByteArray FindBitmapResource(UINT id);

inline std::span<const BYTE> Bytes(const QByteArray& data)
{
    return {reinterpret_cast<const BYTE*>(data.constData()), static_cast<std::size_t>(data.size())};
}

constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD BI_RGB = 0;

std::optional<BITMAPINFOHEADER> ReadHeader(std::span<const BYTE> dib);

// 2^n table entries for a bit count n of at most 8, none above.
int ColourCount(const BITMAPINFOHEADER& header);

// Offset of the pixel rows: the header's own size plus the colour table.
std::size_t RowsOffset(const BITMAPINFOHEADER& header, int colourCount);

// The palette entries of the colour table taken right after a 40-byte
// header: red, green and blue from the table, flags 0. Nothing when count is
// 0 or the table does not fit.
std::optional<std::vector<PALETTEENTRY>> PaletteEntries(std::span<const BYTE> dib, int count);

// The picture, colours taken as RGB from the table; a null image when the
// bitmap is compressed, of an unknown depth or shorter than its rows.
QImage Decode(std::span<const BYTE> dib, int colourCount);

} // namespace packed_dib

class CPaletteBitmap {
public:
    // Stores the id only; nothing is loaded until LoadPicture.
    explicit CPaletteBitmap(UINT nResourceId);
    ~CPaletteBitmap();
    CPaletteBitmap(const CPaletteBitmap&) = delete;
    CPaletteBitmap& operator=(const CPaletteBitmap&) = delete;

    // Makes the device bitmap and the palette of the resource.
    void LoadPicture();
    // Copies the picture to (15, 10) of target; nothing before LoadPicture.
    void Draw(CDC* target);

    // The device bitmap of the bitmap resource nId and, through phPalette,
    // its palette (none above 8 bits per pixel). Nothing, and phPalette not
    // written, when the resource is absent.
    static HBITMAP LoadBitmapResource(UINT nId, HPALETTE* phPalette);
    // The palette of the packed bitmap's colour table: version 0x300, 2^n
    // entries for n bits per pixel up to 8, flags 0; nCount gets the count.
    static HPALETTE BuildPalette(std::span<const BYTE> dib, int* nCount);

    HBITMAP GetBitmapHandle() const { return m_hBitmap; }
    HPALETTE GetPaletteHandle() const { return m_hPalette; }
    const BITMAP& GetBitmapRecord() const { return m_bm; }

private:
    HBITMAP m_hBitmap = nullptr;
    HPALETTE m_hPalette = nullptr;
    BITMAP m_bm{};
    HDC m_hMemDC = nullptr; // alive only during one Draw
    UINT m_nResourceId;
};
