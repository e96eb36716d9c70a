/*
 * Emulates a GDI-style device context on top of QPainter: selected objects, colours and modes live
 * in m_state, and drawing calls turn them into painter settings. Drawing calls get their painter
 * from target(), which prefers an attached painter, else opens one on the bitmap selected into a
 * memory context; with neither, nothing is drawn. Measuring goes through metrics(), a cache that
 * is dropped when the font or the binding changes. A non-stock bitmap and its context point at
 * each other through selectedInto, so a bitmap must be swapped by setBitmap() or let go by
 * DeleteDC(), which also end the painter opened on its image.
 */
#include "window/DC.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Failure result of SetPixel(); it can't be mistaken for a colour, since successful results are
// masked to 24 bits.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Text with its '&' prefixes resolved: "&&" is one '&', "&x" shows x
// underlined, a trailing lone '&' is dropped.
struct PrefixedText {
    QString text;
    // Ascending positions in text, not in the raw string, of the characters to underline.
    std::vector<int> underlined;
};

// With no flags, "A&&B &Cut" gives the text "A&B Cut" and underlined {4}, the place of the C once
// both prefixes are gone.
PrefixedText resolvePrefixes(const QString& raw, UINT format)
{
    PrefixedText out;
    if (format & DT_NOPREFIX || !raw.contains(QLatin1Char('&'))) {
        out.text = raw;
        return out;
    }
    out.text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('&')) {
            out.text.append(c);
            continue;
        }
        if (i + 1 >= raw.size())
            break;
        // Consuming the next character here keeps the second '&' of "&&" from being read as a new
        // prefix.
        const QChar next = raw.at(++i);
        // The size before the append is the index the character is about to take. DT_HIDEPREFIX
        // still removes the '&' but records no underline.
        if (next != QLatin1Char('&') && !(format & DT_HIDEPREFIX))
            out.underlined.push_back(static_cast<int>(out.text.size()));
        out.text.append(next);
    }
    return out;
}

} // namespace

CDC::CDC()
{
    resetState();
}

// Clears the bitmap's selectedInto, so that no bitmap is left pointing at a destroyed context.
CDC::~CDC()
{
    DeleteDC();
}

// Overwrites the state without telling the old bitmap, so a caller must first clear its
// selectedInto, as DeleteDC() does. m_memory has to be set beforehand because the choice of bitmap
// depends on it.
void CDC::resetState()
{
    m_state = State{};
    m_state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    m_state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    m_state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    m_state.palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // A memory context starts with the stock bitmap, which target() refuses, so drawing does
    // nothing until a real bitmap is selected.
    m_state.bitmap = m_memory ? gdi::stockBitmap() : nullptr;
    m_state.qpen = m_state.pen->pen;
    m_state.qbrush = m_state.brush->brush;
    m_state.qfont = m_state.font->font;
    m_metrics.reset();
}

// Takes precedence over a selected bitmap and a window without clearing either; attaching null
// falls back to them.
void CDC::AttachPainter(QPainter* painter)
{
    m_painter = painter;
    m_metrics.reset();
}

// The window is the last choice of metricsDevice() and is not owned, so it must stay valid until
// it is detached or replaced.
void CDC::AttachWindow(const QWidget* window)
{
    m_window = window;
    m_metrics.reset();
}

// Drops the painter and the window but, unlike DeleteDC(), keeps the selected objects, the colours
// and any memory bitmap.
void CDC::Detach()
{
    m_painter = nullptr;
    m_window = nullptr;
    m_metrics.reset();
}

// The argument is ignored. DeleteDC() first releases whatever an earlier use left selected, then
// m_memory is set before resetState() so that the stock bitmap is chosen.
BOOL CDC::CreateCompatibleDC(CDC*)
{
    DeleteDC();
    m_memory = true;
    resetState();
    return TRUE;
}

