#!/usr/bin/env python3
"""Draws the detail windows' own tool-bar pictures into one 24-bit BMP strip
(16x16 each, fuchsia ground as the transparent colour), following the
document window's ten: 10 maintain (a pencil over a sheet), 11 the line as
it was (a magnifier)."""
import math
import struct
import sys

W, H = 32, 16
GROUND = (255, 0, 255)
px = [[GROUND for _ in range(W)] for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = c


# 10: a sheet with lines and a pencil across it.
for y in range(2, 14):
    for x in range(1, 10):
        put(x, y, (255, 255, 255))
for x in range(1, 10):
    put(x, 2, (0, 0, 0))
    put(x, 13, (0, 0, 0))
for y in range(2, 14):
    put(1, y, (0, 0, 0))
    put(9, y, (0, 0, 0))
for y in (5, 7, 9):
    for x in range(3, 8):
        put(x, y, (128, 128, 128))
for i in range(9):
    x, y = 6 + i, 13 - i
    put(x, y, (0, 0, 160))
    put(x + 1, y, (255, 200, 0))
    put(x, y - 1, (255, 200, 0))
    put(x + 1, y - 1, (0, 0, 160))
put(5, 14, (0, 0, 0))
put(6, 14, (0, 0, 0))
put(5, 13, (0, 0, 0))

# 11: a magnifier.
cx, cy, r = 22, 6, 4
for y in range(H):
    for x in range(16, 32):
        d = math.hypot(x - cx, y - cy)
        if d <= r - 1:
            put(x, y, (200, 230, 255))
        if r - 1 < d <= r + 0.6:
            put(x, y, (0, 0, 0))
for i in range(5):
    put(cx + 3 + i, cy + 3 + i, (96, 64, 0))
    put(cx + 4 + i, cy + 3 + i, (96, 64, 0))
    put(cx + 3 + i, cy + 4 + i, (96, 64, 0))

rowsize = (W * 3 + 3) // 4 * 4
data = b""
for y in range(H - 1, -1, -1):
    row = b"".join(bytes((b, g, r)) for (r, g, b) in px[y])
    data += row + b"\0" * (rowsize - len(row))
header = b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 54) + struct.pack(
    "<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open(sys.argv[1] if len(sys.argv) > 1 else "frmSimpleBodyTools.bmp", "wb") as out:
    out.write(header + data)
