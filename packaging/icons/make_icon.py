#!/usr/bin/env python3
"""Draws the desktop icons as SVG, one drawing per pixel size:

  make_icon.py <icon> <size> <out.svg>

icon is one of personal-dictionary (the editor), application-x-personal-
dictionary (its dictionary files) and glancio (the spy). Every edge is put
on the pixel grid of that size, outlines are one pixel wide up to 32 px, and
the detail grows with the size: small icons keep only the shapes that still
read (the book, the two letters), large ones get text lines, page edges and
the ribbon. The 256 px drawing is also installed as the scalable icon.
rsvg-convert renders each drawing at its own size."""
import sys

# Colours of the program's pixel-art icons.
INK = '#1a1a1a'
PAGE = '#fbf8ec'
PAGE_EDGE = '#d8d2bc'
PAGE_BORDER = '#7c7c7c'
COVER = '#23378f'
RED = '#c8171e'
RIBBON = '#e0a41c'
LINE = '#b9b9b9'
PAPER = '#ffffff'
FOLD = '#c4c4c4'
GOLD = '#f6dc6e'
GOLD_LINE = '#c8a436'
SPY_COVER = '#b8321c'
SPY_DARK = '#5a1d0c'


class Svg:
    def __init__(self, size):
        self.size = size
        self.parts = []

    def rect(self, x, y, w, h, fill, opacity=None):
        if w <= 0 or h <= 0:
            return
        extra = ' fill-opacity="%g"' % opacity if opacity is not None else ''
        self.parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"%s/>' % (x, y, w, h, fill, extra))

    def framed(self, x, y, w, h, fill, border, line):
        """A filled box with a border of width line inside its bounds."""
        self.rect(x, y, w, h, border)
        self.rect(x + line, y + line, w - 2 * line, h - 2 * line, fill)

    def poly(self, points, fill):
        pts = ' '.join('%g,%g' % p for p in points)
        self.parts.append('<polygon points="%s" fill="%s"/>' % (pts, fill))

    def stroke(self, points, width, colour):
        """Straight strokes through points, square-capped."""
        pts = ' '.join('%g,%g' % p for p in points)
        self.parts.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%g" '
                          'stroke-linejoin="miter" stroke-linecap="square"/>' % (pts, colour, width))

    def text(self):
        s = self.size
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n  %s\n</svg>\n'
                % (s, s, s, s, '\n  '.join(self.parts)))


def unit(size):
    """Outline width: one pixel up to 32 px, then growing with the size."""
    return max(1, round(size / 32))


def letter_a(svg, x, y, w, h, width, colour):
    """A capital A in the box (x, y, w, h), strokes centred on half pixels."""
    o = width / 2
    svg.stroke([(x + o, y + h - o), (x + w / 2, y + o), (x + w - o, y + h - o)], width, colour)
    bar = y + round(h * 0.62) + o
    svg.stroke([(x + w * 0.28, bar), (x + w * 0.72, bar)], width, colour)


def letter_ya(svg, x, y, w, h, width, colour):
    """A capital Я: the stem on the right, the bowl on the left, the leg."""
    o = width / 2
    mid = y + round(h * 0.55)
    svg.stroke([(x + w - o, y + h - o), (x + w - o, y + o), (x + w * 0.3, y + o),
                (x + o, y + h * 0.27), (x + w * 0.3, mid - o), (x + w - o, mid - o)], width, colour)
    svg.stroke([(x + w * 0.45, mid), (x + o, y + h - o)], width, colour)


def text_lines(svg, x, y, w, bottom, count, gap, thick, colour):
    for i in range(count):
        ly = y + i * gap
        if ly + thick > bottom:
            break
        svg.rect(x, ly, w if i % 2 == 0 else round(w * 0.7), thick, colour)


def open_book(svg, x, y, w, h, letters=True, detail=None):
    """The editor's book: two cream pages with A and Я on a blue cover."""
    s = svg.size if detail is None else detail
    u = unit(s)
    cover = max(1, round(h / 12))
    # Cover showing below and beside the pages; page edges above it on big icons.
    svg.rect(x, y + h - cover - u, w, cover + u, COVER)
    edges = round(h / 24) if s >= 64 else 0
    half = w // 2
    page_h = h - cover - edges
    for px, pw in ((x + u, half - u), (x + half, w - half - u)):
        svg.framed(px, y, pw, page_h, PAGE, PAGE_BORDER, u)
        if edges:
            for i in range(edges):
                svg.rect(px + u, y + page_h + i, pw - 2 * u, 1, PAGE_EDGE if i % 2 == 0 else PAGE_BORDER)
    svg.rect(x + half - u, y, 2 * u if s >= 32 else u, page_h + edges, INK)
    if not letters:
        return
    # The letters fill the top of each page; text lines below them from 32 px.
    margin = max(1, round(half * 0.2))
    lw = half - 2 * margin - u
    lh = round(page_h * (0.45 if s >= 32 else 0.6))
    ly = y + max(u + 1, round(page_h * 0.14))
    stroke = max(1, round(s / 16)) if s <= 64 else round(s / 22)
    letter_a(svg, x + u + margin, ly, lw, lh, stroke, INK)
    letter_ya(svg, x + half + margin, ly, lw, lh, stroke, RED)
    if s >= 32:
        top = ly + lh + max(2, round(page_h * 0.1))
        count = 1 if s < 64 else 3
        gap = max(2, round(page_h * 0.09))
        for px in (x + u + margin, x + half + margin):
            text_lines(svg, px, top, lw, y + page_h - u - 1, count, gap, u, LINE)
    if s >= 64:
        rw = max(2, round(w / 24))
        rx = x + half + round(half * 0.3)
        svg.rect(rx, y + page_h - u, rw, cover + round(h / 8), RIBBON)