// Returns the context to its defaults, ready for reuse. A second call in a row finds nothing bound
// and returns FALSE.
BOOL CDC::DeleteDC()
{
    // The painter has to finish before the bitmap is let go, because it must not outlive the image
    // it draws on.
    endOwnPainter();
    // Another context may have taken the bitmap since, so the link is cleared only if it still
    // names this one.
    if (m_state.bitmap && m_state.bitmap->selectedInto == this)
        m_state.bitmap->selectedInto = nullptr;
    const bool wasBound = m_memory || m_painter || m_window;
    m_memory = false;
    m_painter = nullptr;
    m_window = nullptr;
    resetState();
    return wasBound ? TRUE : FALSE;
}

// Null means there is nothing to draw on, and each caller must check for it.
QPainter* CDC::target()
{
    if (m_painter)
        return m_painter;
    if (!m_memory || !m_state.bitmap || m_state.bitmap->stock)
        return nullptr;
    // The painter stays open across drawing calls until the bitmap changes, so settings made on it
    // persist and each drawing method sets the ones it needs.
    if (!m_ownPainter) {
        m_ownPainter = std::make_unique<QPainter>(&m_state.bitmap->image);
        m_ownPainter->setRenderHint(QPainter::TextAntialiasing, true);
    }
    return m_ownPainter.get();
}

void CDC::endOwnPainter()
{
    if (m_ownPainter) {
        m_ownPainter->end();
        m_ownPainter.reset();
    }
}

// Follows the same preference as target(), so that text is measured for the device it will be
// drawn on. May return null when nothing is bound.
const QPaintDevice* CDC::metricsDevice() const
{
    if (m_painter)
        return m_painter->device();
    if (m_memory && m_state.bitmap && !m_state.bitmap->stock)
        return &m_state.bitmap->image;
    return m_window;
}

// Built on first use. The reference is good only until the cache is reset, so don't hold it across
// a font, bitmap or binding change.
const QFontMetrics& CDC::metrics() const
{
    if (!m_metrics)
        m_metrics.emplace(m_state.qfont, metricsDevice());
    return *m_metrics;
}

// Sets the painter without saving it, so an attached painter keeps this pen and brush afterwards.
// Antialiasing is off to keep outlines on whole pixels.
void CDC::applyShapeState(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(m_state.qpen);
    p.setBrush(m_state.qbrush);
}

// Objects

HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    if (!object)
        return nullptr;
    HGDIOBJ previous = nullptr;
    // The type tag is what makes each downcast below valid. Pens, brushes and fonts are also
    // copied by value, so a later change to a selected object shows only after it is selected
    // again.
    switch (object->type) {
    case gdi::ObjectType::Pen:
        previous = m_state.pen;
        m_state.pen = static_cast<HPEN>(object);
        m_state.qpen = m_state.pen->pen;
        break;
    case gdi::ObjectType::Brush:
        previous = m_state.brush;
        m_state.brush = static_cast<HBRUSH>(object);
        m_state.qbrush = m_state.brush->brush;
        break;
    case gdi::ObjectType::Font:
        previous = m_state.font;
        m_state.font = static_cast<HFONT>(object);
        m_state.qfont = m_state.font->font;
        m_metrics.reset();
        break;
    case gdi::ObjectType::Bitmap:
        // Only a memory context holds a bitmap.
        if (!m_memory)
            return nullptr;
        previous = m_state.bitmap;
        // A plain assignment would leave the painter open on the old image and selectedInto out of
        // step.
        setBitmap(static_cast<HBITMAP>(object));
        break;
    case gdi::ObjectType::Palette:
        previous = m_state.palette;
        m_state.palette = static_cast<HPALETTE>(object);
        break;
    // A region is refused and nothing changes; the state has no place for one.
    case gdi::ObjectType::Region:
        return nullptr;
    }
    return previous;
}

