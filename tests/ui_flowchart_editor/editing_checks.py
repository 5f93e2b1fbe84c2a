#!/usr/bin/python3
"""Editing checks of the flowchart sheet view, run by CTest on a private X display with openbox.

usage: editing_checks.py CHECK PROGRAM ARTEFACTS_DIR
  place     every palette tool placed on the sheet (variant pickers answered), segments toggled
            into a line and a junction; the saved file holds exactly those cells and links
  move      a move, a Ctrl copy, a rubber band and a drag of the selection onto the second tab;
            the saved file holds the blocks where they went
"""

import os
import queue
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui_widgets"))
from controls_checks import WAIT, run, shot, titles  # noqa: E402

CHECK, PROGRAM, ARTEFACTS = sys.argv[1:4]
os.makedirs(ARTEFACTS, exist_ok=True)
SAVED = os.path.join(ARTEFACTS, "editing-%s.qdl" % CHECK)

# Palette tools that open the variant picker, and those whose picker asks for a name.
PICKER = {33, 34, 37, 39, 40}
NAMED = {37, 40}


class Editor:
    def __init__(self, save=SAVED, at=(0, 0), size=None):
        self.proc = subprocess.Popen([PROGRAM, "--save", save], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.tools, self.tabs = {}, {}
        self.win = self._window()
        if size:
            run("xdotool", "windowsize", "--sync", self.win, str(size[0]), str(size[1]))
        run("xdotool", "windowmove", "--sync", self.win, str(at[0]), str(at[1]))
        # The program prints where things are whenever its window moved, ending with "ready" and
        # the frame's place: the last report of the frame at its new place counts (a loaded
        # machine may report the old place for a while).
        time.sleep(1.5)
        end = time.time() + WAIT
        placed, last = False, None
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, end - time.time()))
            except queue.Empty:
                raise AssertionError("the program reported no frame at %s within %ss (its last: %s)" % (at, WAIT, last))
            w = line.split()
            if w[0] == "view":
                self.vx, self.vy, self.ox, self.oy, self.sx, self.sy = map(int, w[1:])
            elif w[0] == "tool":
                self.tools[int(w[1])] = (int(w[2]), int(w[3]))
            elif w[0] == "tab":
                self.tabs[int(w[1])] = (int(w[2]), int(w[3]))
            elif w[0] == "ready":
                last = line
                placed = tuple(map(int, w[1:3])) == tuple(at)
                if placed and self.lines.empty():
                    time.sleep(0.5)
                    if self.lines.empty():
                        break

    def _window(self, timeout=WAIT):
        # Polled rather than "search --sync", which gives up at once when a window it looks at
        # goes away (the toolkit makes and drops windows of its own while a program starts).
        end = time.time() + timeout
        while True:
            out = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name",
                      "^Editing .*$", check=False).split()
            if out:
                return out[-1]
            if time.time() > end or self.proc.poll() is not None:
                raise AssertionError("no window of process %d within %ss (it %s; windows: %s)" % (
                    self.proc.pid, timeout, "runs" if self.proc.poll() is None else "ended with %s" % self.proc.poll(),
                    titles()))
            time.sleep(0.2)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def screen(self, x, y):
        """A sheet point (zoom 100 %) on the screen."""
        return self.vx + x + self.ox + 41 - self.sx, self.vy + y + self.oy + 41 - self.sy

    def state(self):
        return dict(re.findall(r"(\w+)=(\S+)", run("xdotool", "getwindowname", self.win)))

    def wait(self, key, value, timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            if self.state().get(key) == str(value):
                return
            time.sleep(0.1)
        failed = os.path.join(ARTEFACTS, "editing-%s-failed.png" % CHECK)
        run("import", "-window", "root", failed, check=False)
        raise AssertionError("%s is %s, not %s, after %ss (%s; windows: %s; the screen in %s)" % (
            key, self.state().get(key), value, timeout, self.state(), titles(), failed))

    def move(self, x, y):
        run("xdotool", "mousemove", "--sync", str(x), str(y))
        time.sleep(0.05)

    def click_at(self, x, y, button=1):
        self.move(x, y)
        run("xdotool", "click", str(button))
        time.sleep(0.15)

    def click_sheet(self, x, y):
        self.click_at(*self.screen(x, y))

    def tool(self, kind):
        self.click_at(*self.tools[kind])
        self.wait("tool", kind)

    def drag(self, points, keys=(), at=None):
        """A left-button drag through the screen points, with keys held; at(i), when given, is
        called once the pointer has reached points[i] (to wait there for what it does)."""
        self.move(*points[0])
        for k in keys:
            run("xdotool", "keydown", k)
        run("xdotool", "mousedown", "1")
        time.sleep(0.1)
        a = points[0]
        for n, b in enumerate(points[1:], 1):
            for i in range(1, 6):
                self.move(a[0] + (b[0] - a[0]) * i // 5, a[1] + (b[1] - a[1]) * i // 5)
            if at:
                at(n)
            a = b
        time.sleep(0.1)
        run("xdotool", "mouseup", "1")
        for k in keys:
            run("xdotool", "keyup", k)
        time.sleep(0.2)

    def save(self):
        before = int(self.state()["saved"])
        run("xdotool", "windowactivate", "--sync", self.win, check=False)
        run("xdotool", "key", "--clearmodifiers", "ctrl+s")
        self.wait("saved", before + 1)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def dump(path):
    out = subprocess.run([PROGRAM, "--dump", path], capture_output=True, text=True, timeout=60).stdout
    cells = sorted(tuple(map(int, l.split()[1:])) for l in out.splitlines() if l.startswith("cell "))
    links = sorted(tuple(map(int, l.split()[1:])) for l in out.splitlines() if l.startswith("link "))
    junctions = sorted(tuple(map(int, l.split()[1:])) for l in out.splitlines() if l.startswith("junction "))
    return cells, links, junctions


def answer_picker(named, name):
    """Answers the variant picker once it opens: the first variant, a name where it asks one."""
    end = time.time() + WAIT
    while time.time() < end:
        ids = run("xdotool", "search", "--onlyvisible", "--name", "^(Choose Block Type|Specify Procedure)$",
                  check=False).split()
        if ids:
            win = ids[-1]
            g = dict(re.findall(r"(\w+)=(\d+)", run("xdotool", "getwindowgeometry", "--shell", win)))
            # The choice area starts 10 pixels into the client; variant 0 is drawn 107, 65 inside.
            run("xdotool", "mousemove", "--sync", str(int(g["X"]) + 10 + 107), str(int(g["Y"]) + 10 + 65))
            run("xdotool", "click", "1")
            time.sleep(0.2)
            if named:
                # The name field has the focus.
                run("xdotool", "type", "--delay", "20", name)
            run("xdotool", "key", "Return")
            time.sleep(0.3)
            return True
        time.sleep(0.1)
    return False


def grid(col, row):
    return col * 70, row * 42


def check_place():
    e = Editor()
    kinds = [t for t in sorted(e.tools) if t > 1]
    expected = []
    for i, kind in enumerate([t for t in [33, 21, 17, 3, 38, 34, 4, 5, 18, 6, 39, 37, 40, 41, 48]]):
        col, row = 3 + 3 * (i % 5), 3 + 4 * (i // 5)
        e.tool(kind)
        e.click_sheet(*grid(col, row))
        if kind in PICKER:
            assert answer_picker(kind in NAMED, "Name%d" % i), "no picker for %d within %ss (windows: %s)" % (
                kind, WAIT, titles())
        e.wait("cells", i + 1)
        e.wait("tool", 0)
        expected.append((0, 21 if kind == 6 else kind, col * 70, row * 42, 1 if kind == 6 else 0))
    assert len(kinds) == 15, kinds
    # A line of three segments from (3, 14) to the right and one down from (5, 14): a junction.
    e.tool(1)
    for c in (3, 4, 5):
        e.click_sheet(c * 70 + 35, 14 * 42 + 2)
    e.click_sheet(5 * 70 + 2, 14 * 42 + 21)
    e.wait("undo", "%d/%d" % (15 + 4, 15 + 5))
    e.click_sheet(5 * 70 + 3, 14 * 42 + 3)  # three sides meet: the junction palette opens
    time.sleep(0.8)
    # The palette is a popup at the mouse; its first item joins everything (no record), the
    # second joins left and right only.
    x, y = e.screen(5 * 70 + 3, 14 * 42 + 3)
    run("import", "-window", "root", os.path.join(ARTEFACTS, "editing-junction-palette.png"))
    e.click_at(x + 1 + 14, y + 1 + 28 + 14)
    e.wait("undo", "20/21")
    # A double click on the Note opens its editor (the stand-in accepts): one more step.
    e.tool(0)
    e.move(*e.screen(*grid(15, 11)))
    run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    e.wait("undo", "21/22")
    shot(e.win, os.path.join(ARTEFACTS, "editing-place.png"))
    e.save()
    e.stop()
    cells, links, junctions = dump(SAVED)
    assert cells == sorted(expected), "cells %s\nexpected %s" % (cells, sorted(expected))
    assert links == [(0, 3, 14, 0), (0, 4, 14, 0), (0, 5, 14, 0), (0, 5, 14, 1)], links
    assert junctions == [(0, 5, 14, 5)], junctions


def check_move():
    e = Editor()
    # Three Stop Proc blocks (no editor) on row 3.
    for col in (3, 7, 11):
        e.tool(41)
        e.click_sheet(*grid(col, 3))
    e.wait("cells", 3)
    # Move the first down to row 10.
    e.drag([e.screen(*grid(3, 3)), e.screen(*grid(3, 10))])
    e.wait("undo", "4/5")
    # Copy the second alone with Ctrl to row 10 (a Ctrl press would keep the first selected).
    e.click_sheet(*grid(7, 3))
    e.wait("sel", 1)
    e.drag([e.screen(*grid(7, 3)), e.screen(*grid(7, 10))], keys=("ctrl",))
    e.wait("cells", 4)
    # A rubber band around the blocks of row 10 selects the two of them.
    e.drag([e.screen(140, 340), e.screen(600, 480)])
    e.wait("sel", 2)
    # Drag the selection onto the second sheet's tab, then into that sheet.
    tab = e.tabs[1]

    def over_tab(n):
        # The pointer stays on the tab until the sheet has switched: a loaded program takes the
        # pointer's moves late and as one, so one that only passes the tab may never be seen there.
        if n == 1:
            e.wait("sheet", 1)

    e.drag([e.screen(*grid(3, 10)), (tab[0], tab[1]), e.screen(*grid(3, 14))], at=over_tab)
    e.wait("sheet", 1)
    shot(e.win, os.path.join(ARTEFACTS, "editing-move.png"))
    # Arrow key: one column right on the second sheet.
    run("xdotool", "key", "Right")
    time.sleep(0.3)
    e.save()
    e.stop()
    cells, links, _ = dump(SAVED)
    assert cells == sorted([(0, 41, 490, 126, 0), (0, 41, 770, 126, 0), (1, 41, 280, 588, 0), (1, 41, 560, 588, 0)]), cells
    assert links == [], links


{"place": check_place, "move": check_move}[CHECK]()
print("ok")
