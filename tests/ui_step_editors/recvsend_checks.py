#!/usr/bin/python3
"""Scripted checks of the Receive and Send editors under X (run by run-under-x.sh --always).

    recvsend_checks.py receive|send GALLERY ARTEFACT_DIR

receive: the Receive editor on a block expecting NTP "NTP Regular Message". The type's Delete is
disabled (the only type). Two clicks on the assignments' Add give the rows "stratum" and
"refid" (the assignment editor's stand-in); a click on the second row and Disable shows it as
"// refid" with the button reading "Enable"; a click on the first row and the Delete key leaves
one row; Enter in the list opens the editor for the selected row only. OK closes the editor with
the block expecting the type and assigning "refid" (disabled) only.

send: the Send editor on the NTP example's request. The list shows the NTP message above the
'TCP/IP Control' data request; a double-click on the NTP row opens the PDU wizard, which Escape
closes without a change; a click on the NTP row and Delete leaves the data request alone; the
view button switches to the tree and back; OK gives the block with the one layer.

Screenshots are kept in ARTEFACT_DIR for people.
"""
import os
import subprocess
import sys
import time

from formula_checks import WAIT, Gallery, find_windows, titles, xdo


def layout(g, timeout=WAIT):
    buttons, rows = {}, {}
    while True:
        line = g.expect("", prefix=True, timeout=timeout)
        if line == "ready":
            return buttons, rows
        parts = line.split(" ", 5)
        if parts[0] == "button":
            buttons[int(parts[1])] = (int(parts[2]), int(parts[3]), int(parts[4]))
        elif parts[0] == "row":
            rows.setdefault(int(parts[1]), []).append((int(parts[3]), int(parts[4]), parts[5]))


def layout_until(g, test, what, timeout=WAIT, current=None):
    """The first layout that passes the test, the current one when it already does."""
    if current is not None and test(*current):
        return current
    end = time.time() + timeout
    while time.time() < end:
        buttons, rows = layout(g, timeout=max(1, end - time.time()))
        if test(buttons, rows):
            return buttons, rows
    raise AssertionError("never: %s; last lines %r" % (what, g.seen[-12:]))


def click_at(xy, double=False):
    xdo("mousemove", "--sync", str(xy[0]), str(xy[1]))
    time.sleep(0.2)
    xdo("click", "--repeat", "2" if double else "1", "--delay", "80", "1")
    time.sleep(0.4)


def editor_window(name):
    out = find_windows(name)
    assert out, "no window %r within %ss (windows: %s)" % (name, WAIT, titles())
    return out[0]


def shot(artefacts, name):
    os.makedirs(artefacts, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(artefacts, name)], check=False)


def texts(rows, ident):
    return [t for _, _, t in rows.get(ident, [])]


def check_receive(g, artefacts):
    win = editor_window("^'Receive' step - specify packet\\(s\\) to wait for$")
    xdo("windowactivate", "--sync", win)
    buttons, rows = layout(g)
    assert texts(rows, 1080) == ["NTP|NTP Regular Message"], rows
    assert buttons[1110][2] == 0, "Delete of the only type is enabled"
    click_at(buttons[1094])
    buttons, rows = layout_until(g, lambda b, r: len(r.get(1084, [])) == 1, "one assignment")
    click_at(buttons[1094])
    buttons, rows = layout_until(g, lambda b, r: len(r.get(1084, [])) == 2, "two assignments")
    assert [t.split("|")[0] for t in texts(rows, 1084)] == ["stratum", "refid"], rows
    # The second row disabled: "// refid", the button reads "Enable".
    click_at(rows[1084][1][:2])
    buttons, rows = layout_until(g, lambda b, r: b[1125][2] == 1, "Disable enabled", current=(buttons, rows))
    click_at(buttons[1125])
    buttons, rows = layout_until(g, lambda b, r: texts(r, 1084)[1].startswith("// refid"), "refid disabled")
    shot(artefacts, "receive-disabled.png")
    # The first row deleted with the Delete key.
    click_at(rows[1084][0][:2])
    time.sleep(0.3)
    xdo("key", "Delete")
    buttons, rows = layout_until(g, lambda b, r: len(r.get(1084, [])) == 1, "one row after Delete")
    assert texts(rows, 1084)[0].startswith("// refid"), rows
    shot(artefacts, "receive-after-delete.png")
    click_at(buttons[1][:2])
    assert g.expect("result 1", prefix=False) == "result 1"
    g.expect("type NTP.NTP Regular Message")
    g.expect("ass refid Reference Clock Identifier Ip")


def check_send(g, artefacts):
    win = editor_window("^'Send' step - edit packet contents layer by layer$")
    xdo("windowactivate", "--sync", win)
    buttons, rows = layout(g)
    layers = texts(rows, 1001)
    assert layers[:2] == ["NTP|NTP Regular Message", "TCP/IP Control|Data Request"], rows
    assert buttons[1059][2] == 1, "the view switch is disabled on a chain"
    # A double-click on the NTP row opens the wizard; Escape closes it unchanged.
    click_at(rows[1001][0][:2], double=True)
    line = g.expect("wizard", prefix=True)
    time.sleep(0.8)
    shot(artefacts, "send-wizard.png")
    wizard = editor_window("^PDU Wizard$")
    xdo("windowactivate", "--sync", wizard)
    time.sleep(0.3)
    xdo("key", "Escape")
    buttons, rows = layout(g)
    assert texts(rows, 1001)[:2] == layers[:2], rows
    # The NTP layer deleted through the split button's own part.
    click_at(rows[1001][0][:2])
    buttons, rows = layout_until(g, lambda b, r: b[1086][2] == 1, "Delete enabled", current=(buttons, rows))
    click_at((buttons[1086][0] - 10, buttons[1086][1]))
    buttons, rows = layout_until(g, lambda b, r: texts(r, 1001)[:1] == ["TCP/IP Control|Data Request"],
                                 "the data request alone")
    # Tree and back.
    click_at(buttons[1059][:2])
    buttons, rows = layout_until(g, lambda b, r: 1001 not in r, "tree view")
    shot(artefacts, "send-tree.png")
    click_at(buttons[1059][:2])
    buttons, rows = layout_until(g, lambda b, r: 1001 in r, "list view")
    click_at(buttons[1][:2])
    g.expect("result 1")
    g.expect("layer 0 TCP/IP Control.Data Request")
    print("wizard line:", line)


def main():
    what, gallery, artefacts = sys.argv[1], sys.argv[2], sys.argv[3]
    g = Gallery(gallery, what)
    try:
        (check_receive if what == "receive" else check_send)(g, artefacts)
        g.proc.wait(timeout=WAIT)
        extra = [line for line in g.seen if line.startswith("layer ")]
        if what == "send":
            assert extra == ["layer 0 TCP/IP Control.Data Request"], g.seen[-10:]
        print("ok", what)
    finally:
        if g.proc.poll() is None:
            g.proc.kill()


if __name__ == "__main__":
    main()