void CDC::setBitmap(HBITMAP bitmap)
{
    // Selecting the same bitmap again keeps its painter open.
    if (bitmap == m_state.bitmap)
        return;
    endOwnPainter();
    if (m_state.bitmap && m_state.bitmap->selectedInto == this)
        m_state.bitmap->selectedInto = nullptr;
    m_state.bitmap = bitmap;
    // The stock bitmap can sit in several contexts at once, so it records no holder.
    if (bitmap && !bitmap->stock)
        bitmap->selectedInto = this;
    m_metrics.reset();
}

// Must run while the bitmap's image still exists, because setBitmap() ends the painter on it and
// clears its link. A bitmap that is not the current one is ignored.
void CDC::forgetBitmap(HBITMAP bitmap)
{
    if (m_state.bitmap == bitmap)
        setBitmap(gdi::stockBitmap());
}

// The cast holds because the handle version returns the previous object of the same type as the
// one passed in. The same goes for the overloads below.
CPen* CDC::SelectObject(CPen* pen)
{
    return pen ? CPen::FromHandle(static_cast<HPEN>(SelectObject(pen->GetSafeHandle()))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return brush ? CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(brush->GetSafeHandle()))) : nullptr;
}

CFont* CDC::SelectObject(CFont* font)
{
    return font ? CFont::FromHandle(static_cast<HFONT>(SelectObject(font->GetSafeHandle()))) : nullptr;
}

// Outside a memory context the handle version refuses the bitmap, so nothing is selected.
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return bitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(SelectObject(bitmap->GetSafeHandle()))) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int object)
{
    return CGdiObject::FromHandle(SelectObject(GetStockObject(object)));
}

// The bitmap is null unless this is a memory context, and an unlisted type gives null.
HGDIOBJ CDC::GetCurrentObject(UINT type) const
{
    switch (type) {
    case OBJ_PEN: return m_state.pen;
    case OBJ_BRUSH: return m_state.brush;
    case OBJ_FONT: return m_state.font;
    case OBJ_BITMAP: return m_state.bitmap;
    case OBJ_PAL: return m_state.palette;
    default: return nullptr;
    }
}

CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(m_state.pen); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(m_state.brush); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(m_state.font); }

// The palette is only recorded so that it can be handed back; no drawing method reads it.
CPalette* CDC::SelectPalette(CPalette* palette, BOOL)
{
    if (!palette || !palette->GetSafeHandle())
        return nullptr;
    return CPalette::FromHandle(static_cast<HPALETTE>(SelectObject(palette->GetSafeHandle())));
}

UINT CDC::RealizePalette()
{
    return 0;
}

// Attributes

COLORREF CDC::SetTextColor(COLORREF color)
{
    // The mask drops the top byte, so 0x02FF8040 is stored as 0x00FF8040.
    return std::exchange(m_state.textColor, color & 0x00FFFFFF);
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    return std::exchange(m_state.bkColor, color & 0x00FFFFFF);
}

// An unknown mode returns 0 and changes nothing; otherwise the result is the previous mode.
int CDC::SetBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_state.bkMode, mode);
}

// Figures

