#!/usr/bin/env python3
"""Draws the master-detail window's confirm stamps as 48x48 24-bit BMPs
(fuchsia ground as the transparent colour): a ring with a mark for the
Chinese interface (CONFIRM a tick, INVALID a cross, NOGOOD a bar) and a
ring with a word for the English one (CONFIRM_ENG "OK", INVALID_ENG "VOID",
NOGOOD_ENG "NO"). Usage: make_stamps.py <folder>"""
import math
import os
import struct
import sys

W = H = 48
GROUND = (255, 0, 255)
RED = (200, 20, 20)

# A 3x5 font for the English words.
GLYPHS = {
    'O': ["111", "101", "101", "101", "111"],
    'K': ["101", "110", "100", "110", "101"],
    'V': ["101", "101", "101", "101", "010"],
    'I': ["111", "010", "010", "010", "111"],
    'D': ["110", "101", "101", "101", "110"],
    'N': ["101", "111", "111", "111", "101"],
}


def blank():
    return [[GROUND] * W for _ in range(H)]


def dot(img, x, y, c, r=1):
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if 0 <= x + dx < W and 0 <= y + dy < H:
                img[y + dy][x + dx] = c


def ring(img):
    for y in range(H):
        for x in range(W):
            d = math.hypot(x - 23.5, y - 23.5)
            if 20 <= d <= 23:
                img[y][x] = RED


def line(img, x0, y0, x1, y1):
    steps = max(abs(x1 - x0), abs(y1 - y0)) * 2
    for i in range(steps + 1):
        t = i / steps
        dot(img, round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), RED)


def word(img, text):
    scale = 3 if len(text) <= 2 else 2
    width = len(text) * 4 * scale - scale
    x = (W - width) // 2
    y = (H - 5 * scale) // 2
    for ch in text:
        for r, row in enumerate(GLYPHS[ch]):
            for c, bit in enumerate(row):
                if bit == '1':
                    for sy in range(scale):
                        for sx in range(scale):
                            img[y + r * scale + sy][x + c * scale + sx] = RED
        x += 4 * scale


def save(img, path):
    row = (W * 3 + 3) & ~3
    data = b''
    for y in range(H - 1, -1, -1):
        bytes_ = b''.join(struct.pack('BBB', b, g, r) for (r, g, b) in img[y])
        data += bytes_ + b'\0' * (row - W * 3)
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def stamps():
    tick, cross, bar = blank(), blank(), blank()
    for img in (tick, cross, bar):
        ring(img)
    line(tick, 13, 24, 21, 32)
    line(tick, 21, 32, 35, 15)
    line(cross, 15, 15, 33, 33)
    line(cross, 33, 15, 15, 33)
    line(bar, 13, 24, 35, 24)
    out = {'CONFIRM': tick, 'INVALID': cross, 'NOGOOD': bar}
    for name, text in (('CONFIRM_ENG', 'OK'), ('INVALID_ENG', 'VOID'), ('NOGOOD_ENG', 'NO')):
        img = blank()
        ring(img)
        word(img, text)
        out[name] = img
    return out


if __name__ == '__main__':
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, img in stamps().items():
        save(img, os.path.join(folder, name + '.bmp'))
