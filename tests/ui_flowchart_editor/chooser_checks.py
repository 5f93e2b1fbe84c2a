#!/usr/bin/python3
"""Checks of the Timers list under X, run by CTest on a private display with openbox.

usage: chooser_checks.py PROGRAM ARTEFACTS_DIR

The program opens the Timers list of a flowchart with the timers T101 (used by two blocks), T102
and slow. With real clicks and keys the check adds a timer (named T103 by default) and renames it
Tfast, renames slow to slower, deletes T102, tries to delete T101 (a "Warning" box refuses it)
and presses OK; the saved flowchart read back by the model holds T101 with its two blocks, Tfast
with the default 1000 ms and slower with its 60000 ms.
"""

import os
import queue
import subprocess
import sys
import threading
import time

PROGRAM, ARTEFACTS = sys.argv[1:3]
# How long a window or a report of the program is waited for: a loaded machine (a sanitized program
# beside compilers and other tests) may take most of a minute.
WAIT = 60
os.makedirs(ARTEFACTS, exist_ok=True)
SAVED = os.path.join(ARTEFACTS, "chooser-timers.qdl")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=60).stdout


def named(pid, name):
    """The visible windows of the process with the name (xdotool's own pattern is not applied
    together with --pid, so the names are compared here)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."],
                         capture_output=True, text=True).stdout.split()
    return [w for w in ids if run("xdotool", "getwindowname", w).strip() == name]


def search(pid, name, timeout=WAIT):
    end = time.time() + timeout
    while time.time() < end:
        found = named(pid, name)
        if found:
            return found[-1]
        time.sleep(0.1)
    raise AssertionError("no window %r within %ss" % (name, timeout))


def warnings(pid):
    return named(pid, "Warning")


class Chooser:
    def __init__(self):
        if os.path.exists(SAVED):
            os.remove(SAVED)
        self.proc = subprocess.Popen([PROGRAM, "--save", SAVED], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.win = search(self.proc.pid, "Timers List")
        self.buttons, self.cells, self.names = {}, {}, []
        self.refresh()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def refresh(self, until=None, timeout=WAIT):
        """Reads reports until one satisfies until (names list), or the first complete one."""
        end = time.time() + timeout
        buttons, cells, names = {}, {}, None
        while time.time() < end:
            try:
                line = self.lines.get(timeout=0.2)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError("the program ended")
            w = line.split(" ", 1)
            if w[0] == "button":
                i, x, y, on = map(int, w[1].split())
                buttons[i] = (x, y, on)
            elif w[0] == "cell":
                r, c, x, y = map(int, w[1].split())
                cells[(r, c)] = (x, y)
            elif w[0] == "names":
                names = w[1].split("|") if len(w) > 1 and w[1] else []
            elif w[0] == "ready":
                self.buttons, self.cells, self.names = buttons, cells, names
                buttons, cells = {}, {}
                if until is None or until(self.names):
                    return
            elif w[0].startswith("closed"):
                self.closed = line
                return
        raise AssertionError("rows are %s after %ss" % (self.names, timeout))

    def click(self, x, y, double=False):
        run("xdotool", "mousemove", "--sync", str(x), str(y))
        run("xdotool", "click", "--repeat", "2" if double else "1", "--delay", "80", "1")

    def button(self, bid):
        x, y, on = self.buttons[bid]
        assert on, "button %d is disabled" % bid
        self.click(x, y)

    def row_of(self, name):
        return self.names.index(name)

    def select(self, name):
        self.click(*self.cells[(self.row_of(name), 1)])
        time.sleep(0.3)

    def keys(self, *keys):
        run("xdotool", "key", "--delay", "60", *keys)

    def type(self, text):
        run("xdotool", "type", "--delay", "60", text)


def main():
    c = Chooser()
    assert sorted(c.names) == ["T101", "T102", "slow"], c.names

    # Add: the new row is named T103 and its name is being edited.
    c.button(1028)
    c.refresh(lambda n: "T103" in n)
    c.keys("ctrl+a")
    c.type("Tfast")
    c.keys("Return")
    c.refresh(lambda n: "Tfast" in n and "T103" not in n)

    # Rename slow in place.
    c.select("slow")
    c.keys("F2", "ctrl+a")
    c.type("slower")
    c.keys("Return")
    c.refresh(lambda n: "slower" in n)

    # A picture of the list for people (never compared).
    subprocess.run(["import", "-window", c.win, os.path.join(ARTEFACTS, "chooser-timers.png")], capture_output=True)

    # T102 has no block: it goes.
    c.select("T102")
    c.button(1037)
    c.refresh(lambda n: "T102" not in n)

    # T101 has two: a warning refuses it and the row stays.
    c.select("T101")
    c.button(1037)
    box = search(c.proc.pid, "Warning")
    end = time.time() + WAIT
    while time.time() < end:
        try:
            if subprocess.run(["xdotool", "windowactivate", "--sync", box], capture_output=True,
                              timeout=10).returncode == 0:
                break
        except subprocess.TimeoutExpired:
            pass
        time.sleep(0.2)
    time.sleep(0.2)
    run("xdotool", "key", "--clearmodifiers", "Return")
    end = time.time() + WAIT
    while warnings(c.proc.pid) and time.time() < end:
        time.sleep(0.1)
    assert not warnings(c.proc.pid), "the warning stayed"
    # Nothing changed: the list holds T101 still (a report would have come with any change).
    assert "T101" in c.names, c.names

    # OK (wxID_OK) applies with the checks and the program saves.
    c.closed = None
    c.button(5100)
    c.refresh(lambda n: False)
    assert c.closed == "closed 1 saved 1", c.closed
    c.proc.wait(timeout=WAIT)

    dump = subprocess.run([PROGRAM, "--dump", SAVED], capture_output=True, text=True, timeout=60).stdout.split("\n")
    timers = sorted(tuple(l.split()[1:]) for l in dump if l.startswith("timer "))
    expected = sorted([("T101", "500", "Instance", "2"), ("Tfast", "1000", "Instance", "0"),
                       ("slower", "60000", "Instance", "0")])
    assert timers == expected, timers
    print("timers read back:", timers)


if __name__ == "__main__":
    main()
