#!/usr/bin/python3
"""Draws the main frame's menu and toolbar icons as PNG files (png/<id>_<size>.png).

Each command gets a plain shape with a black outline on a transparent background: files and
folders, arrows for undo and redo, run and stop marks, the detail-level pages with their lines
(and the same with a funnel while an instance filter is set). Run it again after changing a
drawing; the build embeds the files it wrote.
"""
import os
import sys

from PIL import Image, ImageDraw

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def page(colour, lines=2, fold=True):
    def draw(d, s):
        k = s / 16
        d.polygon([(3 * k, 1 * k), (10 * k, 1 * k), (13 * k, 4 * k), (13 * k, 14 * k), (3 * k, 14 * k)],
                  fill=WHITE, outline=BLACK)
        if fold:
            d.line([10 * k, 1 * k, 10 * k, 4 * k, 13 * k, 4 * k], fill=BLACK)
        for i in range(lines):
            y = (6 + 2 * i) * k
            d.line([5 * k, y, 11 * k, y], fill=colour, width=max(1, int(k)))
    return draw


def folder(colour):
    def draw(d, s):
        k = s / 16
        d.polygon([(1 * k, 4 * k), (6 * k, 4 * k), (7 * k, 5 * k), (14 * k, 5 * k), (14 * k, 13 * k), (1 * k, 13 * k)],
                  fill=colour, outline=BLACK)
    return draw


def disk(colour):
    def draw(d, s):
        k = s / 16
        d.rectangle([2 * k, 2 * k, 13 * k, 13 * k], fill=colour, outline=BLACK)
        d.rectangle([5 * k, 2 * k, 10 * k, 6 * k], fill=WHITE, outline=BLACK)
    return draw


def curve(colour, back):
    """An arrow bent back to the left (undo) or on to the right (redo) across the icon."""
    def draw(d, s):
        k = s / 16
        d.arc([2 * k, 3 * k, 14 * k, 13 * k], 180, 360, fill=colour, width=max(2, int(2 * k)))
        x = 2 * k if back else 14 * k
        d.polygon([(x - 3 * k, 8 * k), (x + 3 * k, 8 * k), (x, 12 * k)], fill=colour, outline=BLACK)
    return draw


def triangle(colour):
    def draw(d, s):
        k = s / 16
        d.polygon([(4 * k, 2 * k), (13 * k, 8 * k), (4 * k, 14 * k)], fill=colour, outline=BLACK)
    return draw


def square(colour):
    def draw(d, s):
        k = s / 16
        d.rectangle([3 * k, 3 * k, 12 * k, 12 * k], fill=colour, outline=BLACK)
    return draw


def bars(colour):
    def draw(d, s):
        k = s / 16
        d.rectangle([3 * k, 3 * k, 6 * k, 13 * k], fill=colour, outline=BLACK)
        d.rectangle([9 * k, 3 * k, 12 * k, 13 * k], fill=colour, outline=BLACK)
    return draw


def gear(colour):
    def draw(d, s):
        k = s / 16
        d.ellipse([2 * k, 2 * k, 13 * k, 13 * k], fill=colour, outline=BLACK)
        d.ellipse([6 * k, 6 * k, 9 * k, 9 * k], fill=WHITE, outline=BLACK)
    return draw


def letter_tile(colour, mark):
    def draw(d, s):
        k = s / 16
        d.rectangle([1 * k, 1 * k, 14 * k, 14 * k], fill=colour, outline=BLACK)
        d.text((8 * k, 8 * k), mark, fill=BLACK, anchor="mm")
    return draw


def funnel(colour, minus=False):
    def draw(d, s):
        k = s / 16
        d.polygon([(1 * k, 2 * k), (14 * k, 2 * k), (9 * k, 8 * k), (9 * k, 14 * k), (6 * k, 12 * k), (6 * k, 8 * k)],
                  fill=colour, outline=BLACK)
        if minus:
            d.line([10 * k, 12 * k, 15 * k, 12 * k], fill=(200, 0, 0, 255), width=int(2 * k))
    return draw


def pane(colour):
    def draw(d, s):
        k = s / 16
        d.rectangle([1 * k, 2 * k, 14 * k, 13 * k], fill=WHITE, outline=BLACK)
        d.rectangle([1 * k, 2 * k, 14 * k, 4 * k], fill=colour, outline=BLACK)
        for i in range(3):
            y = (6 + 2 * i) * k
            d.line([3 * k, y, 12 * k, y], fill=(60, 60, 60, 255), width=max(1, int(k)))
    return draw


