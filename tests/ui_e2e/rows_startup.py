"""Rows of start-up and of the main window's own ways in: the protocols built under the wait cursor
with their status text, a flowchart and a capture dropped on the window, the main window owned by
another program's window ("hwndowner"), the procedure-name dialog without its soft-stop option, the
sheets moved left and right, and a Pause during a free run.

Files are dropped from a drag source of their own (MARLOWIN_E2E_FILE_DRAG, a window that drags the
files named on its command line as a file manager does), pressed and moved onto the window with the
mouse. The owner window is an xmessage window; what the main window says of its owner is its
WM_TRANSIENT_FOR property, read with xprop.
"""
import os
import re
import shutil
import subprocess
import time

from e2e import (WAIT, Check, CloseMenus, CloseWindow, Do, Item, Keys, Menu, MenuItem, Row, StepError, Wait, Window,
                 geometry, pane_point, xdo)
import frames
from sheet_view import screen, sheet, wait_sheet

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = os.path.join(SOURCE_ROOT, "Examples", "NTP-Time-Poll.qdl")
MAIN = r"^NTP-Time-Poll\.qdl \[Marlowin\]$"
SETTINGS = r"^Decoding Settings$"
PROCEDURE = r"^Specify Procedure$"
START_PROC = 40
ID_NAME_EDIT, ID_SOFT_STOP = 1121, 1148
# Blocks of the example (sheet points): the first one a step stops at, and the Decision below it.
FIRST, SECOND = (70, 126), (70, 210)
# The blocks on the example's only sheet.
EXAMPLE_BLOCKS = 17
# The sheet's paper and the fills of the Operations, Send, Receive and timer blocks, as painted.
PAPER = (255, 255, 255)
EXAMPLE_FILLS = [(240, 210, 220), (190, 240, 190), (198, 240, 240), (240, 240, 198)]


# --- the sheet, the palette and the dialogs as the trace tells them ------------------------------

def on_sheet(test, what):
    return Check(lambda wb: wait_sheet(wb, test, 1) is not None, what)


def selected(*pts):
    want = ";".join("%d,%d" % p for p in pts)
    return on_sheet(lambda s: s["selected"] == want, "the sheet shows %s selected" % (want or "nothing"))


def wait_selected(at):
    """A step that waits until the sheet shows the block at that point selected."""
    def run(wb):
        want = "%d,%d" % at
        if not wait_sheet(wb, lambda s: s["selected"] == want):
            raise StepError("the sheet never showed %s selected (it shows %r)" % (want, (sheet(wb) or {}).get("selected")))
    return Do(run, "wait until %s is selected" % (at,))


def click_screen(x, y):
    xdo("mousemove", str(x), str(y))
    time.sleep(0.15)
    xdo("click", "1")
    time.sleep(0.3)


def click_sheet(at):
    def run(wb):
        wb.activate()
        click_screen(*screen(wb, *at))
    return Do(run, "click the sheet at %s" % (at,))


def choose_tool(kind):
    def run(wb):
        shown = wb.trace("palette")
        if not shown:
            raise StepError("the palette never painted")
        places = {int(t.split(":")[0]): tuple(int(v) for v in t.split(":")[1].split(","))
                  for t in shown[-1]["tools"].split(";")}
        wb.activate()
        click_screen(*places[kind])
    return Do(run, "the palette's tool %d" % kind)


def dialog_control(wb, title, ident):
    """The control as the dialog last traced it, or None."""
    shown = [d for d in wb.trace("dialog") if re.search(title, d.get("title", ""))]
    if not shown:
        return None
    return next((c for c in shown[-1]["controls"] if c["id"] == ident), None)


# --- start-up -------------------------------------------------------------------------------------

def loading_shown_under_wait_cursor(wb):
    """The status bar said "Loading protocol description. Please wait..." under the wait cursor
    while the program started, and then "Ready"."""
    shown = wb.trace("status")
    texts = [s.get("text") for s in shown]
    at = [i for i, s in enumerate(shown)
          if s.get("text") == "Loading protocol description. Please wait..." and s.get("busy") == "1"]
    return bool(at) and "Ready" in texts[at[0] + 1:]


# --- dropped files --------------------------------------------------------------------------------

