#!/usr/bin/python3
"""Clipboard and export checks of the flowchart sheet view, run by CTest on a private X display.

usage: clipboard_checks.py CHECK PROGRAM EXAMPLES_DIR ARTEFACTS_DIR
  copy_paste  Copy of the example's whole first sheet in one running program, Paste in another:
              xclip lists "CZuSDLFragment" and "CZuMSAction" (the sheet has Send blocks), and the
              second program's saved file holds the same blocks, connectors and variables
  garbage     garbage offered with xclip as each of the three formats pastes nothing and crashes
              nothing
  export      Export of the example writes the same text report as the headless export
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui_widgets"))
from controls_checks import WAIT, run, titles  # noqa: E402

CHECK, PROGRAM, EXAMPLES, ARTEFACTS = sys.argv[1:5]
os.makedirs(ARTEFACTS, exist_ok=True)
EXAMPLE = os.path.join(EXAMPLES, "NTP-Time-Poll.qdl")
FORMATS = ("CZuSDLFragment", "CZuMSAction", "CZuObjectMsgType")


class Program:
    def __init__(self, *args, at=(0, 0)):
        self.proc = subprocess.Popen([PROGRAM, *args], stdout=subprocess.PIPE, text=True)
        # Polled rather than "search --sync", which gives up at once when a window it looks at
        # goes away (the toolkit makes and drops windows of its own while a program starts).
        end = time.time() + WAIT
        while True:
            out = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name",
                      "^Clipboard .*$", check=False).split()
            if out:
                break
            if time.time() > end or self.proc.poll() is not None:
                raise AssertionError("no window of process %d within %ss (windows: %s)" % (self.proc.pid, WAIT,
                                                                                           titles()))
            time.sleep(0.2)
        self.win = out[-1]
        run("xdotool", "windowmove", "--sync", self.win, str(at[0]), str(at[1]))
        time.sleep(1.0)

    def state(self):
        return dict(re.findall(r"(\w+)=(\S+)", run("xdotool", "getwindowname", self.win)))

    def wait(self, key, value, timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            if self.state().get(key) == str(value):
                return
            time.sleep(0.1)
        raise AssertionError("%s is %s, not %s, after %ss (%s)" % (key, self.state().get(key), value, timeout,
                                                                  self.state()))

    def key(self, keys):
        run("xdotool", "windowactivate", "--sync", self.win, check=False)
        run("xdotool", "key", "--clearmodifiers", keys)
        time.sleep(0.4)

    def centre(self):
        """The mouse over free space in the middle of the sheet view."""
        geo = dict(re.findall(r"(\w+)=(\d+)", run("xdotool", "getwindowgeometry", "--shell", self.win)))
        run("xdotool", "mousemove", "--sync", str(int(geo["X"]) + int(geo["WIDTH"]) // 2),
            str(int(geo["Y"]) + int(geo["HEIGHT"]) // 2))
        time.sleep(0.2)

    def alive(self):
        return self.proc.poll() is None

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def dump(path):
    out = subprocess.run([PROGRAM, "--dump", path], capture_output=True, text=True, timeout=60).stdout
    cells, links, variables = [], [], set()
    for line in out.splitlines():
        w = line.split(" ", 6)
        if w[0] == "cell" and w[1] == "0":
            cells.append((int(w[2]), int(w[3]), int(w[4]), int(w[5]), w[6] if len(w) > 6 else ""))
        elif w[0] == "link" and w[1] == "0":
            links.append(tuple(int(v) for v in w[2:5]))
        elif w[0] == "var":
            variables.add(line.split(" ", 1)[1])
    return cells, links, variables


def normalised(cells, links):
    """Blocks and connectors relative to the top-left block, in grid cells."""
    x0 = min(c[1] for c in cells)
    y0 = min(c[2] for c in cells)
    blocks = sorted((k, (x - x0) // 70, (y - y0) // 42, v, t) for k, x, y, v, t in cells)
    lines = sorted((c - x0 // 70, r - y0 // 42, w) for c, r, w in links)
    return blocks, lines


def targets():
    return subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], capture_output=True,
                          text=True, timeout=10).stdout.split()


def offer(fmt, data):
    """xclip owns the clipboard with the data as the one format (until it is killed)."""
    p = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", fmt, "-i", "-quiet"], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p.stdin.write(data)
    p.stdin.close()
    time.sleep(0.5)
    return p


def check_copy_paste():
    saved = os.path.join(ARTEFACTS, "clipboard-pasted.qdl")
    a = Program("--open", EXAMPLE, at=(0, 0))
    b = Program("--save", saved, at=(700, 100))
    try:
        src_cells, src_links, src_vars = dump(EXAMPLE)
        a.key("ctrl+a")
        a.wait("sel", len(src_cells))
        a.key("ctrl+c")
        listed = targets()
        for fmt in ("CZuSDLFragment", "CZuMSAction"):
            assert fmt in listed, "%s not offered: %s" % (fmt, listed)
        b.centre()
        b.key("ctrl+v")
        b.wait("cells", len(src_cells))
        b.wait("mode", 0)  # nothing overlapped: dropped at once
        b.wait("undo", "1/2")
        b.key("ctrl+s")
        b.wait("saved", 1)
        cells, links, variables = dump(saved)
        assert normalised(cells, links) == normalised(src_cells, src_links), (normalised(cells, links),
                                                                              normalised(src_cells, src_links))
        assert variables == src_vars, (variables, src_vars)
        # A second paste over the first overlaps it: it stays on the mouse until a right click takes it.
        b.centre()
        b.key("ctrl+v")
        b.wait("cells", 2 * len(src_cells))
        b.wait("mode", 1)
        run("xdotool", "click", "3")
        b.wait("cells", len(src_cells))
        b.wait("mode", 0)
        assert a.alive() and b.alive()
    finally:
        a.close()
        b.close()


def check_garbage():
    b = Program(at=(100, 100))
    xclips = []
    try:
        for fmt in FORMATS:
            for data in (b"garbage\n", bytes(range(256)) * 4, b"\xff\xff\x00\x00\x08\x00CObArray\xff\xff\xff\xff\x7f"):
                xclips.append(offer(fmt, data))
                assert fmt in targets(), fmt
                b.centre()
                b.key("ctrl+v")
                b.key("ctrl+i")
                time.sleep(0.3)
                assert b.alive(), "the program ended on garbage as %s" % fmt
                assert b.state().get("cells") == "0", (fmt, b.state())
                xclips.pop().kill()
    finally:
        for p in xclips:
            p.kill()
        b.close()


def check_export():
    ui = os.path.join(ARTEFACTS, "export-ui.txt")
    headless = os.path.join(ARTEFACTS, "export-headless.txt")
    for path in (ui, headless):
        if os.path.exists(path):
            os.remove(path)
    a = Program("--open", EXAMPLE, "--export", ui)
    try:
        a.key("ctrl+e")
        end = time.time() + WAIT
        while not os.path.exists(ui) and time.time() < end:
            time.sleep(0.1)
        time.sleep(0.5)
    finally:
        a.close()
    subprocess.run([PROGRAM, "--export-headless", EXAMPLE, headless], check=True, timeout=60)
    assert os.path.exists(ui), "Ctrl+E wrote no export within %ss" % WAIT
    with open(ui, "rb") as f:
        got = f.read()
    with open(headless, "rb") as f:
        want = f.read()
    assert got and got == want, "the exported report differs from the headless one"


{"copy_paste": check_copy_paste, "garbage": check_garbage, "export": check_export}[CHECK]()
print("ok")
