#!/usr/bin/env python3
"""Draws a seal as a PNG with an alpha channel, written here without any
image library: a red square frame along the image's edges and a red disc in
its middle, transparent in between and around the disc, so that what shows
through the seal is the page under it.

The frame reaches the image's edges, so the drawn seal's extent is the
image's own. Usage: seal_png.py OUT.png [WIDTH [HEIGHT]]
"""
import math
import struct
import sys
import zlib

RED = (200, 16, 46, 255)
CLEAR = (255, 255, 255, 0)


def pixel(width, height, x, y):
    frame = max(2, min(width, height) // 10)
    if x < frame or y < frame or x >= width - frame or y >= height - frame:
        return RED
    radius = min(width, height) * 0.25
    if math.hypot(x - (width - 1) / 2, y - (height - 1) / 2) <= radius:
        return RED
    return CLEAR


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def seal_png(width, height):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows += bytes(pixel(width, height, x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    width = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    height = int(sys.argv[3]) if len(sys.argv) > 3 else width
    with open(sys.argv[1], "wb") as f:
        f.write(seal_png(width, height))


if __name__ == "__main__":
    main()
