#!/usr/bin/env python3
"""Draws the default particle sprite: a white disc whose opacity falls off
smoothly from the centre to nothing at the edge. Writes
data/textures/VeDefaultParticle.png (64 x 64 RGBA) with the standard library alone:

    python3 tools/make-particle-texture.py [output.png]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64


def alpha(x, y):
    c = (SIZE - 1) / 2.0
    r = math.hypot(x - c, y - c) / (SIZE / 2.0)
    if r >= 1.0:
        return 0
    # A soft core with a long glow towards the rim.
    a = (1.0 - r * r) ** 2
    return int(round(255 * a))


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "textures", "VeDefaultParticle.png")
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            row += [255, 255, 255, alpha(x, y)]
        rows.append(row)
    with open(out, "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
