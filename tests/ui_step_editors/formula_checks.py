#!/usr/bin/python3
"""Scripted checks of the formula editor under X (run by run-under-x.sh --always).

    formula_checks.py CHECK GALLERY ARTEFACT_DIR

keypad: the mouse points at buttons and the tip line follows the help texts; the function,
digit, operator, Backspace, bracket repair and Math buttons (an item of the Math drop-down,
whose help line shows while the pointer is on it) change the edit's text as the editor's rules
say; OK closes on a formula that compiles and the caller's text comes back with "=" written "==".
cancel: Esc closes the editor and the caller's text, "=" and "#" in it, is exactly as it was.
compile: OK on a formula that does not compile shows the compiler's message in a "Warning" box
and the editor stays open; after Clear, with the empty formula (not allowed here) likewise; a
formula that compiles then closes it.
A screenshot is kept in ARTEFACT_DIR for people.
"""
import os
import queue
import subprocess
import sys
import threading
import time

# How long a window or a line of the gallery is waited for: a loaded machine (a sanitized program
# beside compilers and other tests) may take most of a minute.
WAIT = 60


def find_windows(name, timeout=WAIT):
    """The visible windows whose name matches, once there is one (else an empty list). Polled
    rather than "search --sync", which gives up at once when a window it looks at goes away (the
    toolkit makes and drops windows of its own while a program starts)."""
    end = time.time() + timeout
    while True:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True,
                             text=True).stdout.split()
        if out or time.time() > end:
            return out
        time.sleep(0.2)


def titles():
    """The titles of the visible windows (what a failure saw)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True,
                         text=True).stdout.split()
    names = (subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
             for w in ids)
    return sorted(n for n in names if n)


class Gallery:
    def __init__(self, program, *args):
        self.proc = subprocess.Popen([program, *args], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def expect(self, want, timeout=WAIT, prefix=False):
        end = time.time() + timeout
        while time.time() < end:
            try:
                line = self.lines.get(timeout=max(0.1, end - time.time()))
            except queue.Empty:
                break
            if line is None:
                break
            self.seen.append(line)
            if line == want or (prefix and line.startswith(want)):
                return line
        raise AssertionError("no line %r within %ss; last lines: %r" % (want, timeout, self.seen[-8:]))


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def read_buttons(g):
    buttons = {}
    while True:
        line = g.expect("", prefix=True)
        if line == "ready":
            return buttons
        if line.startswith("button "):
            _, ident, x, y = line.split()
            buttons[int(ident)] = (int(x), int(y))


def point(buttons, ident):
    x, y = buttons[ident]
    xdo("mousemove", "--sync", str(x), str(y))


def click(buttons, ident):
    point(buttons, ident)
    xdo("click", "1")


def window():
    out = find_windows("^Formula Wizard$")
    if not out:
        raise AssertionError("no Formula Wizard window within %ss (windows: %s)" % (WAIT, titles()))
    return out[-1]


def check_keypad(gallery, artefacts):
    g = Gallery(gallery, "formula", "")
    win = window()
    buttons = read_buttons(g)
    # The tip line follows the pointer.
    for ident, tip in [(1185, "tip Check and validate all brackets in the formula"),
                       (1048, "tip Left(S, N) - gets in S string N left symbols"),
                       (1174, "tip AND sign. Can be used with logical expressions (i.e. Var>2 && Var<5 )"),
                       (1010, "tip Formula to be constructed")]:
        point(buttons, ident)
        g.expect(tip)
    # Buttons insert at the caret; typing goes into the edit, which has the focus back.
    click(buttons, 1054)
    g.expect("text Max(")
    click(buttons, 1161)
    g.expect("text Max(1")
    xdo("type", "--delay", "50", ",a")
    g.expect("text Max(1,a")
    click(buttons, 1185)
    g.expect("text Max(1,a)")
    click(buttons, 1176)
    g.expect("text Max(1,a)=")
    click(buttons, 1058)
    g.expect("text Max(1,a)=Rnd")
    click(buttons, 1174)
    g.expect("text Max(1,a)=Rnd&")
    click(buttons, 1094)
    g.expect("text Max(1,a)=Rnd")
    click(buttons, 1179)
    g.expect("text Max(1,a)=Rnd+")
    # The Math drop-down: its help line while an item is pointed at, the item inserted on a click.
    click(buttons, 1187)
    items = {}
    while len(items) < 5:
        line = g.expect("mathitem ", prefix=True)
        _, i, x, y = line.split()
        items[int(i)] = (int(x), int(y))
    xdo("mousemove", "--sync", str(items[1][0]), str(items[1][1]))
    g.expect("tip Sin(x) - sine of x")
    os.makedirs(artefacts, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(artefacts, "formula-wizard.png")],
                   capture_output=True)
    xdo("click", "1")
    g.expect("text Max(1,a)=Rnd+Sin(")
    click(buttons, 1161)
    g.expect("text Max(1,a)=Rnd+Sin(1")
    click(buttons, 1185)
    g.expect("text Max(1,a)=Rnd+Sin(1)")
    click(buttons, 1)  # OK
    g.expect("result 1 Max(1,a)==Rnd+Sin(1)")
    g.proc.wait(timeout=WAIT)
    del win


def check_cancel(gallery, artefacts):
    g = Gallery(gallery, "formula", "a = b # 2")
    win = window()
    read_buttons(g)
    xdo("windowactivate", "--sync", win)
    xdo("key", "Escape")
    g.expect("result 0 a = b # 2")
    g.proc.wait(timeout=WAIT)
    del artefacts


def wait_warning(timeout=WAIT):
    out = find_windows("^Warning$", timeout)
    if not out:
        raise AssertionError("no Warning box within %ss (windows: %s)" % (timeout, titles()))
    return out[-1]


def gone(win, timeout=WAIT):
    end = time.time() + timeout
    while time.time() < end:
        if subprocess.run(["xdotool", "getwindowname", win], capture_output=True).returncode != 0:
            return
        visible = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Warning$"],
                                 capture_output=True, text=True).stdout.split()
        if win not in visible:
            return
        time.sleep(0.1)
    raise AssertionError("the Warning box stays")


def check_compile(gallery, artefacts):
    g = Gallery(gallery, "formula", "(a +")
    window()
    buttons = read_buttons(g)
    for clear in (True, False):
        click(buttons, 1)  # OK
        box = wait_warning()
        xdo("windowactivate", "--sync", box)
        xdo("key", "Return")
        gone(box)
        if clear:
            click(buttons, 1093)  # Clear: the empty formula is no better
            g.expect("text ")
    click(buttons, 1010)  # back into the edit
    xdo("type", "--delay", "50", "a+1")
    g.expect("text a+1")
    click(buttons, 1)
    g.expect("result 1 a+1")
    g.proc.wait(timeout=WAIT)
    del artefacts


def main():
    check, gallery, artefacts = sys.argv[1], sys.argv[2], sys.argv[3]
    {"keypad": check_keypad, "cancel": check_cancel, "compile": check_compile}[check](gallery, artefacts)
    print("ok", check)


if __name__ == "__main__":
    main()
