#!/usr/bin/env python3
"""Draws the 16 x 16 icons of the access-rule windows: the entry kinds (an address, a host name,
an initiator name, a target, an interface), the two actions (a green tick, a red cross) and the
order dialog's up and down arrows."""
import struct
import zlib
from pathlib import Path


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


SHAPES = {
    315: ((40, 90, 200), lambda x, y: 2 <= x <= 13 and 3 <= y <= 10 or 6 <= x <= 9 and 11 <= y <= 13),  # address: a screen
    314: ((30, 140, 60), disc(7.5, 7.5, 6)),                                                           # host name: a globe
    316: ((150, 60, 170), lambda x, y: 3 <= x <= 12 and 2 <= y <= 13 and not (5 <= x <= 10 and 4 <= y <= 11)),  # initiator
    311: ((200, 120, 30), lambda x, y: 2 <= x <= 13 and 2 <= y <= 13 and (x + y) % 4 != 0),             # target: a disk
    331: ((90, 90, 90), lambda x, y: 2 <= y <= 5 and 1 <= x <= 14 or 6 <= x <= 9 and 6 <= y <= 13),      # interface: a plug
    312: ((30, 150, 40), lambda x, y: abs(y - (14 - x)) <= 1 and x >= 6 or abs(y - (x + 4)) <= 1 and x < 7),  # allow: tick
    313: ((200, 40, 40), lambda x, y: 2 <= x <= 13 and (abs(x - y) <= 1 or abs(x + y - 15) <= 1)),        # deny: cross
    323: ((60, 60, 60), lambda x, y: 3 <= y <= 12 and abs(x - 7.5) <= (y - 3) * 0.6),                   # up
    324: ((60, 60, 60), lambda x, y: 3 <= y <= 12 and abs(x - 7.5) <= (12 - y) * 0.6),                  # down
}


def png(colour, inside):
    rows = [[colour + (255,) if inside(x, y) else (0, 0, 0, 0) for x in range(16)] for y in range(16)]
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    here = Path(__file__).parent
    for icon, (colour, inside) in SHAPES.items():
        (here / f"{icon}.png").write_bytes(png(colour, inside))
