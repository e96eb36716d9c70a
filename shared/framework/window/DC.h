#pragma once

// A drawing context over QPainter with the platform's rules: figures take
// their bounding box with the right and bottom edges outside, text is placed
// by the top of its cell, DrawText breaks words, computes rectangles and
// underlines the character after '&'. A context draws through a painter it
// is given (an owner-drawn control's retained image), into the bitmap
// selected into it (a memory context), or measures only (a window's context
// outside painting). Colours are COLORREF (0x00BBGGRR).
#include <QFont>
#include <QFontMetrics>
#include <QPen>

#include <memory>
#include <optional>
#include <vector>

#include "window/GdiObjects.h"

class QPainter;
class QPaintDevice;
class QWidget;

class CDC : private gdi::BitmapHolder {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Binding to a device.
    // Draws through `painter` (not owned) with its device's resolution.
    void AttachPainter(QPainter* painter);
    // Measures with `window`'s resolution; drawing does nothing.
    void AttachWindow(const QWidget* window);
    void Detach();
    // A memory context: draws into the bitmap selected into it.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    operator HDC() { return this; }
    static CDC* FromHandle(HDC dc) { return dc; }
    QPainter* painter() const { return m_painter; }

    // Selected objects; each Select returns the previous object.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    HGDIOBJ SelectObject(HGDIOBJ object);
    CGdiObject* SelectStockObject(int object);
    HGDIOBJ GetCurrentObject(UINT type) const;
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    // Palettes select and realize; on a true-colour device realizing maps nothing.
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette();

    // Attributes. A new context has black text on an opaque white background,
    // the black pen, the white brush and the stock system font.
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_state.textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_state.bkColor; }
    int SetBkMode(int mode);

    // Figures, outlined with the pen and filled with the brush.
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    void FillRect(LPCRECT rect, CBrush* brush);
    // Also sets the background colour, as the framework's version does.
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void DrawFocusRect(LPCRECT rect);
    COLORREF SetPixel(int x, int y, COLORREF color);

    // Copies pixels from a memory context's bitmap.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);

    // Text, in the selected font and the text colour.
    BOOL TextOut(int x, int y, const CString& text);
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    // Returns the height of the text (DT_VCENTER/DT_BOTTOM: the offset of its
    // bottom from rect->top); DT_CALCRECT only measures and sets the rectangle.
    int DrawText(const CString& text, LPRECT rect, UINT format);
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(LPCTSTR text, int count) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    // gdi::BitmapHolder: the bitmap selected here is being deleted.
    void forgetBitmap(HBITMAP bitmap) override;

private:
    struct State {
        HPEN pen = nullptr;
        HBRUSH brush = nullptr;
        HFONT font = nullptr;
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        // Copies, so that drawing never reads an object freed while selected.
        QPen qpen;
        QBrush qbrush;
        QFont qfont;
        COLORREF textColor = 0;
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
    };

    QPainter* target();
    void endOwnPainter();
    void applyShapeState(QPainter& p) const;
    const QFontMetrics& metrics() const;
    const QPaintDevice* metricsDevice() const;
    void setBitmap(HBITMAP bitmap);
    void resetState();

    State m_state;
    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownPainter;
    const QWidget* m_window = nullptr;
    bool m_memory = false;
    mutable std::optional<QFontMetrics> m_metrics;
};
