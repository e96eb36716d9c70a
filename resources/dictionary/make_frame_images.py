#!/usr/bin/env python3
"""Draws the main window's pictures: toolbar strip 128 (four 17 x 15 buttons),
the View menu's check mark 174, the program icon 128 and the dictionary
file icon 129. Pixel art on the classic 16-colour palette; the icons hold
16, 32 and 64 pixel images (64 is the 32 one doubled, so it stays crisp).
Run it from this folder; the outputs are committed."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools'))
from imaging import VGA16, bmp_file, icon_file, packed_dib, rgba_icon_image  # noqa: E402

# One letter per palette entry; '.' is the button face (light grey).
KEY = {'k': 0, 'R': 1, 'G': 2, 'o': 3, 'n': 4, 'p': 5, 't': 6, '.': 7, 'g': 8, 'r': 9, 'l': 10, 'y': 11,
       'b': 12, 'm': 13, 'c': 14, 'w': 15}


def rows(art, width, height):
    lines = [l for l in art.strip('\n').split('\n')]
    assert len(lines) == height, (len(lines), height)
    out = []
    for l in lines:
        l = l.strip()
        assert len(l) == width, (l, len(l), width)
        out.append([KEY[c] for c in l])
    return out


NEW = """
.................
...kkkkkkkk......
...kwwwwwwkk.....
...kwwwwwwkwk....
...kwwwwwwkkkk...
...kwwwwwwwwwk...
...kwggggggwwk...
...kwwwwwwwwwk...
...kwggggggwwk...
...kwwwwwwwwwk...
...kwggggggwwk...
...kwwwwwwwwwk...
...kwwwwwwwwwk...
...kkkkkkkkkkk...
.................
"""
OPEN = """
.................
.................
..kkkk...........
.kyyyyk..........
kyyyyyykkkkkkk...
kywwwwwwwwwwwk...
kywkkkkkkkkkkkkk.
kywkooooooooooook
kykoooooooooooook
kykoooooooooooko.
kkoooooooooooook.
kkoooooooooooko..
kkkkkkkkkkkkkk...
.................
.................
"""
SAVE = """
.................
..kkkkkkkkkkkkk..
..knkwwwwwwwkgk..
..knkwwwwwwwknk..
..knkwggggwwknk..
..knkwwwwwwwknk..
..knnkkkkkkknnk..
..knnnnnnnnnnnk..
..knnkkkkkkknnk..
..knnkgwwkkknnk..
..knnkgwwkkknnk..
..knnkgwwkkknnk..
..kkkkkkkkkkkkk..
.................
.................
"""
ABOUT = """
.................
......kkkkk......
....kkbbbbbkk....
...kbbbwwwbbbk...
...kbbwbbbwbbk...
..kbbbbbbbwbbbk..
..kbbbbbbwbbbbk..
..kbbbbbwbbbbbk..
..kbbbbbwbbbbbk..
...kbbbbbbbbbk...
...kbbbbwbbbbk...
....kkbbbbbkk....
......kkkkk......
.................
.................
"""
CHECK = """
...............
...............
...............
...........k...
..........kk...
.........kkk...
..k.....kkk....
..kk...kkk.....
..kkk.kkk......
...kkkkk.......
....kkk........
.....k.........
...............
...............
...............
"""


def bmp4(pixels):
    """A 16-colour bottom-up bitmap file with the classic palette."""
    return bmp_file(packed_dib(pixels, VGA16, 4, important=16), VGA16)


def strip(*pictures):
    return [sum((p[y] for p in pictures), []) for y in range(len(pictures[0]))]


# ---- icons: drawn on an RGBA canvas --------------------------------------

class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[None] * size for _ in range(size)]

    def put(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, line=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                c = line if (edge and line) else fill
                if c:
                    self.put(x, y, c)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.put(x, y, c)

    def glyph(self, x, y, art, c):
        for dy, l in enumerate(art):
            for dx, ch in enumerate(l):
                if ch == '#':
                    self.put(x + dx, y + dy, c)

    def doubled(self):
        d = Canvas(self.size * 2)
        for y in range(self.size):
            for x in range(self.size):
                for j in (0, 1):
                    for i in (0, 1):
                        d.px[2 * y + j][2 * x + i] = self.px[y][x]
        return d


BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 248, 236, 255)
GREY = (128, 128, 128, 255)
SILVER = (192, 192, 192, 255)
NAVY = (24, 48, 128, 255)
BLUE = (40, 96, 200, 255)
RED = (200, 24, 24, 255)
GOLD = (224, 176, 32, 255)

A5 = [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"]
YA5 = [" ####", "#   #", "#   #", " ####", "  # #", " #  #", "#   #"]
A3 = [" # ", "# #", "###", "# #"]
YA3 = [" ##", "# #", " ##", "# #"]


def book(c, x0, y0, w, h, letters=True):
    """An open book: navy cover, two cream pages, a gold ribbon, A | Я."""
    mid = x0 + w // 2
    c.rect(x0, y0 + 2, x0 + w - 1, y0 + h - 1, fill=NAVY, line=BLACK)
    c.rect(x0 + 1, y0, mid - 1, y0 + h - 3, fill=PAPER, line=GREY)
    c.rect(mid, y0, x0 + w - 2, y0 + h - 3, fill=PAPER, line=GREY)
    for y in range(y0, y0 + h - 1):
        c.put(mid, y, BLACK)
    if letters and w >= 24:
        c.glyph(x0 + 4, y0 + 3, A5, BLACK)
        c.glyph(mid + 4, y0 + 3, YA5, RED)
        for yy in range(y0 + 12, y0 + h - 5, 3):
            c.hline(x0 + 4, mid - 3, yy, SILVER)
            c.hline(mid + 3, x0 + w - 5, yy, SILVER)
        for y in range(y0 + h - 4, y0 + h + 1):
            c.put(mid + 2, y, GOLD)
    elif letters:
        c.glyph(x0 + 2, y0 + 2, A3, BLACK)
        c.glyph(mid + 2, y0 + 2, YA3, RED)


def app_icon(size):
    c = Canvas(size)
    if size == 32:
        book(c, 1, 5, 30, 22)
    else:
        book(c, 0, 3, 16, 11)
    return c


def doc_icon(size):
    c = Canvas(size)
    if size == 32:
        # A page with a folded corner, a small open book on it.
        c.rect(5, 1, 26, 30, fill=WHITE, line=BLACK)
        for i in range(7):
            for j in range(7 - i):
                c.put(26 - j, 1 + i, None)
        for i in range(7):
            c.put(20 + i, 1 + i, BLACK)
            c.put(20, 1 + i, BLACK)
            c.put(20 + i, 7, BLACK)
        for y in range(2, 7):
            for x in range(21, 20 + (y - 1)):
                c.put(x, y, SILVER)
        book(c, 8, 11, 16, 11)
        c.hline(8, 23, 25, SILVER)
        c.hline(8, 20, 27, SILVER)
    else:
        c.rect(2, 0, 13, 15, fill=WHITE, line=BLACK)
        for i in range(4):
            for j in range(4 - i):
                c.put(13 - j, i, None)
        for i in range(4):
            c.put(10 + i, i, BLACK)
            c.put(10, i, BLACK)
            c.put(10 + i, 3, BLACK)
        c.rect(4, 6, 11, 12, fill=NAVY, line=BLACK)
        c.rect(5, 5, 7, 10, fill=PAPER, line=GREY)
        c.rect(8, 5, 10, 10, fill=PAPER, line=GREY)
    return c


def ico(canvases):
    """An icon file of 32-bit images with their AND masks."""
    transparent = (0, 0, 0, 0)
    return icon_file([(c.size, 0, 32, rgba_icon_image([[p or transparent for p in row] for row in c.px]))
                      for c in canvases])


def main():
    pictures = [rows(a, 17, 15) for a in (NEW, OPEN, SAVE, ABOUT)]
    open('Toolbar.bmp', 'wb').write(bmp4(strip(*pictures)))
    open('MenuCheck.bmp', 'wb').write(bmp4(rows(CHECK, 15, 15)))
    for name, draw in (('Dictionary.ico', app_icon), ('Document.ico', doc_icon)):
        big = draw(32)
        open(name, 'wb').write(ico([draw(16), big, big.doubled()]))


if __name__ == '__main__':
    main()
