#!/usr/bin/env python3
"""Draws the four arrows of the skin's scroll bars: resources/x/up.png, down.png, left.png and
right.png, small triangles in the skin's ink colour on a transparent ground, sampled 4 x 4
times per pixel for smooth edges. The skin (resources/x/o.cjs) names them as skin:up.png and
so on. Run it from anywhere.
"""

import os
import struct
import zlib

SIZE = 9
SAMPLES = 4
INK = (0x52, 0x60, 0x6d)


def inside_up(x, y):
    """The triangle pointing up: apex at the top middle, base near the bottom."""
    top, bottom = 2.0, 7.0
    if y < top or y > bottom:
        return False
    half = (y - top) / (bottom - top) * 3.5
    return abs(x - SIZE / 2) <= half


def render(turn):
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    hits += inside_up(*turn(x, y))
            row.append(INK + (round(255 * hits / (SAMPLES * SAMPLES)),))
        rows.append(row)
    return rows


def png(pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack(
            '>I', zlib.crc32(kind + data) & 0xffffffff)
    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw)))
            + chunk(b'IEND', b''))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, '..', 'resources', 'x')
    os.makedirs(out, exist_ok=True)
    # Each arrow is the upward one seen through a turn of the picture.
    turns = {
        'up': lambda x, y: (x, y),
        'down': lambda x, y: (x, SIZE - y),
        'left': lambda x, y: (y, x),
        'right': lambda x, y: (y, SIZE - x),
    }
    for name, turn in turns.items():
        with open(os.path.join(out, name + '.png'), 'wb') as f:
            f.write(png(render(turn)))


if __name__ == '__main__':
    main()
