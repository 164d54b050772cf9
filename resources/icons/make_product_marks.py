#!/usr/bin/env python3
"""Draws the console's own pictures for the product marks that the icon theme has nothing for:
one 32x32 PNG per image id, a coloured disc with the product's initial in white. Run it from
any folder to remake the PNGs beside it; it needs nothing beyond Python's standard library."""

import os
import struct
import zlib

SIZE = 32
SAMPLES = 4  # per pixel and axis, for smooth edges

# Image id, file name, initial, disc colour (red, green, blue).
MARKS = [
    (33962, "quorvel", "Q", (0x2E, 0x7D, 0x32)),
    (34141, "hollimar", "H", (0x15, 0x65, 0xC0)),
    (34109, "brindlemoor", "B", (0x8E, 0x24, 0xAA)),
    (34110, "pellucor", "P", (0xEF, 0x6C, 0x00)),
]

# 5x7 glyphs, one string per row, '#' for ink.
GLYPHS = {
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
}
SCALE = 3  # glyph cell size in pixels


def coverage(x, y, inside):
    hits = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def draw(initial, colour):
    centre, radius = SIZE / 2, SIZE / 2 - 1
    glyph = GLYPHS[initial]
    left = (SIZE - 5 * SCALE) // 2
    top = (SIZE - 7 * SCALE) // 2

    def in_disc(px, py):
        return (px - centre) ** 2 + (py - centre) ** 2 <= radius ** 2

    def in_glyph(px, py):
        col, row = int((px - left) // SCALE), int((py - top) // SCALE)
        return 0 <= row < 7 and 0 <= col < 5 and glyph[row][col] == "#"

    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter type: none
        for x in range(SIZE):
            disc = coverage(x, y, in_disc)
            ink = coverage(x, y, in_glyph)
            r, g, b = (round(c + (255 - c) * ink) for c in colour)
            row += bytes([r, g, b, round(255 * disc)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for image_id, name, initial, colour in MARKS:
        path = os.path.join(folder, f"{image_id}_{name}.png")
        with open(path, "wb") as out:
            out.write(png(draw(initial, colour)))


if __name__ == "__main__":
    main()
