#pragma once

// The drawing platform's vocabulary: constants, records and handles of pens,
// brushes, fonts, bitmaps, regions and palettes, with the free functions the
// programs call on handles. A handle points at a gdi::Object; the C++ wrappers
// (GdiObjects.h) own theirs, stock objects are shared and never freed.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Geometry.h"
#include "core/String.h"
#include "core/Types.h"

class CDC;
class CGdiObject;

using POINT = CPoint;
using SIZE = CSize;
using RECT = CRect;
using LPRECT = CRect*;
using LPCRECT = const CRect*;
using LPPOINT = CPoint*;
using LPCTSTR = const char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    LONG lfHeight = 0;      // logical units; negative: character (em) height, positive: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;      // 0 = default, 400 normal, 700 bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {}; // UTF-8, NUL-terminated
};
using LPLOGFONT = LOGFONT*;

struct TEXTMETRIC {
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
    LONG tmAveCharWidth, tmMaxCharWidth, tmWeight, tmOverhang;
    LONG tmDigitizedAspectX, tmDigitizedAspectY;
    BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
    BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};

// Variable-length record: palNumEntries entries follow palVersion.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

namespace gdi {

// Object kinds carry the platform's OBJ_ numbers.
enum class ObjectType : UINT { Pen = 1, Brush = 2, Palette = 5, Font = 6, Bitmap = 7, Region = 8 };

struct Object {
    explicit Object(ObjectType t);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const ObjectType type;
    bool stock = false;
    CGdiObject* owner = nullptr;                 // the wrapper that frees this object
    std::unique_ptr<CGdiObject> temporary;       // wrapper handed out by FromHandle
};

struct Pen : Object {
    Pen() : Object(ObjectType::Pen) {}
    int style = 0;
    int width = 0;
    COLORREF color = 0;
    QPen pen;
};

struct Brush : Object {
    Brush() : Object(ObjectType::Brush) {}
    UINT style = 0;
    COLORREF color = 0;
    QBrush brush;
};

struct Font : Object {
    Font() : Object(ObjectType::Font) {}
    LOGFONT logFont;
    QFont font;
};

struct Bitmap;

// What a bitmap is selected into (a memory DC): told before the bitmap is
// deleted, so it never draws into freed memory.
class BitmapHolder {
public:
    virtual void forgetBitmap(Bitmap* bitmap) = 0;

protected:
    ~BitmapHolder() = default;
};

struct Bitmap : Object {
    Bitmap() : Object(ObjectType::Bitmap) {}
    QImage image;
    BitmapHolder* selectedInto = nullptr; // the memory DC drawing into it, if any
};

// The one-pixel bitmap a memory DC holds before one is selected.
Bitmap* stockBitmap();

struct Region : Object {
    Region() : Object(ObjectType::Region) {}
    QRegion region;
};

struct Palette : Object {
    Palette() : Object(ObjectType::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

// COLORREF (0x00BBGGRR) and QColor.
QColor toQColor(COLORREF c);
COLORREF toColorRef(const QColor& c);

// A LOGFONT as a QFont: lfHeight in pixels (negative = character height,
// positive = cell height, 0 = the default 16-pixel cell); the usual Windows
// faces map to metric-compatible Liberation faces.
QFont toQFont(const LOGFONT& lf);
// A QFont as a LOGFONT with a negative (character) height in pixels.
LOGFONT toLogFont(const QFont& font);
// Face substitution: "MS Sans Serif", "Arial", "Tahoma"… -> "Liberation Sans".
QString mapFaceName(const QString& face);

} // namespace gdi

using HGDIOBJ = gdi::Object*;
using HPEN = gdi::Pen*;
using HBRUSH = gdi::Brush*;
using HFONT = gdi::Font*;
using HBITMAP = gdi::Bitmap*;
using HRGN = gdi::Region*;
using HPALETTE = gdi::Palette*;
using HDC = CDC*;

// Object types (GetCurrentObject).
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_PAL = 5;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;

// Font weights, qualities, pitch and family.
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// Region fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// DrawText formats.
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_EXTERNALLEADING = 0x200;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_HIDEPREFIX = 0x100000;

// Raster operations (BitBlt).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// System colours (GetSysColor), taken from the application's Qt palette.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

COLORREF GetSysColor(int index);

// Handle functions. Stock objects are never freed; DeleteObject on one is a
// successful no-op, as on the platform.
HGDIOBJ GetStockObject(int object);
BOOL DeleteObject(HGDIOBJ object);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirect(const LOGFONT* lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCTSTR faceName);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// A device bitmap holding a copy of the image (converted to 32-bit RGB); no
// platform counterpart: packed DIBs are parsed by their users.
HBITMAP CreateBitmapFromImage(const QImage& image);
// A black bitmap of that size to draw into through a memory DC (DC.cpp).
HBITMAP CreateCompatibleBitmap(CDC* dc, int width, int height);
// GetObject for bitmaps (BITMAP) and fonts (LOGFONT): the bytes written, or 0.
int GetObject(HGDIOBJ object, int size, void* out);
