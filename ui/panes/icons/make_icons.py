#!/usr/bin/python3
"""Draws the Output pane's icons as PNG files (png/<id>_16.png), one per icon id.

Each role gets a plain shape with a black outline on a transparent background: the data types a
tile with their letter, the events arrows, envelopes, clocks and marks. Run it again after
changing a drawing; the build embeds the files it wrote.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def tile(colour, letter):
    def draw(d):
        d.rectangle([1, 1, 14, 14], fill=colour, outline=BLACK)
        d.text((8, 8), letter, fill=BLACK, anchor="mm", font=ImageFont.load_default())
    return draw


def arrow(colour, right):
    def draw(d):
        if right:
            d.polygon([(1, 5), (9, 5), (9, 2), (15, 8), (9, 14), (9, 11), (1, 11)], fill=colour, outline=BLACK)
        else:
            d.polygon([(15, 5), (7, 5), (7, 2), (1, 8), (7, 14), (7, 11), (15, 11)], fill=colour, outline=BLACK)
    return draw


def disc(colour, mark=None):
    def draw(d):
        d.ellipse([1, 1, 14, 14], fill=colour, outline=BLACK)
        if mark == "x":
            d.line([5, 5, 10, 10], fill=WHITE, width=2)
            d.line([10, 5, 5, 10], fill=WHITE, width=2)
        elif mark == "!":
            d.rectangle([7, 4, 8, 8], fill=WHITE)
            d.rectangle([7, 10, 8, 11], fill=WHITE)
        elif mark == "v":
            d.line([4, 8, 7, 11, 11, 4], fill=WHITE, width=2)
    return draw


def clock(colour, hand):
    def draw(d):
        d.ellipse([1, 1, 14, 14], fill=colour, outline=BLACK)
        d.line([8, 8, 8, 3], fill=BLACK)
        d.line([8, 8, 8 + hand[0], 8 + hand[1]], fill=BLACK)
    return draw


def page(colour, lines):
    def draw(d):
        d.rectangle([3, 1, 12, 14], fill=WHITE, outline=BLACK)
        for y in range(4, 4 + 3 * lines, 3):
            d.line([5, y, 10, y], fill=colour)
    return draw


def layers(colour):
    def draw(d):
        for y in (2, 6, 10):
            d.rectangle([2, y, 13, y + 3], fill=colour, outline=BLACK)
    return draw


def flag(colour):
    def draw(d):
        d.line([3, 1, 3, 14], fill=BLACK, width=2)
        d.polygon([(4, 2), (13, 5), (4, 8)], fill=colour, outline=BLACK)
    return draw


def diamond(colour):
    def draw(d):
        d.polygon([(8, 1), (14, 8), (8, 14), (1, 8)], fill=colour, outline=BLACK)
    return draw


ICONS = {
    # Data types.
    144: tile((150, 200, 250, 255), "I"), 360: tile((150, 220, 200, 255), "R"),
    155: tile((200, 170, 250, 255), "E"), 150: tile((250, 220, 120, 255), "B"),
    142: tile((250, 180, 120, 255), "S"), 162: tile((250, 150, 170, 255), "U"),
    143: tile((180, 230, 140, 255), "A"), 175: tile((140, 200, 110, 255), "a"),
    154: tile((210, 210, 210, 255), "b"), 151: tile((190, 190, 230, 255), "O"),
    160: tile((240, 240, 170, 255), "C"), 163: tile((230, 190, 150, 255), "D"),
    164: tile((220, 220, 220, 255), "L"), 161: tile((255, 255, 255, 255), "0"),
    182: tile((250, 200, 250, 255), "*"),
    # Rows.
    148: page((120, 120, 120, 255), 1), 141: page((70, 110, 200, 255), 3),
    131: arrow((90, 170, 250, 255), True), 132: arrow((250, 200, 60, 255), False),
    277: clock((250, 230, 150, 255), (4, 0)), 133: arrow((80, 200, 90, 255), False),
    173: arrow((40, 150, 60, 255), False), 172: disc((220, 60, 60, 255), "!"),
    278: clock((200, 220, 250, 255), (3, 3)), 279: clock((150, 180, 240, 255), (-3, 3)),
    185: disc((120, 200, 120, 255), "v"), 140: disc((220, 40, 40, 255), "x"),
    159: page((200, 120, 40, 255), 2), 145: layers((120, 170, 250, 255)), 146: layers((120, 220, 130, 255)),
    147: layers((200, 200, 200, 255)),
    266: diamond((250, 200, 100, 255)), 275: diamond((170, 140, 240, 255)), 272: page((60, 160, 60, 255), 2),
    513: diamond((120, 220, 220, 255)), 291: tile((230, 230, 255, 255), "f"), 292: tile((230, 255, 230, 255), "s"),
    293: tile((255, 230, 230, 255), "p"), 303: tile((255, 245, 210, 255), "+"), 304: tile((255, 245, 210, 255), "-"),
    271: diamond((250, 150, 100, 255)), 273: flag((60, 200, 60, 255)), 274: flag((220, 60, 60, 255)),
    305: disc((250, 220, 40, 255)), 348: disc((250, 200, 30, 255), "!"), 350: disc((90, 150, 250, 255), "!"),
    299: flag((90, 150, 250, 255)),
}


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
