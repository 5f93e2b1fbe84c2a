#!/usr/bin/python3
"""Scripted checks of the tree gallery's column tree under X (run by run-under-x.sh).

    tree_checks.py CHECK GALLERY ARTEFACT_DIR

clipboard: Copy of two selected items offers text, "BinaryData-358349" and the item format;
xclip reads the little-endian count then the bytes, and the TAB-joined column texts; a raw-bytes
block written by xclip with a count larger than its bytes reads back clamped. selection: Ctrl,
Shift and plain clicks, Shift+arrows, Space, Select All, a click on empty space and a rubber band
give the selections the rules say, read from the gallery's title. drop: dragging a row onto the
lower half of another inserts it before the next row (a move; with Ctrl a copy). screenshot: a
column tree with an expanded branch, ellipsis at a word and at the end, grid lines and the
hyperlink cell under the mouse underlined (only that cell changes); kept in ARTEFACT_DIR.
"""
import os
import subprocess
import sys
import time

from PIL import Image, ImageChops


# How long a window, a menu or a line of the gallery is waited for: a loaded machine (a sanitized
# program beside compilers and other tests) may take most of a minute.
WAIT = 60


def run(*args, check=True, data=None):
    return subprocess.run(args, check=check, capture_output=True, input=data).stdout


def xdo(*args):
    run("xdotool", *[str(a) for a in args])


