#!/usr/bin/env python3
"""Writes the benchmark corpus: photo-like pictures made from a fixed seed, so
every run and every machine times the same bytes.

    make_corpus.py DIR

One folder per class under DIR. A stamp file records the recipe; a corpus
with the current stamp is kept as it is.
"""
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

RECIPE = "korvane-corpus-4"

# class: (count, width, height, format, mode)
CLASSES = {
    "jpeg_4000x3000": (6, 4000, 3000, "jpeg", "RGB"),
    "jpeg_1600x1200": (12, 1600, 1200, "jpeg", "RGB"),
    "png_rgb_2000x1500": (6, 2000, 1500, "png", "RGB"),
    "png_rgba_1000x1000": (8, 1000, 1000, "png", "RGBA"),
    "png_palette_1600x1200": (8, 1600, 1200, "png", "P"),
    "bmp24_1600x1200": (8, 1600, 1200, "bmp", "RGB"),
    "bmp8_1600x1200": (8, 1600, 1200, "bmp", "P"),
    "webp_lossy_1600x1200": (12, 1600, 1200, "webp", "RGB"),
    "webp_lossless_graphics_1000x750": (8, 1000, 750, "webp-lossless", "graphics"),
    "gif_graphics_1000x750": (8, 1000, 750, "gif", "graphics"),
}


def noise(rnd, mode, width, height):
    bands = len(mode)
    return Image.frombytes(mode, (width, height), rnd.randbytes(bands * width * height))


def photo(seed, width, height):
    """Smooth colour regions, a mid-scale texture, fine grain and some hard
    edges: compressed sizes and decode costs like those of camera pictures."""
    rnd = random.Random(seed)
    base = noise(rnd, "RGB", width // 160 + 3, height // 160 + 3).resize((width, height), Image.BICUBIC)
    texture = noise(rnd, "L", width // 10 + 2, height // 10 + 2).resize((width, height), Image.BILINEAR)
    grain = noise(rnd, "L", width, height)
    detail = Image.blend(texture, grain, 0.35)
    picture = Image.blend(base, Image.merge("RGB", (detail, detail, detail)), 0.3)
    draw = ImageDraw.Draw(picture)
    for _ in range(60):
        x0, y0 = rnd.randrange(width), rnd.randrange(height)
        x1, y1 = x0 + rnd.randrange(width // 4), y0 + rnd.randrange(height // 4)
        colour = tuple(rnd.randrange(256) for _ in range(3))
        if rnd.random() < 0.5:
            draw.ellipse((x0, y0, x1, y1), outline=colour, width=rnd.randrange(1, 12))
        else:
            draw.line((x0, y0, x1, y1), fill=colour, width=rnd.randrange(1, 8))
    return picture.filter(ImageFilter.GaussianBlur(0.5))


def graphics(seed, width, height):
    """Flat areas, lines and boxes in a few dozen colours: a screenshot, a
    chart or a drawing, what GIF and lossless WebP are used for."""
    rnd = random.Random(seed)
    colours = [tuple(rnd.randrange(256) for _ in range(3)) for _ in range(40)]
    picture = Image.new("RGB", (width, height), colours[0])
    draw = ImageDraw.Draw(picture)
    for _ in range(300):
        x0, y0 = rnd.randrange(width), rnd.randrange(height)
        x1, y1 = x0 + rnd.randrange(width // 3), y0 + rnd.randrange(height // 3)
        colour = rnd.choice(colours)
        shape = rnd.random()
        if shape < 0.4:
            draw.rectangle((x0, y0, x1, y1), fill=colour)
        elif shape < 0.7:
            draw.line((x0, y0, x1, y1), fill=colour, width=rnd.randrange(1, 4))
        else:
            draw.ellipse((x0, y0, x1, y1), outline=colour, width=2)
    return picture


def make(path, seed, width, height, fmt, mode):
    picture = graphics(seed, width, height) if mode == "graphics" else photo(seed, width, height)
    if mode == "RGBA":
        rnd = random.Random(seed + 1)
        alpha = noise(rnd, "L", 8, 8).resize((width, height), Image.BICUBIC)
        picture.putalpha(alpha)
    elif mode == "P":
        picture = picture.quantize(256 if seed % 2 else 16, method=Image.Quantize.MEDIANCUT)
    if fmt == "jpeg":
        picture.save(path, "JPEG", quality=90)
    elif fmt == "webp":
        picture.save(path, "WEBP", quality=80)
    elif fmt == "webp-lossless":
        picture.save(path, "WEBP", lossless=True)
    elif fmt == "gif":
        picture.quantize(64).save(path, "GIF", interlace=seed % 2 == 1)
    elif fmt == "png":
        picture.save(path, "PNG")
    else:
        picture.save(path, "BMP")


def main():
    root = sys.argv[1]
    stamp = os.path.join(root, "recipe")
    if os.path.exists(stamp) and open(stamp).read().strip() == RECIPE:
        return
    os.makedirs(root, exist_ok=True)
    for index, (name, (count, width, height, fmt, mode)) in enumerate(CLASSES.items()):
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        extension = {"jpeg": "jpg", "png": "png", "bmp": "bmp", "webp": "webp", "webp-lossless": "webp", "gif": "gif"}[fmt]
        for i in range(count):
            path = os.path.join(folder, "%s_%02d.%s" % (name, i, extension))
            make(path, 1000 * index + i, width, height, fmt, mode)
        print("corpus: %s: %d files" % (name, count), flush=True)
    with open(stamp, "w") as out:
        out.write(RECIPE + "\n")


if __name__ == "__main__":
    main()
