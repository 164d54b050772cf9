#!/usr/bin/env python3
"""Draws the four 16 x 16 row icons of the CHAP permission lists: a key, blue for a target's own
permission and green for one of the whole server, with a second key for mutual CHAP."""
import struct
import zlib
from pathlib import Path

COLOURS = {265: (40, 90, 200), 267: (40, 90, 200), 266: (30, 140, 60), 280: (30, 140, 60)}
MUTUAL = {267, 280}


def key_pixels(colour, mutual):
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            ring = (x - 4) ** 2 + (y - 5) ** 2
            on = 4 <= ring <= 12 or (y == 5 and 7 <= x <= 14) or (x in (11, 14) and 5 <= y <= 7)
            if mutual:
                on = on or ((x - 11) ** 2 + (y - 12) ** 2 <= 5 and y >= 10)
            row.append(colour + (255,) if on else (0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


for icon, colour in COLOURS.items():
    Path(__file__).with_name(f"{icon}.png").write_bytes(png(key_pixels(colour, icon in MUTUAL)))
