#pragma once

// Graphics objects that own their handle and free it when destroyed.
// FromHandle gives a wrapper that does not own the handle (stock objects,
// handles made by the free functions, the previous object of SelectObject).
#include "window/Gdi.h"

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Takes ownership of the handle (none may be held yet).
    BOOL Attach(HGDIOBJ object);
    // Gives up ownership and returns the handle.
    HGDIOBJ Detach();
    // Frees the handle (a stock handle is only let go).
    BOOL DeleteObject();

    static CGdiObject* FromHandle(HGDIOBJ object);

    HGDIOBJ m_hObject = nullptr;

protected:
    // For temporary wrappers: the handle is looked at, never freed.
    void attachBorrowed(HGDIOBJ object) { m_hObject = object; m_owns = false; }
    friend CGdiObject* wrapperFor(HGDIOBJ);

private:
    bool m_owns = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName);
    // Height in tenths of a point at the screen's logical resolution.
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    // The Qt font this handle draws with (an empty QFont without a handle).
    QFont qFont() const;
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
public:
    // Loads the bitmap resource `id` of the running program (see ResourcePath.h).
    BOOL LoadBitmap(UINT id);
    BOOL CreateFromImage(const QImage& image);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* out) const;
    CSize GetBitmapDimension() const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    // The pixels (a null image without a handle).
    const QImage& image() const;
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class CRgn : public CGdiObject {
public:
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(CPoint p) const { return PtInRegion(p.x, p.y); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    // The area (an empty region without a handle), e.g. for QWidget::setMask.
    QRegion region() const;
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* palette);
    int GetEntryCount() const;
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const;
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
    static CPalette* FromHandle(HPALETTE palette);
};
