/*
 * Implements drawing objects on top of Qt: each create function fills a gdi::Pen, Brush, Font,
 * Bitmap, Region or Palette and returns its pointer as the handle. Font requests pass from a
 * LOGFONT through toQFont, which substitutes the face and turns the height into a pixel size,
 * while the request itself is kept for GetObject. Stock objects are built on first request, cached
 * in a static table and flagged, and that flag is what makes DeleteObject leave them alone.
 * Objects without the flag belong to the caller or a wrapper until DeleteObject detaches them from
 * their bitmap holder and owner and frees them.
 */
#include "window/Gdi.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QPolygon>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cstring>

#include "window/GdiObjects.h"

namespace gdi {

Object::Object(ObjectType t) : type(t) {}
Object::~Object() = default;

QColor toQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Alpha is dropped, since a COLORREF carries just the red, green and blue channels.
COLORREF toColorRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

// Matching ignores case and surrounding spaces, so " ARIAL " becomes "Liberation Sans". The tables
// must stay lower case, because they are compared with a lowered key.
QString mapFaceName(const QString& face)
{
    static const char* const sans[] = {"ms sans serif", "microsoft sans serif", "ms shell dlg", "ms shell dlg 2",
                                       "arial", "helvetica", "tahoma", "verdana", "system", "segoe ui", ""};
    static const char* const serif[] = {"times new roman", "times", "ms serif"};
    static const char* const mono[] = {"courier new", "courier", "fixedsys", "terminal", "lucida console"};
    const QString key = face.trimmed().toLower();
    for (const char* s : sans)
        if (key == QLatin1String(s))
            return QStringLiteral("Liberation Sans");
    for (const char* s : serif)
        if (key == QLatin1String(s))
            return QStringLiteral("Liberation Serif");
    for (const char* s : mono)
        if (key == QLatin1String(s))
            return QStringLiteral("Liberation Mono");
    // An unlisted face goes back exactly as given, not as the trimmed, lowered key, and Qt then
    // does its own family matching.
    return face;
}

namespace {

constexpr int kDefaultCellHeight = 16;

// Rounds the sum once instead of rounding ascent and descent separately, which could differ by a
// pixel.
int cellHeightOf(const QFont& font)
{
    const QFontMetricsF fm(font);
    return qRound(fm.ascent() + fm.descent());
}

// Taller than any screen: larger heights are drawn at this size (the stored
// height is not changed), so that a stray setting cannot stall the font engine.
constexpr int kMaxPixelSize = 4096;

// The largest pixel size whose cell (ascent + descent) does not exceed `cell`,
// as the platform's font mapper chooses for a positive height. A binary search
// from the estimate: a few font loads, however large the height.
int pixelSizeForCell(QFont font, int cell)
{
    // Font metrics need a QGuiApplication. Without one the size comes from a fixed ratio: a cell
    // of 16 gives 16 / 1.15 = 13.9, so 14 pixels.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::clamp(qRound(cell / 1.15), 1, kMaxPixelSize);
    // Measuring once at 100 pixels gives the font's own ratio of cell to pixel size. With a ratio
    // of 1.15 and a cell of 16 the estimate is 13.9, the bracket starts at 12 and 17, and the
    // search tries 14 (cell 16, fits) and 15 (cell 17, too tall), so the result is 14.
    font.setPixelSize(100);
    const QFontMetricsF ref(font);
    const qreal ratio = (ref.ascent() + ref.descent()) / 100.0;
    const qreal estimate = cell / (ratio > 0 ? ratio : 1.15);
    auto fits = [&](int px) {
        font.setPixelSize(px);
        return cellHeightOf(font) <= cell;
    };
    // Invariant: lo fits (or is 1), hi does not (or is beyond the bound).
    int lo = std::clamp(static_cast<int>(estimate * 0.9), 1, kMaxPixelSize);
    // The lower limit lo + 1 keeps the bracket at least one wide, even for tiny cells or when lo
    // is already at the maximum.
    int hi = std::clamp(static_cast<int>(estimate * 1.1) + 2, lo + 1, kMaxPixelSize + 1);
    // The low guess was too big, so it becomes the upper end and the search restarts from 1. Size
    // 1 is accepted untested, so a cell too small for any size still yields 1, a valid pixel size.
    if (lo > 1 && !fits(lo)) {
        hi = lo;
        lo = 1;
    }
    // The high guess still fits, so the answer may lie above it. The new upper end, one past the
    // maximum, is a sentinel that is never measured.
    if (hi <= kMaxPixelSize && fits(hi)) {
        lo = hi;
        hi = kMaxPixelSize + 1;
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    // lo and hi are now neighbours, so lo is the largest size that fits.
    return lo;
}

// Falls back to 96 when there is no GUI application or no primary screen, so toLogFont can convert
// point sizes there too.
qreal screenDpi()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->logicalDotsPerInchY();
    return 96.0;
}

} // namespace

// The pixel size is set last on purpose: for a cell height, pixelSizeForCell measures the font as
// built so far, so family, weight and slant must already be in place. Width, escapement,
// orientation and character set are not carried into the QFont.
QFont toQFont(const LOGFONT& lf)
{
    QFont font;
    // strnlen bounds the read, so a name that fills all 32 bytes without a terminator does not run
    // past the array.
    const QString face = QString::fromUtf8(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE)));
    QString family = mapFaceName(face);
    if (family.isEmpty())
        family = QStringLiteral("Liberation Sans");
    font.setFamily(family);
    // The high four bits hold the family and the low two the pitch: 0x31 is FF_MODERN with
    // FIXED_PITCH, giving a monospace hint here and the fixed-pitch flag below. The hint matters
    // when the named family cannot be found.
    switch (lf.lfPitchAndFamily & 0xF0) {
    case FF_ROMAN: font.setStyleHint(QFont::Serif); break;
    case FF_MODERN: font.setStyleHint(QFont::Monospace); break;
    case FF_SCRIPT: font.setStyleHint(QFont::Cursive); break;
    case FF_DECORATIVE: font.setStyleHint(QFont::Decorative); break;
    default: font.setStyleHint(QFont::SansSerif); break;
    }
    if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH)
        font.setFixedPitch(true);
    // Zero or a negative weight means the default, 400. Other values are held to 1..1000, the
    // range QFont accepts.
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (lf.lfQuality == ANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::PreferAntialias);
    // A negative height is already the character height, so -11 is simply 11 pixels. It is widened
    // to 64 bits before negation because the lowest LONG has no positive counterpart.
    if (lf.lfHeight < 0)
        font.setPixelSize(static_cast<int>(std::clamp<qint64>(-static_cast<qint64>(lf.lfHeight), 1, kMaxPixelSize)));
    else
        font.setPixelSize(pixelSizeForCell(font, lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight));
    return font;
}

