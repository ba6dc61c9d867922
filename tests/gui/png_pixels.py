"""Reads the pixels of a PNG picture with nothing but the standard library, so
the tests that look at icon colours need no image tools on the machine.

Handles what the tests meet: 8-bit grey, grey + alpha, RGB, RGBA and palette
pictures, not interlaced."""

import struct
import zlib

# Colour type -> samples per pixel.
_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def _chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG picture")
    offset = 8
    while offset + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        yield kind, data[offset + 8:offset + 8 + length]
        offset += 12 + length


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows, previous, offset = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[offset], bytearray(raw[offset + 1:offset + 1 + stride])
        offset += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            line = bytearray((x + y) & 0xFF for x, y in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up_left = previous[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, previous[i], up_left)) & 0xFF
        elif kind != 0:
            raise ValueError("unknown row filter %d" % kind)
        rows.append(line)
        previous = line
    return rows


def rgba_rows(png):
    """The picture as (width, height, rows), each row bytes of R, G, B, A."""
    header, palette, alpha, idat = None, b"", b"", []
    for kind, body in _chunks(png):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat.append(body)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace or colour not in _CHANNELS:
        raise ValueError("unsupported PNG: depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
    rows = _unfilter(zlib.decompress(b"".join(idat)), width, height, _CHANNELS[colour])
    out = []
    for line in rows:
        if colour == 6:
            out.append(bytes(line))
        elif colour == 2:
            out.append(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, len(line), 3)))
        elif colour == 0:
            out.append(b"".join(bytes((g, g, g, 255)) for g in line))
        elif colour == 4:
            out.append(b"".join(bytes((line[i], line[i], line[i], line[i + 1])) for i in range(0, len(line), 2)))
        else:
            out.append(b"".join(palette[3 * p:3 * p + 3] + bytes((alpha[p] if p < len(alpha) else 255,))
                                for p in line))
    return width, height, out


def average_rgb(png):
    """The picture's mean colour over every pixel, alpha left out, rounded."""
    width, height, rows = rgba_rows(png)
    sums = [0, 0, 0]
    for row in rows:
        for channel in range(3):
            sums[channel] += sum(row[channel::4])
    count = width * height
    return tuple(int(total / count + 0.5) for total in sums)


def differing_pixels(png_a, png_b, threshold=48):
    """Where two pictures of one size differ: (count, box) of the pixels whose
    colour moved by more than `threshold` in any channel, box being
    (left, top, right, bottom) around them or None."""
    width, height, rows_a = rgba_rows(png_a)
    size_b = rgba_rows(png_b)
    if size_b[:2] != (width, height):
        raise ValueError(f"pictures of different sizes: {width}x{height} and {size_b[0]}x{size_b[1]}")
    count, box = 0, None
    for y, (row_a, row_b) in enumerate(zip(rows_a, size_b[2])):
        if row_a == row_b:
            continue
        for x in range(width):
            i = 4 * x
            if max(abs(row_a[i + c] - row_b[i + c]) for c in range(3)) > threshold:
                count += 1
                box = (x, y, x + 1, y + 1) if box is None else (
                    min(box[0], x), min(box[1], y), max(box[2], x + 1), max(box[3], y + 1))
    return count, box
