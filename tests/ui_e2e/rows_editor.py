"""Rows of the flowchart editor: a flowchart drawn with the mouse (blocks from the palette,
connectors with the connector tool, a junction), saved, opened again and compiled; a move undone
and redone, its sheet compared pixel by pixel with the same flowchart painted by a fresh program;
the mouse wheel; the block where a step pauses; a breakpoint set on a block and a run that stops
there.

Where things are on the screen comes from the observation trace: the sheet view writes "sheet"
(where its client lies, zoom, scroll and centring, its blocks, selection, breakpoints, connector
segments and junctions), the block palette "palette" (each tool's place, the chosen tool) and the
junction palette "popup" (its place and item size) after they paint.
"""
import os
import re
import subprocess
import time

from e2e import (LOST, WAIT, Check, ChooseFile, Click, Do, File, Item, Keys, Menu, MenuItem, Row, StepError, Wait,
                 Workbench, geometry, xdo)
from sheet_view import screen, sheet, wait_sheet

# Block kinds of the palette.
CONNECTOR, STATE, SEND, RECEIVE = 1, 33, 3, 17
W, H = 70, 42  # a grid step in sheet units


# --- what the trace says -------------------------------------------------------------------------

def points(text):
    return [tuple(int(v) for v in p.split(",")) for p in text.split(";") if p]


def on_sheet(test, what, shown):
    """A check of the sheet as last painted; shown(sheet) says what it shows instead."""
    def seen(wb):
        s = sheet(wb)
        return shown(s) if s else "the sheet view never painted"
    return Check(lambda wb: wait_sheet(wb, test, 1) is not None, what, seen)


def mouse(x, y):
    # Without --sync: it waits for a movement that never comes when the pointer is there already.
    xdo("mousemove", str(x), str(y))
    time.sleep(0.15)


def click_at(x, y, button=1):
    mouse(x, y)
    xdo("click", str(button))
    time.sleep(0.3)


def park(wb):
    """The mouse over the status bar: no block keeps a hover or a tooltip (a tooltip is a window
    that the suite would close after the row)."""
    gx, gy, gw, gh = wb.geometry()
    mouse(gx + 60, gy + gh - 6)


def click_sheet(wb, x, y, button=1):
    click_at(*screen(wb, x, y), button=button)
    if button == 1:
        park(wb)


