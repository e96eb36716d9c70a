"""Geometry, colour and file-writing helpers shared by the image generators.

Standard library only. The writers produce uncompressed bottom-up DIBs: BMP
files with 4- or 8-bit colour tables and ICO files with 4-bit or 32-bit
images, each followed by its AND mask.
"""
import math
import struct

# The classic 16-colour palette.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

PIXELS_PER_METRE = 2835  # 72 dpi


def inside_polygon(x, y, pts):
    """Even-odd rule."""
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
    """Distance from a point to the segment a-b."""
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def mix(c0, c1, t):
    """Blend of two colours, t clamped to [0, 1]; components stay fractional."""
    t = max(0.0, min(1.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def colour_table(palette):
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)


def info_header(width, height, bits, image_size, colours=0, important=0, resolution=0):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, image_size,
                       resolution, resolution, colours, important)


def indexed_rows(rows, bits):
    """Rows of palette indices, top to bottom, packed bottom-up at 4 or 8 bits per pixel."""
    width = len(rows[0])
    stride = (width * bits + 31) // 32 * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        if bits == 8:
            line[:width] = bytes(row)
        else:
            for x, p in enumerate(row):
                line[x // 2] |= p << 4 if x % 2 == 0 else p
        data += line
    return bytes(data)


def and_mask(transparent_rows):
    """Rows of booleans (True: transparent), top to bottom, as a bottom-up 1-bit mask."""
    width = len(transparent_rows[0])
    stride = (width + 31) // 32 * 4
    data = bytearray()
    for row in reversed(transparent_rows):
        line = bytearray(stride)
        for x, clear in enumerate(row):
            if clear:
                line[x // 8] |= 0x80 >> (x % 8)
        data += line
    return bytes(data)


def packed_dib(rows, palette, bits, important=0):
    """Header, colour table and pixels of an indexed bitmap, as stored after a BMP file header."""
    pixels = indexed_rows(rows, bits)
    header = info_header(len(rows[0]), len(rows), bits, len(pixels), len(palette), important, PIXELS_PER_METRE)
    return header + colour_table(palette) + pixels


def bmp_file(dib, palette):
    """A BMP file: the file header followed by a packed DIB with that colour table."""
    offset = 14 + 40 + 4 * len(palette)
    return struct.pack('<2sIHHI', b'BM', 14 + len(dib), 0, 0, offset) + dib


def indexed_icon_image(rows, palette, bits):
    """An icon image of palette indices, None for transparent pixels."""
    size = len(rows)
    xor = indexed_rows([[0 if c is None else c for c in row] for row in rows], bits)
    mask = and_mask([[c is None for c in row] for row in rows])
    return info_header(size, 2 * size, bits, len(xor) + len(mask), len(palette)) + colour_table(palette) + xor + mask


def rgba_icon_image(rows):
    """A 32-bit icon image of (r, g, b, a) pixels; alpha 0 is transparent in the mask too."""
    size = len(rows)
    xor = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask = and_mask([[p[3] == 0 for p in row] for row in rows])
    return info_header(size, 2 * size, 32, len(xor) + len(mask)) + bytes(xor) + mask


def icon_file(images):
    """An ICO file from (size, colours, bits, image) entries, colours 0 for 32-bit images."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b''
    for size, colours, bits, image in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, 1, bits, len(image), offset + len(body))
        body += image
    return out + body
