/*
 * Provides small integer value types for points, sizes and rectangles, with conversions to and
 * from their Qt counterparts. Conversions from Qt are explicit, and rectangles cross over by width
 * and height, so the differing edge conventions never mix.
 */
#pragma once

// Points, sizes and rectangles as the programs use them. A CRect's right and
// bottom edges lie outside it (width = right - left), unlike QRect's.
#include <QPoint>
#include <QRect>
#include <QSize>

struct CPoint {
    int x = 0;
    int y = 0;
    constexpr CPoint() = default;
    constexpr CPoint(int px, int py) : x(px), y(py) {}
    explicit CPoint(const QPoint& p) : x(p.x()), y(p.y()) {}
    QPoint toQPoint() const { return {x, y}; }
    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    constexpr CSize() = default;
    constexpr CSize(int w, int h) : cx(w), cy(h) {}
    explicit CSize(const QSize& s) : cx(s.width()), cy(s.height()) {}
    QSize toQSize() const { return {cx, cy}; }
    friend constexpr bool operator==(const CSize&, const CSize&) = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    // QRect::right() is left + width - 1, so the edges are computed from the size: left 10 and
    // width 5 give right 15, not 14.
    explicit CRect(const QRect& r) : left(r.left()), top(r.top()), right(r.left() + r.width()), bottom(r.top() + r.height()) {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    // Division truncates towards zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Inverted rectangles count as empty too.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Of two rectangles meeting at x = 10, only the right one contains that x.
    constexpr bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }


    QRect toQRect() const { return QRect(left, top, Width(), Height()); }
    friend constexpr bool operator==(const CRect&, const CRect&) = default;
};
