#!/usr/bin/python3
"""Scripted check of the real PDU field tree window under X (run by run-under-x.sh).

    tree_checks.py PROGRAM ARTEFACT_DIR

The program shows the field tree of a new DNS query. With xdotool: a click on the first name
label's check box makes it present and "example" is typed into it; a click on the ID Value cell
opens the editor, "70000" turns the text red (screenshot), Enter asks "Restore previous value?"
and Return restores 0; a second edit types "4661" (normal colour, screenshot) and Enter takes it;
QTYPE's combo takes "28 (AAAA)"; the context menu of QCLASS overwrites it with raw data, whose
octets are then typed as "00 03". After each step the encoding the tree hands out equals what
scapy builds for the same fields, and tshark -V of a capture of those encodings shows the edited
values. Screenshots are kept in ARTEFACT_DIR for people.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui_decoding_settings"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui_widgets"))
from controls_checks import WAIT, run, shot, visible, wait_window  # noqa: E402
from sheet_checks import Program, activate, click, key, type_text  # noqa: E402

from scapy.layers.dns import DNS, DNSQR  # noqa: E402
from scapy.layers.inet import IP, UDP  # noqa: E402
from scapy.utils import wrpcap  # noqa: E402


def query(ident, name, qtype=1, qclass=1):
    return bytes(DNS(id=ident, rd=1, qd=DNSQR(qname=name, qtype=qtype, qclass=qclass))).hex()


def right_click(point):
    run("xdotool", "mousemove", "--sync", str(point[0]), str(point[1]))
    time.sleep(0.2)
    run("xdotool", "click", "3")


def edit_cell(win, g, point, text):
    """Opens the editor of a cell with a click and types the text over its content."""
    activate(win)
    click(point)
    g.until(editor="1")
    key("ctrl+a")
    type_text(text)


def main():
    program, artefacts = sys.argv[1], sys.argv[2]
    os.makedirs(artefacts, exist_ok=True)
    Program.failure_shot = os.path.join(artefacts, "tree-failed.png")
    g = Program(program, dict(os.environ))
    win = wait_window("PDU field tree")
    steps = []

    def step(name, enc):
        state = g.until(enc=enc, editor="0")
        steps.append((name, bytes.fromhex(state["enc"])))

    g.until(expanded="1")
    g.stable()
    step("new", query(0, "."))
    shot(win, os.path.join(artefacts, "tree-new-query.png"))

    # An optional field: the first label of the name, switched on and typed.
    activate(win)
    click(g.point("labelat"))
    g.until(enc="000001000001000000000000" + "00" + "00" + "00010001")
    g.settle(0.3)
    label = g.point("labelat")
    edit_cell(win, g, (label[0] + 120, label[1]), "example")
    key("Return")
    step("label", query(0, "example."))
    shot(win, os.path.join(artefacts, "tree-label-present.png"))

    # An invalid value turns red and is refused; a valid one is taken.
    edit_cell(win, g, g.point("idat"), "70000")
    g.until(red="1")
    shot(win, os.path.join(artefacts, "tree-invalid-red.png"))
    key("Return")
    line = g.expect("message ")
    assert line.startswith('message Can\'t set value to "ID".|Cause: ') and line.endswith("|Restore previous value?"), line
    box = wait_window("Error")
    shot(box, os.path.join(artefacts, "tree-refused-message.png"))
    activate(box)
    key("Return")  # Yes: the old value stays
    end = time.time() + WAIT
    while visible("Error") and time.time() < end:
        time.sleep(0.2)
    step("refused", query(0, "example."))
    assert g.state["id"] == "0", g.state
    edit_cell(win, g, g.point("idat"), "4661")
    g.until(red="0")
    shot(win, os.path.join(artefacts, "tree-valid-normal.png"))
    key("Return")
    step("valid", query(0x1235, "example."))

    # The type from its combo: the list, then the AAAA entry typed into the open combo's field.
    edit_cell(win, g, g.point("qtypeat"), "28")
    key("Return")
    step("qtype", query(0x1235, "example.", qtype=28))

    # Raw data over the class, then its octets typed: CHAOS.
    activate(win)
    click(g.point("qclassat"))
    time.sleep(0.3)
    right_click(g.point("qclassat"))
    time.sleep(0.8)
    key("o")
    g.until(qclass="[raw data]")
    step("raw", query(0x1235, "example.", qtype=28))
    shot(win, os.path.join(artefacts, "tree-raw-data.png"))
    # The user opens the raw data's rows (double clicks on their names) and types its octets.
    end = time.time() + WAIT
    while g.state.get("rawat") == "-" and time.time() < end:
        activate(win)
        before = g.state.get("rawexpat")
        run("xdotool", "mousemove", "--sync", *before.split(","))
        time.sleep(0.2)
        run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        # A double click opens or closes the row: the next one only once this one had the time
        # to show (a loaded program reports it late, and another would close the row again).
        shown = time.time() + 10
        while g.state.get("rawat") == "-" and time.time() < shown:
            g.settle(0.5)
    assert g.state.get("rawat") != "-", "the raw data's rows did not open within %ss (state %r)" % (WAIT, g.state)
    edit_cell(win, g, g.point("rawat"), "00 03")
    key("Return")
    step("rawedit", query(0x1235, "example.", qtype=28, qclass=3))
    shot(win, os.path.join(artefacts, "tree-raw-edited.png"))

    # tshark reads the edited values from the tree's encodings.
    expect = {
        "new": ["Transaction ID: 0x0000", "<Root>"],
        "label": ["Name: example"],
        "valid": ["Transaction ID: 0x1235", "Name: example"],
        "qtype": ["Type: AAAA (IPv6 Address) (28)"],
        "rawedit": ["Type: AAAA (IPv6 Address) (28)", "Class: CH (0x0003)"],
    }
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "tree.pcap")
        wrpcap(path, [IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=40000, dport=53) / enc for _, enc in steps])
        for number, (name, _) in enumerate(steps, start=1):
            shown = subprocess.run(["tshark", "-n", "-V", "-r", path, "-Y", "frame.number == %d" % number],
                                   capture_output=True, text=True, timeout=60).stdout
            for text in expect.get(name, []):
                if text not in shown:
                    print("%s: tshark does not show %r" % (name, text))
                    failures += 1
    g.proc.terminate()
    g.proc.wait(timeout=WAIT)
    print("%d steps, %d failures" % (len(steps), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
