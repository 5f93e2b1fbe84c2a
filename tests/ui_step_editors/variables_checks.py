#!/usr/bin/python3
"""Scripted check of the Variables dialog under X (run by run-under-x.sh --always).

    variables_checks.py GALLERY ARTEFACT_DIR

The gallery opens the dialog on "alpha" and "beta" (integers) with a Receive step that assigns
to "alpha". xdotool selects "alpha" and presses Copy: `xclip -o -t CZuEngineCUDVars` gives the
payload of one variable named "alpha". Junk put on the clipboard in that format with `xclip -i`
and pasted adds nothing and crashes nothing. "beta" is renamed "omega" in the Variable dialog and
"alpha" "first"; the payload put back with
`xclip -i` pastes as "alpha1" with the same type; after OK the flowchart holds the pasted
variable and the new names, sorted, and the step's assignment follows the rename of "alpha".
A screenshot is kept in ARTEFACT_DIR for people.

    variables_checks.py GALLERY ARTEFACT_DIR qdl

runs the dialog on a generated flowchart file (ARTEFACT_DIR/variables.qdl: "alpha" and "beta",
two Receive steps and a Send step that assign them, an included flowchart lib.qdl that defines
"shared" and a text include of a text file and its parser script): xdotool adds "gamma", copies
"alpha" and pastes it back ("alpha1"), renames "beta" "omega" and "alpha" "first"; after OK the
file, saved and read back by the model, holds those variables and every step's assignments
follow the renames, and the combined set the dialog resolved equals a headless resolution of
the saved file ("shared" from "lib.qdl").
"""
import os
import subprocess
import sys
import time

from formula_checks import WAIT, Gallery, find_windows, titles, xdo


def read_layout(g):
    buttons, rows = {}, {}
    while True:
        line = g.expect("", prefix=True)
        if line == "ready":
            return buttons, rows
        parts = line.split()
        if parts[0] == "button":
            buttons[int(parts[1])] = (int(parts[2]), int(parts[3]), int(parts[4]))
        elif parts[0] == "row":
            rows[int(parts[1])] = (int(parts[2]), int(parts[3]))


def layout_with(g, count, timeout=WAIT):
    """The layout once the list has count rows."""
    end = time.time() + timeout
    while time.time() < end:
        buttons, rows = read_layout(g)
        if len(rows) == count:
            return buttons, rows
    raise AssertionError("the list never had %d rows" % count)


def click_at(xy):
    xdo("mousemove", "--sync", str(xy[0]), str(xy[1]))
    time.sleep(0.2)
    xdo("click", "1")
    time.sleep(0.3)


def find_window(name):
    out = find_windows(name)
    assert out, "no window %r within %ss (windows: %s)" % (name, WAIT, titles())
    return out[0]


def gone(name, timeout=WAIT):
    end = time.time() + timeout
    while time.time() < end:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True,
                             text=True).stdout.split()
        if not out:
            return
        time.sleep(0.2)
    raise AssertionError("window %r still open" % name)


def rename(buttons, row_xy, name):
    # A second click on the clicked row leaves it selected alone.
    click_at(row_xy)
    time.sleep(0.6)
    click_at(row_xy)
    click_at(buttons[1029])
    win = find_window("^Edit Variable$")
    time.sleep(0.5)
    xdo("windowactivate", "--sync", win)
    # The name edit comes first in the tab order and has the focus.
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("type", "--delay", "20", name)
    time.sleep(0.3)
    # OK is the dialog's default button.
    xdo("key", "Return")
    gone("^Edit Variable$")


def rename_and_close(g, count, shot):
    """Renames the third row "omega" and the first "first" (the list has count rows), keeps a
    screenshot and presses OK."""
    buttons, rows = layout_with(g, count)
    rename(buttons, rows[2], "omega")
    buttons, rows = layout_with(g, count)
    rename(buttons, rows[0], "first")
    buttons, rows = layout_with(g, count)
    subprocess.run(["import", "-window", "root", shot], check=False)
    click_at(buttons[1])
    g.expect("result 1")


