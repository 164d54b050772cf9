#!/usr/bin/env python3
"""Draws the four 16x16 task-state icons of the wizards' verification list: waiting (a grey
ring), running (a blue arrow), succeeded (a green tick) and failed (a red cross), one PNG per
icon id. Run it from any folder to remake the PNGs beside it; it needs only Python's standard
library."""

import math
import os
import struct
import zlib

SIZE = 16
SAMPLES = 4  # per pixel and axis, for smooth edges


def near_segment(px, py, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= width / 2


def ring(x, y):
    return 4.0 <= math.hypot(x - 8, y - 8) <= 6.5


def arrow(x, y):
    shaft = 3 <= x <= 9 and 6.5 <= y <= 9.5
    head = 8 <= x <= 13.5 and abs(y - 8) <= (13.5 - x) * 0.9
    return shaft or head


def tick(x, y):
    return near_segment(x, y, 3, 8.5, 6.5, 12, 2.6) or near_segment(x, y, 6.5, 12, 13, 4, 2.6)


def cross(x, y):
    return near_segment(x, y, 4, 4, 12, 12, 2.6) or near_segment(x, y, 12, 4, 4, 12, 2.6)


# Icon id, shape, colour (red, green, blue).
ICONS = [
    (33881, ring, (0x80, 0x80, 0x80)),
    (33883, arrow, (0x15, 0x65, 0xC0)),
    (33879, tick, (0x2E, 0x7D, 0x32)),
    (33880, cross, (0xC6, 0x28, 0x28)),
]


def coverage(x, y, inside):
    hits = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for icon_id, shape, (r, g, b) in ICONS:
        rows = []
        for y in range(SIZE):
            row = []
            for x in range(SIZE):
                row += [r, g, b, round(255 * coverage(x, y, shape))]
            rows.append(row)
        with open(os.path.join(here, "%d.png" % icon_id), "wb") as out:
            out.write(png(rows))


if __name__ == "__main__":
    main()
