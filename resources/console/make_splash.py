#!/usr/bin/env python3
"""Draws the console's built-in splash picture (IDB_PIC_SPLASH_IMAGE): 500x330 pixels, a blue
gradient with a lighter band where the start-up progress runs. Run it from any folder to remake
splash.png beside it; it needs nothing beyond Python's standard library."""

import os
import struct
import zlib

WIDTH, HEIGHT = 500, 330
TOP, BOTTOM = (0x1B, 0x3A, 0x5C), (0x36, 0x5F, 0x91)
BAND = (255, 300)  # rows of the lighter band


def pixel(y):
    t = y / (HEIGHT - 1)
    colour = [round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM)]
    if BAND[0] <= y < BAND[1]:
        colour = [min(255, c + 40) for c in colour]
    return bytes(colour)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b"".join(b"\0" + pixel(y) * WIDTH for y in range(HEIGHT))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "splash.png"), "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
