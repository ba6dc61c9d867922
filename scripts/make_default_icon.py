#!/usr/bin/env python3
"""Draw the maker's default icon: a 1024 x 1024 RGBA PNG.

A rounded square with a vertical gradient carries a white "V" mark with a soft
shadow. Shapes are drawn from signed distances, which gives anti-aliased edges
without an image library. Usage: make_default_icon.py [output.png]
(default: maker/assets/app.png in this repository).
"""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 1024
MARGIN = 100  # transparent border, as desktop icons leave around their body
RADIUS = 185  # corner radius of the rounded square
TOP_COLOUR = (38, 166, 220)
BOTTOM_COLOUR = (48, 56, 65)
MARK_COLOUR = (255, 255, 255)
STROKE = 58  # half the width of the mark's strokes
# The mark: two strokes meeting at the bottom.
MARK_SEGMENTS = (((340.0, 330.0), (512.0, 706.0)), ((684.0, 330.0), (512.0, 706.0)))
SHADOW_OFFSET = 14.0
SHADOW_SOFTNESS = 26.0
SHADOW_STRENGTH = 0.30


def rounded_square_distance(x, y):
    """Signed distance from (x, y) to the rounded square (negative inside)."""
    centre = SIZE / 2
    half = SIZE / 2 - MARGIN
    qx = abs(x - centre) - (half - RADIUS)
    qy = abs(y - centre) - (half - RADIUS)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - RADIUS


def segment_distance(x, y, a, b):
    """Distance from (x, y) to the segment a-b."""
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def mark_distance(x, y):
    """Signed distance from (x, y) to the mark (negative inside)."""
    return min(segment_distance(x, y, a, b) for a, b in MARK_SEGMENTS) - STROKE


def coverage(distance):
    """Share of a pixel covered by a shape, from the distance at its centre."""
    return min(max(0.5 - distance, 0.0), 1.0)


def smoothstep(edge0, edge1, value):
    t = min(max((value - edge0) / (edge1 - edge0), 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def render_pixel(x, y, row_colour):
    """The straight-alpha RGBA value of the pixel whose centre is (x, y)."""
    body = coverage(rounded_square_distance(x, y))
    if body == 0.0:
        return (0, 0, 0, 0)
    colour = row_colour
    shadow = 1.0 - smoothstep(-SHADOW_SOFTNESS, SHADOW_SOFTNESS, mark_distance(x, y - SHADOW_OFFSET))
    if shadow > 0.0:
        colour = mix(colour, (0, 0, 0), shadow * SHADOW_STRENGTH)
    mark = coverage(mark_distance(x, y))
    if mark > 0.0:
        colour = mix(colour, MARK_COLOUR, mark)
    r, g, b = (round(c) for c in colour)
    return (r, g, b, round(body * 255))


def render():
    """Rows of RGBA bytes, top to bottom."""
    # Only this box can hold the mark or its shadow; elsewhere skip the distance maths.
    reach = STROKE + SHADOW_SOFTNESS + SHADOW_OFFSET + 2
    mark_left = min(p[0] for seg in MARK_SEGMENTS for p in seg) - reach
    mark_right = max(p[0] for seg in MARK_SEGMENTS for p in seg) + reach
    mark_top = min(p[1] for seg in MARK_SEGMENTS for p in seg) - reach
    mark_bottom = max(p[1] for seg in MARK_SEGMENTS for p in seg) + reach
    rows = []
    for y in range(SIZE):
        cy = y + 0.5
        t = min(max((cy - MARGIN) / (SIZE - 2 * MARGIN), 0.0), 1.0)
        row_colour = mix(TOP_COLOUR, BOTTOM_COLOUR, t)
        plain = tuple(round(c) for c in row_colour) + (255,)
        row = bytearray()
        for x in range(SIZE):
            cx = x + 0.5
            inner = SIZE / 2 - MARGIN - RADIUS
            near_edge = abs(cx - SIZE / 2) > inner or abs(cy - SIZE / 2) > inner
            near_mark = mark_left <= cx <= mark_right and mark_top <= cy <= mark_bottom
            if near_edge or near_mark:
                row.extend(render_pixel(cx, cy, row_colour))
            else:
                row.extend(plain)
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows, width, height):
    """An 8-bit RGBA PNG; each row uses the "up" filter, which suits a vertical gradient."""
    raw = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        raw.append(2)
        raw.extend((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + png_chunk(b"IEND", b"")
    )


def main(argv):
    default = Path(__file__).resolve().parent.parent / "maker" / "assets" / "app.png"
    output = Path(argv[1]) if len(argv) > 1 else default
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_bytes(encode_png(render(), SIZE, SIZE))
    print(f"wrote {output} ({output.stat().st_size} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
