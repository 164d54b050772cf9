#!/usr/bin/env python3
"""Draws the console's built-in pictures: the splash (IDB_PIC_SPLASH_IMAGE), 500x330 pixels, a
blue gradient with a lighter band where the start-up progress runs, and the About box's banner
(bitmap 287), 400x82 pixels, the same gradient. Run it from any folder to remake splash.png and
about_banner.png beside it; it needs nothing beyond Python's standard library."""

import os
import struct
import zlib

TOP, BOTTOM = (0x1B, 0x3A, 0x5C), (0x36, 0x5F, 0x91)
SPLASH = (500, 330, (255, 300))  # width, height, rows of the lighter band
BANNER = (400, 82, (0, 0))  # no band


def pixel(y, height, band):
    t = y / (height - 1)
    colour = [round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM)]
    if band[0] <= y < band[1]:
        colour = [min(255, c + 40) for c in colour]
    return bytes(colour)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_picture(name, width, height, band):
    rows = b"".join(b"\0" + pixel(y, height, band) * width for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as out:
        out.write(png)


def main():
    write_picture("splash.png", *SPLASH)
    write_picture("about_banner.png", *BANNER)


if __name__ == "__main__":
    main()
