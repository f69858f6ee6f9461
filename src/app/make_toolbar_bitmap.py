#!/usr/bin/env python3
"""Draws the toolbar's own bitmap (resource 104) and writes toolbar.bmp
beside this script: 144 x 16 pixels, 8 bits per pixel, nine 16 x 16 slots.

Slot 4 shows larger icons, 5 smaller icons, 6 the folder tree, 7 the
settings, 8 the version information. Slots 0 and 3 are painted over at start
with the desktop and My Computer icons, and slots 1 and 2 are never shown, so
those four stay plain. The ground is the light grey (192, 192, 192) that the
toolbar maps to the button face and treats as transparent; the other greys,
black and white map to the system's button colours too.

The .bmp is committed; run this again only to change the drawings.
"""
import os
import struct

FACE = (192, 192, 192)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
SHADOW = (128, 128, 128)
BLUE = (0, 0, 160)
SKY = (96, 160, 224)
YELLOW = (240, 200, 64)
BROWN = (160, 112, 32)
GREEN = (0, 128, 0)
RED = (192, 0, 0)

SLOTS = 9
SIZE = 16


def blank():
    return [[FACE] * SIZE for _ in range(SIZE)]


def rect(p, x0, y0, x1, y1, colour, fill=None):
    """Frame from (x0, y0) to (x1, y1) inclusive, optionally filled."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                p[y][x] = colour
            elif fill is not None:
                p[y][x] = fill


def larger():
    """A big picture cell with a plus sign."""
    p = blank()
    rect(p, 1, 1, 14, 14, BLUE, SKY)
    for i in range(4, 12):
        p[7][i] = p[8][i] = WHITE
        p[i][7] = p[i][8] = WHITE
    return p


def smaller():
    """A small picture cell with a minus sign."""
    p = blank()
    rect(p, 4, 4, 11, 11, BLUE, SKY)
    for i in range(6, 10):
        p[7][i] = p[8][i] = WHITE
    return p


def folder(p, x, y):
    """A 6 x 5 folder with its tab."""
    p[y][x + 1] = p[y][x + 2] = BROWN
    rect(p, x, y + 1, x + 5, y + 4, BROWN, YELLOW)


def tree():
    """A folder with two child folders hanging from a dotted line."""
    p = blank()
    folder(p, 0, 0)
    for y in range(5, 14, 2):
        p[y][2] = BLACK
    for x in range(3, 7, 2):
        p[7][x] = p[13][x] = BLACK
    folder(p, 8, 5)
    folder(p, 8, 11)
    return p


def settings():
    """Three sliders with their knobs at different places."""
    p = blank()
    for row, knob in ((3, 10), (8, 4), (13, 8)):
        for x in range(1, 15):
            p[row][x] = SHADOW
        rect(p, knob - 1, row - 2, knob + 1, row + 2, BLACK, RED if row == 8 else GREEN)
    return p


def about():
    """A blue disc with a white letter i."""
    p = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 7.2 ** 2:
                p[y][x] = BLUE
    for y in (3, 4):
        p[y][7] = p[y][8] = WHITE
    for y in range(6, 13):
        p[y][7] = p[y][8] = WHITE
    p[6][6] = p[12][6] = p[12][9] = WHITE
    return p


def strip():
    slots = [blank(), blank(), blank(), blank(), larger(), smaller(), tree(), settings(), about()]
    return [[c for slot in slots for c in slot[y]] for y in range(SIZE)]


def write_bmp(path, pixels):
    height, width = len(pixels), len(pixels[0])
    colours = [FACE, BLACK, WHITE, SHADOW]
    colours += sorted({c for row in pixels for c in row} - set(colours))
    palette = colours + [BLACK] * (256 - len(colours))
    stride = (width + 3) // 4 * 4
    rows = b''
    for y in reversed(range(height)):
        row = bytes(colours.index(c) for c in pixels[y])
        rows += row + b'\0' * (stride - width)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset)
    with open(path, 'wb') as out:
        out.write(header + info + table + rows)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(here, 'toolbar.bmp'), strip())


if __name__ == '__main__':
    main()
