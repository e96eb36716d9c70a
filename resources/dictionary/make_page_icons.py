#!/usr/bin/env python3
"""Draws the settings sheet's tab icons as 16-colour ICO files.

icon177.ico, the program page: a sheet of paper with a blue "A" over a red
bar (the dictionary file, the term font and its colour); 32 x 32 and 16 x 16.
icon175.ico, the start-up page: a monitor whose screen shows a green start
arrow; 32 x 32. Both use the 16 standard colours, 4 bits per pixel, with an
AND mask for transparency. Python standard library only, deterministic.

Usage: make_page_icons.py OUTPUT_DIR
"""
import math
import os
import struct
import sys

VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, NAVY, TEAL, SILVER, GREY, RED, LIME, BLUE, WHITE = 0, 1, 2, 4, 6, 7, 8, 9, 10, 12, 15
SUPER = 4


def inside_polygon(x, y, pts):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def seg_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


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


def icon_image(pixels):
    size = len(pixels)
    xor_stride = (size * 4 + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, (xor_stride + and_stride) * size, 0, 0, 16, 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in VGA)
    xor = b''
    mask = b''
    for row in reversed(pixels):
        nibbles = [0 if c is None else c for c in row]
        line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor += line + b'\0' * (xor_stride - len(line))
        bits = 0
        line = b''
        for i, c in enumerate(row):
            bits = (bits << 1) | (1 if c is None else 0)
            if i % 8 == 7:
                line += bytes([bits])
                bits = 0
        mask += line + b'\0' * (and_stride - len(line))
    return header + table + xor + mask


def write_icon(path, images):
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for size, blob in images:
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    with open(path, 'wb') as f:
        f.write(out + b''.join(blobs))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    write_icon(os.path.join(out, 'icon177.ico'),
               [(32, icon_image(render(program_scene, 32))), (16, icon_image(render(program_scene, 16)))])
    write_icon(os.path.join(out, 'icon175.ico'), [(32, icon_image(render(startup_scene, 32)))])


if __name__ == '__main__':
    main()
