/*
 * Ties wrapper objects to graphics handles and settles who frees each one. A creating member
 * passes its new handle to Attach, which records this wrapper as the handle's owner, and the
 * destructor or DeleteObject later frees it. The FromHandle functions go the other way through
 * wrapperFor, which returns the recorded owner or a borrowed wrapper kept in the handle itself.
 * Attach never records an owner for a stock object, so several wrappers may hold the same one.
 */
#include "window/GdiObjects.h"

#include <QGuiApplication>
#include <QScreen>

#include "window/ResourcePath.h"

// A recorded owner wins over the cached wrapper, so a lookup returns the very object that attached
// the handle. Without an owner, the first call builds a borrowed wrapper and later calls return
// the same pointer.
CGdiObject* wrapperFor(HGDIOBJ object)
{
    if (!object)
        return nullptr;
    if (object->owner)
        return object->owner;
    if (!object->temporary) {
        std::unique_ptr<CGdiObject> w;
        // The class has to match the handle's type, because the typed FromHandle functions
        // downcast the result unchecked. A new object type needs its own case, as w must not be
        // null below.
        switch (object->type) {
        case gdi::ObjectType::Pen: w = std::make_unique<CPen>(); break;
        case gdi::ObjectType::Brush: w = std::make_unique<CBrush>(); break;
        case gdi::ObjectType::Font: w = std::make_unique<CFont>(); break;
        case gdi::ObjectType::Bitmap: w = std::make_unique<CBitmap>(); break;
        case gdi::ObjectType::Region: w = std::make_unique<CRgn>(); break;
        case gdi::ObjectType::Palette: w = std::make_unique<CPalette>(); break;
        }
        w->attachBorrowed(object);
        object->temporary = std::move(w);
    }
    return object->temporary.get();
}

CGdiObject::~CGdiObject()
{
    // Borrowed wrappers and holders of stock objects have m_owns false, so they go away without
    // touching the handle.
    if (m_owns && m_hObject)
        ::DeleteObject(m_hObject);
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    // A null from a creating function ends up here and becomes the creating member's FALSE. A
    // wrapper that already holds a handle must be emptied first.
    if (!object || m_hObject)
        return FALSE;
    if (object->owner && object->owner != this)
        return FALSE;
    m_hObject = object;
    m_owns = !object->stock;
    if (m_owns)
        object->owner = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    // A borrowed wrapper can be detached while another wrapper owns the handle, and that owner's
    // mark must stay.
    if (object && object->owner == this)
        object->owner = nullptr;
    m_hObject = nullptr;
    m_owns = false;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // The handle moves to a local first, so the wrapper is already empty and no member is used
    // after the free.
    HGDIOBJ object = Detach();
    return ::DeleteObject(object);
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    return wrapperFor(object);
}

// Pens and brushes

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    return Attach(::CreatePen(style, width, color));
}

CPen* CPen::FromHandle(HPEN pen)
{
    return static_cast<CPen*>(wrapperFor(pen));
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    return Attach(::CreateSolidBrush(color));
}

CBrush* CBrush::FromHandle(HBRUSH brush)
{
    return static_cast<CBrush*>(wrapperFor(brush));
}

// Fonts

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    return Attach(::CreateFontIndirect(lf));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName)
{
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                               charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

QFont CFont::qFont() const
{
    return m_hObject ? static_cast<HFONT>(m_hObject)->font : QFont();
}

CFont* CFont::FromHandle(HFONT font)
{
    return static_cast<CFont*>(wrapperFor(font));
}

// Bitmaps

BOOL CBitmap::LoadBitmap(UINT id)
{
    const QImage image(framework::resourcePath(QStringLiteral("bitmap"), id, QStringLiteral("bmp")));
    return image.isNull() ? FALSE : CreateFromImage(image);
}

BOOL CBitmap::CreateFromImage(const QImage& image)
{
    return Attach(::CreateBitmapFromImage(image));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc, width, height));
}

int CBitmap::GetBitmap(BITMAP* out) const
{
    return ::GetObject(m_hObject, sizeof(BITMAP), out);
}

CSize CBitmap::GetBitmapDimension() const
{
    const QImage& img = image();
    return {img.width(), img.height()};
}

const QImage& CBitmap::image() const
{
    // The function returns a reference, so the empty image has to outlive the call.
    static const QImage none;
    return m_hObject ? static_cast<HBITMAP>(m_hObject)->image : none;
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap)
{
    return static_cast<CBitmap*>(wrapperFor(bitmap));
}

// Regions

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    return Attach(::CreatePolygonRgn(points, count, fillMode));
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return region().contains(QPoint(x, y)) ? TRUE : FALSE;
}

QRegion CRgn::region() const
{
    return m_hObject ? static_cast<HRGN>(m_hObject)->region : QRegion();
}

// Palettes

BOOL CPalette::CreatePalette(const LOGPALETTE* palette)
{
    return Attach(::CreatePalette(palette));
}

int CPalette::GetEntryCount() const
{
    return m_hObject ? static_cast<int>(static_cast<HPALETTE>(m_hObject)->entries.size()) : 0;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const
{
    if (!m_hObject || !out)
        return 0;
    const auto& entries = static_cast<HPALETTE>(m_hObject)->entries;
    UINT n = 0;
    // Copying stops at the end of the palette or after count entries. With 16 entries, start 14
    // and count 4, it fills out[0] and out[1] and returns 2; a start past the end returns 0.
    for (UINT i = start; i < entries.size() && n < count; ++i, ++n)
        out[n] = entries[i];
    return n;
}

CPalette* CPalette::FromHandle(HPALETTE palette)
{
    return static_cast<CPalette*>(wrapperFor(palette));
}
