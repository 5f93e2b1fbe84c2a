"""Rows of the workbench as a new user walks it: the Watch pane through a run, the recent-file
entries after the first, Find Next from block hit to block hit, the hits of Find in Files in an
untitled flowchart, a sheet named with "&", the splash's progress line and the corner of the screen
before the splash, the Output button's drop-down under its button, and Escape in a menu the mouse
opened.

What the program shows and the suite cannot read back it writes to the observation trace: the
Watch pane its rows ("watch"), the Output pane its first rows with their "N" and "Cell" texts and
where each lies on the screen ("output"), the sheet view its selection and the texts of its tabs
("sheet"), the splash its progress line ("splash").
"""
import io
import os
import re
import shutil
import subprocess
import time

import rows_import
from e2e import (LOST, WAIT, Alive, Check, ChooseFile, CloseMenus, Do, Focus, Item, Keys, Menu, MenuItem,
                 PopupMenu, Row, ShowPane, StepError, Window, geometry, toolbar_buttons, xdo)

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "Examples", "NTP-Time-Poll.qdl")
REPRO = os.path.join(HERE, "fixtures", "find-in-files")
MAIN = r"^NTP-Time-Poll\.qdl( \*)? \[Marlowin\]$"


def last(wb, kind, since=0):
    shown = wb.trace(kind, since)
    return shown[-1] if shown else None


def wait_for(wb, test, timeout=WAIT, what="the program to get there", seen=None):
    """test()'s value once it is true, polled until the deadline; past it the step fails saying
    what it waited for and what seen() says there is instead (by default the windows)."""
    end = time.time() + timeout
    while True:
        value = test()
        if value:
            return value
        if time.time() >= end:
            there = seen() if seen else "the windows %s" % sorted(wb.windows().values())
            raise StepError("no %s after %d s; seen: %s" % (what, timeout, there))
        time.sleep(0.1)


def wait_window(wb, title, what):
    """The window with that title, waited for a minute; the step fails without it."""
    w = wb.wait_window(title)
    if not w:
        raise StepError("no %s within %d s (windows: %s)" % (what, WAIT, sorted(wb.windows().values())))
    return w


def wait_closed(wb, title, what):
    if not wb.wait_window(title, shown=False):
        raise StepError("%s stays open after %d s" % (what, WAIT))


# --- the Watch pane ------------------------------------------------------------------------------

def watch_rows(wb):
    """The Watch pane's top-level rows as (instance, name, value), as last traced."""
    shown = last(wb, "watch")
    if not shown or not shown["rows"]:
        return []
    return [tuple(r.split("|", 2)) for r in shown["rows"].split(";")]


def choose_watched(wb):
    """In the Variables dialog (choosing mode) the rows host, sent and answer (the first, third and
    fifth of the example's variables) are chosen with the mouse, Ctrl held for the second and
    third, then OK."""
    dialog = wait_window(wb, "^Variables$", "Variables dialog")
    wb.activate(dialog)
    time.sleep(0.4)
    gx, gy, _, _ = geometry(dialog)
    for dy, ctrl in ((55, False), (101, True), (147, True)):
        xdo("mousemove", str(gx + 40), str(gy + dy))
        time.sleep(0.2)
        if ctrl:
            xdo("keydown", "ctrl")
        xdo("click", "1")
        time.sleep(0.3)
        if ctrl:
            xdo("keyup", "ctrl")
    wb.click(-137, -22, window=dialog)
    wait_closed(wb, "^Variables$", "the Variables dialog")


def rows_of(wb, instance):
    return {name: value for inst, name, value in watch_rows(wb) if inst == instance}


def host_read_in_instance_1(wb):
    rows = rows_of(wb, "1")
    return set(rows) == {"host", "sent", "answer"} and "127.0.0.1" in rows.get("host", "")


def say_rows(wb):
    print("     the Watch pane's rows: %s" % watch_rows(wb), flush=True)


def seen_rows(wb):
    return "the Watch pane's rows %s" % watch_rows(wb)


