#!/usr/bin/env python3
"""Draws the document window's tool-bar pictures into one 24-bit BMP strip
(16x16 each, fuchsia ground as the transparent colour), in button order:
add, query, edit, delete, print, first, prior, next, last, refresh."""
import struct
import sys

W = H = 16
GROUND = (255, 0, 255)
NAVY, GREEN, RED, GREY, DARK, YELLOW, BLUE, WHITE = (
    (0, 0, 128), (0, 140, 0), (200, 0, 0), (128, 128, 128), (40, 40, 40), (230, 200, 0), (0, 90, 200),
    (255, 255, 255))


def blank():
    return [[GROUND] * W for _ in range(H)]


def rect(img, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = c


def frame(img, x0, y0, x1, y1, c):
    rect(img, x0, y0, x1, y0, c)
    rect(img, x0, y1, x1, y1, c)
    rect(img, x0, y0, x0, y1, c)
    rect(img, x1, y0, x1, y1, c)


def page(img):
    rect(img, 2, 1, 11, 14, WHITE)
    frame(img, 2, 1, 11, 14, GREY)


def add():
    img = blank()
    page(img)
    rect(img, 9, 6, 10, 15, GREEN)
    rect(img, 5, 10, 14, 11, GREEN)
    return img


def query():
    img = blank()
    frame(img, 2, 2, 9, 9, NAVY)
    frame(img, 3, 3, 8, 8, NAVY)
    for i in range(5):
        rect(img, 9 + i, 9 + i, 10 + i, 10 + i, DARK)
    return img


def edit():
    img = blank()
    page(img)
    for i in range(9):
        rect(img, 4 + i, 12 - i, 5 + i, 13 - i, YELLOW)
    rect(img, 3, 13, 4, 14, DARK)
    return img


def delete():
    img = blank()
    for i in range(10):
        rect(img, 3 + i, 3 + i, 4 + i, 4 + i, RED)
        rect(img, 12 - i, 3 + i, 13 - i, 4 + i, RED)
    return img


def printer():
    img = blank()
    rect(img, 4, 2, 11, 6, WHITE)
    frame(img, 4, 2, 11, 6, GREY)
    rect(img, 1, 7, 14, 11, GREY)
    frame(img, 1, 7, 14, 11, DARK)
    rect(img, 4, 10, 11, 14, WHITE)
    frame(img, 4, 10, 11, 14, DARK)
    rect(img, 12, 8, 13, 8, GREEN)
    return img


def triangle(img, tip, base, direction):
    # A filled triangle pointing left (-1) or right (+1), tip at column tip.
    for i in range(6):
        x = tip + direction * i
        rect(img, x, 8 - i, x, 7 + i, BLUE)


def first():
    img = blank()
    rect(img, 3, 2, 4, 13, BLUE)
    triangle(img, 6, 0, 1)
    return img


def prior():
    img = blank()
    triangle(img, 5, 0, 1)
    return img


def next_():
    img = blank()
    triangle(img, 10, 0, -1)
    return img


def last():
    img = blank()
    triangle(img, 9, 0, -1)
    rect(img, 11, 2, 12, 13, BLUE)
    return img


def refresh():
    img = blank()
    for y in range(H):
        for x in range(W):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if 16 <= d <= 36 and not (x > 8 and y < 7):
                img[y][x] = GREEN
    rect(img, 9, 1, 13, 2, GREEN)
    rect(img, 12, 1, 13, 6, GREEN)
    return img


def write_bmp(path, images):
    width = W * len(images)
    row = width * 3
    pad = (4 - row % 4) % 4
    data = bytearray()
    for y in range(H - 1, -1, -1):
        for img in images:
            for r, g, b in img[y]:
                data += bytes((b, g, r))
        data += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


if __name__ == "__main__":
    write_bmp(sys.argv[1] if len(sys.argv) > 1 else "frmBaseTools.bmp",
              [add(), query(), edit(), delete(), printer(), first(), prior(), next_(), last(), refresh()])