def level(lines, filtered):
    base = page((60, 60, 60, 255), lines)

    def draw(d, s):
        base(d, s)
        if filtered:
            k = s / 16
            d.polygon([(8 * k, 9 * k), (15 * k, 9 * k), (12 * k, 12 * k), (12 * k, 15 * k), (11 * k, 15 * k),
                       (11 * k, 12 * k)], fill=(90, 150, 250, 255), outline=BLACK)
    return draw


ICONS = {
    128: page((40, 120, 220, 255), 3),            # flowchart file
    148: pane((90, 130, 220, 255)),               # output
    157: letter_tile((255, 250, 210, 255), "x="), # variables
    188: folder((250, 210, 110, 255)),            # open
    190: disk((90, 130, 220, 255)),               # save
    283: letter_tile((220, 240, 255, 255), "C"),  # import capture
    280: curve((60, 120, 200, 255), True),        # undo
    281: curve((60, 120, 200, 255), False),       # redo
    194: letter_tile((255, 240, 200, 255), "O"),  # objects
    324: gear((200, 200, 120, 255)),              # compile
    202: triangle((60, 180, 70, 255)),            # run
    204: bars((90, 130, 220, 255)),               # pause
    206: square((220, 50, 50, 255)),              # stop
    256: triangle((120, 200, 230, 255)),          # step
    282: gear((170, 170, 170, 255)),              # options
    208: letter_tile((255, 255, 255, 255), "?"),  # about
    149: letter_tile((230, 255, 230, 255), "v"),  # check constraints
    216: letter_tile((240, 240, 240, 255), "P"),  # print
    336: page((120, 120, 120, 255), 2),           # copy
    352: letter_tile((255, 230, 230, 255), "X"),  # cut
    339: letter_tile((230, 230, 255, 255), "V"),  # paste
    287: letter_tile((255, 230, 230, 255), "-"),  # delete
    300: funnel((250, 150, 150, 255), True),      # exclude instances
    301: funnel((150, 220, 150, 255)),            # leave only instances
    302: funnel((200, 200, 200, 255), True),      # remove filter
}
# The detail levels -1 to 8 (pages with more lines for more detail), then with a filter.
for i, lines in enumerate([0, 1, 2, 3]):
    ICONS[267 + i] = level(lines, False)
    ICONS[295 + i] = level(lines, True)
ICONS.update({310: level(4, False), 320: level(4, False), 328: level(1, False),
              311: level(4, True), 321: level(4, True), 329: level(1, True)})
# The main toolbar's buttons and its Output state images are 24 x 24.
TOOLBAR = [283, 188, 190, 280, 281, 157, 148, 194, 324, 202, 206,
           267, 268, 269, 270, 310, 320, 328, 295, 296, 297, 298, 311, 321, 329]
SIZES = {16: list(ICONS), 24: TOOLBAR}
# "Show Timestamps" has its own 32 x 32 list, "filter..." its own 24 x 24 one.
EXTRA = {(299, 24): funnel((90, 150, 250, 255)), (164, 32): letter_tile((220, 220, 220, 255), "T")}


def splash():
    """Bitmap 222, the splash picture (580 x 320): a panel on the cut-out colour RGB(255, 0, 255),
    a dark band behind the product's name and version (their text rectangles start at 320, 102),
    and a small flowchart drawing at the left."""
    img = Image.new("RGBA", (580, 320), (255, 0, 255, 255))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([10, 10, 569, 309], radius=18, fill=(208, 211, 214, 255), outline=(40, 60, 90, 255), width=2)
    d.rounded_rectangle([300, 92, 569, 142], radius=6, fill=(40, 70, 120, 255))
    d.line([300, 148, 569, 148], fill=(40, 70, 120, 255), width=2)
    # A state, a send block and a receive block joined by lines.
    d.rounded_rectangle([66, 26, 146, 50], radius=12, fill=(230, 230, 230, 255), outline=BLACK)
    d.line([106, 50, 106, 62], fill=BLACK)
    d.polygon([(66, 62), (136, 62), (148, 75), (136, 88), (66, 88)], fill=(188, 240, 190, 255), outline=BLACK)
    d.line([106, 88, 106, 100], fill=BLACK)
    d.polygon([(66, 100), (148, 100), (136, 113), (148, 126), (66, 126)], fill=(190, 236, 240, 255), outline=BLACK)
    return img


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png")
    os.makedirs(out, exist_ok=True)
    items = [((i, size), ICONS[i]) for size, ids in SIZES.items() for i in ids] + list(EXTRA.items())
    for (icon, size), draw in items:
        img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        draw(ImageDraw.Draw(img), size)
        img.save(os.path.join(out, "%d_%d.png" % (icon, size)))
    # Bitmaps are kept by their width.
    splash().save(os.path.join(out, "222_580.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