def step(wb):
    """F10 in the sheet, then a moment for the run to reach its next block (a step that comes
    before the last one ended is queued behind it)."""
    Focus("sheet").run(wb)
    wb.key("F10")
    time.sleep(1.5)


def run_to_end(wb):
    Focus("sheet").run(wb)
    wb.key("F5")
    # The run polls its server until it gives up, which a loaded machine takes longer for.
    wait_for(wb, lambda: "no answer from the server" in wb.output_pane_text(), 2 * WAIT, "end of the run",
             lambda: "the Output pane's end %r" % wb.output_pane_text()[-300:])
    wb.watch_at_end = rows_of(wb, "1")


# --- recent files --------------------------------------------------------------------------------

def two_flowcharts(ctx):
    for name in ("first.qdl", "second.qdl"):
        shutil.copy(EXAMPLE, os.path.join(ctx.work, name))
    ctx.args = ["--nosplash", os.path.join(ctx.work, "first.qdl")]


def open_flowchart(name, title):
    def run(wb):
        Menu("f", Item("Open...")).run(wb)
        ChooseFile("^Open$", os.path.join(wb.work, name)).run(wb)
        wait_window(wb, title, "window of %s" % name)
    return Do(run, "File > Open... " + name)


def recent_entries(wb):
    """The texts of the File menu's recent-file entries as it showed them last."""
    opened = wb.menus("File")
    if not opened:
        return []
    return [e["text"] for e in opened[-1]["items"] if 57616 <= int(e.get("id", 0)) <= 57631]


def not_first_entry(name):
    def check(wb):
        entries = recent_entries(wb)
        at = [i for i, text in enumerate(entries) if text.endswith(name)]
        return bool(at) and at[0] > 0
    return Check(check, "%s is a later entry of the recent list, not the first" % name,
                 lambda wb: "the recent entries %s" % recent_entries(wb))


class _Capture(rows_import._Setup):
    """A small capture (one DNS query) named on the command line, and a flowchart beside it."""

    def __init__(self):
        rows_import._Setup.__init__(self, self.make)

    @staticmethod
    def make(ctx):
        rows_import.small_capture(ctx)
        shutil.copy(EXAMPLE, os.path.join(ctx.work, "other.qdl"))


_capture = _Capture()


def import_ended(wb):
    """The flowchart of the import shows and no window of the import (its progress, its questions)
    has been up for a moment: a menu key that comes while one of them holds the input is lost."""
    wait_window(wb, r"^Untitled \[Marlowin\]$", "flowchart of the import")
    quiet = None
    end = time.time() + WAIT
    while time.time() < end:
        others = [t for t in wb.own_windows().values() if not re.search(r"\[Marlowin\]$", t)]
        if others:
            quiet = None
        elif quiet is None:
            quiet = time.time()
        elif time.time() - quiet >= 1.5:
            return
        time.sleep(0.1)
    raise StepError("windows of the import stay after %d s: %s" % (WAIT, sorted(wb.own_windows().values())))


# --- Find Next and Find in Files -------------------------------------------------------------------

def selected_block(wb):
    shown = last(wb, "sheet")
    return shown["selected"] if shown else ""


def find_idle(wb):
    Menu("e", Item("Find...")).run(wb)
    dialog = wait_window(wb, "^Find$", "Find dialog")
    wb.activate(dialog)
    wb.key("ctrl+a")
    wb.type("Idle")
    wb.key("Return")
    wait_closed(wb, "^Find$", "the Find dialog")
    wait_for(wb, lambda: any(r.text.endswith("occurrence(s) have been found") for r in output_rows(wb)), WAIT,
             "list of the hits", lambda: "the Output rows %s" % output_rows(wb))


class OutputRow:
    def __init__(self, text):
        x, y, self.n, self.cell, self.text = text.split("|", 4)
        self.x, self.y = int(x), int(y)

    def __repr__(self):
        return "%s|%s|%s" % (self.n, self.cell, self.text)


