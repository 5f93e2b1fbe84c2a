#!/usr/bin/python3
"""Scripted checks of the real Decoding Settings sheet under X (run by run-under-x.sh).

    sheet_checks.py CHECK PROGRAM ARTEFACT_DIR

edit: with a fresh settings folder (XDG_CONFIG_HOME), the sheet shows the default rows sorted by
protocol. A click on the DNS/UDP "Port(s)" cell opens the editor at once; "123" and Enter shows the
message "DNS and NTP conflict in UDP ports" and the set keeps 53; "999" and Escape closes the
editor without a change and leaves the sheet open; Left keeps the current column (the others are
read-only); NTP/UDP's check box unchecks it, a click on the "Port(s)" header puts its empty row
first, DNS/UDP takes 123, and checking NTP/UDP again is refused with "NTP and DNS conflict in UDP
ports"; "53, 5300" and Enter stores that list, after which NTP/UDP can be checked again; F1 asks
for help context 0x20170. OK writes decoding.conf, whose "Port Mapping" block holds the new DNS/UDP
line, and the program's own reader reads 53, 5300 back; that map gives UDP port 5300 to DNS. Screenshots before and after the edits and
of the message are kept in ARTEFACT_DIR for people.

keys: F2 on the focused first row (DNS/TCP) opens the editor and Escape closes it unchanged; Enter
opens it too and "5400" with Enter stores it. Select All and Clear uncheck every row, Check checks
them again. With DNS/UDP at 5300 and the rows sorted by "Port(s)", Defaults gives DNS/UDP 53 again
and keeps the order by ports. Escape on the grid cancels the sheet: no settings file is written.
"""
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

# The xdotool helpers of the widget library's scripted checks.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui_widgets"))
from controls_checks import WAIT, activate, run, shot, titles, visible, wait_window  # noqa: E402


