#!/usr/bin/env python3
"""Draws the demo's seal image: a small animated GIF (GIF89a), written here
without any image library.

A red seal ring with a white star that turns through eight frames and loops
for ever. Usage: seal_gif.py OUT.gif [SIZE]
"""
import math
import struct
import sys

# Palette: paper, seal red, dark red (the ring's edge), white (the star).
PALETTE = [(255, 255, 255), (200, 16, 46), (120, 8, 24), (255, 255, 255)]
PAPER, RED, DARK, STAR = range(4)
FRAMES = 8
DELAY = 12  # hundredths of a second per frame


def star_points(cx, cy, outer, inner, turn):
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = turn + i * math.pi / 5 - math.pi / 2
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def inside(points, x, y):
    """Even-odd rule: a ray to the right crosses the outline an odd number of times."""
    hit = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def draw(size, frame):
    c = (size - 1) / 2
    star = star_points(c, c, size * 0.30, size * 0.12, frame * 2 * math.pi / (5 * FRAMES))
    pixels = []
    for y in range(size):
        for x in range(size):
            r = math.hypot(x - c, y - c)
            if r > size * 0.48:
                pixels.append(PAPER)
            elif r > size * 0.44:
                pixels.append(DARK)
            elif r > size * 0.38:
                pixels.append(RED)
            elif r > size * 0.35:
                pixels.append(PAPER)
            elif inside(star, x, y):
                pixels.append(STAR)
            else:
                pixels.append(RED)
    return pixels


def lzw(pixels, min_size):
    """GIF's LZW (GIF89a, appendix F): codes grow from min_size + 1 to 12 bits;
    a clear code restarts the table before it would overflow."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def fresh():
        return {(i,): i for i in range(clear)}, end + 1, min_size + 1

    table, next_code, width = fresh()
    emit(clear, width)
    current = (pixels[0],)
    for p in pixels[1:]:
        extended = current + (p,)
        if extended in table:
            current = extended
            continue
        emit(table[current], width)
        if next_code < 4095:
            table[extended] = next_code
            next_code += 1
            # The decoder adds each entry one code later, so the width grows
            # once the entry just added no longer fits the old one.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = fresh()
        current = (p,)
    emit(table[current], width)
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b"\x00")


def seal_gif(size):
    gif = bytearray(b"GIF89a")
    # Logical screen: global colour table of 4 entries (size field 1).
    gif += struct.pack("<HHBBB", size, size, 0x80 | 0x01, 0, 0)
    for rgb in PALETTE:
        gif += bytes(rgb)
    # NETSCAPE2.0 application extension: loop for ever.
    gif += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in range(FRAMES):
        gif += b"\x21\xf9\x04" + struct.pack("<BHBB", 0x04, DELAY, 0, 0)  # keep the frame
        gif += b"\x2c" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        gif += b"\x02" + sub_blocks(lzw(draw(size, frame), 2))
    gif += b"\x3b"
    return bytes(gif)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    size = int(sys.argv[2]) if len(sys.argv) == 3 else 48
    data = seal_gif(size)
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
