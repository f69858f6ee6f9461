#!/usr/bin/env python3
"""Draws Korvane's icons and writes them as .ico files beside this script.

korvane.ico (resource 103): 32 x 32, one image in 16 colours and one in 256.
ok.ico (resource 111): 16 x 16 in 16 colours, the check mark of the OK buttons.

The .ico files are committed; run this again only to change the drawings.
"""
import os
import struct

# The 16 colours of the standard VGA palette, which every display shows as is.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

CLEAR = None  # transparent pixel


def korvane_picture(rich):
    """The program's icon: a dark frame holding a 2 x 2 grid of thumbnails,
    the top-left one highlighted as the current item. rich picks the
    256-colour shading; otherwise only VGA colours are used."""
    size = 32
    frame = (64, 64, 64) if rich else (0, 0, 0)
    face = (236, 236, 236) if rich else (255, 255, 255)
    focus = (85, 153, 238) if rich else (0, 0, 255)
    pixels = [[CLEAR] * size for _ in range(size)]
    for y in range(1, 31):
        for x in range(1, 31):
            edge = x in (1, 30) or y in (1, 30)
            pixels[y][x] = frame if edge else face
    cells = [(3, 3), (17, 3), (3, 17), (17, 17)]
    for index, (cx, cy) in enumerate(cells):
        if index == 0:
            for y in range(cy - 1, cy + 13):
                for x in range(cx - 1, cx + 13):
                    pixels[y][x] = focus
        draw_thumbnail(pixels, cx + 1, cy + 1, 10, rich, index)
    return pixels


def draw_thumbnail(pixels, left, top, side, rich, variant):
    """A tiny landscape: sky, sun and a hill, varied per cell."""
    for y in range(side):
        for x in range(side):
            if rich:
                shade = 255 - 8 * y
                sky = (shade - 90, shade - 40, shade)
                hill = (40, 150 - 6 * y, 40)
            else:
                sky = (0, 255, 255) if variant % 2 == 0 else (0, 0, 255)
                hill = (0, 128, 0)
            horizon = 6 + (x - 5) * (x - 5) // 12 - (variant % 3)
            colour = hill if y >= horizon else sky
            sun = (x - 7) * (x - 7) + (y - 2) * (y - 2) <= 2
            if sun and y < horizon:
                colour = (255, 255, 0)
            pixels[top + y][left + x] = colour
    # a thin dark border around each thumbnail
    dark = (128, 128, 128)
    for i in range(-1, side + 1):
        for (x, y) in ((left + i, top - 1), (left + i, top + side), (left - 1, top + i), (left + side, top + i)):
            if pixels[y][x] is not None and pixels[y][x] != (85, 153, 238) and pixels[y][x] != (0, 0, 255):
                pixels[y][x] = dark


def ok_picture():
    """A green check mark on a transparent ground."""
    size = 16
    pixels = [[CLEAR] * size for _ in range(size)]
    stroke = [(2, 8), (3, 9), (4, 10), (5, 11), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5), (12, 4), (13, 3)]
    for x, y in stroke:
        for dy in (0, 1, 2):
            pixels[y + dy][x] = (0, 128, 0)
        pixels[y - 1][x] = (0, 0, 0) if pixels[y - 1][x] is None else pixels[y - 1][x]
        pixels[y + 3][x] = (0, 0, 0)
    return pixels


def nearest(palette, colour):
    best, best_distance = 0, None
    for index, entry in enumerate(palette):
        distance = sum((a - b) * (a - b) for a, b in zip(entry, colour))
        if best_distance is None or distance < best_distance:
            best, best_distance = index, distance
    return best


def palette_of(pixels, bits):
    if bits == 4:
        return list(VGA)
    colours = sorted({c for row in pixels for c in row if c is not None})
    palette = [(0, 0, 0)] + [c for c in colours if c != (0, 0, 0)]
    assert len(palette) <= 256
    return palette + [(0, 0, 0)] * (256 - len(palette))


def row_bytes(bits, width):
    return ((bits * width + 31) // 32) * 4


def icon_image(pixels, bits):
    """One icon image: BITMAPINFOHEADER (double height), palette, XOR rows,
    AND mask rows, both bottom-up."""
    height, width = len(pixels), len(pixels[0])
    palette = palette_of(pixels, bits)
    xor_stride, and_stride = row_bytes(bits, width), row_bytes(1, width)
    header = struct.pack('<IiiHHIIiiII', 40, width, 2 * height, 1, bits, 0,
                         (xor_stride + and_stride) * height, 0, 0, len(palette), 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    xor_rows, and_rows = b'', b''
    for y in reversed(range(height)):
        indices = [0 if c is None else nearest(palette, c) for c in pixels[y]]
        row = bytearray(xor_stride)
        for x, index in enumerate(indices):
            if bits == 8:
                row[x] = index
            else:
                row[x // 2] |= index << (4 if x % 2 == 0 else 0)
        xor_rows += bytes(row)
        mask = bytearray(and_stride)
        for x, colour in enumerate(pixels[y]):
            if colour is None:
                mask[x // 8] |= 0x80 >> (x % 8)
        and_rows += bytes(mask)
    return header + table + xor_rows + and_rows, width, height, len(palette)


def write_ico(path, images):
    directory, data = b'', b''
    offset = 6 + 16 * len(images)
    for blob, width, height, colours in images:
        count = colours if colours < 256 else 0
        bits = 4 if colours == 16 else 8
        directory += struct.pack('<BBBBHHII', width, height, count, 0, 1, bits, len(blob), offset + len(data))
        data += blob
    with open(path, 'wb') as out:
        out.write(struct.pack('<HHH', 0, 1, len(images)) + directory + data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_ico(os.path.join(here, 'korvane.ico'),
              [icon_image(korvane_picture(False), 4), icon_image(korvane_picture(True), 8)])
    write_ico(os.path.join(here, 'ok.ico'), [icon_image(ok_picture(), 4)])


if __name__ == '__main__':
    main()
