#!/usr/bin/python3
"""Display checks of the flowchart sheet view, run by CTest on a private X display with openbox.

usage: sheet_checks.py CHECK PROGRAM EXAMPLES_DIR ARTEFACTS_DIR
  tabs     the example's sheet tabs; Add New Sheet through the name prompt, Delete Sheet, undo
  zoom     zoom keys and Ctrl + wheel with their steps and limits; a screenshot per zoom
  print    a sheet printed to PDF: one page, every block text, the leftmost block whole
  colours  every block kind at zooms 64, 256 and 1024; selection and highlight colours probed
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui_widgets"))
from controls_checks import WAIT, run, shot, wait_window  # noqa: E402

from PIL import Image  # noqa: E402

CHECK, PROGRAM, EXAMPLES, ARTEFACTS = sys.argv[1:5]
EXAMPLE = os.path.join(EXAMPLES, "NTP-Time-Poll.qdl")
os.makedirs(ARTEFACTS, exist_ok=True)


def start(*args):
    return subprocess.Popen([PROGRAM, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def title(win):
    return run("xdotool", "getwindowname", win).strip()


def state(win):
    return dict(re.findall(r"(\w+)=(\S*)", title(win).split(" tabs=")[0])) | {"tabs": title(win).split(" tabs=", 1)[1]}


def wait_state(win, key_, value, timeout=WAIT):
    end = time.time() + timeout
    while time.time() < end:
        if state(win)[key_] == str(value):
            return
        time.sleep(0.1)
    raise AssertionError("%s is %s, not %s, after %ss (%s)" % (key_, state(win)[key_], value, timeout, title(win)))


def press(win, keys):
    run("xdotool", "windowactivate", "--sync", win, check=False)
    time.sleep(0.3)
    run("xdotool", "key", "--clearmodifiers", keys)


def main_window():
    return wait_window("Sheet view .*")


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()


def check_tabs():
    proc = start("--open", EXAMPLE, "--sheet-name", "  Init  ")
    try:
        win = main_window()
        s = state(win)
        n = int(s["sheets"])
        tabs = s["tabs"].split("|")
        assert len(tabs) == n and all(t.startswith("S%d: " % (i + 1)) for i, t in enumerate(tabs)), s
        assert s["undo"] == "0/1", s
        shot(win, os.path.join(ARTEFACTS, "tabs-example.png"))
        # Add New Sheet: the prompt names sheet S<n+1>; the name is trimmed.
        press(win, "ctrl+t")
        assert proc.stdout.readline().strip() == "prompt Enter sheet S%d name" % (n + 1)
        wait_state(win, "sheets", n + 1)
        s = state(win)
        assert s["tabs"].split("|")[-1] == "S%d: Init" % (n + 1), s
        assert s["sheet"] == str(n) and s["undo"] == "1/2", s
        shot(win, os.path.join(ARTEFACTS, "tabs-added.png"))
        # Delete Sheet takes the shown (new) sheet; undo brings it back, redo removes it again.
        press(win, "ctrl+w")
        wait_state(win, "sheets", n)
        assert state(win)["undo"] == "2/3", title(win)
        press(win, "ctrl+z")
        wait_state(win, "sheets", n + 1)
        press(win, "ctrl+z")
        wait_state(win, "sheets", n)
        assert state(win)["undo"] == "0/3", title(win)
        press(win, "ctrl+y")
        wait_state(win, "sheets", n + 1)
        # With one sheet left Delete Sheet does nothing.
        if n == 1:
            press(win, "ctrl+z")
            wait_state(win, "sheets", 1)
            press(win, "ctrl+w")
            time.sleep(0.5)
            assert state(win)["sheets"] == "1" and state(win)["undo"] == "0/3", title(win)
    finally:
        stop(proc)


def check_zoom():
    proc = start("--open", EXAMPLE)
    try:
        win = main_window()
        wait_state(win, "zoom", 256)
        steps = [("ctrl+equal", 307), ("ctrl+minus", 246), ("ctrl+0", 256)]
        for keys, zoom in steps:
            press(win, keys)
            wait_state(win, "zoom", zoom)
        for _ in range(10):
            press(win, "ctrl+equal")
        wait_state(win, "zoom", 1024)
        shot(win, os.path.join(ARTEFACTS, "zoom-1024.png"))
        for _ in range(14):
            press(win, "ctrl+minus")
        wait_state(win, "zoom", 64)
        shot(win, os.path.join(ARTEFACTS, "zoom-64.png"))
        press(win, "ctrl+0")
        wait_state(win, "zoom", 256)
        # Ctrl + wheel zooms by a fifth around the pointer.
        geo = dict(re.findall(r"(\w+)=(\d+)", run("xdotool", "getwindowgeometry", "--shell", win)))
        run("xdotool", "mousemove", "--sync", str(int(geo["X"]) + 400), str(int(geo["Y"]) + 300))
        run("xdotool", "keydown", "ctrl")
        run("xdotool", "click", "4")
        run("xdotool", "keyup", "ctrl")
        wait_state(win, "zoom", 307)
        shot(win, os.path.join(ARTEFACTS, "zoom-wheel.png"))
    finally:
        stop(proc)


def ink_box(img, threshold=200):
    gray = img.convert("L").point(lambda v: 255 if v < threshold else 0)
    return gray.getbbox()


def check_print():
    tmp = tempfile.mkdtemp()
    try:
        ps = os.path.join(tmp, "sheet.ps")
        texts = os.path.join(tmp, "texts.txt")
        out = subprocess.run([PROGRAM, "--open", EXAMPLE, "--print", ps, "--texts", texts], capture_output=True,
                             text=True, timeout=60)
        assert "print ok" in out.stdout, out.stdout + out.stderr
        pdf = os.path.join(ARTEFACTS, "sheet.pdf")
        run("ps2pdf", "-sPAPERSIZE=a4", ps, pdf)
        info = run("pdfinfo", pdf)
        assert re.search(r"^Pages:\s+1$", info, re.M), info
        words = set(re.findall(r"[A-Za-z]{3,}", run("pdftotext", "-layout", pdf, "-")))
        blocks = [line.rstrip("\n").split(" ", 3) for line in open(texts)]
        assert blocks, "no blocks"
        for kind, x, y, text in (b + [""] * (4 - len(b)) for b in blocks):
            first = re.findall(r"[A-Za-z]{3,}", text)
            if first:
                assert first[0] in words, (text, sorted(words))
        run("pdftoppm", "-r", "50", "-png", "-singlefile", pdf, os.path.join(ARTEFACTS, "sheet-page"))
        page = Image.open(os.path.join(ARTEFACTS, "sheet-page.png")).convert("RGB")
        box = ink_box(page)
        assert box, "empty page"
        # The leftmost block keeps its whole outline: the leftmost column holding a long run of
        # ink (a block's left edge) lies inside the page, and so do the run's ends.
        px = page.load()
        edge = None
        for x in range(page.width):
            run_, best, top = 0, (0, 0), 0
            for y in range(page.height):
                if sum(px[x, y]) < 720:
                    if run_ == 0:
                        top = y
                    run_ += 1
                    if run_ > best[0]:
                        best = (run_, top)
                else:
                    run_ = 0
            if best[0] >= 12:
                edge = (x, best[1], best[1] + best[0])
                break
        assert edge, "no block edge on the page"
        assert edge[0] > 2 and edge[1] > 2 and edge[2] < page.height - 2, edge
        # Width fills about 95 % of the page width at most.
        assert (box[2] - box[0]) <= 0.96 * page.width, (box, page.size)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def count(img, rgb):
    return sum(1 for p in img.getdata() if p == rgb)


def check_colours():
    for zoom in (64, 256, 1024):
        proc = start("--every-kind", "--zoom", str(zoom))
        try:
            win = main_window()
            wait_state(win, "zoom", zoom)
            time.sleep(0.5)
            path = os.path.join(ARTEFACTS, "every-kind-%d.png" % zoom)
            img = shot(win, path)
            if zoom == 256:
                # A loaded display paints the sheet late: the screenshot is taken again until it
                # shows both colours, for a minute.
                end = time.time() + WAIT
                while (count(img, (198, 214, 239)) <= 500 or count(img, (240, 240, 240)) <= 500) and time.time() < end:
                    time.sleep(0.5)
                    img = shot(win, path)
                assert count(img, (198, 214, 239)) > 500, "no selection colour on the selected note (%s)" % path
                assert count(img, (240, 240, 240)) > 500, "no highlight fill on the white note (%s)" % path
        finally:
            stop(proc)


{"tabs": check_tabs, "zoom": check_zoom, "print": check_print, "colours": check_colours}[CHECK]()
print("ok", CHECK)
