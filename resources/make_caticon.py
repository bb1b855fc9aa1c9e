#!/usr/bin/env python3
"""Draws caticon.ico: flames on a near-black red ground, 32x32 in 16 colours.

The icon file holds one 4-bit BMP image with an all-zero AND mask, so every
pixel is opaque. Only + - * / on floats are used, which IEEE 754 rounds the
same way everywhere, so the output is the same byte for byte on every machine.

The same drawing, in the same 16 colours, gives the desktop's icons at the
other sizes: the flames are measured on a 32-pixel grid, and each size
samples that grid at its own pixel centres. Below 32 pixels each pixel
averages 4x4 samples, so thin tongues fade instead of vanishing.

Usage: make_caticon.py [OUTPUT]   (default: caticon.ico beside this script)
       make_caticon.py --icons DIR   (DIR/NxN.png for every size in ICON_SIZES)
"""

import os
import struct
import sys
import zlib

SIZE = 32

# From near-black red through red and orange to yellow: red >= green >= blue.
PALETTE = [
    (24, 0, 0), (48, 2, 0), (76, 6, 0), (104, 10, 0),
    (134, 16, 0), (164, 24, 0), (192, 36, 0), (218, 54, 0),
    (238, 78, 0), (250, 104, 0), (255, 132, 4), (255, 160, 10),
    (255, 188, 18), (255, 214, 30), (255, 236, 56), (255, 252, 112),
]

# Tongues of flame: base centre x, half width at the base, height in pixels,
# and how far the tip leans sideways.
TONGUES = [
    (16.0, 8.0, 30.0, -3.0),
    (8.5, 6.0, 21.0, -4.0),
    (24.0, 6.0, 24.0, 4.0),
    (2.5, 4.0, 12.0, -2.0),
    (29.5, 4.0, 14.0, 2.0),
    (12.0, 3.5, 25.0, 2.5),
    (20.5, 3.5, 27.0, -2.0),
]


# The sizes of the desktop's icon theme.
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def heat(x, y):
    """Heat 0..1 at column x, row y of the 32-pixel grid (row 0 on top);
    x and y may have fractions, and x + 0.5 is the centre of a pixel."""
    px = x + 0.5
    rise = SIZE - 0.5 - y          # height above the bottom edge
    best = 0.0
    for base, half_width, height, lean in TONGUES:
        f = rise / height
        if f >= 1.0:
            continue
        # The tip bends sideways; the body swells a little above the base
        # and narrows to a point.
        axis = base + lean * f * f
        width = half_width * (1.0 - f) * (1.0 + 0.8 * f)
        d = abs(px - axis) / width
        if d >= 1.0:
            continue
        # Hot along the axis and low down, cooling towards edges and tip.
        h = 1.25 * (1.0 - d * d) * (1.0 - 0.8 * f)
        best = max(best, h)
    # A glowing bed along the bottom.
    best = max(best, 1.0 - rise / 5.0)
    # Darker towards the sides of the picture.
    side = abs(px - SIZE / 2) / (SIZE / 2)
    return max(0.0, min(1.0, best) * (1.0 - 0.4 * side * side))


def sampled_heat(x, y, size):
    """Heat of pixel (x, y) of a size x size picture of the same flames."""
    if size == SIZE:
        return heat(x, y)
    step = SIZE / size             # grid units a pixel
    n = 4 if size < SIZE else 1    # samples a side
    total = 0.0
    for j in range(n):
        for i in range(n):
            gx = (x + (i + 0.5) / n) * step - 0.5
            gy = (y + (j + 0.5) / n) * step - 0.5
            total += heat(gx, gy)
    return total / (n * n)


def pixels(size=SIZE):
    """Palette indices, rows top to bottom."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            index = int(sampled_heat(x, y, size) * 15.0 + 0.5)
            row.append(min(15, max(0, index)))
        rows.append(row)
    return rows


def ico_bytes():
    colour_stride = SIZE // 2      # 4 bits a pixel, already a multiple of 4
    mask_stride = 4                # 32 bits a row
    image_size = colour_stride * SIZE + mask_stride * SIZE
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 4, 0,
                         image_size, 0, 0, 0, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0)
                       for r, g, b in PALETTE)
    colour = bytearray()
    for row in reversed(pixels()):  # bottom row first
        for x in range(0, SIZE, 2):
            colour.append(row[x] << 4 | row[x + 1])
    mask = bytes(mask_stride * SIZE)
    bitmap = header + palette + bytes(colour) + mask
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4,
                        len(bitmap), 6 + 16)
    return directory + entry + bitmap


def png_bytes(size):
    """A 4-bit palette PNG of the flames at this size, opaque."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
    header = struct.pack('>IIBBBBB', size, size, 4, 3, 0, 0, 0)
    palette = b''.join(struct.pack('BBB', r, g, b) for r, g, b in PALETTE)
    raw = bytearray()
    for row in pixels(size):
        raw.append(0)              # no filter
        for x in range(0, size, 2):
            raw.append(row[x] << 4 | (row[x + 1] if x + 1 < size else 0))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'PLTE', palette) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if len(sys.argv) == 3 and sys.argv[1] == '--icons':
        for size in ICON_SIZES:
            name = os.path.join(sys.argv[2], '%dx%d.png' % (size, size))
            with open(name, 'wb') as f:
                f.write(png_bytes(size))
        return
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'caticon.ico')
    with open(out, 'wb') as f:
        f.write(ico_bytes())


if __name__ == '__main__':
    main()
