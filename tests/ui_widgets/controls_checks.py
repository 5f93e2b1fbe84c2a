#!/usr/bin/python3
"""Scripted checks of the controls gallery under X (run by run-under-x.sh).

    controls_checks.py CHECK GALLERY ARTEFACT_DIR

msgbox: a message box of each type is found by its caption ("Warning", "Attention", "Error") and
answered with keys: Return presses the first button, Esc answers Cancel (or OK for a lone OK) and
does nothing where the type has no Cancel, Alt and the access key press Yes, No, Abort, Retry and
Ignore. dontshow: the ticked message is stored under "DontShowAgain" of its section in the
registry file as python3's configparser reads it, and the next run answers at once without a
window. richinfo: a click on the https link hands it to the browser hook; a click on the file link
is refused with a "Warning" box and reaches no browser. progress: (50, 100, 80) shows the bar at 40
and "40%"; the screenshot's bar is filled to 40 per cent of its width; Esc asks to cancel and the
window stays. Screenshots are kept in ARTEFACT_DIR for people.
"""
import configparser
import os
import queue
import subprocess
import sys
import threading
import time

from PIL import Image


# How long a window or a line of the program is waited for: a loaded machine (a sanitized program
# beside compilers and other tests) may take most of a minute.
WAIT = 60


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def titles():
    """The titles of the visible windows (what a failure saw)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True,
                         text=True).stdout.split()
    return sorted(t for t in (run("xdotool", "getwindowname", w, check=False).strip() for w in ids) if t)


class Gallery:
    def __init__(self, program, *args):
        self.proc = subprocess.Popen([program, *args], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def expect(self, prefix, timeout=WAIT):
        end = time.time() + timeout
        seen = []
        while time.time() < end:
            try:
                line = self.lines.get(timeout=max(0.1, end - time.time()))
            except queue.Empty:
                break
            if line is None:
                seen.append("(the program ended)")
                break
            if line.startswith(prefix):
                return line
            seen.append(line)
        raise AssertionError("no line starting with %r within %ss; seen %s (windows: %s)" % (
            prefix, timeout, seen[-10:], titles()))

    def rest(self, timeout=WAIT):
        self.proc.wait(timeout=timeout)
        out = []
        while True:
            try:
                line = self.lines.get(timeout=2)
            except queue.Empty:
                break
            if line is None:
                break
            out.append(line)
        return out


def wait_window(name, timeout=WAIT):
    # Polled rather than "search --sync", which gives up at once when a window it looks at goes
    # away (the toolkit makes and drops windows of its own while a program starts).
    end = time.time() + timeout
    while True:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], capture_output=True,
                             text=True).stdout.split()
        if out:
            return out[-1]
        if time.time() > end:
            raise AssertionError("no window %r within %ss (windows: %s)" % (name, timeout, titles()))
        time.sleep(0.2)


def visible(name):
    return bool(subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                               capture_output=True, text=True).stdout.split())


def activate(win):
    """Activates the window, trying for a while (a window still being mapped on a busy machine may
    refuse), then gives it a moment to take the focus."""
    end = time.time() + WAIT
    while time.time() < end:
        try:
            if subprocess.run(["xdotool", "windowactivate", "--sync", win], capture_output=True,
                              timeout=10).returncode == 0:
                break
        except subprocess.TimeoutExpired:
            pass
        time.sleep(0.2)
    time.sleep(0.2)


def key(win, keys):
    activate(win)
    run("xdotool", "key", "--clearmodifiers", keys)


def origin(win):
    """The window's absolute upper-left point, as X has it now."""
    geo = run("xwininfo", "-id", win)
    ax = int([l for l in geo.splitlines() if "Absolute upper-left X" in l][0].split(":")[1])
    ay = int([l for l in geo.splitlines() if "Absolute upper-left Y" in l][0].split(":")[1])
    return ax, ay


def click_in(win, x, y):
    """A click on a point given from the window's origin."""
    ax, ay = origin(win)
    click(ax + x, ay + y)


def click(x, y):
    run("xdotool", "mousemove", "--sync", str(x), str(y))
    time.sleep(0.2)
    run("xdotool", "click", "1")


def shot(win, path):
    run("import", "-window", win, path)
    return Image.open(path).convert("RGB")


# (type, caption, keys, answer); a key list of two presses the first, checks that the box is still
# there, then presses the second.
MSGBOX_CASES = [
    (0x00, "Warning", ["Return"], 1),
    (0x00, "Warning", ["Escape"], 1),
    (0x01, "Warning", ["Escape"], 2),
    (0x01, "Warning", ["Return"], 1),
    (0x02, "Attention", ["Escape", "alt+i"], 5),
    (0x02, "Attention", ["alt+r"], 4),
    (0x03, "Attention", ["alt+n"], 7),
    (0x03, "Attention", ["Escape"], 2),
    (0x04, "Attention", ["Escape", "alt+y"], 6),
    (0x04, "Attention", ["alt+n"], 7),
    (0x05, "Attention", ["Return"], 4),
    (0x05, "Attention", ["Escape"], 2),
    (0x10, "Error", ["Return"], 1),
    (0x44, "Information", ["alt+n"], 7),
]