def output_rows(wb):
    """The Output pane's first rows (where their texts lie on the screen, N, Cell and the text), as
    last traced."""
    shown = last(wb, "output")
    if not shown or not shown["rows"]:
        return []
    return [OutputRow(r) for r in shown["rows"].split(";")]


def hits(wb):
    return [r for r in output_rows(wb) if r.n]


def click_row(row, double=False):
    if row.y < 0:
        raise StepError("the line %r is not on the screen" % row)
    xdo("mousemove", str(row.x), str(row.y))
    time.sleep(0.2)
    xdo("click", "--repeat", "2" if double else "1", "--delay", "80", "1")


def visit_hits(first):
    """Find Next (first as given, then F3 three times): the selected block after each. After the
    first the sheet is given some seconds to show a selection; after each F3 a minute to select
    another block than before (the fourth goes round to the first hit again). A press that moves
    nothing is kept as the block it left selected."""
    def run(wb):
        seen = []
        for n in range(4):
            since = wb.mark()
            if n == 0:
                first(wb)
                end = time.time() + LOST
                while time.time() < end and not (wb.trace("sheet", since) and selected_block(wb)):
                    time.sleep(0.1)
            else:
                wb.key("F3")
                end = time.time() + WAIT
                while time.time() < end and selected_block(wb) == seen[-1]:
                    time.sleep(0.1)
            seen.append(selected_block(wb))
        wb.visited = seen
        print("     blocks selected in turn: %s" % seen, flush=True)
    return Do(run, "Find Next, then F3 three times")


def by_menu(wb):
    Menu("e", Item("Find Next")).run(wb)


def click_first_hit(wb):
    """A click on the first hit line (the caret goes there and its block is shown), then F3 with
    the keyboard in the Output pane."""
    rows = hits(wb)
    if not rows:
        raise StepError("no hit line (rows %s)" % output_rows(wb))
    click_row(rows[0])


def went_round(wb):
    """Three different blocks, one for each hit, and the fourth press back at the first."""
    seen = getattr(wb, "visited", [])
    return len(seen) == 4 and all(seen) and len(set(seen[:3])) == 3 and seen[3] == seen[0]


def seen_visited(wb):
    return "the blocks selected in turn %s" % getattr(wb, "visited", [])


def untitled(wb):
    wait_window(wb, r"^Untitled \[Marlowin\]$", "untitled flowchart")
    time.sleep(0.5)


def fill_find_in_files(text, folder):
    def fill(wb):
        dialog = wait_window(wb, "^Find In Files$", "Find In Files dialog")
        wb.activate(dialog)
        wb.type(text)
        wb.click(240, 90, window=dialog)
        wb.key("ctrl+a")
        wb.type(os.path.normpath(folder))
        wb.activate(dialog)
        wb.key("Return")
        wait_for(wb, lambda: any("files have been found" in r.text for r in output_rows(wb)), WAIT,
                 "list of the hits", lambda: "the Output rows %s" % output_rows(wb))
    return Do(fill, "Find In Files for %r" % text)


def hits_numbered_with_cells(wb):
    rows = [r for r in output_rows(wb) if r.text.startswith("NTP.")]
    return len(rows) >= 2 and all(r.n.isdigit() and r.cell.startswith("S1:") for r in rows)


def double_click_first_hit(wb):
    rows = [r for r in output_rows(wb) if r.text.startswith("NTP.")]
    if not rows:
        raise StepError("no hit line (rows %s)" % output_rows(wb))
    wb.hit_cell = rows[0].cell
    click_row(rows[0], double=True)
    time.sleep(1.0)


def cell_point(cell):
    """The sheet point of a cell text "S1:B-03" (its block's anchor); None for another text."""
    parts = cell.split(":")[-1].split("-")
    if len(parts) != 2 or not parts[0].isalpha() or not parts[1].isdigit():
        return None
    column, row = parts
    index = 0
    for ch in column:
        index = index * 26 + (ord(ch) - ord("A") + 1)
    return "%d,%d" % (70 * index, 42 * int(row))


