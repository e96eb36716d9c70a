#!/usr/bin/env python3
"""Draws the spy's bitmaps and icons (standard library only).

  Popup.bmp     bitmap 129: the popup's background, an open book, 270 x 163,
                256 colours; window coordinates (painted from (0, 0)).
  AddButton.bmp bitmap 137: the add button's strip, 69 x 24, three 23 x 23
                frames (normal, pressed, hover); each frame's background is the
                part of bitmap 129 that the button covers, so it blends in.
  Glancio.ico   icon 128: the window's icon (16, 22, 32, 48).
  Tray.ico      icon 129: the tray icon (16, 22, 24, 32).

Run from anywhere: python3 make_images.py [output folder]
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import imaging  # noqa: E402
from imaging import bmp_file, icon_file, inside_polygon, packed_dib, rgba_icon_image, seg_distance  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# The popup's shape in window coordinates (the window region).
REGION = [(0, 16), (8, 161), (262, 161), (267, 14), (262, 7), (234, 2), (192, 0), (135, 6),
          (129, 10), (125, 6), (88, 1), (90, 1), (42, 0), (9, 5), (0, 12)]

PAPER = (255, 255, 128)      # the dialog's background brush
EDGE = (92, 46, 20)          # dark brown rim of the cover
LEATHER = (168, 64, 36)      # the cover showing round the pages
SPINE = (196, 170, 70)       # shadow in the fold
STACK = (214, 196, 104)      # page edges at the bottom
ORNAMENT = (176, 120, 48)
OUTSIDE = (48, 48, 64)       # masked away by the region


def mix(a, b, t):
    """A blend rounded to whole components."""
    return tuple(int(round(v)) for v in imaging.mix(a, b, t))


def border_dist(poly, x, y):
    n = len(poly)
    return min(seg_distance(x, y, poly[i], poly[(i + 1) % n]) for i in range(n))


# ---------------------------------------------------------------- palette

def build_palette():
    pal = [OUTSIDE, PAPER]
    ramps = [(PAPER, EDGE, 48), (EDGE, LEATHER, 24), (LEATHER, PAPER, 40), (PAPER, SPINE, 24),
             (SPINE, EDGE, 16), (PAPER, STACK, 16), (PAPER, ORNAMENT, 16),
             ((255, 255, 255), (40, 120, 40), 24), ((40, 120, 40), (20, 60, 20), 10),
             ((255, 255, 255), (90, 190, 80), 20), ((255, 255, 255), (0, 0, 0), 16)]
    for a, b, n in ramps:
        for i in range(n):
            c = mix(a, b, i / max(1, n - 1))
            if c not in pal:
                pal.append(c)
    while len(pal) < 256:
        pal.append((0, 0, 0))
    return pal[:256]


PALETTE = build_palette()
_nearest = {}


def index_of(c):
    i = _nearest.get(c)
    if i is None:
        i = min(range(256), key=lambda k: sum((PALETTE[k][j] - c[j]) ** 2 for j in range(3)))
        _nearest[c] = i
    return i


def write_bmp8(path, w, h, pixels):
    """pixels: rows top to bottom of RGB tuples; written as a bottom-up 8-bit DIB."""
    indices = [[index_of(pixels[y][x]) for x in range(w)] for y in range(h)]
    with open(path, "wb") as f:
        f.write(bmp_file(packed_dib(indices, PALETTE, 8), PALETTE))


# ---------------------------------------------------------------- bitmap 129

def popup_pixel(x, y):
    cx, cy = x + 0.5, y + 0.5
    if not inside_polygon(cx, cy, REGION):
        return OUTSIDE
    d = border_dist(REGION, cx, cy)
    if d < 1.2:
        return EDGE
    if d < 2.2:
        return mix(EDGE, LEATHER, d - 1.2)
    if d < 4.0:
        return LEATHER
    if d < 5.0:
        return mix(LEATHER, PAPER, (d - 4.0) * 0.85)
    c = PAPER
    # page edges stacked along the bottom of each page
    db = 161 - cy
    if 5.0 <= db < 10.0 and abs(cx - 130) > 3:
        if int(db) in (6, 8):
            c = STACK
    # the fold: a narrow shadow that is gone before the text fields start
    s = abs(cx - 130.5)
    if s < 4.5 and cy > 9:
        c = mix(c, SPINE, (1 - s / 4.5) ** 1.5)
        if s < 0.8:
            c = mix(c, EDGE, 0.55)
    # two small ornaments under the texts
    for (x0, x1) in ((28, 112), (150, 242)):
        mid = (x0 + x1) / 2
        if x0 <= cx <= x1 and abs(cy - 146.5) < 0.6:
            c = ORNAMENT
        if abs(cx - mid) + abs(cy - 146.5) < 3.2:
            c = ORNAMENT
    return c


def make_popup():
    w, h = 270, 163
    return [[popup_pixel(x, y) for x in range(w)] for y in range(h)]


# ---------------------------------------------------------------- bitmap 137

def dlg_to_px(x, y):
    """Dialog units to pixels with base units 6 x 13, rounded like MulDiv."""
    return int(math.floor(x * 6 / 4 + 0.5)), int(math.floor(y * 13 / 8 + 0.5))


def button_frame(popup, frame):
    bx, by = dlg_to_px(161, 2)
    fill = {0: (52, 140, 52), 1: (30, 96, 30), 2: (88, 186, 76)}[frame]
    ring = {0: (20, 70, 20), 1: (14, 50, 14), 2: (30, 100, 30)}[frame]
    off = 1.0 if frame == 1 else 0.0
    cx, cy, r = 11.5 + off, 11.5 + off, 8.6
    rows = []
    for y in range(24):
        row = []
        for x in range(23):
            yy = min(by + y, 162)
            base = popup[yy][bx + x] if (bx + x) < 270 else PAPER
            if base == OUTSIDE:
                base = LEATHER
            acc = [0.0, 0.0, 0.0]
            n = 4
            for sy in range(n):
                for sx in range(n):
                    px, py = x + (sx + 0.5) / n, y + (sy + 0.5) / n
                    d = math.hypot(px - cx, py - cy)
                    if y == 23:
                        col = base
                    elif d > r + 0.8:
                        col = base
                        if frame == 2 and d < r + 2.2:
                            col = mix(base, (255, 255, 255), 0.6)
                    elif d > r - 0.6:
                        col = ring
                    else:
                        # plus sign, 3 px thick bars
                        ux, uy = px - cx, py - cy
                        bar = (abs(ux) < 1.6 and abs(uy) < 5.2) or (abs(uy) < 1.6 and abs(ux) < 5.2)
                        col = (255, 255, 255) if bar else mix(fill, (255, 255, 255), max(0.0, -uy / r) * 0.25)
                    for k in range(3):
                        acc[k] += col[k]
            row.append(tuple(int(round(a / (n * n))) for a in acc))
        rows.append(row)
    return rows


def make_button(popup):
    frames = [button_frame(popup, i) for i in range(3)]
    return [sum((frames[i][y] for i in range(3)), []) for y in range(24)]


# ---------------------------------------------------------------- icons

def book_shape(s):
    """Polygons of an open book in a unit square, painted back to front."""
    cover = [(0.02, 0.30), (0.50, 0.42), (0.98, 0.30), (0.98, 0.86), (0.50, 0.98), (0.02, 0.86)]
    left = [(0.09, 0.16), (0.30, 0.12), (0.47, 0.22), (0.47, 0.88), (0.30, 0.79), (0.09, 0.82)]
    right = [(0.53, 0.22), (0.70, 0.12), (0.91, 0.16), (0.91, 0.82), (0.70, 0.79), (0.53, 0.88)]
    return cover, left, right


def icon_pixels(size):
    cover, left, right = book_shape(size)
    n = 8
    out = []
    outline = (70, 34, 12)
    page = (255, 236, 120)
    leather = (196, 58, 30)
    line = (150, 110, 50)
    w_out = max(1.0, size / 16.0) / size  # outline width, about one pixel
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0.0
            for sy in range(n):
                for sx in range(n):
                    u = (x + (sx + 0.5) / n) / size
                    v = (y + (sy + 0.5) / n) / size
                    col = None
                    if inside_polygon(u, v, cover):
                        col = outline if border_dist(cover, u, v) < w_out else leather
                    for pg in (left, right):
                        if inside_polygon(u, v, pg):
                            if border_dist(pg, u, v) < w_out:
                                col = outline
                            else:
                                col = page
                                # text lines on the pages
                                if size >= 16:
                                    x0, x1 = (0.15, 0.42) if pg is left else (0.58, 0.85)
                                    for ly in (0.36, 0.50, 0.64):
                                        if x0 < u < x1 and abs(v - ly) < 0.55 / size:
                                            col = line
                    if col is not None:
                        r += col[0]; g += col[1]; b += col[2]; a += 1
            if a:
                row.append((int(r / a), int(g / a), int(b / a), int(round(255 * a / (n * n)))))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


def write_ico(path, sizes):
    with open(path, "wb") as f:
        f.write(icon_file([(s, 0, 32, rgba_icon_image(icon_pixels(s))) for s in sizes]))


def main():
    popup = make_popup()
    write_bmp8(os.path.join(OUT, "Popup.bmp"), 270, 163, popup)
    write_bmp8(os.path.join(OUT, "AddButton.bmp"), 69, 24, make_button(popup))
    write_ico(os.path.join(OUT, "Glancio.ico"), [16, 22, 32, 48])
    write_ico(os.path.join(OUT, "Tray.ico"), [16, 22, 24, 32])


if __name__ == "__main__":
    main()