def personal_dictionary(svg):
    s = svg.size
    m = 0 if s < 32 else round(s / 32)
    top = round(s * 0.16)
    open_book(svg, m, top, s - 2 * m, s - top - round(s * 0.12))


def document(svg):
    s = svg.size
    u = unit(s)
    left = round(s * 0.14) if s >= 22 else 2
    right = s - left
    fold = max(3, round(s * 0.25))
    top, bottom = 0, s
    # The sheet with its folded top right corner, outline then paper.
    svg.poly([(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)], INK)
    svg.poly([(left + u, top + u), (right - fold, top + u), (right - u, top + fold),
              (right - u, bottom - u), (left + u, bottom - u)], PAPER)
    svg.poly([(right - fold, top + u), (right - u, top + fold), (right - fold, top + fold)], FOLD)
    # A small book on the sheet; text lines below it where there is room.
    bw = right - left - 2 * u - 2 * max(1, round(s / 16))
    bx = left + u + max(1, round(s / 16))
    by = round(s * 0.36)
    bh = round(bw * 0.62)
    open_book(svg, bx, by, bw, bh, letters=s >= 22, detail=s // 2)
    if s >= 32:
        gap = max(2, round(s / 12))
        text_lines(svg, bx + u, by + bh + gap, bw - 2 * u, bottom - u - 2, 2 if s < 128 else 3, gap, u, LINE)


def glancio(svg):
    """The spy's book: yellow pages opening over a red cover."""
    s = svg.size
    u = unit(s)
    m = 0 if s < 22 else round(s / 24)
    w = s - 2 * m
    top = round(s * 0.12)
    bottom = s - round(s * 0.1)
    mid = s / 2
    dip = max(1, round(s / 10))
    # The cover: a wide chevron under the pages.
    cover_h = max(2, round(s / 6))
    svg.poly([(m, bottom - cover_h - dip), (mid, bottom - cover_h), (s - m, bottom - cover_h - dip),
              (s - m, bottom - dip), (mid, bottom), (m, bottom - dip)], SPY_DARK)
    svg.poly([(m + u, bottom - cover_h - dip + u), (mid, bottom - cover_h + u), (s - m - u, bottom - cover_h - dip + u),
              (s - m - u, bottom - dip - u), (mid, bottom - u), (m + u, bottom - dip - u)], SPY_COVER)
    # Pages: slanted sheets rising from the spine and resting on the cover.
    inset = max(1, round(w / 10))
    page_bottom = bottom - cover_h + u
    for side in (-1, 1):
        outer = mid + side * (w / 2 - inset)
        inner = mid + side * u
        svg.poly([(inner, top + dip), (outer, top), (outer, page_bottom - dip), (inner, page_bottom)], SPY_DARK)
        edge = side * u
        svg.poly([(inner, top + dip + u), (outer - edge, top + u), (outer - edge, page_bottom - dip - u),
                  (inner, page_bottom - u)], GOLD)
        # Lines of text: more of them on bigger icons.
        count = 2 if s < 32 else (3 if s < 64 else 5)
        span = page_bottom - top - dip
        slope = dip / abs(outer - inner)
        for i in range(count):
            y0 = top + dip + span * (i + 1) / (count + 1)
            x0 = inner + side * max(1, round(w / 24))
            x1 = outer - side * max(1, round(w / 16))
            svg.stroke([(x0, y0), (x1, y0 - slope * abs(x1 - x0))], u, GOLD_LINE)
    svg.rect(mid - u, top + dip, 2 * u, page_bottom - top - dip, SPY_DARK)


ICONS = {
    'personal-dictionary': personal_dictionary,
    'application-x-personal-dictionary': document,
    'glancio': glancio,
}


def main(name, size, out):
    svg = Svg(size)
    ICONS[name](svg)
    with open(out, 'w', encoding='utf-8') as f:
        f.write(svg.text())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3]))