# --- sheet tabs --------------------------------------------------------------------------------------

def tabs(wb):
    shown = last(wb, "sheet")
    return shown["tabs"].split("|") if shown else []


def sheet_name(title, name):
    def run(wb):
        dialog = wait_window(wb, title, "window %r" % title)
        wb.activate(dialog)
        wb.key("ctrl+a")
        wb.type(name)
        wb.key("Return")
        wait_closed(wb, title, "the window %r" % title)
    return Do(run, "name %r" % name)


def tabs_are(*expected):
    """The tabs after the first are those (the sheet traces its tabs when they change)."""
    return Check(lambda wb: tabs(wb)[1:] == list(expected), "the tabs %s" % ", ".join(expected),
                 lambda wb: "the tabs %s" % tabs(wb))


def tabs_come_to(*expected):
    """A step: the tabs after the first come to be those within a minute; kept as wb.undone
    whatever they are then."""
    def run(wb):
        end = time.time() + WAIT
        while time.time() < end and tabs(wb)[1:] != list(expected):
            time.sleep(0.1)
        wb.undone = tabs(wb)
    return Do(run, "the tabs as they come to be")


# --- the splash and the corner of the screen -------------------------------------------------------

def window_at_corner():
    """Whether a window (a managed window's frame, any top-level window) is mapped over the
    screen's top left corner: what lies there then is that window's."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, timeout=20).stdout
    for line in out.splitlines():
        m = re.search(r"^\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        if not m:
            continue
        w, h, x, y = (int(v) for v in m.groups()[1:])
        if w > 20 and h > 20 and x <= 5 < x + w and y <= 5 < y + h:
            info = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True, text=True, timeout=20).stdout
            if "Map State: IsViewable" in info:
                return True
    return False


def corner_stays_empty(wb):
    """While the program starts (until a window covers it), the screen's top left corner, where
    nothing of the program belongs before its main window shows, is looked at again and again: it
    must keep the screen's own colour. Answers None when so."""
    from PIL import Image
    base = None
    end = time.time() + 60
    while time.time() < end:
        out = subprocess.run(["import", "-window", "root", "-crop", "120x120+0+0", "+repage", "png:-"],
                             capture_output=True, timeout=20).stdout
        # A window over the corner now (the main window, maximised, comes there) may be in the
        # picture: the watch ends.
        if wb.trace("ready") or not wb.running() or window_at_corner():
            return None
        try:
            img = Image.open(io.BytesIO(out)).convert("RGB")
        except Exception:
            continue
        colours = {}
        for p in img.getdata():
            colours[p] = colours.get(p, 0) + 1
        if base is None:
            base = max(colours, key=colours.get)
        stray = sum(c for p, c in colours.items() if max(abs(a - b) for a, b in zip(p, base)) > 30)
        if stray > 20:
            img.save(os.path.join(wb.work, "corner.png"))
            return "%d pixels of the program at the screen's top left corner before its main window showed" % stray
    return "the program never became ready"


def splash_lines(wb):
    return [s["text"] for s in wb.trace("splash")]


def progress_said_loading_once(wb):
    lines = splash_lines(wb)
    return bool(lines) and all(t.startswith("Loading ") and not t.startswith("Loading Loading") and t.endswith("...")
                               for t in lines)


# --- the Output button's drop-down --------------------------------------------------------------------

def open_drop_down(wb):
    x, y = toolbar_buttons(wb)["Output"]
    since = wb.mark()
    wb.click(x + 22, y)
    wait_for(wb, lambda: wb.menus("popup", since) and wb.open_menus(), WAIT, "drop-down open")
    time.sleep(0.5)
    gx, gy, _, _ = wb.geometry()
    menus = wb.open_menus()
    wb.drop_down = geometry(menus[0]) if menus else None
    # The button's icon as drawn: its left edge lies a few pixels right of the button's own.
    wb.output_icon = (gx + x - 12, gy + y)


