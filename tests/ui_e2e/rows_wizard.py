"""Rows of the PDU wizard reached from the Send editor, of the PDU type chooser inside the
assignment editor, and of errors that reach the event loop.

A drawn Send: NTP over a 'TCP/IP Control' "Data Request" chosen on the editor's empty rows, the
request's layer opened with Edit..., the optional Port of its Remote Address ticked (an undefined
number) and a number typed and pasted into it: the field takes it and the wizard's OK accepts the
PDU. An imported Send: the DNS query of a dig exchange with dnsmasq captured on the loopback,
its "Data Request" layer opened with Edit...: the wizard shows. Errors of every kind that escape
an event handler (raised by the fault probe that MARLOWIN_UI_FAULT turns on under the observation
trace, from Help > About) end in a message box, and the program goes on.

The example's Receive opened with a double-click, its assignments' Add... pressed: the assignment
editor shows the PCO and PDU type chooser inside its "PDU Field" group, no chooser window of its
own.

Where things are comes from the observation trace: "layers" (the Send editor's rows and its Edit...
button) and "fields" (the wizard's rows, their Name and Value cells and presence icons) besides
the sheet's "sheet" record that rows_editor.py reads.
"""
import json
import os
import re
import subprocess
import time

from e2e import WAIT, Check, ChooseFile, Click, Do, Item, Keys, Menu, Row, StepError, Window, xdo
from rows_editor import SEND, click_at, click_in, click_sheet, closes, mouse, screen, sheet, tool, wait_sheet
from rows_import import _Setup, _require, dns_capture

# The drawn Send's place and the imported Send "DNS.Query" (B-04: the export puts the
# first state at B-02 and each step two rows below the one before).
DRAWN_SEND, IMPORTED_SEND = (70, 126), (140, 168)
SEND_EDITOR, WIZARD, CHOOSER = "^'Send' step", "^PDU Wizard$", "^Select PDU type$"
# The example's Receive "NTP.NTP Regular Message" (E-03), its editor and the assignment editor.
EXAMPLE_RECEIVE = (350, 126)
RECEIVE_EDITOR, ASSIGNMENT = "^'Receive' step", r"^Assignment:  Variable := PDU field$"
ID_ASS_ADD, ID_FIELD_GROUP, ID_PCO_COMBO, ID_TYPE_COMBO = 1094, 1039, 1087, 1088


# --- what the trace says -------------------------------------------------------------------------

def _last(wb, kind, since=0):
    shown = wb.trace(kind, since)
    return shown[-1] if shown else None


def _numbers(text):
    return [int(v) for v in text.split(",")]


def layers(wb, timeout=5):
    end = time.time() + timeout
    while not _last(wb, "layers"):
        if time.time() >= end:
            raise StepError("the Send editor never showed its layers")
        time.sleep(0.1)
    return json.loads(_last(wb, "layers")["rows"])


def layer_texts(wb):
    shown = _last(wb, "layers")
    return [r["text"] for r in json.loads(shown["rows"])] if shown else []


def fields(wb):
    shown = _last(wb, "fields")
    return json.loads(shown["rows"]) if shown else []


def field(wb, name, timeout=5):
    """The last shown row of that name in the wizard's field tree (waited for)."""
    end = time.time() + timeout
    while True:
        rows = [r for r in fields(wb) if r["name"] == name]
        if rows:
            return rows[-1]
        if time.time() >= end:
            raise StepError("the wizard shows no row %r (it shows %s)" % (name, [r["name"] for r in fields(wb)]))
        time.sleep(0.1)


def wait_field(wb, name, test, what, timeout=5):
    end = time.time() + timeout
    while True:
        row = field(wb, name, timeout)
        if test(row):
            return row
        if time.time() >= end:
            raise StepError("the row %r %s (it shows %r)" % (name, what, row["value"]))
        time.sleep(0.1)


# --- the Send editor and the wizard ----------------------------------------------------------------

