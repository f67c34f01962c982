#!/usr/bin/env python3
"""Draws lintora's icon, a cassette tape, as a Windows .ico of 16, 24, 32, 48
and 256 pixels (32-bit images with alpha): make_icon.py OUTPUT.ico. The
icon in packaging/windows/lintora.ico is this script's output."""
import struct
import sys
import zlib

BODY = (40, 44, 60)
LABEL = (235, 150, 40)
WINDOW = (230, 230, 220)
REEL = (40, 44, 60)
EDGE = (20, 22, 30)


def colour_at(x, y):
    """The colour at (x, y) in a square of side 1, or None outside the tape."""
    # The cassette: a rounded rectangle.
    left, right, top, bottom, radius = 0.03, 0.97, 0.16, 0.84, 0.08
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
        return None
    if x < left + 0.03 or x > right - 0.03 or y < top + 0.03 or y > bottom - 0.03:
        return EDGE
    # The label with its window, and the two reels in it.
    if 0.12 < x < 0.88 and 0.24 < y < 0.64:
        for reel_x in (0.32, 0.68):
            d = ((x - reel_x) ** 2 + (y - 0.44) ** 2) ** 0.5
            if d < 0.11:
                return REEL if d > 0.05 else WINDOW
        if 0.22 < x < 0.78 and 0.32 < y < 0.56:
            return WINDOW
        return LABEL
    # The head opening at the bottom.
    if 0.28 < x < 0.72 and y > 0.70:
        return EDGE
    return BODY


def image(size):
    """Rows of RGBA pixels, top row first, each pixel sampled 4x4."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(4):
                for sx in range(4):
                    c = colour_at((px + (sx + 0.5) / 4) / size, (py + (sy + 0.5) / 4) / size)
                    if c is not None:
                        r += c[0]; g += c[1]; b += c[2]; a += 1
            row.append((r // a, g // a, b // a, a * 255 // 16) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def bmp(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    sizes = (16, 24, 32, 48, 256)
    images = [png(image(s)) if s == 256 else bmp(image(s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


main()
