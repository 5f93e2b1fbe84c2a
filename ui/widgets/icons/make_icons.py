#!/usr/bin/python3
"""Draws the widget library's icons as PNG files (png/<id>_<size>.png), one per icon id and size.

The icons are plain shapes with black outlines (black pixels stay black in every disabled and hot
form) on a transparent background. Run it again after changing a drawing; the build embeds the
files it wrote.
"""
import os
import sys

from PIL import Image, ImageDraw

BLACK = (0, 0, 0, 255)
SIZES = (16, 32, 48)


def folder(d, s):
    """Icon 138: a folder."""
    u = s / 16.0
    d.rectangle([1 * u, 3 * u, 7 * u, 5 * u], fill=(230, 180, 40, 255), outline=BLACK)
    d.rectangle([1 * u, 5 * u, 15 * u - 1, 14 * u - 1], fill=(250, 205, 70, 255), outline=BLACK)
    d.line([2 * u, 7 * u, 14 * u - 1, 7 * u], fill=(255, 235, 150, 255))


def find_in_files(d, s):
    """Icon 312: a page with a magnifying glass."""
    u = s / 16.0
    d.rectangle([1 * u, 1 * u, 10 * u, 13 * u], fill=(255, 255, 255, 255), outline=BLACK)
    for y in (4, 6, 8):
        d.line([3 * u, y * u, 8 * u, y * u], fill=(70, 110, 200, 255))
    d.ellipse([7 * u, 7 * u, 13 * u, 13 * u], fill=(160, 210, 250, 255), outline=BLACK)
    d.line([12 * u, 12 * u, 15 * u - 1, 15 * u - 1], fill=BLACK, width=max(1, int(2 * u)))


def attention(d, s):
    """Icon 1683: a warning triangle with an exclamation mark."""
    u = s / 16.0
    d.polygon([(8 * u, 1 * u), (15 * u - 1, 14 * u), (1 * u, 14 * u)],
              fill=(250, 200, 30, 255), outline=BLACK)
    d.rectangle([7.5 * u - 0.5, 5 * u, 8.5 * u - 0.5, 10 * u], fill=BLACK)
    d.rectangle([7.5 * u - 0.5, 11 * u, 8.5 * u - 0.5, 12 * u], fill=BLACK)


ICONS = {138: folder, 312: find_in_files, 1683: attention}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
    os.makedirs(out, exist_ok=True)
    for icon_id, draw in ICONS.items():
        for size in SIZES:
            img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
            draw(ImageDraw.Draw(img), size)
            img.save(os.path.join(out, "%d_%d.png" % (icon_id, size)), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