def click_layer(wb, starts, button=1):
    """A click on the Send editor's row whose text starts so ("" the empty row)."""
    end = time.time() + WAIT
    while True:
        rows = [r for r in layers(wb) if r["text"].strip().startswith(starts) and (starts or not r["text"].strip())]
        if rows:
            break
        if time.time() >= end:
            raise StepError("the Send editor has no row %r (it has %s)" % (starts, layer_texts(wb)))
        time.sleep(0.1)
    x, y, w, h = _numbers(rows[0]["at"])
    click_at(x + 40, y + h // 2, button=button)


def choose_offered_type(wb):
    """The PDU type chooser a right-click opens, taken with OK as it offers itself."""
    if not wb.wait_window(CHOOSER):
        raise StepError("the right-click opened no chooser")
    time.sleep(0.5)
    click_in(wb, CHOOSER, -140, -26)
    closes(wb, CHOOSER)


def edit_layer(wb, starts, timeout=15):
    click_layer(wb, starts)
    time.sleep(0.3)
    x, y = _numbers(_last(wb, "layers")["edit_at"])
    click_at(x, y)
    if not wb.wait_window(WIZARD, timeout):
        raise StepError("Edit... opened no PDU Wizard within %d s" % timeout)


def click_cell(wb, name, key="value_at"):
    x, y, w, h = _numbers(field(wb, name)[key])
    click_at(x + min(w, 80) // 2, y + h // 2)


def draw_send(wb):
    """File > New, a Send from the palette at A-03, and on the editor's empty rows the types it
    offers: NTP "NTP Regular Message", then 'TCP/IP Control' "Data Request" below it."""
    Menu("f", Item("New")).run(wb)
    if not wait_sheet(wb, lambda s: int(s["blocks"]) == 0):
        raise StepError("File > New left blocks on the sheet")
    tool(wb, SEND)
    click_sheet(wb, *DRAWN_SEND)
    if not wb.wait_window(SEND_EDITOR):
        raise StepError("the new Send opened no editor")
    for _ in range(2):
        click_layer(wb, "", button=3)
        choose_offered_type(wb)
    want = ["NTP  NTP Regular Message", "TCP/IP Control  Data Request"]
    end = time.time() + WAIT
    while layer_texts(wb)[:2] != want:
        if time.time() >= end:
            raise StepError("the Send editor shows %s, not %s" % (layer_texts(wb), want))
        time.sleep(0.1)


def set_clipboard(text):
    p = subprocess.Popen(["xclip", "-selection", "clipboard"], stdin=subprocess.PIPE)
    p.communicate(text.encode(), timeout=10)


def tick_and_fill_port(wb):
    """Edit... on the request; Remote Address expanded by a click on its value, its Port ticked,
    its value clicked twice; "1" typed, then "53" pasted over it, Return."""
    edit_layer(wb, "TCP/IP Control")
    wb.mark_before = wb.mark()
    click_cell(wb, "Remote Address")
    wait_field(wb, "Port", lambda r: "absent" in r["value"], "is not shown absent")
    x, y = _numbers(field(wb, "Port")["icon_at"])
    click_at(x, y)
    wait_field(wb, "Port", lambda r: r["value"] == "[undefined]", "did not become [undefined]")
    click_cell(wb, "Port")
    click_cell(wb, "Port")
    end = time.time() + WAIT
    while _last(wb, "fields")["editing"] != "Port":
        if time.time() >= end:
            raise StepError("no editor opened on Port")
        time.sleep(0.1)
    wb.key("ctrl+a")
    wb.type("1")
    time.sleep(0.5)
    if not wb.alive():
        raise StepError("the program ended as 1 was typed into Port")
    set_clipboard("53")
    wb.key("ctrl+a", "ctrl+v")
    time.sleep(0.5)
    if not wb.alive():
        raise StepError("the program ended as 53 was pasted into Port")
    wb.key("Return")
    wait_field(wb, "Port", lambda r: r["value"] == "53", "did not take 53")


def wizard_ok(wb):
    click_in(wb, WIZARD, -144, -26)


def no_refusal(wb):
    boxes = [b.get("text", "") for b in wb.trace("msgbox", getattr(wb, "mark_before", 0))]
    return not [b for b in boxes if "Invalid PDU data" in b or "Can't set value" in b]


def cancel_editors(wb):
    for title in (WIZARD, SEND_EDITOR):
        if wb.wait_window(title, 1):
            click_in(wb, title, -50, -26 if title == WIZARD else -37)
            wb.wait_window(title, 5, shown=False)


def double_click_opens(wb, place, title, what):
    """A double-click on the block at place that opens the window with that title; a second one
    when the first reached no block (the frame had not taken the pointer yet)."""
    for attempt in range(2):
        wb.activate()
        time.sleep(0.5)
        mouse(*screen(wb, *place))
        xdo("click", "--repeat", "2", "--delay", "80", "1")
        if wb.wait_window(title, 20 if attempt == 0 else WAIT):
            return
    raise StepError("the double-click opened no %s (sheet: %s)" % (what, sheet(wb)))


# --- the assignment editor of the example's Receive -----------------------------------------------

def dialog_controls(wb, title):
    """The controls of the window with that title as it was last traced, by id."""
    shown = [d for d in wb.trace("dialog") if re.search(title, d.get("title", ""))]
    return {c["id"]: c for c in shown[-1]["controls"]} if shown else {}


def open_receive_assignment(wb):
    """A double-click on the example's Receive, then Add... of its assignments."""
    double_click_opens(wb, EXAMPLE_RECEIVE, RECEIVE_EDITOR, "Receive editor")
    end = time.time() + WAIT
    while ID_ASS_ADD not in dialog_controls(wb, RECEIVE_EDITOR):
        if time.time() >= end:
            raise StepError("the Receive editor shows no Add... of its assignments")
        time.sleep(0.1)
    add = dialog_controls(wb, RECEIVE_EDITOR)[ID_ASS_ADD]
    wb.activate(wb.wait_window(RECEIVE_EDITOR))
    click_at(add["x"] + add["w"] // 2, add["y"] + add["h"] // 2)


def chooser_in_field_group(wb):
    """The PCO and PDU type combos show inside the assignment editor's "PDU Field" group."""
    controls = dialog_controls(wb, ASSIGNMENT)
    group = controls.get(ID_FIELD_GROUP)
    combos = [controls.get(i) for i in (ID_PCO_COMBO, ID_TYPE_COMBO)]
    if not group or not all(combos):
        return False
    inside = lambda c: (group["x"] <= c["x"] and c["x"] + c["w"] <= group["x"] + group["w"] and
                        group["y"] <= c["y"] and c["y"] + c["h"] <= group["y"] + group["h"])
    return all(c["shown"] == 1 and inside(c) for c in combos)


def cancel_assignment(wb):
    for title in (ASSIGNMENT, RECEIVE_EDITOR):
        if wb.wait_window(title, 1):
            wb.activate(wb.wait_window(title))
            wb.key("Escape")
            wb.wait_window(title, 5, shown=False)


# --- the imported Send -----------------------------------------------------------------------------

def import_capture(wb):
    Menu("f", Item("Import Capture")).run(wb)
    ChooseFile("^Import Capture$", wb.capture).run(wb)
    if not wb.wait_window("^Decoding Settings$"):
        raise StepError("no Decoding Settings sheet")
    Click(-146, -22, window="^Decoding Settings$").run(wb)
    Keys("Return", window="^Import Options$").run(wb)
    if not wait_sheet(wb, lambda s: int(s["blocks"]) >= 3, 30):
        raise StepError("the import made no flowchart (sheet: %s)" % sheet(wb))


def open_imported_send(wb):
    # The import's own windows are gone and the frame has the focus before the block is clicked.
    wb.wait_window(r"^Please Wait$", 30, shown=False)
    wb.wait_window(r"^Untitled \[Marlowin\]$", 30)
    double_click_opens(wb, IMPORTED_SEND, SEND_EDITOR, "Send editor")
    end = time.time() + WAIT
    while not any(t.startswith("TCP/IP Control") for t in layer_texts(wb)):
        if time.time() >= end:
            raise StepError("the imported Send shows %s" % layer_texts(wb))
        time.sleep(0.1)


# --- the fault probe -------------------------------------------------------------------------------

def fault(kind):
    """A row's set-up: the program it starts raises that kind of error from Help > About."""
    def setup(ctx):
        os.environ["MARLOWIN_UI_FAULT"] = kind
    return setup


def about_twice(wb):
    """Help > About twice: each raises the probe's error; the box of the first is closed first."""
    wb.probe_mark = wb.mark()
    for n in (1, 2):
        Menu("h", Item("About")).run(wb)
        end = time.time() + 15
        while len(wb.trace("msgbox", wb.probe_mark)) < n:
            if time.time() >= end or not wb.running():
                raise StepError("Help > About no. %d ended in no message box (program %s)" % (
                    n, "running" if wb.running() else "gone: " + wb.output_text()[-400:]))
            time.sleep(0.1)
        wb.dismiss_others([wb.win])


def boxes_said(text):
    def check(wb):
        boxes = [b.get("text", "") for b in wb.trace("msgbox", getattr(wb, "probe_mark", 0))]
        return len(boxes) == 2 and all(b == text for b in boxes)
    return Check(check, "two message boxes said %r" % text)


_dns = _Setup(dns_capture)

ROWS = [
    Row("A drawn Send's request: Port of Remote Address ticked takes a typed and a pasted number", "drawn",
        timeout=20,
        reach=[Do(draw_send, "File > New, a Send with NTP over 'TCP/IP Control' Data Request"),
               Do(tick_and_fill_port, "Edit..., Port ticked, 1 typed, 53 pasted, Return"),
               Do(wizard_ok, "OK in the wizard")],
        expect=[Window(WIZARD, shown=False),
                Check(no_refusal, "no box refused the PDU or the text")],
        cleanup=[Do(cancel_editors, "the editors cancelled")]),
    Row("Edit... on the request layer of an imported DNS query opens the wizard", "imported", fresh=True, setup=_dns,
        timeout=60,
        reach=[Do(_dns.keep, "the capture made"),
               Do(_require("usable"), "the peers are there"),
               Do(import_capture, "File > Import Capture..."),
               Do(open_imported_send, "a double-click on the Send DNS.Query"),
               Do(lambda wb: edit_layer(wb, "TCP/IP Control", timeout=60), "the request row, Edit...")],
        expect=[Window(WIZARD),
                Check(lambda wb: any(r["name"] == "TCP/IP Control.Data Request" for r in fields(wb)),
                      "the wizard shows the request")],
        cleanup=[Do(cancel_editors, "the editors cancelled")]),
    Row("Add... of the example Receive's assignments shows the type chooser inside the assignment editor", "assign",
        fresh=True, args=["--nosplash"], reach=[Do(open_receive_assignment, "the example's Receive, Add...")],
        expect=[Window(ASSIGNMENT), Window(CHOOSER, shown=False),
                Check(chooser_in_field_group, "the PCO and PDU type combos show inside the \"PDU Field\" group")],
        cleanup=[Do(cancel_assignment, "the assignment and Receive editors cancelled")]),
    Row("A class-library error from a command ends in its message, and the program goes on", "safety", fresh=True,
        setup=fault("library"), reach=[Do(about_twice, "Help > About, twice")],
        expect=[boxes_said("The fault probe raised a class-library error")]),
    Row("A standard error from a queued call ends in its message, and the program goes on", "safety", fresh=True,
        setup=fault("standard:queued"), reach=[Do(about_twice, "Help > About, twice")],
        expect=[boxes_said("The fault probe raised a standard error")]),
    Row("An error of an unknown kind from a command ends in a message, and the program goes on", "safety",
        fresh=True, setup=fault("unknown"), reach=[Do(about_twice, "Help > About, twice")],
        expect=[boxes_said("An unknown error has occurred")]),
]
