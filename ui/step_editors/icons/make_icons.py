#!/usr/bin/python3
"""Draws the step editors' icons as PNG files (png/<id>_16.png), one per icon id.

Plain shapes with a black outline on a transparent background: the variables list, inserting a
field, the formula window and the PCO column's layers. Run it again after changing a drawing;
the build embeds the files it wrote.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def variables(d):
    d.rectangle([1, 2, 14, 13], fill=WHITE, outline=BLACK)
    for y in (5, 8, 11):
        d.rectangle([3, y - 1, 4, y], fill=(70, 110, 200, 255))
        d.line([6, y, 12, y], fill=BLACK)


def insert_field(d):
    d.rectangle([1, 1, 10, 12], fill=(250, 220, 120, 255), outline=BLACK)
    d.line([3, 4, 8, 4], fill=BLACK)
    d.line([3, 7, 8, 7], fill=BLACK)
    d.polygon([(9, 9), (15, 12), (9, 15)], fill=(80, 200, 90, 255), outline=BLACK)


def formula(d):
    d.rectangle([1, 1, 14, 14], fill=(230, 230, 255, 255), outline=BLACK)
    d.text((8, 8), "f", fill=(240, 0, 255, 255), anchor="mm", font=ImageFont.load_default())


def layers(d):
    for y, colour in ((2, (120, 170, 250, 255)), (6, (120, 220, 130, 255)), (10, (250, 200, 100, 255))):
        d.rectangle([2, y, 13, y + 3], fill=colour, outline=BLACK)


def assignment(d):
    d.rectangle([1, 3, 14, 12], fill=(255, 250, 220, 255), outline=BLACK)
    d.point([(4, 6), (4, 9)], fill=BLACK)
    for y in (6, 9):
        d.line([7, y, 12, y], fill=BLACK)


def comparison(d):
    d.rectangle([1, 3, 14, 12], fill=(220, 240, 255, 255), outline=BLACK)
    for y in (6, 9):
        d.line([4, y, 11, y], fill=BLACK)


def script_file(d):
    d.polygon([(3, 1), (10, 1), (13, 4), (13, 14), (3, 14)], fill=WHITE, outline=BLACK)
    d.line([10, 1, 10, 4, 13, 4], fill=BLACK)
    for y in (7, 9, 11):
        d.line([5, y, 11, y], fill=(70, 110, 200, 255))


def blank(d):
    d.rectangle([3, 3, 12, 12], outline=(160, 160, 160, 255))


def procedure(d):
    d.rectangle([1, 3, 14, 12], fill=(200, 230, 255, 255), outline=BLACK)
    d.line([4, 3, 4, 12], fill=BLACK)
    d.line([11, 3, 11, 12], fill=BLACK)


def api_call(d):
    d.ellipse([1, 1, 14, 14], fill=(250, 220, 120, 255), outline=BLACK)
    d.line([5, 8, 10, 8], fill=BLACK)
    d.polygon([(9, 5), (12, 8), (9, 11)], fill=BLACK)


def network_call(d):
    d.ellipse([1, 1, 14, 14], fill=(140, 210, 250, 255), outline=BLACK)
    d.line([3, 8, 12, 8], fill=BLACK)
    d.line([8, 2, 8, 13], fill=BLACK)


def printer(d):
    d.rectangle([4, 1, 11, 6], fill=WHITE, outline=BLACK)
    d.rectangle([1, 6, 14, 12], fill=(180, 180, 180, 255), outline=BLACK)
    d.rectangle([4, 10, 11, 15], fill=WHITE, outline=BLACK)


def operation(d):
    d.rectangle([1, 3, 14, 12], fill=(220, 250, 220, 255), outline=BLACK)
    d.text((8, 8), "=", fill=BLACK, anchor="mm", font=ImageFont.load_default())


def named_value(d):
    d.rectangle([2, 4, 13, 11], fill=(255, 240, 200, 255), outline=BLACK)
    d.line([4, 8, 11, 8], fill=(200, 80, 0, 255))


def mandatory(d):
    d.ellipse([4, 4, 11, 11], fill=(220, 40, 40, 255), outline=BLACK)


def optional(d):
    d.ellipse([4, 4, 11, 11], fill=WHITE, outline=(120, 120, 120, 255))


ICONS = {157: variables, 201: insert_field, 349: formula, 315: layers, 345: assignment, 346: comparison,
         130: script_file, 148: blank, 303: procedure, 184: api_call, 333: network_call, 159: printer, 293: operation,
         156: named_value, 158: mandatory, 153: optional}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
    os.makedirs(out, exist_ok=True)
    for icon_id, draw in ICONS.items():
        img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
        draw(ImageDraw.Draw(img))
        img.save(os.path.join(out, "%d_16.png" % icon_id), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
