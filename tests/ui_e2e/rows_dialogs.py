"""Rows of the step editors' dialogs and the Decoding Settings sheet, driven in the example that
the program opens at start: the variable editor's Type combo and initial value, the Receive
editor's "Additional PCO(s)" chooser, the Formula Wizard's buttons, a Send pasted into another
flowchart with its variables, the Port mapping page's columns.

Where the controls are and what they show comes from the observation trace: every dialog writes
"dialog" (each control's place on the screen, the width its content asks for, its text and state)
once it shows and after each change; the Port mapping grid writes "grid" (its cell area's width,
each column's width, the width of each column's widest text and of its title) as its header
paints.
"""
import os
import re
import time

from e2e import LOST, WAIT, Check, ChooseFile, Do, Item, Keys, Menu, Row, StepError, Wait, Window, xdo
import frames

# Blocks of the example (sheet points of their centres): the Receive at E-03, the Decision at
# A-05, the Send at A-11.
RECEIVE_BLOCK, DECISION_BLOCK, SEND_BLOCK = (350, 126), (70, 210), (70, 462)
RECEIVE = r"^'Receive' step"
DECISION = r"^'Decision' step"


# --- what the trace says -------------------------------------------------------------------------

def dialogs(wb, title, since=0):
    return [d for d in wb.trace("dialog", since) if re.search(title, d.get("title", ""))]


def control(d, ident):
    """The control of a traced dialog by its id (a number) or its label (a text, without "&")."""
    for c in d["controls"]:
        if isinstance(ident, int) and c["id"] == ident:
            return c
        if isinstance(ident, str) and c["label"].replace("&", "") == ident:
            return c
    return None


def wait_dialog(wb, title, test=lambda d: True, timeout=WAIT, since=None):
    """The latest trace of the dialog once it passes test; None on time-out. Only what was traced
    since the row began counts unless since says where from: a dialog of an earlier row, closed
    since, says nothing of where this row's dialog is or what it holds."""
    if since is None:
        since = wb.row_since
    end = time.time() + timeout
    while True:
        shown = dialogs(wb, title, since)
        if shown and test(shown[-1]):
            return shown[-1]
        if time.time() >= end:
            return None
        time.sleep(0.1)


def shown_control(wb, title, ident, timeout=WAIT, since=None):
    d = wait_dialog(wb, title, lambda d: control(d, ident) is not None and control(d, ident)["shown"], timeout,
                    since)
    if not d:
        raise StepError("no dialog %r showing the control %r within %d s (dialogs traced in the row: %s)" % (
            title, ident, timeout, sorted({x.get("title") for x in wb.trace("dialog", wb.row_since)})))
    return control(d, ident)


def mouse_click(x, y, double=False):
    xdo("mousemove", str(x), str(y))
    time.sleep(0.15)
    xdo("click", "--repeat", "2" if double else "1", "--delay", "80", "1")
    time.sleep(0.3)