LOGFONT toLogFont(const QFont& font)
{
    LOGFONT lf;
    // pixelSize() is -1 for a font specified in points. The size is then converted through the
    // screen resolution: 9 points at 96 dpi is 12 pixels, stored as -12.
    int px = font.pixelSize();
    if (px <= 0)
        px = qRound(font.pointSizeF() * screenDpi() / 72.0);
    lf.lfHeight = -px;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    QByteArray face = font.family().toUtf8();
    // Cut at a character boundary so that the name stays valid UTF-8.
    int n = std::min<int>(face.size(), LF_FACESIZE - 1);
    // Bytes of the form 10xxxxxx continue a character. A name of 20 two-byte letters has 40 bytes:
    // the cut at 31 would fall on a second byte, so n drops to 30 and 15 whole letters remain. A
    // name that fits has n equal to its size and skips the loop.
    while (n > 0 && n < face.size() && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(lf.lfFaceName, face.constData(), n);
    lf.lfFaceName[n] = '\0';
    return lf;
}

} // namespace gdi

// The palette is read on each call, so a change of the application palette shows in the next
// answer. Without a GUI application a default-constructed palette stands in.
COLORREF GetSysColor(int index)
{
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                                         : QPalette();
    auto c = [&](QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
        return gdi::toColorRef(pal.color(group, role));
    };
    switch (index) {
    case COLOR_SCROLLBAR: return c(QPalette::Midlight);
    case COLOR_BACKGROUND: return c(QPalette::Dark);
    case COLOR_ACTIVECAPTION: return c(QPalette::Highlight);
    case COLOR_INACTIVECAPTION: return c(QPalette::Mid);
    case COLOR_MENU: return c(QPalette::Window);
    case COLOR_WINDOW: return c(QPalette::Base);
    case COLOR_WINDOWFRAME: return c(QPalette::WindowText);
    case COLOR_MENUTEXT: return c(QPalette::WindowText);
    case COLOR_WINDOWTEXT: return c(QPalette::Text);
    case COLOR_CAPTIONTEXT: return c(QPalette::HighlightedText);
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER: return c(QPalette::Button);
    case COLOR_APPWORKSPACE: return c(QPalette::Mid);
    case COLOR_HIGHLIGHT: return c(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT: return c(QPalette::HighlightedText);
    case COLOR_BTNFACE: return c(QPalette::Button);
    case COLOR_BTNSHADOW: return c(QPalette::Dark);
    case COLOR_GRAYTEXT: return c(QPalette::Text, QPalette::Disabled);
    case COLOR_BTNTEXT: return c(QPalette::ButtonText);
    case COLOR_INACTIVECAPTIONTEXT: return c(QPalette::WindowText, QPalette::Disabled);
    case COLOR_BTNHIGHLIGHT: return c(QPalette::Light);
    case COLOR_3DDKSHADOW: return c(QPalette::Shadow);
    case COLOR_3DLIGHT: return c(QPalette::Midlight);
    case COLOR_INFOTEXT: return c(QPalette::ToolTipText);
    case COLOR_INFOBK: return c(QPalette::ToolTipBase);
    case COLOR_HOTLIGHT: return c(QPalette::Link);
    case COLOR_GRADIENTACTIVECAPTION: return c(QPalette::Highlight);
    case COLOR_GRADIENTINACTIVECAPTION: return c(QPalette::Mid);
    case COLOR_MENUHILIGHT: return c(QPalette::Highlight);
    case COLOR_MENUBAR: return c(QPalette::Window);
    // An unknown index gives 0, which a caller cannot tell from a genuine black.
    default: return 0;
    }
}

namespace {

// Returns a new pen that the caller owns. The record keeps the style, width and colour as passed
// in, even where the QPen draws differently, as with a width of 0 drawn as 1.
gdi::Pen* makePen(int style, int width, COLORREF color)
{
    auto* p = new gdi::Pen;
    p->style = style;
    p->width = width;
    p->color = color;
    if (style == PS_NULL) {
        p->pen = QPen(Qt::NoPen);
        return p;
    }
    QPen pen(gdi::toQColor(color));
    pen.setWidth(std::max(1, width));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Styled pens are cosmetic one-pixel pens; wider ones draw solid.
    if (width <= 1) {
        QList<qreal> dashes;
        switch (style) {
        case PS_DASH: dashes = {18, 6}; break;
        case PS_DOT: dashes = {3, 3}; break;
        case PS_DASHDOT: dashes = {9, 6, 3, 6}; break;
        case PS_DASHDOTDOT: dashes = {9, 3, 3, 3, 3, 3}; break;
        default: break;
        }
        // Qt measures dashes in pen widths, and the width here is 1, so the numbers are pixels:
        // PS_DASH draws 18 and skips 6. Flat caps are needed because round ones would lengthen
        // each dash into its gaps.
        if (!dashes.isEmpty()) {
            pen.setCapStyle(Qt::FlatCap);
            pen.setDashPattern(dashes);
        }
    }
    p->pen = pen;
    return p;
}

// BS_NULL wins over qtStyle, so such a brush paints nothing whatever pattern is passed.
gdi::Brush* makeBrush(UINT style, COLORREF color, Qt::BrushStyle qtStyle)
{
    auto* b = new gdi::Brush;
    b->style = style;
    b->color = color;
    b->brush = style == BS_NULL ? QBrush(Qt::NoBrush) : QBrush(gdi::toQColor(color), qtStyle);
    return b;
}

// Keeps the request beside the font made from it: GetObject reports "Arial" although the text is
// drawn in the substitute face.
gdi::Font* makeFont(const LOGFONT& lf)
{
    auto* f = new gdi::Font;
    f->logFont = lf;
    f->font = gdi::toQFont(lf);
    return f;
}

// Copies at most 31 bytes; the last byte stays zero from LOGFONT's initialiser and ends the
// string.
LOGFONT stockLogFont(int height, int weight, const char* face, BYTE pitch)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitch;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Builds a fresh object for a stock index, or returns null for one that has none, such as 9.
// GetStockObject caches the result, so each object is built once.
HGDIOBJ makeStock(int index)
{
    HGDIOBJ h = nullptr;
    switch (index) {
    case WHITE_BRUSH: h = makeBrush(BS_SOLID, RGB(255, 255, 255), Qt::SolidPattern); break;
    case LTGRAY_BRUSH: h = makeBrush(BS_SOLID, RGB(192, 192, 192), Qt::SolidPattern); break;
    case GRAY_BRUSH: h = makeBrush(BS_SOLID, RGB(128, 128, 128), Qt::SolidPattern); break;
    case DKGRAY_BRUSH: h = makeBrush(BS_SOLID, RGB(64, 64, 64), Qt::SolidPattern); break;
    case BLACK_BRUSH: h = makeBrush(BS_SOLID, 0, Qt::SolidPattern); break;
    case NULL_BRUSH: h = makeBrush(BS_NULL, 0, Qt::NoBrush); break;
    case WHITE_PEN: h = makePen(PS_SOLID, 0, RGB(255, 255, 255)); break;
    case BLACK_PEN: h = makePen(PS_SOLID, 0, 0); break;
    case NULL_PEN: h = makePen(PS_NULL, 0, 0); break;
    case OEM_FIXED_FONT: h = makeFont(stockLogFont(12, FW_NORMAL, "Terminal", FIXED_PITCH | FF_MODERN)); break;
    case ANSI_FIXED_FONT: h = makeFont(stockLogFont(12, FW_NORMAL, "Courier", FIXED_PITCH | FF_MODERN)); break;
    case ANSI_VAR_FONT: h = makeFont(stockLogFont(13, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS)); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: h = makeFont(stockLogFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS)); break;
    case SYSTEM_FIXED_FONT: h = makeFont(stockLogFont(15, FW_NORMAL, "Fixedsys", FIXED_PITCH | FF_MODERN)); break;
    // The one stock font given by character height (negative); the others state a cell height and
    // go through the size search.
    case DEFAULT_GUI_FONT: h = makeFont(stockLogFont(-11, FW_NORMAL, "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS)); break;
    case DEFAULT_PALETTE: {
        // The twenty static colours of the platform's system palette.
        static const BYTE rgb[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                        {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                        {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        auto* p = new gdi::Palette;
        for (const auto& e : rgb)
            p->entries.push_back({e[0], e[1], e[2], 0});
        h = p;
        break;
    }
    default: return nullptr;
    }
    // Must be set before the handle gets out: without it DeleteObject would free an object that
    // the table still hands to others.
    h->stock = true;
    return h;
}

} // namespace

// A stock font's size is settled on the first request, so one asked for before the QGuiApplication
// exists keeps the size estimated without metrics.
HGDIOBJ GetStockObject(int object)
{
    // Stock objects live as long as the process and are never freed.
    static std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> table{};
    if (object < 0 || object > DEFAULT_GUI_FONT)
        return nullptr;
    if (!table[object])
        table[object] = makeStock(object);
    return table[object];
}

HBITMAP gdi::stockBitmap()
{
    // The one-pixel bitmap a memory DC starts with.
    static HBITMAP bitmap = [] {
        auto* b = new gdi::Bitmap;
        b->image = QImage(1, 1, QImage::Format_RGB32);
        b->image.fill(Qt::black);
        b->stock = true;
        return b;
    }();
    return bitmap;
}

// Fails only for a null handle. The links to the object are cut before it is freed: first the
// holder drawing into a bitmap, then the owning wrapper.
BOOL DeleteObject(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    if (object->stock)
        return TRUE;
    if (object->type == gdi::ObjectType::Bitmap) {
        auto* bitmap = static_cast<HBITMAP>(object);
        if (bitmap->selectedInto)
            bitmap->selectedInto->forgetBitmap(bitmap);
    }
    // Empties the wrapper's handle so that it does not keep pointing at freed memory.
    if (object->owner)
        object->owner->m_hObject = nullptr;
    // The virtual destructor frees the right derived type, along with any temporary wrapper the
    // object holds.
    delete object;
    return TRUE;
}

// Corrects bad input instead of failing: an unknown style becomes solid and a negative width
// becomes 0.
HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        style = PS_SOLID;
    return makePen(style, std::max(0, width), color);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return makeBrush(BS_SOLID, color, Qt::SolidPattern);
}

HFONT CreateFontIndirect(const LOGFONT* lf)
{
    return lf ? makeFont(*lf) : nullptr;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCTSTR faceName)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        // The limit counts bytes, not letters, and leaves room for the terminator: 31 bytes pass,
        // while 16 two-byte letters make 32 and are refused. Unlike toLogFont, this does not
        // shorten the name.
        if (std::strlen(faceName) >= LF_FACESIZE)
            return nullptr;
        std::strcpy(lf.lfFaceName, faceName);
    }
    return makeFont(lf);
}

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0)
        return nullptr;
    auto* p = new gdi::Palette;
    // The record declares one entry, but the caller must have laid out palNumEntries of them in a
    // row; all are copied, so the record may be released afterwards.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return p;
}