def drop_files(*names):
    """The files of the row's folder dragged from the drag source onto the sheet, where the user
    drops a file: pressed over the source, moved in steps onto the window, released."""
    def run(wb):
        tool = os.environ.get("MARLOWIN_E2E_FILE_DRAG")
        if not tool or not os.path.exists(tool):
            raise StepError("no drag source (MARLOWIN_E2E_FILE_DRAG=%r)" % tool)
        out = os.path.join(wb.work, "drag.out")
        with open(out, "w") as f:
            source = subprocess.Popen([tool, *[os.path.join(wb.work, n) for n in names]], env=wb.env, stdout=f,
                                      stderr=subprocess.STDOUT)
        try:
            win = wb.wait_window("^File drag source$")
            if not win:
                raise StepError("the drag source never showed")
            wb.activate(win)
            sx, sy, sw, sh = geometry(win)
            gx, gy, _, _ = wb.geometry()
            px, py = pane_point(wb, "sheet")
            tx, ty = gx + px, gy + py
            ax, ay = sx + sw // 2, sy + sh // 2
            xdo("mousemove", str(ax), str(ay))
            time.sleep(0.3)
            xdo("mousedown", "1")
            time.sleep(0.2)
            for i in range(1, 13):
                xdo("mousemove", str(ax + (tx - ax) * i // 12), str(ay + (ty - ay) * i // 12))
                time.sleep(0.08)
            time.sleep(0.5)
            xdo("mouseup", "1")
            end = time.time() + WAIT
            while time.time() < end and "drag" not in open(out).read():
                time.sleep(0.1)
            if "drag" not in open(out).read():
                raise StepError("the drag never ended")
        finally:
            source.kill()
            source.wait()
    return Do(run, "drop %s on the window" % ", ".join(names))


def empty_sheet_shown(wb):
    """Waits until the new flowchart's empty sheet shows, on the screen too (no block fill left)."""
    if not wait_sheet(wb, lambda s: s["blocks"] == "0"):
        raise StepError("the new flowchart's empty sheet never showed (the sheet shows %r)" % sheet(wb))
    end = time.time() + WAIT
    while any(sheet_pixels(wb).get(c, 0) > 0.002 for c in EXAMPLE_FILLS):
        if time.time() > end:
            raise StepError("the screen still shows the blocks of the flowchart before New")
        time.sleep(0.2)


def sheet_pixels(wb):
    """The colours that the sheet view shows on the screen now, with the share of the view's area
    each covers."""
    s = sheet(wb)
    x, y, w, h = int(s["x"]) + 2, int(s["y"]) + 2, int(s["w"]) - 4, int(s["h"]) - 4
    raw = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "rgb:-"], capture_output=True, timeout=30).stdout
    counts = {}
    for i in range(0, len(raw) - 2, 3):
        counts[raw[i:i + 3]] = counts.get(raw[i:i + 3], 0) + 1
    total = max(1, len(raw) // 3)
    return {tuple(c): n / total for c, n in counts.items()}


def blocks_painted(wb):
    """The sheet view on the screen shows paper and the fills of the example's Operations, Send,
    Receive and timer blocks (an empty sheet shows only paper and grid; a view not painted, the
    dialog face)."""
    shown = sheet_pixels(wb)
    return shown.get(PAPER, 0) > 0.3 and all(shown.get(c, 0) > 0.002 for c in EXAMPLE_FILLS)


def example_copy(name):
    def setup(ctx):
        shutil.copy(EXAMPLE, os.path.join(ctx.work, name))
    return setup


def query_capture(ctx):
    """A classic capture of one DNS query over UDP."""
    frames.write_dns_query_capture(os.path.join(ctx.work, "query.pcap"))


# --- the owner window -----------------------------------------------------------------------------

OWNER = {"proc": None, "id": None}


def owner_window(ctx):
    """An xmessage window of its own, its id given to the program as "hwndowner" (hexadecimal)."""
    OWNER["proc"] = subprocess.Popen(["xmessage", "-title", "Owner of the workbench", "owner"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = xdo("search", "--sync", "--onlyvisible", "--name", "^Owner of the workbench$", timeout=WAIT).split()
    OWNER["id"] = int(found[0]) if found else None
    ctx.args = ["--nosplash", "--hwndowner=0x%x" % (OWNER["id"] or 0)]


def transient_for(win):
    r = subprocess.run(["xprop", "-id", str(win), "WM_TRANSIENT_FOR"], capture_output=True, text=True, timeout=20)
    m = re.search(r"window id # (0x[0-9a-fA-F]+)", r.stdout)
    return int(m.group(1), 16) if m else None


def owned_by_the_owner(wb):
    return OWNER["id"] is not None and transient_for(wb.win) == OWNER["id"]


def end_owner(wb):
    proc, OWNER["proc"] = OWNER["proc"], None
    if proc:
        proc.kill()
        proc.wait()


ROWS = [
    # ---- start-up ----
    Row("Start-up builds the protocols under the wait cursor, saying so in the status bar", "loading", fresh=True,
        args=["--nosplash"], reach=[],
        expect=[Window(MAIN), Check(loading_shown_under_wait_cursor,
                                    "the status bar showed the loading text under the wait cursor, then Ready")]),
    Row("Specify Procedure offers no Soft Stop Procedure option", "loading",
        reach=[Menu("f", Item("New")), Wait(1.0), choose_tool(START_PROC), click_sheet((420, 252))],
        expect=[Window(PROCEDURE),
                Check(lambda wb: (dialog_control(wb, PROCEDURE, ID_NAME_EDIT) or {}).get("shown") == 1 and
                      (dialog_control(wb, PROCEDURE, ID_SOFT_STOP) or {}).get("shown") == 0,
                      "the name is asked for, the soft-stop check box not shown")],
        cleanup=[CloseWindow(PROCEDURE)]),
    # ---- files dropped on the window ----
    # The window shows an empty new flowchart first, so that only the dropped one's sheet shows blocks.
    Row("A flowchart dropped on the window opens and its sheet shows its blocks", "drop",
        setup=example_copy("dropped.qdl"), fresh=True, args=["--nosplash"],
        reach=[Menu("f", Item("New")), Do(empty_sheet_shown, "wait until the new flowchart's empty sheet shows"),
               drop_files("dropped.qdl")],
        expect=[Window(r"^dropped\.qdl \[Marlowin\]$"),
                on_sheet(lambda s: s["tabs"] == "S1: Poll" and int(s["blocks"]) == EXAMPLE_BLOCKS,
                         "the sheet \"S1: Poll\" holds the flowchart's %d blocks" % EXAMPLE_BLOCKS),
                Check(blocks_painted, "the sheet view shows the paper with the example's block fills on the screen")]),
    Row("A capture dropped on the window is imported", "drop", setup=query_capture, args=["--nosplash"],
        reach=[drop_files("query.pcap")], expect=[Window(SETTINGS)], cleanup=[CloseWindow(SETTINGS)],
        timeout=30),
    # ---- the owner window ----
    Row("--hwndowner makes the main window owned by that window", "owner", setup=owner_window, reach=[],
        expect=[Window(MAIN), Check(owned_by_the_owner, "WM_TRANSIENT_FOR of the main window names the owner")],
        cleanup=[Do(end_owner, "the owner window closed")]),
    # ---- the sheets moved ----
    Row("Edit > Sheets > Move Sheet Left puts the new sheet first", "sheets", fresh=True, args=["--nosplash"],
        reach=[Menu("e", Item("Sheets"), Item("Add New Sheet")), Keys("Return", window="^Enter sheet S2 name$"),
               Wait(0.5), Menu("e", Item("Sheets"), Item("Move Sheet Left")), Wait(0.5), Menu("e", Item("Sheets"))],
        expect=[MenuItem("Sheets", "Move Sheet Left", enabled=False),
                MenuItem("Sheets", "Move Sheet Right", enabled=True),
                on_sheet(lambda s: s["sheet"] == "0" and s["blocks"] == "0", "the empty new sheet shows first")],
        cleanup=[CloseMenus()]),
    Row("Edit > Sheets > Move Sheet Right puts it back after the first", "sheets", args=["--nosplash"],
        reach=[Menu("e", Item("Sheets"), Item("Move Sheet Right")), Wait(0.5), Menu("e", Item("Sheets"))],
        expect=[MenuItem("Sheets", "Move Sheet Left", enabled=True),
                MenuItem("Sheets", "Move Sheet Right", enabled=False),
                on_sheet(lambda s: s["sheet"] == "1" and s["blocks"] == "0", "the empty new sheet shows second")],
        cleanup=[CloseMenus()]),
    # ---- a Pause during a free run ----
    # A selection the user makes at a step's pause stays when the run goes on; a Pause during the
    # free run that follows starts afresh, so going on from it clears the block selection.
    Row("F10 pauses at the first block, a click selects another", "pause", fresh=True, args=["--nosplash"],
        reach=[Keys("F10"), Wait(1.0), wait_selected(FIRST), click_sheet(SECOND)],
        expect=[selected(SECOND)]),
    Row("F5 goes on and the Pause key pauses the free run", "pause", args=["--nosplash"],
        reach=[Keys("F5"), Keys("Pause"), Wait(0.5), Menu("r")],
        expect=[MenuItem("Run", "Pause", enabled=False), MenuItem("Run", "Run", enabled=True),
                MenuItem("Run", "Stop", enabled=True), selected(SECOND)],
        cleanup=[CloseMenus()]),
    Row("F5 after that Pause clears the block the earlier pause's selection kept", "pause", args=["--nosplash"],
        reach=[Keys("F5"), Wait(0.5)], expect=[selected()], cleanup=[Keys("shift+F5"), Wait(1.0)]),
]