def click_control(title, ident, double=False, at=None):
    """A click on the control of the dialog (at its centre, or at (dx, dy) from its top-left)."""
    def run(wb):
        c = shown_control(wb, title, ident)
        win = wb.wait_window(title)
        if not win:
            raise StepError("no window %r to click %r in within %d s (windows: %s)" % (
                title, ident, WAIT, sorted(wb.windows().values())))
        wb.activate(win)
        x, y = (c["x"] + c["w"] // 2, c["y"] + c["h"] // 2) if at is None else (c["x"] + at[0], c["y"] + at[1])
        mouse_click(x, y, double)
    return Do(run, "click %r in %s" % (ident, title))


def sheet_point(wb, x, y):
    """The screen point of a sheet point, as the sheet view last painted."""
    shown = wb.trace("sheet")
    if not shown:
        raise StepError("the sheet view never painted")
    s = shown[-1]
    z = int(s["zoom"])
    return (int(s["x"]) + z * (x + int(s["ox"]) + 41) // 256 - int(s["sx"]),
            int(s["y"]) + z * (y + int(s["oy"]) + 41) // 256 - int(s["sy"]))


def click_block(at, double=False):
    def run(wb):
        wb.activate()
        mouse_click(*sheet_point(wb, *at), double=double)
    return Do(run, "%s the block at %s" % ("double-click" if double else "click", at))


def fits(c):
    """The control is at least as wide as its content asks."""
    return c is not None and c["w"] >= c["bw"]


def overlap(a, b):
    return a["x"] < b["x"] + b["w"] and b["x"] < a["x"] + a["w"] and a["y"] < b["y"] + b["h"] and b["y"] < a["y"] + a["h"]


def dialog_holds(title, test, what):
    return Check(lambda wb: wait_dialog(wb, title, test, timeout=1) is not None, what)


# --- the variable editor -------------------------------------------------------------------------

VARIABLES, EDIT_VARIABLE = r"^Variables$", r"^Edit Variable$"
ID_VAR_LIST, ID_VAR_EDIT = 1027, 1029
ID_TYPE, ID_INITIAL, ID_VALUE = 1088, 1042, 1033


def edit_first_variable(wb):
    """Edit Variable on the list's first row ("host", a character string in the example)."""
    lst = shown_control(wb, VARIABLES, ID_VAR_LIST)
    if not wait_dialog(wb, VARIABLES, lambda d: control(d, ID_VAR_LIST)["count"] > 0):
        raise StepError("the Variables list holds no row within %d s" % WAIT)
    win = wb.wait_window(VARIABLES)
    if not win:
        raise StepError("no Variables window within %d s (windows: %s)" % (WAIT, sorted(wb.windows().values())))
    wb.activate(win)
    # The first row lies below the list's header. Its selection enables Edit... (and traces the
    # dialog again); a click that came before the dialog took input is made again, a click on a row
    # selected already changes nothing.
    edit_on = lambda d: control(d, ID_VAR_EDIT) is not None and control(d, ID_VAR_EDIT)["enabled"]
    end = time.time() + WAIT
    while True:
        lst = shown_control(wb, VARIABLES, ID_VAR_LIST)
        mouse_click(lst["x"] + 40, lst["y"] + 38)
        if wait_dialog(wb, VARIABLES, edit_on, LOST):
            break
        if time.time() >= end:
            d = wait_dialog(wb, VARIABLES, timeout=0)
            raise StepError("a click on the Variables list's first row enabled no Edit... within %d s (Edit... %s)" % (
                WAIT, control(d, ID_VAR_EDIT) if d else "never traced"))
    since = wb.mark()
    click_control(VARIABLES, ID_VAR_EDIT).run(wb)
    if not wb.wait_window(EDIT_VARIABLE):
        raise StepError("Edit... opened no Edit Variable dialog within %d s (windows: %s; dialogs traced since "
                        "the click: %s)" % (WAIT, sorted(wb.windows().values()),
                                            sorted({x.get("title") for x in wb.trace("dialog", since)})))


def type_initial_value(text):
    def run(wb):
        click_control(EDIT_VARIABLE, ID_INITIAL).run(wb)
        if not wait_dialog(wb, EDIT_VARIABLE, lambda d: control(d, ID_VALUE)["enabled"]):
            raise StepError("Initial: did not enable the value within %d s" % WAIT)
        click_control(EDIT_VARIABLE, ID_VALUE).run(wb)
        wb.key("ctrl+a")
        wb.type(text)
        time.sleep(0.3)
        wb.key("Tab")
        time.sleep(0.5)
    return Do(run, "Initial:, the value %r, Tab" % text)


def host_row(wb):
    d = wait_dialog(wb, VARIABLES, timeout=1)
    lst = control(d, ID_VAR_LIST) if d else None
    return [r for r in (lst or {}).get("rows", []) if "host" in r.split("\t")]


def ok_in_edit_variable(wb):
    """OK in Edit Variable, once it has closed; wb.edited_at is where the trace stood before."""
    wb.edited_at = wb.mark()
    click_control(EDIT_VARIABLE, "OK").run(wb)
    if not wb.wait_window(EDIT_VARIABLE, shown=False):
        raise StepError("OK left the Edit Variable dialog open for %d s" % WAIT)


def note_host_row(wb):
    """The row of host as the Variables list shows it once Edit Variable has closed (the list
    traced before the edit shows the old value)."""
    def after_edit(d):
        rows = [r for r in (control(d, ID_VAR_LIST) or {}).get("rows", []) if "host" in r.split("\t")]
        return bool(rows)
    d = wait_dialog(wb, VARIABLES, after_edit, since=wb.edited_at)
    if not d:
        raise StepError("the Variables list traced no row of host within %d s after Edit Variable closed (rows "
                        "traced in the row: %s)" % (WAIT, host_row(wb)))
    wb.host_row = [r for r in control(d, ID_VAR_LIST)["rows"] if "host" in r.split("\t")][0]


def saved_initial_value_is_the_typed_text(wb):
    path = os.path.join(wb.work, "vars.qdl")
    if not os.path.exists(path):
        return False
    data = open(path, "rb").read()
    # The initial value of a character string is stored as its text: the typed one, never the
    # display line the field shows after Tab.
    return b"\x09127.0.0.1" in data and b'chars: "127.0.0.1"' not in data


# --- the Receive editor and the Formula Wizard ---------------------------------------------------

SELECT_PCO = r"^Select PCO \(layer\)$"
ID_PCO_LIST, ID_PCO_ADD, ID_PCO_COMBO = 1081, 1087, 1087
FORMULA = r"^Formula Wizard$"
ID_VARIABLES_LIST, ID_INSERT_ELEMENT = 1037, 1141


def formula_buttons_fit(d):
    vl, ie = control(d, ID_VARIABLES_LIST), control(d, ID_INSERT_ELEMENT)
    return fits(vl) and fits(ie) and not overlap(vl, ie)


# --- paste ---------------------------------------------------------------------------------------

def variables_named(wb, name):
    d = wait_dialog(wb, VARIABLES, timeout=1)
    lst = control(d, ID_VAR_LIST) if d else None
    return any(name in r.split("\t") for r in (lst or {}).get("rows", []))


# --- the Decoding Settings sheet -----------------------------------------------------------------

def one_query_capture(ctx):
    """A classic capture of one DNS query over UDP."""
    ctx.capture = os.path.join(ctx.work, "query.pcap")
    frames.write_dns_query_capture(ctx.capture)


def columns_fit(g):
    """Every column at least as wide as its widest text and its title, the Port(s) column (the
    last) reaching the cell area's right edge."""
    cols = [int(v) for v in g["cols"].split(",")]
    need = [int(v) for v in g["need"].split(",")]
    titles = [int(v) for v in g["titles"].split(",")]
    if len(cols) != 4 or int(g["rows"]) == 0:
        return False
    return (all(c >= max(n, t) for c, n, t in zip(cols, need, titles)) and sum(cols) == int(g["client"]))


def sheet_columns_fit(wb):
    shown = wb.trace("grid")
    return bool(shown) and columns_fit(shown[-1])


SETTINGS = r"^Decoding Settings$"


def open_sheet(wb):
    Menu("f", Item("Import Capture")).run(wb)
    ChooseFile("^Import Capture$", os.path.join(wb.work, "query.pcap")).run(wb)
    if not wb.wait_window(SETTINGS):
        raise StepError("no Decoding Settings sheet within %d s (windows: %s)" % (WAIT, sorted(wb.windows().values())))


ROWS = [
    # ---- the variable editor ----
    Row("Edit Variable: the Type combo is as wide as its types ask, so the type shows whole", "variables",
        reach=[Menu("e", Item("Variables List...")), Do(edit_first_variable, "Edit... on host")],
        expect=[dialog_holds(EDIT_VARIABLE, lambda d: control(d, ID_TYPE)["value"] == "charStr" and
                             fits(control(d, ID_TYPE)), "the Type combo shows charStr at the width it asks")]),
    Row("Edit Variable: an initial value typed, Tab, OK stores the typed text", "variables",
        reach=[Menu("e", Item("Variables List...")), Do(edit_first_variable, "Edit... on host"),
               type_initial_value("127.0.0.1"), Do(ok_in_edit_variable, "OK in Edit Variable"),
               Do(note_host_row, "the Variables list's row of host"), click_control(VARIABLES, "OK"), Wait(0.5),
               Menu("f", Item("Save As...")), ChooseFile("^Save As$", lambda wb: os.path.join(wb.work, "vars.qdl"))],
        expect=[Check(lambda wb: '9 chars: "127.0.0.1"' in wb.host_row.split("\t"),
                      "the Variables list showed host's initial value as 9 characters"),
                Check(saved_initial_value_is_the_typed_text, "the saved flowchart holds the text 127.0.0.1 alone")]),
    # ---- the Receive editor ----
    Row("Receive: Additional PCO(s) Add... offers the PCO that may be added", "receive",
        reach=[click_block(RECEIVE_BLOCK, double=True), click_control(RECEIVE, ID_PCO_ADD)],
        expect=[Window(SELECT_PCO),
                dialog_holds(SELECT_PCO, lambda d: control(d, ID_PCO_COMBO)["value"] == "TCP/IP Control",
                             "the chooser shows TCP/IP Control")]),
    Row("Receive: OK in the chooser adds that PCO to the list", "receive",
        reach=[click_block(RECEIVE_BLOCK, double=True), click_control(RECEIVE, ID_PCO_ADD),
               Keys("Return", window=SELECT_PCO)],
        expect=[Window(SELECT_PCO, shown=False),
                dialog_holds(RECEIVE, lambda d: any("TCP/IP Control" in r.split("\t")
                                                    for r in control(d, ID_PCO_LIST).get("rows", [])),
                             "the Additional PCO(s) list holds TCP/IP Control")]),
    # ---- the Formula Wizard ----
    Row("Formula Wizard: Variables List... and Insert Element... show whole, side by side", "formula",
        reach=[click_block(DECISION_BLOCK, double=True), click_control(DECISION, "Formula...")],
        expect=[Window(FORMULA), dialog_holds(FORMULA, formula_buttons_fit,
                                              "both buttons as wide as their icon and text ask, apart")]),
    # ---- paste ----
    Row("A Send pasted into another flowchart brings its variables into the Variables list", "paste",
        reach=[click_block(SEND_BLOCK), Keys("ctrl+c"), Menu("f", Item("New")), Wait(1.0),
               Do(lambda wb: (wb.activate(), mouse_click(*sheet_point(wb, 420, 252))), "click the new sheet"),
               Keys("ctrl+v"), Wait(1.0), Menu("e", Item("Variables List..."))],
        expect=[Check(lambda wb: wb.trace("sheet") and wb.trace("sheet")[-1]["blocks"] == "1",
                      "the new flowchart's sheet holds the pasted block"),
                Window(VARIABLES), Check(lambda wb: variables_named(wb, "host"), "the list holds host")]),
    # ---- the Decoding Settings sheet ----
    Row("Decoding Settings: every column shows whole and Port(s) reaches the list's right edge", "settings",
        setup=one_query_capture, fresh=True, reach=[Do(open_sheet, "File > Import Capture, the query capture")],
        expect=[Check(sheet_columns_fit, "the columns fit their texts and the list")]),
]
