#!/usr/bin/env python3
"""Writes the size x size image of an icon file (32-bit entries) as a PNG:
extract_icon.py <icon.ico> <size> <out.png>. Used to install the icons into
the hicolor theme."""
import struct
import sys
import zlib


def main(path, size, out):
    data = open(path, 'rb').read()
    _, _, count = struct.unpack_from('<HHH', data, 0)
    for i in range(count):
        w, h, _, _, _, bpp, length, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
        w = w or 256
        if w != size or bpp != 32:
            continue
        pixels = data[offset + 40: offset + 40 + w * w * 4]
        rows = []
        for y in range(w - 1, -1, -1):
            line = bytearray(b'\0')
            for x in range(w):
                b, g, r, a = pixels[(y * w + x) * 4:(y * w + x) * 4 + 4]
                line += bytes((r, g, b, a))
            rows.append(bytes(line))
        def chunk(kind, body):
            return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, w, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
        open(out, 'wb').write(png)
        return 0
    sys.stderr.write('%s has no %d pixel image\n' % (path, size))
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3]))
