#!/usr/bin/env python3
"""Draws the About box picture (bitmap 161) and writes it as an 8-bit BMP.

The picture is an open dictionary: a red cover, two cream pages with a Latin
"A" on the left and a Cyrillic "Я" on the right, lines of text and a gold
ribbon, on a blue gradient. 64 x 77 pixels, 256-colour table, uncompressed;
the file is a 14-byte file header followed by the packed bitmap of
40 + 1024 + 4928 = 5992 bytes. Python standard library only, deterministic.

Usage: make_about_bitmap.py OUTPUT.bmp
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools'))
from imaging import bmp_file, inside_polygon, mix, packed_dib, seg_distance  # noqa: E402

WIDTH, HEIGHT = 64, 77
SUPER = 4  # samples per pixel side


def ramp(c0, c1, n):
    return [tuple(round(a + (b - a) * i / (n - 1)) for a, b in zip(c0, c1)) for i in range(n)]


# Fixed palette of ramps, 256 entries, every one distinct.
PALETTE = (
    ramp((8, 24, 72), (150, 196, 240), 64)        # sky: deep to light blue
    + ramp((120, 100, 70), (255, 250, 232), 56)   # paper: shadow to cream
    + ramp((40, 4, 8), (230, 70, 64), 48)         # cover: dark to bright red
    + ramp((90, 60, 0), (255, 230, 120), 40)      # gold
    + ramp((0, 0, 0), (150, 150, 160), 32)        # ink
    + ramp((10, 60, 30), (120, 200, 140), 16)     # green tint of the ribbon's shadow
)
assert len(PALETTE) == 256 and len(set(PALETTE)) == 256


def page_curve(x0, x1, top, sag):
    """Top edge of a page, bowed down toward the spine."""
    pts = []
    for i in range(17):
        x = x0 + (x1 - x0) * i / 16
        u = i / 16
        pts.append((x, top + sag * math.sin(u * math.pi / 2)))
    return pts


SPINE = 32.0
COVER = [(3, 20), (SPINE, 26), (61, 20), (62, 64), (SPINE, 70), (2, 64)]
LEFT_PAGE = page_curve(5, SPINE, 17, 7) + [(SPINE, 66), (5, 61)]
RIGHT_PAGE = [(SPINE, 24)] + [(2 * SPINE - x, y) for x, y in reversed(page_curve(5, SPINE, 17, 7)[:-1])] + [(59, 61), (SPINE, 66)]

# Glyph strokes in pixel coordinates.
LETTER_A = [((11, 46), (17, 28)), ((17, 28), (23, 46)), ((13.5, 39.5), (20.5, 39.5))]
LETTER_YA = [((48, 33), (48, 53)), ((48, 33), (43, 33)), ((48, 43), (43, 43)), ((44, 43), (39, 53))]
YA_BOWL = ((43, 38), 5.0)  # centre and radius of the bowl, whose left half is drawn

TEXT_LINES = [((9, 52 + 3 * k), (27, 54.5 + 3 * k)) for k in range(2)] + \
             [((37, 56.5 + 3 * k), (55, 54 + 3 * k)) for k in range(2)]
RIBBON = [(30.5, 60), (33.5, 60), (34, 75), (32, 72.5), (30, 75)]


def sample(x, y):
    """Colour of the scene at a point, as an RGB tuple."""
    # ribbon hangs in front of everything
    if inside_polygon(x, y, RIBBON):
        shade = 0.55 + 0.45 * (1 - abs(x - 32) / 2.5)
        return mix((120, 80, 0), (255, 215, 90), shade)
    on_left = inside_polygon(x, y, LEFT_PAGE)
    on_right = inside_polygon(x, y, RIGHT_PAGE)
    if on_left or on_right:
        # pages darken toward the spine
        d = abs(x - SPINE) / 27
        paper = mix((170, 150, 115), (255, 250, 232), min(1.0, 0.35 + 1.2 * d))
        ink = ink_cover(x, y)
        if ink > 0:
            glyph = (120, 20, 24) if x < SPINE else (20, 30, 110)
            return mix(paper, glyph, ink)
        for a, b in TEXT_LINES:
            if seg_distance(x, y, a, b) < 0.45:
                return mix(paper, (90, 90, 100), 0.8)
        return paper
    if inside_polygon(x, y, COVER):
        edge = min(abs(y - 20), abs(y - 66)) / 23
        base = mix((90, 10, 14), (210, 56, 52), 0.4 + 0.6 * (1 - abs(x - SPINE) / 30))
        return mix((60, 6, 10), base, min(1.0, 0.4 + edge * 2))
    # sky gradient with a soft light behind the book
    t = y / (HEIGHT - 1)
    sky = mix((150, 196, 240), (8, 24, 72), t)
    glow = max(0.0, 1 - math.hypot(x - 32, y - 40) / 40)
    return mix(sky, (200, 225, 250), glow * 0.5)


def ink_cover(x, y):
    width = 1.15
    for a, b in LETTER_A + LETTER_YA:
        if seg_distance(x, y, a, b) < width:
            return 1.0
    (cx, cy), r = YA_BOWL
    if x <= cx and abs(math.hypot(x - cx, y - cy) - r) < width:
        return 1.0
    return 0.0


def nearest(rgb):
    r, g, b = rgb
    best, best_d = 0, None
    for i, (pr, pg, pb) in enumerate(PALETTE):
        d = 2 * (r - pr) ** 2 + 4 * (g - pg) ** 2 + 3 * (b - pb) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def render():
    rows = []
    for py in range(HEIGHT):
        row = []
        for px in range(WIDTH):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SUPER):
                for sx in range(SUPER):
                    c = sample(px + (sx + 0.5) / SUPER, py + (sy + 0.5) / SUPER)
                    for k in range(3):
                        acc[k] += c[k]
            n = SUPER * SUPER
            row.append(nearest(tuple(v / n for v in acc)))
        rows.append(row)
    return rows


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    dib = packed_dib(render(), PALETTE, 8)
    assert len(dib) == 5992, len(dib)
    with open(sys.argv[1], 'wb') as f:
        f.write(bmp_file(dib, PALETTE))


if __name__ == '__main__':
    main()