def drop_down_under_button(wb):
    menu, icon = getattr(wb, "drop_down", None), getattr(wb, "output_icon", None)
    if not menu or not icon:
        return False
    # The menu's left edge at the button's (the theme's padding left of the icon, at most 12 px),
    # its top below the icon.
    return icon[0] - 12 <= menu[0] <= icon[0] and menu[1] > icon[1]


# --- Escape in a menu the mouse opened -------------------------------------------------------------

def click_file_menu(wb):
    wb.activate()
    since = wb.mark()
    wb.click(20, 10)
    wait_for(wb, lambda: wb.menus("File", since) and wb.open_menus(), WAIT, "File menu open")


def escape_once(wb):
    """Escape once; the menus still open when the menu had some seconds to close."""
    wb.key("Escape")
    end = time.time() + LOST
    while time.time() < end and wb.open_menus():
        time.sleep(0.1)
    wb.menus_after_escape = wb.open_menus()


ROWS = [
    # ---- D3: the Watch pane follows a run ----
    Row("Watch: the chosen variables show N/A until a run", "watch",
        reach=[ShowPane("Watch"), PopupMenu("watch", Item("Add/Remove Variables...")), Do(choose_watched)],
        expect=[Check(lambda wb: sorted(watch_rows(wb)) ==
                      [("N/A", "answer", "N/A"), ("N/A", "host", "N/A"), ("N/A", "sent", "N/A")],
                      "the rows N/A host N/A, N/A sent N/A and N/A answer N/A", seen_rows)]),
    Row("Watch: F10 three times shows the instance's rows with the values it has so far", "watch",
        reach=[ShowPane("Watch"), Do(step), Do(step), Do(step), Do(say_rows, "the rows as shown")],
        expect=[Check(host_read_in_instance_1, "rows of instance 1 for host, sent and answer; host 127.0.0.1",
                      seen_rows)]),
    Row("Watch: F5 to the end keeps the instance's rows with their last values", "watch",
        reach=[ShowPane("Watch"), Do(run_to_end, "F5 until the run ends"), Do(say_rows, "the rows as shown")],
        expect=[Check(lambda wb: set(getattr(wb, "watch_at_end", {})) == {"host", "sent", "answer"} and
                      "127.0.0.1" in wb.watch_at_end["host"] and wb.watch_at_end["sent"] != "N/A",
                      "the rows of instance 1 after the run's end, sent read",
                      lambda wb: "the rows of instance 1 at the end %s" % getattr(wb, "watch_at_end", {}))]),

    # ---- D4: the recent-file entries after the first ----
    Row("File > a later recent entry opens its flowchart", "recent", fresh=True, setup=two_flowcharts,
        reach=[open_flowchart("second.qdl", r"^second\.qdl \[Marlowin\]$"), Menu("f", Item("*first.qdl"))],
        expect=[not_first_entry("first.qdl"), Window(r"^first\.qdl \[Marlowin\]$")]),
    Row("File > a later recent entry that names a capture imports it", "recent", fresh=True, setup=_capture,
        reach=[Do(_capture.keep, "the capture made"), Do(rows_import._confirm_import, "the capture imported"),
               Do(import_ended, "the import ended"), open_flowchart("other.qdl", r"^other\.qdl \[Marlowin\]$"),
               Menu("f", Item("*one.pcap")), Do(rows_import._confirm_import, "the import's windows confirmed")],
        expect=[not_first_entry("one.pcap"), Window(r"^Untitled \[Marlowin\]$")]),

    # ---- D5: Find Next from hit to hit ----
    Row("Edit > Find Next, then F3, goes from block hit to block hit, each block shown", "find-next",
        reach=[Do(find_idle, "Edit > Find... Idle"), Focus("sheet"), visit_hits(by_menu)],
        expect=[Check(went_round, "three hit blocks in turn, then the first again", seen_visited)]),
    Row("After a click on the first hit line, F3 goes on to the next hits", "find-next",
        reach=[Do(find_idle, "Edit > Find... Idle"), visit_hits(click_first_hit)],
        expect=[Check(went_round, "three hit blocks in turn, then the first again", seen_visited)]),

    # ---- D6: the hits of Find in Files in an untitled flowchart ----
    Row("Find in Files in an untitled flowchart: hits with their number and cell; a double-click opens one",
        "find-files",
        reach=[Keys("ctrl+n"), Do(untitled, "the untitled flowchart shows"), Menu("e", Item("Find in Files...")),
               fill_find_in_files("NTP", REPRO),
               Do(double_click_first_hit, "a double-click on the first hit")],
        expect=[Check(hits_numbered_with_cells, "every hit line has its number (N) and its cell",
                      lambda wb: "the Output rows %s" % output_rows(wb)),
                Window(r"^(NTP-Time-Poll|ntp-copy|new-two)\.qdl \[Marlowin\]$"),
                Check(lambda wb: cell_point(wb.hit_cell) is not None and selected_block(wb) == cell_point(wb.hit_cell),
                      "the hit's block is shown",
                      lambda wb: "the hit's cell %r, the block selected %r" % (wb.hit_cell, selected_block(wb)))]),

    # ---- D9: a sheet named with "&" ----
    Row("Edit > Sheets > Add New Sheet 'Two & Three', then another: one '&' on its tab", "tabs",
        reach=[Menu("e", Item("Sheets"), Item("Add New Sheet")), sheet_name("^Enter sheet S2 name$", "Two & Three"),
               Menu("e", Item("Sheets"), Item("Add New Sheet")), sheet_name("^Enter sheet S3 name$", "Four")],
        expect=[tabs_are("S2: Two & Three", "S3: Four")]),
    Row("Edit > Sheets > Rename Sheet 'A & B' shows one '&' on its tab", "tabs",
        reach=[Menu("e", Item("Sheets"), Item("Rename Sheet")), sheet_name("^Enter sheet S3 name$", "A & B")],
        expect=[tabs_are("S2: Two & Three", "S3: A & B")]),
    Row("Undo and Redo of the rename keep one '&' on the tabs", "tabs",
        reach=[Menu("e", Item("Undo")), tabs_come_to("S2: Two & Three", "S3: Four"), Menu("e", Item("Redo"))],
        expect=[Check(lambda wb: wb.undone[1:] == ["S2: Two & Three", "S3: Four"], "after Undo the tabs as before",
                      lambda wb: "after Undo the tabs %s" % wb.undone),
                tabs_are("S2: Two & Three", "S3: A & B")]),

    # ---- D10: the splash ----
    Row("Start-up: nothing of the program at the screen's corner before its window, one 'Loading' per line",
        "splash", args=[], while_starting=corner_stays_empty,
        reach=[],
        expect=[Alive(), Check(progress_said_loading_once, "the splash's progress lines read \"Loading NAME...\"",
                               lambda wb: "the progress lines %s" % splash_lines(wb)[:6])]),

    # ---- D15: the Output button's drop-down ----
    Row("Toolbar: the Output button's drop-down opens under the button", "toolbar",
        reach=[Do(open_drop_down, "the Output button's arrow")],
        expect=[MenuItem("popup", r"Full \(.*", checked=True),
                Check(drop_down_under_button, "the drop-down's left edge at the Output button's",
                      lambda wb: "the drop-down at %s, the button's icon at %s" % (
                          getattr(wb, "drop_down", None), getattr(wb, "output_icon", None)))],
        cleanup=[CloseMenus()]),

    # ---- D16: Escape in a menu the mouse opened ----
    Row("Escape in the File menu opened by a click closes it and leaves the Output pane", "escape",
        reach=[Do(click_file_menu, "a click on File"), Do(escape_once, "Escape"), CloseMenus(), Menu("v")],
        expect=[Check(lambda wb: not wb.menus_after_escape, "no menu open after Escape",
                      lambda wb: "menus open after Escape %s" % wb.menus_after_escape),
                MenuItem("View", "Output", checked=True)],
        cleanup=[CloseMenus()]),
]
