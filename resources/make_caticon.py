#!/usr/bin/env python3
"""Draws caticon.ico: flames on a near-black red ground, 32x32 in 16 colours.

The icon file holds one 4-bit BMP image with an all-zero AND mask, so every
pixel is opaque. Only + - * / on floats are used, which IEEE 754 rounds the
same way everywhere, so the output is the same byte for byte on every machine.

Usage: make_caticon.py [OUTPUT]   (default: caticon.ico beside this script)
"""

import os
import struct
import sys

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


def heat(x, y):
    """Heat 0..1 of the pixel at column x, row y (row 0 on top)."""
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


def pixels():
    """Palette indices, rows top to bottom."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            index = int(heat(x, y) * 15.0 + 0.5)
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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'caticon.ico')
    with open(out, 'wb') as f:
        f.write(ico_bytes())


if __name__ == '__main__':
    main()