class Gallery:
    def __init__(self, path, out):
        self.out_path = os.path.join(out, "gallery-stdout.txt")
        self.out = open(self.out_path, "w")
        self.proc = subprocess.Popen([path], stdout=self.out, stderr=open(os.path.join(out, "gallery-stderr.txt"), "w"))
        # Polled rather than "search --sync", which gives up at once when a window it looks at
        # goes away (the toolkit makes and drops windows of its own while a program starts).
        end = time.time() + WAIT
        while True:
            found = run("xdotool", "search", "--onlyvisible", "--name", "^Trees", check=False).split()
            if found:
                break
            if time.time() > end or self.proc.poll() is not None:
                raise AssertionError("no Trees window within %ss (the gallery %s)" % (
                    WAIT, "runs" if self.proc.poll() is None else "ended with %s" % self.proc.poll()))
            time.sleep(0.2)
        self.win = found[0].decode()
        while time.time() < end:
            try:
                if subprocess.run(["xdotool", "windowactivate", "--sync", self.win], capture_output=True,
                                  timeout=10).returncode == 0:
                    break
            except subprocess.TimeoutExpired:
                pass
            time.sleep(0.2)
        self.geometry()

    def geometry(self):
        end = time.time() + WAIT
        while time.time() < end:
            lines = [l for l in open(self.out_path).read().splitlines() if l.startswith("tree ")]
            if lines:
                x, y, row, root, child = map(int, lines[-1].split()[1:])
                if y > 0:
                    self.x, self.y, self.row, self.root, self.child = x, y, row, root, child
                    return
            time.sleep(0.1)
        raise AssertionError("the gallery printed no tree geometry within %ss (it printed %r)" % (
            WAIT, open(self.out_path).read()[-300:]))

    def wait_menu(self, timeout=WAIT):
        # The context menu has opened (once more than before).
        self.menus = getattr(self, "menus", 0) + 1
        end = time.time() + timeout
        while time.time() < end:
            if open(self.out_path).read().count("menu-open") >= self.menus:
                time.sleep(0.2)
                return
            time.sleep(0.05)
        raise AssertionError("no context menu opened within %ss (%d opened before)" % (timeout, self.menus - 1))

    def point(self, row, child=False, dx=4, frac=0.5):
        return (self.x + (self.child if child else self.root) + dx, self.y + int(self.row * (row + frac)))

    def title(self):
        return run("xdotool", "getwindowname", self.win).decode().strip()

    def field(self, name):
        for part in self.title().split():
            if part.startswith(name + "="):
                return part[len(name) + 1:]
        raise AssertionError("no %s in %r" % (name, self.title()))

    def wait_field(self, name, want, timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            if self.field(name) == want:
                return
            time.sleep(0.05)
        raise AssertionError("%s is %r, want %r (title %r)" % (name, self.field(name), want, self.title()))

    def click(self, row, mods=(), child=False, button=1):
        # A second press on the same row within the double-click time would be a double-click.
        if getattr(self, "last_row", None) == row:
            time.sleep(0.8)
        self.last_row = row
        x, y = self.point(row, child)
        xdo("mousemove", x, y)
        for m in mods:
            xdo("keydown", m)
        xdo("click", button)
        for m in mods:
            xdo("keyup", m)
        time.sleep(0.15)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.out.close()


def check_clipboard(gallery, out):
    g = Gallery(gallery, out)
    try:
        g.click(0)
        g.click(2, ("ctrl",))
        g.wait_field("sel", "r0,r2")
        xdo("key", "ctrl+c")
        time.sleep(0.5)
        targets = run("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o").decode().split()
        for t in ("UTF8_STRING", "BinaryData-358349", "CGalleryItems"):
            assert t in targets, "%s not in %s" % (t, targets)
        raw = run("xclip", "-selection", "clipboard", "-t", "BinaryData-358349", "-o")
        od = run("od", "-An", "-tx1", data=raw).decode().split()
        count = int("".join(reversed(od[:4])), 16)
        assert count == len(raw) - 4 == 5, od
        assert raw[4:] == b"r0,r2", raw
        text = run("xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o").decode()
        want = "\n".join("r%d\tvalue %d\thttp://example.test/%d\tnote r%d" % (i, i, i, i) for i in (0, 2))
        assert text == want, repr(text)
        # A block whose count claims 16 bytes but holds 3 reads back as those 3.
        subprocess.run(["xclip", "-selection", "clipboard", "-t", "BinaryData-358349", "-i"],
                       input=b"\x10\x00\x00\x00abc", check=True)
        time.sleep(0.3)
        xdo("windowactivate", "--sync", g.win)
        xdo("key", "F5")
        g.wait_field("bin", "3:616263")
        # Under 4 bytes: nothing.
        subprocess.run(["xclip", "-selection", "clipboard", "-t", "BinaryData-358349", "-i"],
                       input=b"\x01\x00", check=True)
        time.sleep(0.3)
        xdo("windowactivate", "--sync", g.win)
        xdo("key", "F5")
        g.wait_field("bin", "none")
    finally:
        g.close()


def check_selection(gallery, out):
    g = Gallery(gallery, out)
    try:
        # (row, modifiers, selection, caret); r1's children are not shown.
        steps = [
            (0, (), "r0", "r0"),
            (2, ("ctrl",), "r0,r2", "r2"),
            (3, ("ctrl",), "r0,r2,r3", "r3"),
            (2, ("ctrl",), "r0,r3", "r2"),
            (4, ("shift",), "r2,r3,r4", "r4"),
            (1, ("shift",), "r1,r2", "r1"),
            (1, (), "r1", "r1"),
        ]
        for row, mods, sel, caret in steps:
            g.click(row, mods)
            g.wait_field("sel", sel)
            g.wait_field("caret", caret)
        xdo("key", "shift+Down", "shift+Down")
        g.wait_field("sel", "r1,r2,r3")
        g.wait_field("caret", "r3")
        xdo("key", "shift+Up")
        g.wait_field("sel", "r1,r2")
        # Shift alone keeps the selection, Space clears it down to the caret.
        xdo("key", "shift")
        g.wait_field("sel", "r1,r2")
        xdo("key", "space")
        g.wait_field("sel", "r2")
        xdo("key", "ctrl+a")
        g.wait_field("sel", "r0,r1,r2,r3,r4,r5")
        # A click below the rows: no caret, nothing selected.
        g.click(8)
        g.wait_field("sel", "")
        g.wait_field("caret", "-")
        # A rubber band from right of row 1's label down into row 3.
        x, y = g.point(1, dx=70, frac=0.3)
        xdo("mousemove", x, y)
        xdo("mousedown", 1)
        for step in range(1, 9):
            xdo("mousemove", x + step, y + step * g.row * 2 // 8)
            time.sleep(0.03)
        # The band selects as it stood before each move: the last moves come apart in time.
        xdo("mousemove", x + 10, y + g.row * 2 + 2)
        time.sleep(0.3)
        xdo("mousemove", x + 11, y + g.row * 2 + 3)
        time.sleep(0.3)
        xdo("mouseup", 1)
        g.wait_field("sel", "r1,r2,r3")
        # Right-click outside the selection selects only that item; its context menu opens.
        g.click(5, button=3)
        g.wait_menu()
        xdo("key", "Escape")
        g.wait_field("sel", "r5")
        # Right-click inside a selection keeps it; the menu's Select All takes every row.
        g.click(4, ("shift",))
        g.wait_field("sel", "r4,r5")
        g.click(4, button=3)
        g.wait_menu()
        g.wait_field("sel", "r4,r5")
        xdo("key", "Down", "Return")
        g.wait_field("sel", "r0,r1,r2,r3,r4,r5")
    finally:
        g.close()


def drag(g, row, to_row, frac, ctrl=False):
    x, y = g.point(row)
    tx, ty = g.point(to_row, frac=frac)
    xdo("mousemove", x, y)
    xdo("mousedown", 1)
    for step in range(1, 6):
        xdo("mousemove", x + step * 2, y + step * 2)
        time.sleep(0.05)
    if ctrl:
        xdo("keydown", "ctrl")
    for step in range(1, 11):
        xdo("mousemove", x + (tx - x) * step // 10, y + (ty - y) * step // 10)
        time.sleep(0.05)
    xdo("mousemove", tx, ty + 1)
    time.sleep(0.1)
    xdo("mousemove", tx, ty)
    time.sleep(0.4)
    xdo("mouseup", 1)
    if ctrl:
        xdo("keyup", "ctrl")


def check_drop(gallery, out):
    g = Gallery(gallery, out)
    try:
        drag(g, 1, 3, 0.8)
        g.wait_field("order", "r0,r2,r3,r1,r4,r5")
        # The upper half of a row inserts before it; with Ctrl a copy.
        drag(g, 0, 2, 0.2, ctrl=True)
        g.wait_field("order", "r0,r2,r0,r3,r1,r4,r5")
    finally:
        g.close()


def check_screenshot(gallery, out):
    g = Gallery(gallery, out)
    try:
        # Expand r1 by its button: its children come on first expansion.
        _, y = g.point(1)
        xdo("mousemove", g.x + g.root // 2, y)
        xdo("click", 1)
        time.sleep(0.3)
        x, y = g.point(3, child=True)
        xdo("mousemove", x, y)
        xdo("click", 1)
        g.wait_field("sel", "c1")
        xdo("mousemove", g.x + 5, g.y + g.row * 12)
        time.sleep(0.3)
        plain = Image.open(shoot(g, out, "column-tree-plain.png")).convert("RGB")
        # Over the link cell of r2 (row 5 now): the hand and the underline.
        link_x = g.x + 120 + 110 + 30
        link_y = g.y + g.row * 5 + g.row // 2
        xdo("mousemove", link_x, link_y)
        g.wait_field("link", "r2:2")
        time.sleep(0.3)
        hover = Image.open(shoot(g, out, "column-tree.png")).convert("RGB")
        ox, oy = g.x - window_origin(g)[0], g.y - window_origin(g)[1]

        def cell(img, row):
            return img.crop((ox + 232, oy + g.row * row + 2, ox + 378, oy + g.row * (row + 1) - 2))

        assert ImageChops.difference(cell(plain, 5), cell(hover, 5)).getbbox() is not None, "link not underlined"
        assert ImageChops.difference(cell(plain, 0), cell(hover, 0)).getbbox() is None, "another cell changed"
        xdo("mousemove", g.x + 5, g.y + g.row * 12)
        g.wait_field("link", "-")
    finally:
        g.close()


def window_origin(g):
    vals = {}
    for line in run("xwininfo", "-id", g.win).decode().splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y"):
            if line.startswith(key + ":"):
                vals[key] = int(line.split(":")[1])
    return vals["Absolute upper-left X"], vals["Absolute upper-left Y"]


def shoot(g, out, name):
    path = os.path.join(out, name)
    run("import", "-window", g.win, path)
    return path


def main():
    check, gallery, out = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out, exist_ok=True)
    {"clipboard": check_clipboard, "selection": check_selection, "drop": check_drop,
     "screenshot": check_screenshot}[check](gallery, out)
    print("%s: ok" % check)


if __name__ == "__main__":
    main()
