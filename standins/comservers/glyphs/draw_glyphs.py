#!/usr/bin/env python3
"""Draws the button glyphs of the glyph library as small PNG files.

Each glyph is 16 pixels high on a magenta background (the transparent colour
that buttons take from the bottom-left pixel). A glyph with two pictures is
twice as wide: the normal picture, then the greyed one. Run it from this
folder to write the files NN.png; the library embeds them at build time.
"""
import struct
import zlib

KEY = (255, 0, 255)


def png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


class Canvas:
    def __init__(self, w=16, h=16):
        self.w, self.h = w, h
        self.px = [[KEY] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x1, y1, x2, y2, c):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.set(x, y, c)

    def frame(self, x1, y1, x2, y2, c):
        for x in range(x1, x2 + 1):
            self.set(x, y1, c)
            self.set(x, y2, c)
        for y in range(y1, y2 + 1):
            self.set(x1, y, c)
            self.set(x2, y, c)

    def line(self, x1, y1, x2, y2, c):
        steps = max(abs(x2 - x1), abs(y2 - y1), 1)
        for i in range(steps + 1):
            self.set(round(x1 + (x2 - x1) * i / steps), round(y1 + (y2 - y1) * i / steps), c)

    def circle(self, cx, cy, r, c, fill=None):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if fill is not None and d < r - 0.5:
                    self.set(x, y, fill)
                elif abs(d - r) < 0.6:
                    self.set(x, y, c)


def grey(c):
    """The greyed look of a picture: dark pixels become shadow grey."""
    out = Canvas(c.w, c.h)
    for y in range(c.h):
        for x in range(c.w):
            p = c.px[y][x]
            if p != KEY:
                out.set(x, y, (128, 128, 128) if sum(p) < 600 else (255, 255, 255))
    return out


def side_by_side(a, b):
    return [ra + rb for ra, rb in zip(a.px, b.px)]


BLACK, WHITE, NAVY, RED, DKRED = (0, 0, 0), (255, 255, 255), (0, 0, 128), (220, 0, 0), (128, 0, 0)
YELLOW, BLUE, SKIN, GREEN, BROWN = (255, 230, 90), (40, 90, 200), (250, 200, 160), (0, 140, 60), (150, 90, 30)


def clear_glyph():  # 4: clear the entries (an eraser)
    c = Canvas()
    for i in range(7):
        c.line(3 + i, 11 - i, 7 + i, 15 - i, (230, 120, 140) if i < 3 else (250, 250, 250))
    c.line(3, 11, 9, 5, BLACK)
    c.line(9, 5, 13, 9, BLACK)
    c.line(13, 9, 7, 15, BLACK)
    c.line(7, 15, 3, 11, BLACK)
    c.line(5, 9, 9, 13, BLACK)
    c.line(1, 15, 14, 15, (128, 128, 128))
    return c


def lookup_glyph():  # 8: look a value up (a magnifying glass)
    c = Canvas()
    c.circle(6, 6, 4.5, NAVY, fill=(200, 230, 255))
    c.set(4, 4, WHITE)
    c.set(5, 4, WHITE)
    c.set(4, 5, WHITE)
    for i in range(4):
        c.line(9 + i, 10 + i, 10 + i, 9 + i, BROWN)
        c.line(10 + i, 10 + i, 10 + i, 10 + i, BROWN)
    return c


def date_glyph():  # 9: pick a date (a calendar sheet)
    c = Canvas()
    c.rect(1, 2, 14, 14, WHITE)
    c.rect(1, 2, 14, 5, RED)
    c.frame(1, 2, 14, 14, BLACK)
    c.set(4, 1, BLACK)
    c.set(11, 1, BLACK)
    for y in (7, 9, 11, 13):
        for x in (3, 5, 7, 9, 11):
            if (x, y) != (11, 13):
                c.set(x, y, NAVY)
    c.rect(8, 9, 10, 11, RED)
    return c


def phrase_glyph():  # 11: common phrases (a speech bubble with lines)
    c = Canvas()
    c.rect(1, 2, 14, 10, YELLOW)
    c.frame(1, 2, 14, 10, BLACK)
    c.line(4, 11, 4, 14, BLACK)
    c.line(4, 14, 7, 11, BLACK)
    c.set(5, 11, YELLOW)
    c.set(5, 12, YELLOW)
    c.set(6, 11, YELLOW)
    for y in (4, 6, 8):
        c.line(3, y, 12 if y < 8 else 9, y, NAVY)
    return c


def person_glyph():  # 39: look a person up (a head and shoulders)
    c = Canvas()
    c.circle(8, 5, 3.2, BLACK, fill=SKIN)
    for y in range(10, 16):
        half = 2 + (y - 10)
        c.line(8 - min(half, 6), y, 8 + min(half, 6), y, BLUE)
    c.line(2, 15, 14, 15, NAVY)
    c.set(7, 4, BLACK)
    c.set(9, 4, BLACK)
    return c


def delete_glyph():  # 47: delete the entry (a red cross)
    c = Canvas()
    for d in (-1, 0, 1):
        c.line(3 + d, 3, 12 + d, 12, RED)
        c.line(12 + d, 3, 3 + d, 12, RED)
    c.line(3, 4, 11, 12, DKRED)
    c.line(12, 4, 4, 12, DKRED)
    return c


GLYPHS = {
    4: (clear_glyph, 2),
    8: (lookup_glyph, 1),
    9: (date_glyph, 1),
    11: (phrase_glyph, 1),
    39: (person_glyph, 1),
    47: (delete_glyph, 1),
}

if __name__ == "__main__":
    for number, (draw, count) in GLYPHS.items():
        picture = draw()
        pixels = side_by_side(picture, grey(picture)) if count == 2 else picture.px
        png("%02d.png" % number, pixels)