def drag_sheet(wb, a, b, steps=8):
    ax, ay = screen(wb, *a)
    bx, by = screen(wb, *b)
    mouse(ax, ay)
    xdo("mousedown", "1")
    time.sleep(0.15)
    for i in range(1, steps + 1):
        mouse(ax + (bx - ax) * i // steps, ay + (by - ay) * i // steps)
    time.sleep(0.15)
    xdo("mouseup", "1")
    time.sleep(0.4)
    park(wb)


def tool(wb, kind):
    """Chooses the palette's tool of that kind."""
    shown = wb.trace("palette")
    if not shown:
        raise StepError("the palette never painted")
    places = {int(t.split(":")[0]): tuple(int(v) for v in t.split(":")[1].split(","))
              for t in shown[-1]["tools"].split(";")}
    # A click that a loaded display lost is given again (a second click on the tool keeps it).
    end = time.time() + WAIT
    while time.time() < end:
        wb.activate()
        click_at(*places[kind])
        lost = time.time() + LOST
        while time.time() < lost:
            if int(wb.trace("palette")[-1]["selected"]) == kind:
                return
            time.sleep(0.1)
    raise StepError("the palette did not choose tool %d within %d s (it shows tool %s chosen)" % (
        kind, WAIT, wb.trace("palette")[-1]["selected"]))


def click_in(wb, title, x, y):
    """A click at x, y of the window with that title (negative: from its right or bottom edge)."""
    win = wb.wait_window(title)
    if not win:
        raise StepError("no window %r within %d s (windows: %s)" % (title, WAIT, sorted(wb.windows().values())))
    wb.activate(win)
    gx, gy, gw, gh = geometry(win)
    click_at(gx + (x if x >= 0 else gw + x), gy + (y if y >= 0 else gh + y))
    return win


def closes(wb, title, timeout=WAIT):
    if not wb.wait_window(title, timeout, shown=False):
        raise StepError("the window %r stays open after %d s (windows: %s)" % (title, timeout,
                                                                             sorted(wb.windows().values())))


# --- the editors a new block opens ---------------------------------------------------------------

def answer_state(wb):
    # The variant picker with its first variant chosen, then the States chooser: the first state
    # chosen with its radio button, OK.
    win = wb.wait_window("^Choose Block Type$")
    if not win:
        raise StepError("no variant picker for the State within %d s (windows: %s)" % (WAIT,
                                                                                    sorted(wb.windows().values())))
    wb.activate(win)
    xdo("key", "Return")
    closes(wb, "^Choose Block Type$")
    click_in(wb, "^State$", 27, 106)
    click_in(wb, "^State$", -144, -21)
    closes(wb, "^State$")


def answer_send(wb):
    # The Send editor's first PDU row, its Edit... (the PDU wizard with the layer's message), OK
    # in the wizard, OK in the editor.
    title = "^'Send' step"
    click_in(wb, title, 86, 64)
    click_in(wb, title, -59, 69)
    click_in(wb, "^PDU Wizard$", -144, -26)
    closes(wb, "^PDU Wizard$")
    click_in(wb, title, -143, -37)
    closes(wb, title)


def answer_receive(wb):
    # The Receive editor's Add... of expected PDU types: the PCO "NTP" (the third of the list)
    # with any of its PDUs, OK there, OK in the editor.
    title = "^'Receive' step"
    click_in(wb, title, -68, 61)
    click_in(wb, "^Select PDU type$", 266, 38)
    time.sleep(0.5)
    for key in ("Down", "Down", "Down", "Return"):
        xdo("key", key)
        time.sleep(0.2)
    time.sleep(0.5)
    wb.shot(os.path.join(wb.work, "select-pdu-type.png"))
    click_in(wb, "^Select PDU type$", -140, -26)
    closes(wb, "^Select PDU type$")
    click_in(wb, title, -144, -49)
    closes(wb, title)


def place(kind, x, y, answer):
    def run(wb):
        before = int(sheet(wb)["blocks"])
        tool(wb, kind)
        click_sheet(wb, x, y)
        answer(wb)
        if not wait_sheet(wb, lambda s: int(s["blocks"]) == before + 1):
            raise StepError("no block was placed within %d s (the sheet holds %s blocks, %d before)" % (
                WAIT, sheet(wb)["blocks"], before))
    return Do(run, "place %d at %d,%d" % (kind, x, y))


def connector_clicks(*at):
    def run(wb):
        tool(wb, CONNECTOR)
        for x, y in at:
            mouse(*screen(wb, x, y))
            time.sleep(0.2)
            xdo("click", "1")
            time.sleep(0.4)
        park(wb)
    return Do(run, "connector clicks at %s" % (at,))


# --- the flowchart drawn by hand -----------------------------------------------------------------

# A State at B-02, a Send at B-06 and a Receive at B-10 (points of the grid), joined below their
# stubs: the State's stub ends at row 3, the Send's starts at row 5 and so on.
STATE_AT, SEND_AT, RECEIVE_AT = (140, 84), (140, 252), (140, 420)
# The segments between them, each clicked at its middle.
JOINS = [(140, 147), (140, 315)]
# Three segments meeting at grid point (4, 4) = (280, 168), right of the blocks.
TEE = [(245, 168), (315, 168), (280, 189)]


def choose_junction(item):
    def run(wb):
        since = wb.mark()
        mouse(*screen(wb, 282, 170))
        time.sleep(0.3)
        xdo("click", "1")
        end = time.time() + WAIT
        popup = None
        while time.time() < end and not popup:
            shown = wb.trace("popup", since)
            popup = shown[-1] if shown else None
            time.sleep(0.1)
        if not popup:
            raise StepError("no junction palette opened within %d s" % WAIT)
        time.sleep(0.5)
        wb.shot(os.path.join(wb.work, "junction-palette.png"))
        iw, ih, cols = int(popup["item_w"]), int(popup["item_h"]), int(popup["columns"])
        before = int(sheet(wb)["junctions"])
        click_at(int(popup["x"]) + (item % cols) * iw + iw // 2, int(popup["y"]) + (item // cols) * ih + ih // 2)
        if not wait_sheet(wb, lambda s: int(s["junctions"]) != before):
            raise StepError("the junction palette's choice changed nothing (popup %s, sheet %s)" % (popup, sheet(wb)))
    return Do(run, "junction palette item %d" % item)


def save_as(path_of):
    def run(wb):
        Menu("f", Item("Save As...")).run(wb)
        ChooseFile("^Save As$", path_of(wb)).run(wb)
        end = time.time() + WAIT
        while time.time() < end and not os.path.exists(path_of(wb)):
            time.sleep(0.2)
    return Do(run, "File > Save As...")


# The row files' scratch folders differ per row: the drawn flowchart lives in the program's.
def drawn(wb):
    return os.path.join(wb.home, "drawn.qdl")


def open_drawn(wb):
    Menu("f", Item("Open...")).run(wb)
    ChooseFile("^Open", drawn(wb)).run(wb)


# --- pixels ----------------------------------------------------------------------------------------

def grab(wb, box):
    """The screen's pixels in box (x, y, w, h) as bytes of RGB."""
    x, y, w, h = box
    out = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "rgb:-"],
                         capture_output=True, timeout=30).stdout
    return out