namespace {

// The rectangle whose one-pixel outline covers left..right-1, top..bottom-1
// (corners in either order); none for a figure too small to draw.
std::optional<QRect> outlineRect(int left, int top, int right, int bottom)
{
    // Corners (10,10) and (4,2) become 4,2..10,10, which is 6 by 8, and give QRect(4, 2, 5, 7). A
    // one-pixel pen draws one pixel beyond that size, so it covers columns 4..9 and rows 2..9.
    const CRect r(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    if (r.Width() < 2 || r.Height() < 2)
        return std::nullopt;
    return QRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
}

} // namespace

// A figure too small to draw still counts as success; FALSE means there is no painter.
BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    QPainter* p = target();
    if (!p)
        return FALSE;
    if (const std::optional<QRect> outline = outlineRect(left, top, right, bottom)) {
        applyShapeState(*p);
        p->drawEllipse(*outline);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    QPainter* p = target();
    if (!p)
        return FALSE;
    if (const std::optional<QRect> outline = outlineRect(left, top, right, bottom)) {
        applyShapeState(*p);
        p->drawRect(*outline);
    }
    return TRUE;
}

// Uses the given brush directly, leaving the selected one alone, and draws no outline.
void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    QPainter* p = target();
    if (!p || !rect || !brush || !brush->GetSafeHandle() || rect->IsRectEmpty())
        return;
    p->fillRect(rect->toQRect(), static_cast<HBRUSH>(brush->GetSafeHandle())->brush);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    if (!rect)
        return;
    FillSolidRect(rect->left, rect->top, rect->Width(), rect->Height(), color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Comes before the checks, so the background colour changes even when there is no painter or
    // the size is empty.
    SetBkColor(color);
    QPainter* p = target();
    if (!p || cx <= 0 || cy <= 0)
        return;
    p->fillRect(QRect(x, y, cx, cy), gdi::toQColor(color));
}

void CDC::DrawFocusRect(LPCRECT rect)
{
    QPainter* p = target();
    if (!p || !rect || rect->Width() < 2 || rect->Height() < 2)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    // Inverting what is already there means that drawing the same rectangle a second time removes
    // it.
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen(Qt::black, 1);
    pen.setDashPattern({1, 1});
    // A flat cap keeps each one-pixel dash from spilling into the one-pixel gap after it.
    pen.setCapStyle(Qt::FlatCap);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(rect->left, rect->top, rect->Width() - 1, rect->Height() - 1));
    p->restore();
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    QPainter* p = target();
    if (!p)
        return CLR_INVALID;
    // A filled one-pixel rectangle avoids touching the painter's pen. The result is the requested
    // colour, not one read back from the device.
    p->fillRect(QRect(x, y, 1, 1), gdi::toQColor(color));
    return color & 0x00FFFFFF;
}

// Pixels

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
{
    QPainter* p = target();
    if (!p || width <= 0 || height <= 0)
        return FALSE;
    const QRect dest(x, y, width, height);
    // Handles the operations that need no source, which is why they run before the null check on
    // source. The save and restore keep the composition mode from leaking into later drawing.
    auto fill = [&](const QBrush& brush, QPainter::CompositionMode mode) {
        p->save();
        p->setCompositionMode(mode);
        p->fillRect(dest, brush);
        p->restore();
        return TRUE;
    };
    switch (rop) {
    case BLACKNESS: return fill(Qt::black, QPainter::CompositionMode_Source);
    case WHITENESS: return fill(Qt::white, QPainter::CompositionMode_Source);
    case PATCOPY: return fill(m_state.qbrush, QPainter::CompositionMode_Source);
    // The white brush only supplies coverage; the mode inverts the destination whatever the brush
    // colour.
    case DSTINVERT: return fill(Qt::white, QPainter::RasterOp_NotDestination);
    default: break;
    }
    if (!source)
        return FALSE;
    // Pixels can come from a memory context's bitmap or from a painter working on a QImage; any
    // other source has none to read and the call fails.
    const QImage* image = nullptr;
    if (source->m_memory && source->m_state.bitmap)
        image = &source->m_state.bitmap->image;
    else if (source->m_painter && source->m_painter->device()
             && source->m_painter->device()->devType() == QInternal::Image)
        image = static_cast<const QImage*>(source->m_painter->device());
    if (!image)
        return FALSE;
    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    // An unsupported operation returns here, before the painter is touched.
    switch (rop) {
    case SRCCOPY: mode = QPainter::CompositionMode_Source; break;
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; break;
    default: return FALSE;
    }
    const QRect from(xSource, ySource, width, height);
    // Copying within one image goes through a copy of the source pixels.
    const QImage copy = (p->device() == image) ? image->copy(from) : QImage();
    p->save();
    p->setCompositionMode(mode);
    if (copy.isNull())
        p->drawImage(dest, *image, from);
    else
        p->drawImage(dest, copy);
    p->restore();
    return TRUE;
}

// Text

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.data(), static_cast<int>(text.size()));
}

