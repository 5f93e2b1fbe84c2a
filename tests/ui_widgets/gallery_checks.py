#!/usr/bin/python3
"""Scripted checks of the widget gallery's windows under X (run by run-under-x.sh).

    gallery_checks.py CHECK GALLERY ARTEFACT_DIR

resizable: the anchored panels of the "Anchors" dialog sit where the anchor arithmetic puts them
after an xdotool resize, and back pixel for pixel at the first size; a dialog reopened in the same
run comes back at its place, after a restart at the default. toolbar: the disabled icon is grey
and its black pixels stay black. pump: closing the window while a run pumps ends the pump and
then the program. splitter: a bar dragged past the
range its parent answers stops at the edge and the parent hears the clamped distance. menu: an
opening menu shows its
commands' icons (the disabled one greyed). zoom: Ctrl+wheel zooms by 0.2 around the pointer. processors:
the processors' outputs match a reimplementation of the HLS and contrast formulas on random icons.
history: 20 searches typed into the real find dialog leave the 16 newest as values "0" to "15"
of the registry file (read with configparser), and a restarted gallery offers them in order.
treewalk: Find Next through the dialog visits the targets of the generated tree in the order of a
Python walk of the same tree, then reports a miss. treeesc: Esc held during a long search stops it
and keys typed meanwhile still arrive. filedialog: the file chooser is driven by typed paths; the
chosen paths come back in order, a bare save name starts in Workspace and the Examples shortcut
shows as pressed while its folder is shown. animation: the splash animation changes between two
screenshots while it plays and not after it stopped.
Screenshots are kept in ARTEFACT_DIR for people; nothing is compared with stored pixels.
"""
import configparser
import queue
import threading
import colorsys  # noqa: F401  (the HLS form is written out below to match the single steps)
import os
import random
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image

PANELS = {  # colour: (top-left anchor, bottom-right anchor) in percent
    (255, 0, 0): ((0, 0), (0, 0)), (0, 255, 0): ((50, 0), (50, 0)), (0, 0, 255): ((100, 0), (100, 0)),
    (255, 255, 0): ((0, 50), (0, 50)), (255, 0, 255): ((50, 50), (50, 50)),
    (0, 255, 255): ((100, 50), (100, 50)), (128, 0, 0): ((0, 100), (0, 100)),
    (0, 128, 0): ((50, 100), (50, 100)), (0, 0, 128): ((100, 100), (100, 100)),
    (255, 128, 0): ((0, 0), (100, 100)),
}