class Program:
    # Where a failed wait keeps a screenshot of the display (None: nowhere).
    failure_shot = None

    def __init__(self, program, env):
        self.proc = subprocess.Popen([program], stdout=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        self.state = {}
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _next(self, end):
        try:
            line = self.lines.get(timeout=max(0.1, end - time.time()))
        except queue.Empty:
            return False
        if line is None:
            raise AssertionError("the program ended; last state %r, lines %r" % (self.state, self.seen[-5:]))
        self.seen.append(line)
        if line.startswith("state "):
            self.state = dict(kv.split("=", 1) for kv in line[6:].split(";"))
        return line

    def expect(self, prefix, timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            line = self._next(end)
            if line and line.startswith(prefix):
                return line
        raise AssertionError("no line starting with %r within %ss; last lines %r (windows: %s)" % (
            prefix, timeout, self.seen[-5:], titles()))

    def until(self, **want):
        """Waits until the state has the given values."""
        end = time.time() + WAIT
        while True:
            if all(self.state.get(k) == v for k, v in want.items()):
                return self.state
            if time.time() >= end:
                if Program.failure_shot:
                    run("import", "-window", "root", Program.failure_shot, check=False)
                raise AssertionError("state %r never had %r within %ss (last lines %r; windows: %s; the screen in %s)" % (
                    self.state, want, WAIT, self.seen[-6:], titles(), Program.failure_shot))
            self._next(end)

    def settle(self, seconds=0.8):
        end = time.time() + seconds
        while time.time() < end:
            self._next(end)
        return self.state

    def stable(self, quiet=2.0):
        """The state once no report came for `quiet` seconds: the sheet sizes its columns a while
        after it shows, which moves the points the checks click (later on a loaded machine)."""
        end = time.time() + WAIT
        while time.time() < end:
            reports = len(self.seen)
            self.settle(quiet)
            if len(self.seen) == reports:
                break
        return self.state

    def point(self, name):
        x, y = self.state[name].split(",")
        return int(x), int(y)


def key(keys):
    run("xdotool", "key", "--clearmodifiers", keys)


def type_text(text):
    run("xdotool", "type", "--delay", "40", text)


def click(point):
    run("xdotool", "mousemove", "--sync", str(point[0]), str(point[1]))
    time.sleep(0.2)
    run("xdotool", "click", "1")


def answer_message(g, text, artefacts, name):
    line = g.expect("message ")
    assert line == "message " + text, line
    box = wait_window("Error")
    shot(box, os.path.join(artefacts, name))
    activate(box)
    key("Return")
    end = time.time() + WAIT
    while visible("Error") and time.time() < end:
        time.sleep(0.2)
    assert not visible("Error"), "the message box stays after %ss" % WAIT


def edit_dns(g, sheet, text, final_key):
    activate(sheet)
    click(g.point("dnsat"))
    g.until(editor="1")
    type_text(text)
    key(final_key)


def check_edit(program, artefacts):
    config = tempfile.mkdtemp(prefix="decoding-settings-")
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    g = Program(program, env)
    sheet = wait_window("Decoding Settings")
    # Once the sheet had an idle time on the screen it has sized its columns: the points hold.
    g.until(dns="53", ntp="123", dnscell="53", column="3", first="DNS/TCP", editor="0", idle="1")
    g.stable()
    shot(sheet, os.path.join(artefacts, "port-mapping-before.png"))

    # A port that NTP/UDP holds: refused with the conflict message, the set keeps 53.
    edit_dns(g, sheet, "123", "Return")
    answer_message(g, "DNS and NTP conflict in UDP ports", artefacts, "port-conflict.png")
    g.until(editor="0")
    state = g.settle()
    assert state["dns"] == "53" and state["dnscell"] == "53", state

    # Escape cancels the edit; the sheet stays open.
    edit_dns(g, sheet, "999", "Escape")
    g.until(editor="0")
    state = g.settle()
    assert state["dns"] == "53" and state["dnscell"] == "53", state
    assert visible("Decoding Settings"), "Escape in the editor closed the sheet"

    # Left: the columns before Port(s) are read-only, the current column stays.
    activate(sheet)
    key("Left")
    assert g.settle()["column"] == "3", g.state

    # Unchecking NTP/UDP empties its port list; sorted by Port(s) its row comes first.
    click(g.point("ntpcheck"))
    g.until(ntp="-")
    click(g.point("portshead"))
    g.until(first="NTP/UDP")
    # DNS/UDP may now take 123; checking NTP/UDP again is refused.
    edit_dns(g, sheet, "123", "Return")
    g.until(dns="123", dnscell="123", editor="0")
    click(g.point("ntpcheck"))
    answer_message(g, "NTP and DNS conflict in UDP ports", artefacts, "check-refused.png")
    assert g.settle()["ntp"] == "-", g.state

    # The edit.
    edit_dns(g, sheet, "53, 5300", "Return")
    g.until(dns="53, 5300", dnscell="53, 5300", editor="0")
    click(g.point("ntpcheck"))
    g.until(ntp="123")

    activate(sheet)
    key("F1")
    assert g.expect("help ") == "help 0x20170"
    g.settle()
    shot(sheet, os.path.join(artefacts, "port-mapping-after.png"))

    click(g.point("ok"))
    assert g.expect("result ") == "result 1"
    assert g.expect("reloaded ") == "reloaded 53, 5300"
    # The read-back map sends UDP port 5300 to DNS, as the capture import will ask it.
    assert g.expect("lookup ") == "lookup 5300 DNS"
    assert g.expect("lookup ") == "lookup 53 DNS"
    assert g.expect("lookup ") == "lookup 5301 All Packets"
    g.proc.wait(timeout=WAIT)

    path = os.path.join(config, "Tessvar", "Marlowin", "decoding.conf")
    with open(path, encoding="utf-8") as f:
        lines = [l.strip() for l in f]
    # The "Port Mapping" block, one "protocol/transport: ports" line per item.
    start = lines.index("port_mapping:") + 1
    block = {}
    for line in lines[start:]:
        if not line or line.endswith(":"):
            break
        name, ports = line.split(":", 1)
        block[name.lower()] = ports.strip()
    assert block.get("dns/udp") == "53, 5300", block
    assert block.get("ntp/udp") == "123", block
    assert block.get("dns/tcp") == "53", block


def check_keys(program, artefacts):
    config = tempfile.mkdtemp(prefix="decoding-settings-")
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    g = Program(program, env)
    sheet = wait_window("Decoding Settings")
    g.until(first="DNS/TCP", dnstcp="53", checked="7", editor="0", idle="1")
    g.stable()
    activate(sheet)
    key("F2")
    g.until(editor="1")
    type_text("99")
    key("Escape")
    g.until(editor="0")
    assert g.settle()["dnstcp"] == "53", g.state
    assert visible("Decoding Settings")
    key("Return")
    g.until(editor="1")
    type_text("5400")
    key("Return")
    g.until(editor="0", dnstcp="5400")

    click(g.point("selectall"))
    click(g.point("clearall"))
    g.until(checked="0", dns="-", ntp="-")
    click(g.point("checkall"))
    g.until(checked="7", dns="53", ntp="123")

    edit_dns(g, sheet, "5300", "Return")
    g.until(dns="5300", editor="0")
    # By ports: NTP/UDP's 123 is now the lowest (DNS/TCP holds 5400, DNS/UDP 5300).
    click(g.point("portshead"))
    g.until(first="NTP/UDP")
    click(g.point("defaults"))
    # The defaults again, still sorted by ports: the DNS rows (53) first, UDP's filled first.
    g.until(dns="53", dnstcp="53", first="DNS/UDP")
    shot(sheet, os.path.join(artefacts, "port-mapping-defaults.png"))

    activate(sheet)
    key("Escape")
    assert g.expect("result ") == "result 2"
    g.proc.wait(timeout=WAIT)
    assert not os.path.exists(os.path.join(config, "Tessvar", "Marlowin", "decoding.conf"))


CHECKS = {"edit": check_edit, "keys": check_keys}

if __name__ == "__main__":
    check, program, artefacts = sys.argv[1:4]
    os.makedirs(artefacts, exist_ok=True)
    Program.failure_shot = os.path.join(artefacts, "%s-failed.png" % check)
    CHECKS[check](program, artefacts)
    print("ok", check)