// count is in UTF-8 bytes, not characters, so a letter such as é takes two.
BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count)
{
    if (!text || count < 0)
        return FALSE;
    const QString s = QString::fromUtf8(text, count);
    const QFontMetrics& fm = metrics();
    const int width = fm.horizontalAdvance(s);
    QPainter* p = target();
    if (!p)
        return FALSE;
    // Painted before the text, or it would cover the glyphs.
    if (m_state.bkMode == OPAQUE && width > 0)
        p->fillRect(QRect(x, y, width, fm.height()), gdi::toQColor(m_state.bkColor));
    p->setFont(m_state.qfont);
    p->setPen(gdi::toQColor(m_state.textColor));
    // y is the top of the cell while drawText() wants the baseline: with y 20 and an ascent of 12,
    // the baseline is 32.
    p->drawText(QPoint(x, y + fm.ascent()), s);
    return TRUE;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return DrawText(text.data(), static_cast<int>(text.size()), rect, format);
}

// A negative count means the text ends at its null. The prefixes are resolved first, then each
// paragraph is laid out once, whether it is drawn or only measured.
int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format)
{
    if (!rect)
        return 0;
    const QFontMetrics& fm = metrics();
    const int lineHeight = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    const QString raw = !text ? QString() : (count < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, count));
    const bool singleLine = format & DT_SINGLELINE;
    // Empty text draws nothing yet returns one line height; when measuring, the rectangle becomes
    // one line high for a single line and zero high otherwise.
    if (raw.isEmpty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top + (singleLine ? lineHeight : 0);
        }
        return lineHeight;
    }

    const PrefixedText prefixed = resolvePrefixes(raw, format);
    const bool wrap = !singleLine && (format & DT_WORDBREAK);
    const bool measureOnly = format & DT_CALCRECT;
    const int width = rect->Width();
    const QPaintDevice* device = metricsDevice();

    // Lines go top down from the rectangle's top; a single line may be
    // centred or put at the bottom.
    int top = rect->top;
    // For a rectangle from 10 to 50 and a line height of 16, centring gives 10 + (40 - 16) / 2 =
    // 22.
    if (singleLine) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }

    // Without a painter the layout below still runs, so the returned height is the same whether or
    // not anything is drawn.
    QPainter* p = measureOnly ? nullptr : target();
    if (p) {
        p->save();
        if (!(format & DT_NOCLIP))
            p->setClipRect(rect->toQRect(), Qt::IntersectClip);
        p->setFont(m_state.qfont);
        p->setPen(gdi::toQColor(m_state.textColor));
    }
    const QColor background = gdi::toQColor(m_state.bkColor);

    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    // Unwrapped text counts its trailing spaces in the width. Wrapped text doesn't, so the space
    // at a break won't shift a centred or right-aligned line.
    if (!wrap)
        option.setFlags(QTextOption::IncludeTrailingSpaces);
    if (format & DT_EXPANDTABS)
        option.setTabStopDistance(8.0 * fm.averageCharWidth());

    // Both run on across paragraphs: lineCount places the next line and widest becomes the
    // measured width.
    int lineCount = 0;
    int widest = 0;
    // Lays out (and draws) one paragraph: text between line ends.
    auto paragraph = [&](qsizetype from, qsizetype to) {
        // Uses the same device as metrics(), so that widths and line heights are in the same
        // resolution.
        QTextLayout layout(prefixed.text.mid(from, to - from), m_state.qfont, device);
        layout.setTextOption(option);
        if (!prefixed.underlined.empty()) {
            QList<QTextLayout::FormatRange> ranges;
            for (int u : prefixed.underlined) {
                // Positions count from the start of the whole text and are rebased to the
                // paragraph: 7 in a paragraph starting at 5 becomes 2.
                if (u >= from && u < to) {
                    QTextLayout::FormatRange range;
                    range.start = static_cast<int>(u - from);
                    range.length = 1;
                    range.format.setFontUnderline(true);
                    ranges.append(range);
                }
            }
            layout.setFormats(ranges);
        }
        layout.beginLayout();
        const int first = lineCount;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // An unwrapped line gets a width so large that ordinary text won't reach it; a
            // reversed rectangle is clamped to zero.
            line.setLineWidth(wrap ? std::max(0, width) : 1.0e6);
            // All lines stay at the origin because the loop below places them itself, in steps of
            // lineHeight.
            line.setPosition(QPointF(0, 0));
            ++lineCount;
        }
        layout.endLayout();
        if (lineCount == first)
            ++lineCount; // an empty paragraph is an empty line
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Rounded up so that a measured rectangle is never narrower than its text.
            const int w = qCeil(line.naturalTextWidth());
            widest = std::max(widest, w);
            if (!p)
                continue;
            // With top 10, line height 16 and two lines in earlier paragraphs, the second line
            // here (i = 1) starts at 10 + 3 * 16 = 58.
            const int y = top + (first + i) * lineHeight;
            int x = rect->left;
            if (format & DT_CENTER)
                x = rect->left + (width - w) / 2;
            else if (format & DT_RIGHT)
                x = rect->right - w;
            // Only the strip behind the text is filled, not the full width of the rectangle.
            if (m_state.bkMode == OPAQUE && w > 0)
                p->fillRect(QRect(x, y, w, lineHeight), background);
            line.draw(p, QPointF(x, y));
        }
    };

    const QString& t = prefixed.text;
    if (singleLine) {
        paragraph(0, t.size());
    } else {
        qsizetype start = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                paragraph(start, i);
                // CR LF is one line end; without this skip it would add an empty line.
                if (c == QLatin1Char('\r') && i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                start = i + 1;
            }
        }
        // Text that ends with a line end gets no further line, so "a\r\nb\n" counts as two.
        if (start < t.size())
            paragraph(start, t.size());
    }
    if (p)
        p->restore();

    const int textHeight = lineCount * lineHeight;
    // Done last, since the layout still needed the original rectangle. Left and top stay put.
    if (measureOnly) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
    }
    // In the centring example above this is 22 + 16 - 10 = 28.
    return (singleLine && (format & (DT_VCENTER | DT_BOTTOM))) ? top + lineHeight - rect->top : textHeight;
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.data(), static_cast<int>(text.size()));
}