# How long a window, a line of the gallery or a change on the screen is waited for: a loaded
# machine (a sanitized program beside compilers and other tests) may take most of a minute.
WAIT = 60


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def titles():
    """The titles of the visible windows (what a failure saw)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True,
                         text=True).stdout.split()
    return sorted(t for t in (run("xdotool", "getwindowname", w, check=False).strip() for w in ids) if t)


def activate(win):
    # A window that is still being mapped on a busy machine may refuse for a while.
    end = time.time() + WAIT
    while True:
        try:
            if subprocess.run(["xdotool", "windowactivate", "--sync", win], capture_output=True,
                              timeout=10).returncode == 0:
                return
        except subprocess.TimeoutExpired:
            pass
        if time.time() > end:
            raise AssertionError("window %s cannot be activated within %ss (windows: %s; active: %s)" % (
                win, WAIT, titles(), run("xdotool", "getactivewindow", check=False).strip()))
        time.sleep(0.2)


def wait_window(name, timeout=WAIT):
    # Polled rather than "search --sync", which gives up when a window it was looking at goes away
    # (a dialog closing while the next one opens).
    end = time.time() + timeout
    while True:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], capture_output=True,
                             text=True).stdout.split()
        if out:
            return out[0]
        if time.time() > end:
            raise AssertionError("no window %r within %ss (windows: %s)" % (name, timeout, titles()))
        time.sleep(0.2)


def until(test, what, timeout=WAIT):
    """Polls test() until it answers a true value, which is returned; else fails with what and
    the last answer."""
    end = time.time() + timeout
    while True:
        got = test()
        if got:
            return got
        if time.time() > end:
            raise AssertionError("%s within %ss (windows: %s)" % (what, timeout, titles()))
        time.sleep(0.2)


def placed(win):
    """The window's geometry once it stays the same for half a second (the window manager places
    a new window a moment after it shows)."""
    last = None
    end = time.time() + WAIT
    while time.time() < end:
        now = geometry(win)
        if now == last:
            return now
        last = now
        time.sleep(0.5)
    return last


def geometry(win):
    info = run("xwininfo", "-id", win)
    vals = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(key + ":"):
                vals[key] = int(line.split(":")[1])
    return (vals["Absolute upper-left X"], vals["Absolute upper-left Y"], vals["Width"], vals["Height"])


def shot(win, path):
    run("import", "-window", win, path)
    return Image.open(path).convert("RGB")


def boxes(img):
    found = {}
    px = img.load()
    for y in range(img.height):
        for x in range(img.width):
            c = px[x, y]
            if c in PANELS:
                l, t, r, b = found.get(c, (x, y, x + 1, y + 1))
                found[c] = (min(l, x), min(t, y), max(r, x + 1), max(b, y + 1))
    return found


def share(extent, percent):
    return int(extent * percent / 100)


def settle(win, size, timeout=15):
    """Waits until the window has the size; one that the window manager keeps at another size is
    measured as it is."""
    end = time.time() + timeout
    while time.time() < end:
        if geometry(win)[2:] == size:
            time.sleep(0.3)
            return
        time.sleep(0.1)


def check_resizable(gallery, out):
    proc = subprocess.Popen([gallery, "resizable"])
    try:
        main = wait_window("Gallery")
        activate(main)
        run("xdotool", "key", "ctrl+r")
        dlg = wait_window("Anchors")
        x0, y0, w0, h0 = placed(dlg)
        first = boxes(shot(dlg, os.path.join(out, "anchors-first.png")))
        assert len(first) == len(PANELS), "panels found: %d" % len(first)
        run("xdotool", "windowsize", "--sync", dlg, str(w0 + 120), str(h0 + 70))
        settle(dlg, (w0 + 120, h0 + 70))
        _, _, w1, h1 = geometry(dlg)
        grown = boxes(shot(dlg, os.path.join(out, "anchors-grown.png")))
        for colour, (tl, br) in PANELS.items():
            l, t, r, b = first[colour]
            want = (l - share(w0, tl[0]) + share(w1, tl[0]), t - share(h0, tl[1]) + share(h1, tl[1]),
                    r - share(w0, br[0]) + share(w1, br[0]), b - share(h0, br[1]) + share(h1, br[1]))
            assert grown[colour] == want, "%s: %s, want %s" % (colour, grown[colour], want)
        run("xdotool", "windowsize", "--sync", dlg, str(w0), str(h0))
        settle(dlg, (w0, h0))
        back = boxes(shot(dlg, os.path.join(out, "anchors-back.png")))
        assert back == first, "not back at the first size"
        # Move it, close it, reopen it: same place and size.
        run("xdotool", "windowmove", "--sync", dlg, "200", "150")
        moved = placed(dlg)
        activate(dlg)
        run("xdotool", "key", "Escape")
        until(lambda: not shown(dlg), "the Anchors dialog stays open after Escape")
        activate(main)
        run("xdotool", "key", "ctrl+r")
        dlg = wait_window("Anchors")
        again = placed(dlg)
        assert again == moved, "reopened at %s, closed at %s" % (again, moved)
    finally:
        proc.terminate()
        proc.wait()
    # After a restart: the default place again.
    proc = subprocess.Popen([gallery, "resizable"])
    try:
        main = wait_window("Gallery")
        activate(main)
        run("xdotool", "key", "ctrl+r")
        dlg = wait_window("Anchors")
        size = placed(dlg)[2:]
        assert size == (w0, h0), "restart kept the placement: %s, not the default %s" % (size, (w0, h0))
    finally:
        proc.terminate()
        proc.wait()


def check_toolbar(gallery, out):
    proc = subprocess.Popen([gallery, "toolbar"])
    try:
        win = wait_window("Toolbar")
        time.sleep(1.0)

        def outline():
            # The toolbar is painted a while after the window shows on a loaded display.
            img = shot(win, os.path.join(out, "toolbar.png"))
            black = [(x, y) for y in range(min(img.height, 60)) for x in range(img.width)
                     if img.getpixel((x, y)) == (0, 0, 0)]
            return (img, black) if black else None

        img, black = until(outline, "no black outline found on the toolbar")
        xs = sorted(x for x, _ in black)
        # Two icons side by side: the right one is the disabled button.
        mid = (xs[0] + xs[-1]) // 2
        right = [(x, y) for x, y in black if x > mid]
        left = [(x, y) for x, y in black if x <= mid]
        assert right and left, "both icons keep black pixels"
        lx0, ly0 = min(left)[0], min(y for _, y in left)
        rx0 = min(x for x, _ in right)
        colour = grey = 0
        for dy in range(32):
            for dx in range(32):
                a = img.getpixel((lx0 + dx, ly0 + dy)) if lx0 + dx < img.width else (0, 0, 0)
                b = img.getpixel((rx0 + dx, ly0 + dy)) if rx0 + dx < img.width else (0, 0, 0)
                if max(a) - min(a) > 60:
                    colour += 1
                    if max(b) - min(b) <= 12:
                        grey += 1
        assert colour > 20 and grey > colour * 0.8, "disabled icon not grey: %d of %d" % (grey, colour)
    finally:
        proc.terminate()
        proc.wait()


def check_zoom(gallery, out):
    proc = subprocess.Popen([gallery, "zoom"])
    try:
        win = wait_window("Zoom 1.000")
        activate(win)
        x, y, w, h = geometry(win)
        px, py = x + 200, y + 150
        run("xdotool", "mousemove", "--sync", str(px), str(py))
        time.sleep(0.3)
        before = shot(win, os.path.join(out, "zoom-before.png")).getpixel((200, 150))
        run("xdotool", "keydown", "ctrl", "click", "4", "keyup", "ctrl")
        wait_window("Zoom 1.200")
        time.sleep(0.5)
        after = shot(win, os.path.join(out, "zoom-after.png")).getpixel((200, 150))
        assert abs(after[0] - before[0]) <= 1 and abs(after[1] - before[1]) <= 1, (before, after)
        run("xdotool", "keydown", "shift", "click", "4", "keyup", "shift")
        time.sleep(0.3)
        assert run("xdotool", "getwindowname", win).strip() == "Zoom 1.200"
        run("xdotool", "keydown", "ctrl", "click", "5", "keyup", "ctrl")
        wait_window("Zoom 1.000")
    finally:
        proc.terminate()
        proc.wait()


def check_menu(gallery, out):
    proc = subprocess.Popen([gallery, "menu"])
    try:
        win = wait_window("Menus")
        activate(win)
        time.sleep(0.3)
        x, y, w, h = geometry(win)
        run("xdotool", "key", "alt+c")
        time.sleep(1.0)

        def icon():
            # The command's icon (yellow with a black outline) in the open menu, in one row only:
            # the disabled command's icon is grey, the plain command has none. A loaded display
            # opens and paints the menu late.
            img = shot("root", os.path.join(out, "menu-open.png")).crop((x, y, x + w, y + h))
            yellow = [(px, py) for py in range(30, img.height) for px in range(img.width)
                      if img.getpixel((px, py))[0] > 200 and img.getpixel((px, py))[1] > 150
                      and img.getpixel((px, py))[2] < 80]
            return yellow if len(yellow) > 20 else None

        yellow = until(icon, "no icon in the open menu (menu-open.png)")
        ys = [py for _, py in yellow]
        assert max(ys) - min(ys) < 20, "coloured icons in more than one row"
    finally:
        proc.terminate()
        proc.wait()


def check_pump(gallery, out):
    proc = subprocess.Popen([gallery, "pump"], stderr=subprocess.PIPE, text=True)
    try:
        win = wait_window("Pump running")
        activate(win)
        run("xdotool", "key", "alt+F4")
        rc = proc.wait(timeout=WAIT)
        err = proc.stderr.read()
        with open(os.path.join(out, "pump-stderr.txt"), "w") as f:
            f.write(err)
        assert rc == 0, "exit code %d" % rc
        assert "run ended" in err, "the run did not return"
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def check_splitter(gallery, out):
    proc = subprocess.Popen([gallery, "splitter"])
    try:
        win = wait_window("Splitter")
        activate(win)
        time.sleep(0.3)
        x, y, w, h = geometry(win)
        # Drag the bar (centre x 200) far right: the line stops at 260, the parent hears 60.
        run("xdotool", "mousemove", "--sync", str(x + 200), str(y + 100))
        run("xdotool", "mousedown", "1")
        for dx in (220, 300, 380):
            run("xdotool", "mousemove", "--sync", str(x + dx), str(y + 100))
            time.sleep(0.1)
        run("xdotool", "mouseup", "1")
        wait_window("Moved 60")
        time.sleep(0.3)
        img = shot(win, os.path.join(out, "splitter-moved.png"))
        row = [img.getpixel((px, 100)) for px in range(img.width)]
        red = [px for px, c in enumerate(row) if c == (255, 0, 0)]
        blue = [px for px, c in enumerate(row) if c == (0, 0, 255)]
        assert red and max(red) == 256, "left pane ends at %s" % (max(red) if red else None)
        assert blue and min(blue) == 263, "right pane starts at %s" % (min(blue) if blue else None)
    finally:
        proc.terminate()
        proc.wait()


def hls(r, g, b):
    mn, mx = min(r, g, b), max(r, g, b)
    lig = (mn + mx) / 510.0
    if mx == mn:
        return 0.0, lig, 0.0
    d = float(mx - mn)
    sat = d / (mn + mx) if lig <= 0.5 else d / (510 - (mn + mx))
    rc, gc, bc = (mx - r) / d, (mx - g) / d, (mx - b) / d
    hue = 0.0
    if r == mx:
        hue = (bc + 6 - gc) * 60
    if g == mx:
        hue = (rc + 2 - bc) * 60
    if b == mx:
        hue = (gc + 4 - rc) * 60
    if hue > 360:
        hue -= 360
    return hue, lig, sat


def rgb(hue, lig, sat):
    if abs(sat) < 1e-9:
        v = int(lig * 255)
        return v, v, v
    m2 = lig + lig * sat if lig <= 0.5 else lig + sat - lig * sat
    m1 = 2 * lig - m2

    def v(h):
        if h > 360:
            h -= 360
        if h < 0:
            h += 360
        if h < 60:
            x = m1 + (m2 - m1) * h / 60
        elif h < 180:
            x = m2
        elif h < 240:
            x = m1 + (m2 - m1) * (240 - h) / 60
        else:
            x = m1
        return int(x * 255)
    return v(hue + 120), v(hue), v(hue - 120)


def high(p, delta):
    h, l, s = hls(*p)
    if delta > 0 and l < 1:
        l = min(l + delta, 1.0)
    elif delta < 0 and l > 0:
        l = max(l + delta, 0.0)
    else:
        return p
    return rgb(h, l, s)


def contrast(p, factor, ref, mode):
    out = []
    for c, r in zip(p, ref):
        d = float(c - r)
        if mode == 0:
            d *= factor
        elif mode == 1:
            m = float(max(r, 255 - r))
            lv = abs(d) / m
            d = (1 if d > 0 else -1 if d < 0 else 0) * m * factor * lv * (2 - lv)
        out.append(max(0, min(255, int(r + d))))
    return tuple(out)


def check_processors(gallery, out):
    rnd = random.Random(20261218)
    w, h = 32, 32
    chains = {
        "gray": lambda p: ((3 * p[0] + 6 * p[1] + p[2]) // 10,) * 3,
        "high+0.2": lambda p: high(p, 0.2),
        "high-0.3": lambda p: high(p, -0.3),
        "contrast-linear": lambda p: contrast(p, 20.0, (128, 128, 128), 0),
        "contrast-curved": lambda p: contrast(p, 1.5, (96, 96, 96), 1),
    }
    with tempfile.TemporaryDirectory() as tmp:
        for icon in range(4):
            pixels = []
            for _ in range(w * h):
                kind = rnd.random()
                if kind < 0.1:
                    pixels.append((0, 0, 0, rnd.randrange(256)))
                elif kind < 0.3:
                    g = rnd.randrange(256)
                    pixels.append((g, g, g, rnd.randrange(256)))
                else:
                    pixels.append((rnd.randrange(256), rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
            src = os.path.join(tmp, "in.raw")
            with open(src, "wb") as f:
                for r, g, b, a in pixels:
                    f.write(struct.pack("BBBB", b, g, r, a))
            Image.frombytes("RGBA", (w, h), bytes(v for p in pixels for v in p)).save(
                os.path.join(out, "icon-%d.png" % icon))
            for name, fn in chains.items():
                dst = os.path.join(tmp, "out.raw")
                subprocess.run([gallery, "process", name, str(w), str(h), src, dst], check=True)
                data = open(dst, "rb").read()
                for i, (r, g, b, a) in enumerate(pixels):
                    ob, og, orr, oa = data[4 * i:4 * i + 4]
                    assert oa == a, "%s: alpha changed" % name
                    want = (r, g, b) if (r, g, b) == (0, 0, 0) else fn((r, g, b))
                    got = (orr, og, ob)
                    assert all(abs(x - y) <= 1 for x, y in zip(got, want)), \
                        "%s pixel %d: %s from %s, want %s" % (name, i, got, (r, g, b), want)


class Lines:
    """The gallery's standard output, line by line, waited for with a time limit."""

    def __init__(self, proc):
        self.queue = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, args=(proc.stdout,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.queue.put(line.rstrip("\n"))

    def wait(self, prefix, timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            try:
                line = self.queue.get(timeout=max(0.05, end - time.time()))
            except queue.Empty:
                break
            self.seen.append(line)
            if line.startswith(prefix):
                return line
        raise AssertionError("no line %r within %ss; seen %s" % (prefix, timeout, self.seen[-10:]))


def start(gallery, *args):
    proc = subprocess.Popen([gallery] + list(args), stdout=subprocess.PIPE, text=True)
    return proc, Lines(proc)


def stop(proc):
    proc.terminate()
    proc.wait()


def open_find(main):
    activate(main)
    run("xdotool", "key", "ctrl+f")
    dlg = wait_window("Find")
    activate(dlg)
    return dlg


def search(dlg, text):
    """Types a text into the dialog's find combo and presses Find Next (the default button)."""
    activate(dlg)
    run("xdotool", "key", "ctrl+a")
    run("xdotool", "type", "--delay", "20", text)
    run("xdotool", "key", "Return")


def check_history(gallery, out):
    texts = ["probe %02d" % i for i in range(20)]
    proc, lines = start(gallery, "find")
    try:
        main = wait_window("Find Gallery")
        dlg = open_find(main)
        for text in texts:
            search(dlg, text)
            lines.wait("message Search text not found")
        activate(dlg)
        run("xdotool", "key", "Escape")
        time.sleep(1.0)
    finally:
        stop(proc)
    store = configparser.RawConfigParser(delimiters=("=",))
    store.optionxform = str
    store.read(os.path.join(os.environ["XDG_CONFIG_HOME"], "Tessvar", "Marlowin", "registry.ini"))
    section = store["Software/Tessvar/Marlowin/Search History/Find"]
    newest = list(reversed(texts))[:16]
    assert sorted(section.keys(), key=int) == [str(i) for i in range(16)], list(section.keys())
    for i, text in enumerate(newest):
        assert section[str(i)] == "REG_SZ:" + text, (i, section[str(i)])
    proc, lines = start(gallery, "find")
    try:
        main = wait_window("Find Gallery")
        open_find(main)
        activate(main)
        run("xdotool", "key", "ctrl+h")
        shown = lines.wait("history ").split("|")[1:]
        assert shown == newest, shown
    finally:
        stop(proc)


def gallery_tree():
    """The generated tree of the gallery's find window, in pre-order: (text, ...)."""
    def text(kind, numbers, value):
        return "%s %s%s" % (kind, numbers, " target" if value % 7 == 3 else "")
    order = []
    for r in range(10):
        order.append("root %d" % r)
        for c in range(5):
            order.append(text("node", "%d.%d" % (r, c), r * 100 + c * 10))
            for leaf in range(3):
                order.append(text("leaf", "%d.%d.%d" % (r, c, leaf), r * 100 + c * 10 + leaf))
    return order


def check_treewalk(gallery, out):
    want = [t for t in gallery_tree() if t.endswith("target")]
    assert len(want) > 20
    proc, lines = start(gallery, "find")
    try:
        main = wait_window("Find Gallery")
        dlg = open_find(main)
        search(dlg, "target")
        got = [lines.wait("caret ")[6:]]
        for _ in range(len(want)):
            activate(dlg)
            run("xdotool", "key", "Return")
            line = lines.wait(("caret ", "message "))
            got.append(line[6:] if line.startswith("caret ") else "miss")
        assert got == want + ["miss"], "got %s\nwant %s" % (got, want)
        # F3 in the main window searches on with the same text: a new sequence from the caret.
        activate(main)
        run("xdotool", "key", "F3")
        assert lines.wait("caret ")[6:] == want[0]
    finally:
        stop(proc)


def check_treeesc(gallery, out):
    proc, lines = start(gallery, "find", "slow")
    try:
        main = wait_window("Find Gallery")
        dlg = open_find(main)
        search(dlg, "nothing matches")
        began = time.time()
        time.sleep(0.8)
        run("xdotool", "type", "--delay", "30", "xyz")
        run("xdotool", "keydown", "Escape")
        line = lines.wait("message ", timeout=20)
        took = time.time() - began
        run("xdotool", "keyup", "Escape")
        # The whole tree takes 400 x 10 ms to fill.
        assert line == "message Search text not found interrupted=1", line
        assert took < 3.5, "the search went on for %.1f s" % took
        # The keys typed during the search reach the dialog afterwards (replacing the selected
        # text of the searched entry), the Esc closing it last.
        value = lines.wait("closing ")[len("closing "):]
        assert value == "xyz", "keys typed during the search were lost: %r" % value
    finally:
        stop(proc)


def type_location(dlg, path):
    """Types a path into the file chooser's location field, over whatever the field held, and
    presses Return once the field's completion of the typed name has had a moment."""
    activate(dlg)
    run("xdotool", "key", "ctrl+l")
    time.sleep(0.2)
    run("xdotool", "key", "ctrl+a")
    run("xdotool", "type", "--delay", "20", path)
    time.sleep(1.0)
    run("xdotool", "key", "Return")


def shown(win):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True).stdout
    return win in out.split()


def again(dialog):
    """Return once more to the dialog while it is shown."""
    activate(dialog)
    if shown(dialog):
        run("xdotool", "key", "Return")


def until_line(lines, prefix, dialog, act, tries=4, each=20):
    """Does act() and waits for a line starting with prefix; while the dialog window (its id) is
    still shown, Return is pressed once more, then act() is done again, and so on. The chooser
    loads its folders and completes a typed name in the background: a key that arrives before the
    files are listed finds nothing to work on, and a Return that arrives while the list of
    completions is up is taken by the list."""
    for attempt in range(tries):
        try:
            act() if attempt % 2 == 0 else again(dialog)
        except AssertionError:
            pass  # the dialog went away meanwhile: its line may still come
        try:
            return lines.wait(prefix, timeout=each)
        except AssertionError:
            if attempt == tries - 1 or not shown(dialog):
                raise
        print("filedialog: %r not seen within %ss, once more (lines so far: %s)" % (prefix, each, lines.seen),
              file=sys.stderr, flush=True)


def check_filedialog(gallery, out):
    with tempfile.TemporaryDirectory() as tmp:
        examples = os.path.join(tmp, "Examples")
        workspace = os.path.join(tmp, "Workspace")
        os.makedirs(examples)
        os.makedirs(workspace)
        names = ["b.txt", "a.txt", "c.txt"]
        for name in names:
            open(os.path.join(examples, name), "w").close()
        proc, lines = start(gallery, "filedialog", examples, workspace)
        try:
            # 1: a path typed into the open dialog.
            dlg = wait_window("Open")
            first = until_line(lines, "path 1", dlg, lambda: type_location(dlg, os.path.join(examples, "a.txt")))
            assert first == "path 1 " + os.path.join(examples, "a.txt"), lines.seen
            assert lines.wait("end 1") == "end 1 IDOK"
            # 2: a bare name saves in Workspace.
            dlg = wait_window("Save As")

            def save():
                activate(dlg)
                time.sleep(0.3)
                run("xdotool", "key", "Return")

            assert until_line(lines, "path 2", dlg, save) == "path 2 " + os.path.join(workspace, "new.qdl")
            assert lines.wait("end 2") == "end 2 IDOK"
            # 3: the Examples folder typed, then every file: the paths in the chooser's order.
            dlg = wait_window("Open")
            pressed = until_line(lines, "pressed Examples", dlg, lambda: type_location(dlg, examples + "/"))
            assert pressed == "pressed Examples", lines.seen

            def take_all():
                # A click on the list's free space below the three rows puts the focus there, not
                # in the location field that still holds the folder.
                time.sleep(0.5)
                activate(dlg)
                _, _, width, height = geometry(dlg)
                run("xdotool", "mousemove", "--window", dlg, str(width * 6 // 10), str(height * 6 // 10), "click", "1")
                time.sleep(0.3)
                run("xdotool", "key", "ctrl+a")
                time.sleep(0.3)
                run("xdotool", "key", "Return")

            first = until_line(lines, ("path 3", "end 3"), dlg, take_all)
            got = []
            line = first
            while not line.startswith("end"):
                got.append(line[len("path 3 "):])
                line = lines.wait(("path 3", "end 3"))
            assert got == [os.path.join(examples, n) for n in sorted(names)], got
        finally:
            stop(proc)


def check_animation(gallery, out):
    proc, lines = start(gallery, "animation")
    try:
        win = wait_window("Animation")
        assert lines.wait("loaded ") == "loaded 1 frames 8"
        time.sleep(0.5)
        frames = [shot(win, os.path.join(out, "playing-%d.png" % i)) for i in range(2) if time.sleep(0.15) is None]
        assert frames[0].tobytes() != frames[1].tobytes(), "the animation does not move"
        activate(win)
        run("xdotool", "key", "ctrl+s")
        assert lines.wait("animating ") == "animating 0"
        time.sleep(0.3)
        still = [shot(win, os.path.join(out, "stopped-%d.png" % i)) for i in range(2) if time.sleep(0.25) is None]
        assert still[0].tobytes() == still[1].tobytes(), "the animation goes on after the stop"
        run("xdotool", "key", "ctrl+p")
        assert lines.wait("animating ") == "animating 1"
        time.sleep(0.3)
        again = [shot(win, os.path.join(out, "again-%d.png" % i)) for i in range(2) if time.sleep(0.15) is None]
        assert again[0].tobytes() != again[1].tobytes(), "the animation does not start again"
    finally:
        stop(proc)


def main():
    check, gallery, out = sys.argv[1], sys.argv[2], sys.argv[3]
    out = os.path.join(out, check)
    os.makedirs(out, exist_ok=True)
    {"resizable": check_resizable, "toolbar": check_toolbar, "zoom": check_zoom, "menu": check_menu,
     "splitter": check_splitter, "pump": check_pump,
     "processors": check_processors, "history": check_history, "treewalk": check_treewalk,
     "treeesc": check_treeesc, "filedialog": check_filedialog, "animation": check_animation}[check](gallery, out)
    print("%s: passed" % check)
    return 0


if __name__ == "__main__":
    sys.exit(main())