// Null means bad arguments. Fewer than three points enclose no area and give a valid but empty
// region, which the caller still has to delete.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon << points[i].toQPoint();
    auto* r = new gdi::Region;
    if (count >= 3)
        r->region = QRegion(polygon, fillMode == ALTERNATE ? Qt::OddEvenFill : Qt::WindingFill);
    return r;
}

HBITMAP CreateBitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    auto* b = new gdi::Bitmap;
    // Keeps two layouts, both 32 bits per pixel, so GetObject can report one fixed depth. Images
    // with alpha stay transparent in premultiplied form.
    b->image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    return b;
}

// Copies no more than size bytes, so a smaller buffer receives just the start of the record, and
// the return value tells how much was written.
int GetObject(HGDIOBJ object, int size, void* out)
{
    if (!object || !out || size <= 0)
        return 0;
    if (object->type == gdi::ObjectType::Bitmap) {
        const QImage& img = static_cast<HBITMAP>(object)->image;
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = img.width();
        bm.bmHeight = img.height();
        // Row length in bytes, rounded up to whole 16-bit words: a width of 3 gives (96 + 15) / 16
        // = 6 words, or 12 bytes.
        bm.bmWidthBytes = ((img.width() * 32 + 15) / 16) * 2;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
        // The pixels are not exposed through this record, so callers must not expect a pointer
        // here.
        bm.bmBits = nullptr;
        const int n = std::min<int>(size, sizeof bm);
        std::memcpy(out, &bm, n);
        return n;
    }
    if (object->type == gdi::ObjectType::Font) {
        const int n = std::min<int>(size, sizeof(LOGFONT));
        std::memcpy(out, &static_cast<HFONT>(object)->logFont, n);
        return n;
    }
    return 0;
}