// Measures the text as a single run, with '&' and line ends left as they are. A negative count
// gives zero width here, unlike in DrawText().
CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    const QFontMetrics& fm = metrics();
    if (!text || count <= 0)
        return {0, fm.height()};
    return {fm.horizontalAdvance(QString::fromUtf8(text, count)), fm.height()};
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!tm)
        return FALSE;
    const QFontMetrics& fm = metrics();
    // Fields not assigned below stay zero.
    std::memset(tm, 0, sizeof *tm);
    const QFont& f = m_state.qfont;
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    // pixelSize() is -1 for a font sized in points; the height then stands in and the internal
    // leading is 0. A 16-pixel font with a height of 19 gets 3.
    const int em = f.pixelSize() > 0 ? f.pixelSize() : fm.height();
    tm->tmInternalLeading = std::max(0, fm.height() - em);
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = f.weight();
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = f.italic() ? 1 : 0;
    tm->tmUnderlined = f.underline() ? 1 : 0;
    tm->tmStruckOut = f.strikeOut() ? 1 : 0;
    // The platform's bit 0 means variable pitch; 4 is an outline font.
    tm->tmPitchAndFamily = static_cast<BYTE>((f.fixedPitch() ? 0 : 1) | 4);
    tm->tmCharSet = 0;
    return TRUE;
}

// The context is ignored and the format is fixed. The caller owns the result, which is null for a
// size that isn't positive or when the image can't be allocated.
HBITMAP CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* b = new gdi::Bitmap;
    b->image = QImage(width, height, QImage::Format_RGB32);
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    // A new QImage holds uninitialised pixels, so it needs a defined starting colour.
    b->image.fill(Qt::black);
    return b;
}