def add(buttons, name):
    click_at(buttons[1028])
    win = find_window("^New Variable$")
    time.sleep(0.5)
    xdo("windowactivate", "--sync", win)
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("type", "--delay", "20", name)
    time.sleep(0.3)
    xdo("key", "Return")
    gone("^New Variable$")


def check_on_file(gallery, artefacts):
    path = os.path.join(artefacts, "variables.qdl")
    if os.path.exists(path):
        os.remove(path)
    g = Gallery(gallery, "variables", path)
    # The own variables, then "shared" of the include.
    buttons, rows = read_layout(g)
    assert len(rows) == 3, rows
    add(buttons, "gamma")
    buttons, rows = layout_with(g, 4)
    # The added variable is selected; a second click on "alpha" leaves it selected alone.
    click_at(rows[0])
    time.sleep(0.6)
    click_at(rows[0])
    click_at(buttons[1126])
    time.sleep(1.0)
    click_at(buttons[1127])
    rename_and_close(g, 5, os.path.join(artefacts, "variables-qdl.png"))
    lines = []
    while True:
        line = g.expect("", prefix=True)
        if line == "end":
            break
        lines.append(line)
    g.proc.wait(timeout=WAIT)
    names = [line.split()[1] for line in lines if line.startswith("var ")]
    assert names == ["alpha1", "first", "gamma", "omega"], lines
    assert "var alpha1 integer" in lines and "var omega integer" in lines, lines
    asses = [line for line in lines if line.startswith("ass ")]
    assert asses == ["ass receive first", "ass receive omega", "ass receive omega", "ass send first"], lines
    dialog = [line.split(" ", 1)[1] for line in lines if line.startswith("dialog ")]
    headless = [line.split(" ", 1)[1] for line in lines if line.startswith("headless ")]
    assert dialog == headless, (dialog, headless)
    assert dialog[-1] == "shared lib.qdl", dialog
    print("ok")


def main():
    gallery, artefacts = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3 and sys.argv[3] == "qdl":
        os.makedirs(artefacts, exist_ok=True)
        check_on_file(gallery, artefacts)
        return
    os.makedirs(artefacts, exist_ok=True)
    g = Gallery(gallery, "variables")
    buttons, rows = read_layout(g)
    assert len(rows) == 2, rows

    click_at(rows[0])
    click_at(buttons[1126])
    time.sleep(0.5)
    payload = subprocess.run(["timeout", "10", "xclip", "-selection", "clipboard", "-o", "-t", "CZuEngineCUDVars"],
                             capture_output=True).stdout
    # One variable (the count), then its record with the name "alpha".
    assert payload[:1] == b"\x01" and b"\x05alpha" in payload, payload.hex()

    subprocess.run(["timeout", "10", "xclip", "-selection", "clipboard", "-t", "CZuEngineCUDVars", "-i"],
                   input=b"\xff\xff\x00\x00\x00\x10junk", check=True)
    time.sleep(1.0)
    click_at(buttons[1127])
    time.sleep(0.5)
    assert g.proc.poll() is None, "the gallery died on junk"

    # The copied payload put back with xclip pastes one variable under the next free name, with
    # the same type.
    subprocess.run(["timeout", "10", "xclip", "-selection", "clipboard", "-t", "CZuEngineCUDVars", "-i"],
                   input=payload, check=True)
    time.sleep(1.0)
    click_at(buttons[1127])
    rename_and_close(g, 3, os.path.join(artefacts, "variables.png"))
    lines = []
    while True:
        line = g.expect("", prefix=True)
        lines.append(line)
        if line.startswith("ass "):
            break
    g.proc.wait(timeout=WAIT)
    want = ["var alpha1 integer", "var first integer", "var omega integer", "ass first"]
    assert lines == want, lines
    print("ok")


if __name__ == "__main__":
    main()