def sheet_box(s, inset=2):
    return (int(s["x"]) + inset, int(s["y"]) + inset, int(s["w"]) - 2 * inset, int(s["h"]) - 2 * inset)


def free_paper(wb):
    """A click near the sheet view's lower right corner, where the flowcharts of these rows have
    free paper: the selection is cleared."""
    s = sheet(wb)
    click_at(int(s["x"]) + int(s["w"]) - 40, int(s["y"]) + int(s["h"]) - 40)


def quiet_sheet(wb):
    """No selection and no hover: a click on free paper, then the mouse off the sheet."""
    free_paper(wb)
    s = sheet(wb)
    mouse(int(s["x"]) + int(s["w"]) + 60, int(s["y"]) + int(s["h"]) // 2)
    if not wait_sheet(wb, lambda s: s["selected"] == ""):
        raise StepError("the selection stays")
    time.sleep(1.0)


def quiet_pixels(wb):
    """The sheet view's pixels with nothing selected or hovered, and the sheet as traced."""
    quiet_sheet(wb)
    s = sheet(wb)
    return grab(wb, sheet_box(s)), s


def keep_pixels(wb):
    wb.kept_pixels, wb.kept_sheet = quiet_pixels(wb)


def same_as_kept(wb):
    """None when the sheet shows again what it showed when its pixels were kept, else what
    differs (kept as wb.pixels_seen)."""
    now, s = quiet_pixels(wb)
    wb.pixels_seen = None
    if (s["w"], s["h"]) != (wb.kept_sheet["w"], wb.kept_sheet["h"]):
        wb.pixels_seen = "the sheet view is %sx%s now, %sx%s before" % (s["w"], s["h"], wb.kept_sheet["w"],
                                                                       wb.kept_sheet["h"])
        return wb.pixels_seen
    differ = sum(1 for i in range(0, len(now), 3) if now[i:i + 3] != wb.kept_pixels[i:i + 3])
    if differ:
        wb.shot(os.path.join(wb.work, "differs.png"))
        wb.pixels_seen = "%d pixels of the sheet differ from those before the move (scroll now %s, %s)" % (
            differ, s["sx"], s["sy"])
    return wb.pixels_seen


def compare_fresh(wb):
    """The sheet's pixels beside those of a fresh program that opened the same file: the part of
    the sheet views both windows show, from their top left corners."""
    quiet_sheet(wb)
    mine = sheet(wb)
    path = os.path.join(wb.home, "compared.qdl")
    save_as(lambda _: path).run(wb)
    if not os.path.exists(path):
        raise StepError("Save As wrote nothing within %d s (windows: %s)" % (WAIT, sorted(wb.windows().values())))
    wb.shot(os.path.join(wb.work, "after-undo-redo.png"))
    other = Workbench(wb.marlowin, os.path.join(wb.work, "fresh"), ["--nosplash", path], wait_title=None)
    other.start()
    try:
        # Its own window (the title is like this program's): found by its process.
        found = xdo("search", "--sync", "--onlyvisible", "--pid", str(other.proc.pid), "--name", r"\[Marlowin\]$",
                    timeout=60).split()
        if not found:
            raise StepError("the fresh program did not show its window")
        other.win = found[-1]
        other.wait_ready()
        gx, gy, gw, gh = wb.geometry()
        xdo("windowsize", "--sync", other.win, str(gw), str(gh))
        xdo("windowmove", "--sync", other.win, str(gx), str(gy))
        other.activate()
        theirs = wait_sheet(other, lambda s: int(s["blocks"]) == int(mine["blocks"]))
        if not theirs:
            raise StepError("the fresh program shows another sheet: %s" % sheet(other))
        time.sleep(1.0)
        theirs = sheet(other)
        mouse(int(theirs["x"]) + int(theirs["w"]) + 60, int(theirs["y"]) + int(theirs["h"]) // 2)
        time.sleep(1.0)
        w, h = min(int(mine["w"]), int(theirs["w"])) - 4, min(int(mine["h"]), int(theirs["h"])) - 4
        fresh = grab(other, (int(theirs["x"]) + 2, int(theirs["y"]) + 2, w, h))
        other.shot(os.path.join(wb.work, "fresh.png"))
    finally:
        other.kill()
    wb.activate()
    time.sleep(0.5)
    before = grab(wb, (int(mine["x"]) + 2, int(mine["y"]) + 2, w, h))
    if len(before) != len(fresh) or not before:
        raise StepError("the pictures differ in size")
    differ = [i // 3 for i in range(0, len(before), 3) if before[i:i + 3] != fresh[i:i + 3]]
    wb.compared = len(differ)
    if differ:
        first = differ[0]
        raise StepError("%d of %d pixels differ, the first at %d, %d of the sheet view (screenshots in %s)" % (
            len(differ), w * h, first % w + 2, first // w + 2, wb.work))


# --- the rows --------------------------------------------------------------------------------------

def title_seen(wb):
    return "the main window's title is %r" % wb.windows().get(wb.win, "")


def block_count(n):
    return on_sheet(lambda s: int(s["blocks"]) == n, "the sheet holds %d blocks" % n,
                    lambda s: "the sheet holds %s blocks" % s["blocks"])


def links(n):
    return on_sheet(lambda s: int(s["links"]) == n, "the sheet holds %d connector segments" % n,
                    lambda s: "the sheet holds %s connector segments" % s["links"])


def junctions(n):
    return on_sheet(lambda s: int(s["junctions"]) == n, "the sheet holds %d junctions" % n,
                    lambda s: "the sheet holds %s junctions" % s["junctions"])


def selected(*pts):
    return on_sheet(lambda s: points(s["selected"]) == list(pts), "the selection is %s" % (pts,),
                    lambda s: "the selection is %s" % (tuple(points(s["selected"])),))


def scrolled(sx, sy):
    return on_sheet(lambda s: (int(s["sx"]), int(s["sy"])) == (sx, sy), "the sheet is scrolled to %d, %d" % (sx, sy),
                    lambda s: "the sheet is scrolled to %s, %s" % (s["sx"], s["sy"]))


# The example flowchart (column A at x 70, row 01 at y 42): the Operations block at A-03 runs
# first, the Decision at A-05 next; the Operations block "sent := getTime" at A-09.
FIRST, SECOND, GET_TIME = (70, 126), (70, 210), (70, 378)
# Its State "Wait" at G-01 and a free place further right, at J-01.
WAIT_STATE, WAIT_MOVED = (490, 42), (700, 42)


# A free place of the example, right of its blocks (J-05).
FREE = (700, 210)


def keep_count(wb):
    wb.kept_blocks = int(sheet(wb)["blocks"])


def kept_plus(delta):
    return Check(lambda wb: wait_sheet(wb, lambda s: int(s["blocks"]) == wb.kept_blocks + delta, 1) is not None,
                 "the sheet holds %+d blocks of those it had" % delta,
                 lambda wb: "the sheet holds %+d blocks of those it had" % (int(sheet(wb)["blocks"]) - wb.kept_blocks))


def until(test, failure):
    """A step that waits until the sheet passes test(wb, sheet), else fails with failure(wb)."""
    def run(wb):
        if not wait_sheet(wb, lambda s: test(wb, s)):
            raise StepError(failure(wb))
    return Do(run, "wait for the sheet")


def zoom_of(wb):
    return int(sheet(wb)["zoom"])


def keep_zoom(wb):
    wb.kept_zoom = zoom_of(wb)


ROWS = [
    # Draw a new flowchart with the mouse.
    Row("File > New shows an empty sheet", "draw", reach=[Menu("f", Item("New"))], expect=[block_count(0)]),
    Row("A State from the palette", "draw", reach=[place(STATE, *STATE_AT, answer_state)],
        expect=[block_count(1), selected(STATE_AT)]),
    Row("A Send from the palette", "draw",
        reach=[place(SEND, *SEND_AT, answer_send)], expect=[block_count(2)]),
    Row("A Receive from the palette", "draw",
        reach=[place(RECEIVE, *RECEIVE_AT, answer_receive)], expect=[block_count(3)]),
    Row("Connectors between them with the connector tool", "draw", reach=[connector_clicks(*JOINS)],
        expect=[links(2)]),
    Row("A click on a connector segment switches it off, another on again", "draw",
        reach=[connector_clicks(JOINS[1]), Do(lambda wb: wait_sheet(wb, lambda s: int(s["links"]) == 1), "off"),
               connector_clicks(JOINS[1])],
        expect=[links(2)]),
    Row("Inside a block's area the block wins over the connector tool", "draw",
        reach=[connector_clicks((140, 105))], expect=[links(2), selected(STATE_AT)]),
    Row("A click where three segments meet opens the junction palette", "draw",
        reach=[connector_clicks(*TEE), Do(lambda wb: wait_sheet(wb, lambda s: int(s["links"]) == 5), "tee"),
               choose_junction(1)],
        expect=[junctions(1), links(5)]),
    Row("File > Save As... writes the drawn flowchart", "draw", reach=[save_as(drawn)],
        expect=[File(drawn), Check(lambda wb: re.search(r"drawn\.qdl", wb.windows().get(wb.win, "")), "the title names drawn.qdl",
                                     title_seen)]),
    Row("File > New, then File > Open... brings the drawn flowchart back", "draw",
        reach=[Menu("f", Item("New")), Do(lambda wb: wait_sheet(wb, lambda s: int(s["blocks"]) == 0), "new"),
               Do(open_drawn, "File > Open...")],
        expect=[block_count(3), links(5), junctions(1)]),
    Row("Compile (F7) compiles it: Run > Compile is then disabled", "draw",
        reach=[Keys("F7"), Wait(2), Menu("r"), Keys("Escape")],
        expect=[MenuItem("Run", "Compile", enabled=False)]),

    # Move, undo, redo; the sheet shows what the restored flowchart holds.
    Row("A move of the State Wait by the mouse", "undo",
        reach=[Do(keep_pixels, "keep the sheet's pixels"), Do(lambda wb: drag_sheet(wb, WAIT_STATE, WAIT_MOVED), "drag")],
        expect=[selected(WAIT_MOVED), Check(lambda wb: "*" in wb.windows().get(wb.win, ""), "the title's *", title_seen)]),
    Row("Ctrl+Z puts it back: the sheet shows what it showed before the move", "undo", reach=[Keys("ctrl+z")],
        expect=[selected(WAIT_STATE), scrolled(0, 0), Check(lambda wb: "*" not in wb.windows().get(wb.win, ""), "no *",
                                                          title_seen),
                Check(lambda wb: same_as_kept(wb) is None, "the sheet's pixels as before the move",
                      lambda wb: wb.pixels_seen)]),
    Row("Ctrl+Y moves it again", "undo", reach=[Keys("ctrl+y")], expect=[selected(WAIT_MOVED), scrolled(0, 0)]),
    Row("The sheet after undo and redo equals the same flowchart painted by a fresh program", "undo",
        reach=[Do(compare_fresh, "compare")],
        expect=[Check(lambda wb: getattr(wb, "compared", -1) == 0, "no pixel differs",
                      lambda wb: "%s pixels differ" % getattr(wb, "compared", "(not compared)"))]),
    # The wheel: a notch scrolls three rows of the grid.
    Row("A wheel notch down scrolls three rows", "undo",
        reach=[Do(lambda wb: (mouse(*screen(wb, 700, 300)), xdo("click", "5")), "wheel down")],
        expect=[scrolled(0, 3 * H)]),
    Row("Two more notches scroll six more rows, one up three back", "undo",
        reach=[Do(lambda wb: (xdo("click", "--repeat", "2", "--delay", "100", "5"), time.sleep(0.5),
                              xdo("click", "4")), "wheel")],
        expect=[scrolled(0, 6 * H)]),

    # Steps and breakpoints on the example flowchart.
    Row("F10 stops before the first block and shows it selected", "run",
        reach=[Keys("F10"), Wait(1), Menu("r"), Keys("Escape")],
        expect=[selected(FIRST), MenuItem("Run", "Stop", enabled=True)]),
    Row("F10 again goes on to the next block", "run", reach=[Keys("F10")], expect=[selected(SECOND)]),
    Row("Shift+F5 stops the run", "run", reach=[Keys("shift+F5"), Wait(1), Menu("r"), Keys("Escape")],
        expect=[MenuItem("Run", "Stop", enabled=False)]),
    Row("A breakpoint from the block's context menu", "run",
        reach=[Do(lambda wb: (click_sheet(wb, *GET_TIME), click_sheet(wb, *GET_TIME, button=3)), "context menu"),
               Keys("Up"), Keys("Return")],
        expect=[on_sheet(lambda s: points(s["breakpoints"]) == [GET_TIME], "a breakpoint on sent := getTime",
                         lambda s: "breakpoints on %s" % (points(s["breakpoints"]),))]),
    Row("F5 runs to the breakpoint and shows that block", "run",
        reach=[Do(free_paper, "deselect"), Keys("F5")],
        expect=[selected(GET_TIME)], cleanup=[Keys("shift+F5"), Wait(1)]),
    Row("Run > Remove All Breakpoints", "run", reach=[Menu("r", Item("Remove All Breakpoints"))],
        expect=[on_sheet(lambda s: s["breakpoints"] == "", "no breakpoint",
                         lambda s: "breakpoints on %s" % (points(s["breakpoints"]),))]),
    # The clipboard and the zoom on the example flowchart.
    Row("Ctrl+C copies a block; Ctrl+V and a click put the copy on free paper", "clip",
        reach=[Do(keep_count, "count the blocks"), Do(lambda wb: click_sheet(wb, *GET_TIME), "select"),
               Keys("ctrl+c"), Do(lambda wb: mouse(*screen(wb, *FREE)), "to free paper"), Keys("ctrl+v"),
               Wait(0.5), Do(lambda wb: click_sheet(wb, *FREE), "drop")],
        expect=[kept_plus(1)]),
    Row("The Delete key removes the selected copy", "clip",
        reach=[Do(lambda wb: click_sheet(wb, *FREE), "select"), Keys("Delete")], expect=[kept_plus(0)]),
    Row("Edit > Delete removes another pasted copy", "clip",
        reach=[Do(lambda wb: mouse(*screen(wb, *FREE)), "to free paper"), Keys("ctrl+v"), Wait(0.5),
               Do(lambda wb: click_sheet(wb, *FREE), "drop"),
               until(lambda wb, s: int(s["blocks"]) == wb.kept_blocks + 1, lambda wb: "no copy was pasted"),
               Menu("e", Item("Delete"))],
        expect=[kept_plus(0)]),
    Row("Ctrl+X cuts a block and Ctrl+Z brings it back", "clip",
        reach=[Do(lambda wb: click_sheet(wb, *GET_TIME), "select"), Keys("ctrl+x"),
               until(lambda wb, s: int(s["blocks"]) == wb.kept_blocks - 1, lambda wb: "the cut left the block"),
               Keys("ctrl+z")],
        expect=[kept_plus(0)]),
    Row("View > Zoom In enlarges the sheet, Zoom Normal sets it back", "clip",
        reach=[Do(keep_zoom, "keep the zoom"), Menu("v", Item("Zoom In")),
               until(lambda wb, s: int(s["zoom"]) > wb.kept_zoom, lambda wb: "Zoom In left the zoom at %d" % zoom_of(wb)),
               Menu("v", Item("Zoom Normal"))],
        expect=[on_sheet(lambda s: int(s["zoom"]) == 256, "the zoom is normal (256)",
                         lambda s: "the zoom is %s" % s["zoom"])]),
    Row("View > Zoom Out makes the sheet smaller", "clip", reach=[Menu("v", Item("Zoom Out"))],
        expect=[on_sheet(lambda s: int(s["zoom"]) < 256, "the zoom is below normal",
                         lambda s: "the zoom is %s" % s["zoom"])]),
]