def on_top(win, timeout=30):
    """Whether the window becomes the top of the window manager's stacking order."""
    end = time.time() + timeout
    while time.time() < end:
        out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
        ids = [int(x.strip(), 16) for x in out.split("#", 1)[-1].split(",") if x.strip()]
        if ids and ids[-1] == int(win):
            return True
        time.sleep(0.2)
    return False


def check_msgbox(program, artefacts):
    for type_, caption, keys, answer in MSGBOX_CASES:
        g = Gallery(program, "msgbox", hex(type_))
        win = wait_window(caption)
        # The gallery shows the box right after its owner frame: it must not stay below it.
        assert on_top(win), "the box of type %#x stays below another window" % type_
        shot(win, os.path.join(artefacts, "msgbox-%02x.png" % type_))
        for i, k in enumerate(keys):
            key(win, k)
            if i + 1 < len(keys):
                time.sleep(0.5)
                assert visible(caption), "%s closed the box of type %#x" % (k, type_)
        line = g.expect("answer")
        assert line == "answer %d" % answer, (type_, keys, line)
        g.rest()


def registry_value(section, entry):
    path = os.path.join(os.environ["XDG_CONFIG_HOME"], "Tessvar", "Marlowin", "registry.ini")
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path)
    return parser.get(section, entry, fallback=None)


def check_dontshow(program, artefacts):
    g = Gallery(program, "dontshow")
    win = wait_window("Attention")
    _, x, y = g.expect("check").split()
    _, ox, oy = g.expect("ok").split()
    key(win, "shift")
    click_in(win, int(x), int(y))
    time.sleep(0.3)
    shot(win, os.path.join(artefacts, "dontshow.png"))
    click_in(win, int(ox), int(oy))
    assert g.expect("answer") == "answer 1 shown 1"
    g.rest()
    value = registry_value("Software/Tessvar/Marlowin/GUI State/Miscellaneous", "DontShowAgain")
    assert value == "REG_SZ:1234", value
    # Not shown again: the answer comes at once and no window opens.
    g = Gallery(program, "dontshow")
    assert g.expect("answer", timeout=20) == "answer 1 shown 0"
    g.rest()
    assert not visible("Attention")


def check_richinfo(program, artefacts):
    g = Gallery(program, "richinfo")
    win = wait_window("Rich information")
    links = {}
    for _ in range(2):
        _, index, x, y = g.expect("link").split()
        links[int(index)] = (int(x), int(y))
    shot(win, os.path.join(artefacts, "richinfo.png"))
    click_in(win, *links[0])
    assert g.expect("opened") == "opened https://example.org/guide"
    click_in(win, *links[1])
    refusal = wait_window("Warning")
    shot(refusal, os.path.join(artefacts, "richinfo-refused.png"))
    key(refusal, "Return")
    end = time.time() + WAIT
    while visible("Warning") and time.time() < end:
        time.sleep(0.2)
    key(win, "Escape")
    rest = g.rest()
    assert not any(line.startswith("opened") for line in rest), rest


def check_progress(program, artefacts):
    g = Gallery(program, "progress")
    win = wait_window("Please Wait")
    _, bx, by, bw, bh = g.expect("bar").split()
    assert g.expect("state") == "state 40 40%"
    time.sleep(0.5)
    # The filled part of the bar: the row of the bar's rectangle with the most pixels of the
    # selection colour (a blue well apart from grey), and how far along it they reach. A loaded
    # display paints the bar late: the screenshot is taken again until it shows a filled part.
    x0, y0, w, h = int(bx), int(by), int(bw), int(bh)

    def coloured(c):
        return c[2] - min(c[0], c[1]) > 40

    end = time.time() + WAIT
    while True:
        img = shot(win, os.path.join(artefacts, "progress.png"))
        px = img.load()
        best = max(range(y0, y0 + h), key=lambda y: sum(coloured(px[x, y]) for x in range(x0, x0 + w)))
        filled = [x for x in range(x0, x0 + w) if coloured(px[x, best])]
        if filled or time.time() > end:
            break
        time.sleep(0.5)
    assert filled, "the bar shows no filled part after %ss (progress.png)" % WAIT
    fraction = (max(filled) + 1 - x0) / w
    assert 0.36 <= fraction <= 0.44, fraction
    key(win, "Escape")
    assert g.expect("cancelled") == "cancelled shown 1"
    g.rest()


def main():
    check, program, artefacts = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(artefacts, exist_ok=True)
    {"msgbox": check_msgbox, "dontshow": check_dontshow, "richinfo": check_richinfo,
     "progress": check_progress}[check](program, artefacts)
    print("ok", check)


if __name__ == "__main__":
    main()
