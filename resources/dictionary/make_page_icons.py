#!/usr/bin/env python3
"""Draws the settings sheet's tab icons as 16-colour ICO files.

ProgramPage.ico, the program page: a sheet of paper with a blue "A" over a red
bar (the dictionary file, the term font and its colour); 32 x 32 and 16 x 16.
StartupPage.ico, the start-up page: a monitor whose screen shows a green start
arrow; 32 x 32. Both use the 16 standard colours, 4 bits per pixel, with an
AND mask for transparency. Python standard library only, deterministic.

Usage: make_page_icons.py OUTPUT_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools'))
from imaging import VGA16, icon_file, indexed_icon_image, inside_polygon, seg_distance  # noqa: E402

BLACK, MAROON, GREEN, NAVY, TEAL, SILVER, GREY, RED, LIME, BLUE, WHITE = 0, 1, 2, 4, 6, 7, 8, 9, 10, 12, 15
SUPER = 4


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


# Scenes in a 32-unit square; each returns a palette index or None (transparent).
def program_scene(x, y):
    sheet = [(6, 2), (21, 2), (27, 8), (27, 30), (6, 30)]
    fold = [(21, 2), (27, 8), (21, 8)]
    if inside_polygon(x, y, fold):
        return SILVER
    if inside_polygon(x, y, sheet):
        if any(abs(x - ex) < 1.0 for ex in (6.5, 26.5)) or y < 3 or y > 29:
            return BLACK
        if seg_distance(x, y, (21, 2), (27, 8)) < 0.7 or seg_distance(x, y, (21, 2), (21, 8)) < 0.7:
            return BLACK
        for a, b in (((10, 22), (16.5, 6)), ((16.5, 6), (23, 22)), ((12.5, 16), (20.5, 16))):
            if seg_distance(x, y, a, b) < 1.8:
                return BLUE
        if inside_polygon(x, y, rect(9, 24, 24, 27.5)):
            return RED
        return WHITE
    return None


def startup_scene(x, y):
    if inside_polygon(x, y, rect(2, 3, 30, 23)):
        if inside_polygon(x, y, rect(5, 6, 27, 20)):
            if inside_polygon(x, y, [(12, 8), (22, 13), (12, 18)]):
                return LIME
            return NAVY
        return SILVER if y < 21.5 else GREY
    if inside_polygon(x, y, rect(13, 23, 19, 26)):
        return GREY
    if inside_polygon(x, y, rect(7, 26, 25, 29)):
        return SILVER if y < 28 else GREY
    return None


def render(scene, size):
    scale = 32 / size
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            votes = {}
            for sy in range(SUPER):
                for sx in range(SUPER):
                    c = scene((px + (sx + 0.5) / SUPER) * scale, (py + (sy + 0.5) / SUPER) * scale)
                    votes[c] = votes.get(c, 0) + 1
            row.append(max(votes, key=lambda k: (votes[k], -1 if k is None else k)))
        pixels.append(row)
    return pixels


def write_icon(path, scene, sizes):
    images = [(size, 16, 4, indexed_icon_image(render(scene, size), VGA16, 4)) for size in sizes]
    with open(path, 'wb') as f:
        f.write(icon_file(images))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    write_icon(os.path.join(out, 'ProgramPage.ico'), program_scene, [32, 16])
    write_icon(os.path.join(out, 'StartupPage.ico'), startup_scene, [32])


if __name__ == '__main__':
    main()
