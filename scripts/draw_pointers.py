#!/usr/bin/env python3
"""Draws Calvenor's two pointer files: the hand shown over push buttons (HAND-M.CUR, a Windows
cursor file) and the drag pointer of the file list (drag.ico, a Windows icon file).

Each picture is a stack of shapes; a shape is a union of capsules and rounded rectangles given
by signed distance, painted with an outline band and a fill, and sampled 4 x 4 times per pixel
for smooth edges. Run it from anywhere; it rewrites resources/HAND-M.CUR and resources/drag.ico,
and with --preview DIR also writes enlarged PNG previews there.
"""

import math
import os
import struct
import sys
import zlib

SIZE = 32
SAMPLES = 4


def capsule(ax, ay, bx, by, r):
    def distance(x, y):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - r
    return distance


def rounded_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return distance


def union(*parts):
    return lambda x, y: min(part(x, y) for part in parts)


def over(top, bottom):
    """Composites one straight-alpha RGBA colour over another."""
    ta = top[3] / 255.0
    ba = bottom[3] / 255.0
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    rgb = [(top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)]
    return (round(rgb[0]), round(rgb[1]), round(rgb[2]), round(a * 255))


def render(shapes):
    """shapes: (distance, fill, outline, outline_width), painted in order, last on top."""
    pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for py in range(SIZE):
        for px in range(SIZE):
            accumulated = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    colour = (0, 0, 0, 0)
                    for distance, fill, outline, width in shapes:
                        d = distance(x, y)
                        if d < 0:
                            colour = over(fill, colour)
                        elif d < width:
                            colour = over(outline, colour)
                    a = colour[3] / 255.0
                    for i in range(3):
                        accumulated[i] += colour[i] * a
                    accumulated[3] += a
            n = SAMPLES * SAMPLES
            alpha = accumulated[3] / n
            if alpha == 0:
                pixels[py][px] = (0, 0, 0, 0)
            else:
                pixels[py][px] = tuple(round(accumulated[i] / accumulated[3]) for i in range(3)) + (
                    round(alpha * 255),)
    return pixels


def dib(pixels):
    """The bitmap of an icon or cursor entry: header, 32-bit colours and the AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for r, g, b, a in row:
            colours += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
        mask += bits.to_bytes(SIZE // 8, 'big')
    return header + bytes(colours) + bytes(mask)


def icon_file(pixels, resource_type, hot_spot=None):
    image = dib(pixels)
    if resource_type == 2:
        fields = hot_spot
    else:
        fields = (1, 32)
    directory = struct.pack('<HHH', 0, resource_type, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, fields[0], fields[1], len(image), 6 + 16)
    return directory + entry + image


def png(pixels, scale):
    raw = bytearray()
    for row in pixels:
        for _ in range(scale):
            raw.append(0)
            for r, g, b, a in row:
                # Previews show transparency as a light checker.
                raw += bytes(over((r, g, b, a), (230, 230, 230, 255))[:3]) * scale
    width = height = SIZE * scale

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack(
            '>I', zlib.crc32(kind + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw))) + chunk(b'IEND', b''))


WHITE = (255, 255, 255, 255)
INK = (20, 24, 32, 255)


def hand():
    """A pointing hand: the index finger up, its tip the hot spot."""
    palm = rounded_rect(9.2, 15.5, 27.2, 30.0, 4.5)
    middle = capsule(16.6, 12.2, 16.6, 19.0, 2.45)
    ring = capsule(20.9, 13.2, 20.9, 19.5, 2.35)
    little = capsule(24.9, 15.0, 24.9, 20.5, 2.15)
    index = capsule(12.4, 3.2, 12.4, 19.0, 2.5)
    thumb = capsule(10.2, 23.0, 5.2, 17.6, 2.4)
    cuff_line = capsule(13.0, 27.2, 23.5, 27.2, 0.01)
    shapes = [(palm, WHITE, INK, 1.3), (little, WHITE, INK, 1.2), (ring, WHITE, INK, 1.2),
              (middle, WHITE, INK, 1.2), (index, WHITE, INK, 1.3), (thumb, WHITE, INK, 1.3),
              (cuff_line, INK, (150, 156, 166, 255), 0.7)]
    return render(shapes), (12, 0)


def drag():
    """A sheet of rows with a double-headed arrow: this file moves up or down the list."""
    sheet = rounded_rect(3.5, 3.5, 19.5, 28.5, 2.0)
    rows = union(*(capsule(7.5, y, 15.5, y, 0.55) for y in (9.5, 13.5, 17.5, 21.5)))
    arrow = union(capsule(25.5, 8.5, 25.5, 23.5, 1.25),
                  capsule(25.5, 5.5, 21.8, 9.4, 1.25), capsule(25.5, 5.5, 29.2, 9.4, 1.25),
                  capsule(25.5, 26.5, 21.8, 22.6, 1.25), capsule(25.5, 26.5, 29.2, 22.6, 1.25))
    blue = (47, 111, 189, 255)
    shapes = [(sheet, WHITE, (27, 63, 110, 255), 1.3), (rows, (122, 153, 194, 255), WHITE, 0.0),
              (arrow, blue, WHITE, 1.1)]
    return render(shapes)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, '..', 'resources')
    os.makedirs(out, exist_ok=True)
    hand_pixels, hot_spot = hand()
    drag_pixels = drag()
    with open(os.path.join(out, 'HAND-M.CUR'), 'wb') as f:
        f.write(icon_file(hand_pixels, 2, hot_spot))
    with open(os.path.join(out, 'drag.ico'), 'wb') as f:
        f.write(icon_file(drag_pixels, 1))
    if len(sys.argv) == 3 and sys.argv[1] == '--preview':
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, pixels in (('hand', hand_pixels), ('drag', drag_pixels)):
            with open(os.path.join(sys.argv[2], name + '.png'), 'wb') as f:
                f.write(png(pixels, 8))


if __name__ == '__main__':
    main()
