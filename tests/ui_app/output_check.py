"""Display checks of the Output pane's commands on the real workbench (run on a private X display
with openbox by run-under-x.sh --always), after a run of the example flowchart against a local
chronyd:
- the instance filter set in the "Output Filter" dialog decides the rows: the saved Output text
  (the pane's context menu, "&Save...") holds no event row under a filter on another
  instance and every row under a filter on the run's instance; removing it brings them back;
- a line chosen in the pane (the caret moved by the keys) selects its block in the sheet: the
  sheet's copy of its selection is that block's step;
- a received line copied as steps is offered to a new flowchart, imported into it, saved, and the
  saved flowchart compiles;
- the send row's "Data" line copied as bytes gives the octets tcpdump captured of the request.
Screenshots are kept in the artefact folder. Arguments: marlowin, the probe program, the folder."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "ui_e2e"))
from e2e import plain, trace_records  # noqa: E402  (the acceptance suite's reading of the trace)
from xcheck import (WAIT, check, close, failures, find_window, geometry, gone, shot, start_chronyd, titles,
                    type_into_chooser, until, xdo)


def numbered(text):
    """The event rows of a saved Output text: the lines that start with a line number."""
    return [line for line in text.splitlines() if re.match(r"^\d{5} ", line)]


def clipboard(target):
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], capture_output=True, timeout=10)
    return r.stdout if r.returncode == 0 else b""


def copied(target, *keys):
    """The keys (the last of them the copy) pressed with the clipboard emptied first, then the
    clipboard's content of that target once the program has put it there (a loaded display takes
    a while), or b"" when it never came."""
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=b"", timeout=10)
    for k in keys[:-1]:
        xdo("key", k)
        time.sleep(0.3)
    xdo("key", keys[-1])
    got = [b""]

    def there():
        got[0] = clipboard(target)
        return bool(got[0])

    until(there)
    return got[0]


# The Output pane's filter command, in the Watch pane's menu.
FILTER_COMMAND = 34922
TRACE = os.path.join(tempfile.mkdtemp(prefix="marlowin-output-trace-"), "ui-trace.jsonl")


def trace_lines(kind=None, since=0):
    """The workbench's observation trace (MARLOWIN_UI_TRACE), as the acceptance suite reads it."""
    try:
        with open(TRACE, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    return trace_records(lines, kind, since)


def wait_menu(since, title=None, timeout=WAIT):
    """The last menu the trace shows opened since the mark (with that title), or None."""
    end = time.time() + timeout
    while time.time() < end:
        menus = [m for m in trace_lines("menu", since) if title is None or plain(m.get("title", "")) == title]
        if menus:
            time.sleep(0.15)
            return menus[-1]
        time.sleep(0.1)
    return None


def highlight(item_id, count, since):
    """Down in the open menu until the trace says the item is the highlighted one; True then."""
    for _ in range(count + 2):
        lit = trace_lines("highlight", since)
        if lit and int(lit[-1]["id"]) == item_id:
            return True
        seen = len(lit)
        xdo("key", "Down")
        end = time.time() + WAIT
        while time.time() < end and len(trace_lines("highlight", since)) == seen:
            time.sleep(0.05)
    return False


def choose_menu_item(open_keys, name):
    """Opens a menu with the keys and chooses its item by its text, as the trace names the menu's
    items and the one the keys highlight; True when it was chosen."""
    for _ in range(2):
        since = len(trace_lines())
        xdo("key", open_keys)
        # A loaded program may take many seconds to open the menu: the keys are pressed again
        # only after a minute (pressed twice, they would close the menu that opened late).
        menu = wait_menu(since)
        if menu is None:
            continue
        items = [i for i in menu["items"] if not i.get("sep")]
        hit = [i for i in items if plain(i["text"]) == name and i["enabled"]]
        if hit and highlight(int(hit[0]["id"]), len(items), since):
            xdo("key", "Return")
            return True
        xdo("key", "Escape")
    return False


def probe(program, what, data=None, path=None):
    if data is not None:
        fd, path = tempfile.mkstemp(prefix="marlowin-clip-")
        with os.fdopen(fd, "wb") as f:
            f.write(data)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    r = subprocess.run([program, what, path], capture_output=True, text=True, timeout=60, env=env)
    return r.returncode, r.stdout.strip()


class Workbench:
    def __init__(self, win, artefacts):
        self.win = win
        self.artefacts = artefacts
        x, y, w, h = geometry(win)
        # The last visible row of the Output bar, just above the status bar.
        self.row_x, self.row_y = x + 230, y + h - 47
        self.watch_shown = False

    def activate(self):
        xdo("windowactivate", "--sync", self.win)

    def go_to_row(self, index):
        """Puts the pane's caret on top-level row index (0-based) with the keys, as a user would."""
        self.activate()
        xdo("mousemove", str(self.row_x), str(self.row_y))
        xdo("click", "1")
        time.sleep(0.3)
        xdo("key", "Home")
        for _ in range(index):
            xdo("key", "Down")
        time.sleep(0.4)

    def sheet_selection(self, program):
        """The cells the sheet's copy of its selection names (the focus moved to the sheet by F6)."""
        rc, out = probe(program, "fragment", copied("CZuSDLFragment", "F6", "ctrl+c"))
        return out.split() if rc == 0 else None

    def set_filter(self, text):
        """The Watch pane's "Filter..." (the Output pane's filter dialog; its update rule names it
        "Instance Filter..." or "Modify Filter..."), the text typed, OK. The menu's items are read
        from the program's observation trace (where the item stands among the enabled ones)."""
        dialog = None
        x, y, w, h = geometry(self.win)
        for _ in range(3):
            self.activate()
            time.sleep(0.5)
            if not self.watch_shown:
                # View > Watch (the bar starts hidden).
                if not choose_menu_item("alt+v", "Watch"):
                    continue
                time.sleep(1.0)
                self.watch_shown = True
            since = len(trace_lines())
            # The Watch bar shares the bottom row with the Output bar, at its right end.
            xdo("mousemove", str(x + w - 120), str(self.row_y))
            xdo("click", "3")
            menu = None
            end = time.time() + 20
            while time.time() < end:
                menus = [m for m in trace_lines("menu", since) if any(i.get("id") == FILTER_COMMAND for i in m["items"])]
                if menus:
                    menu = menus[-1]
                    break
                time.sleep(0.1)
            if not menu:
                xdo("key", "Escape")
                continue
            if not any(i.get("id") == FILTER_COMMAND and i["enabled"] for i in menu["items"]):
                xdo("key", "Escape")
                continue
            # A menu the mouse opened highlights nothing: Down until the trace says the filter
            # is the highlighted item.
            if not highlight(FILTER_COMMAND, len(menu["items"]), since):
                xdo("key", "Escape")
                continue
            xdo("key", "Return")
            dialog = find_window("^Output Filter$")
            if dialog:
                break
        if not dialog:
            return False
        xdo("windowactivate", "--sync", dialog)
        time.sleep(0.3)
        xdo("key", "ctrl+a", "BackSpace")
        if text:
            xdo("type", "--delay", "15", text)
        time.sleep(0.2)
        # OK (the dialog's own coordinates).
        xdo("mousemove", "--window", dialog, "310", "91")
        xdo("click", "1")
        ok = gone("^Output Filter$")
        time.sleep(0.5)
        # The Watch bar goes again (View > Watch), so the Output bar has the bottom row to itself.
        self.activate()
        if choose_menu_item("alt+v", "Watch"):
            time.sleep(0.8)
            self.watch_shown = False
        return ok

    def save_log(self, path):
        """The pane's text through its context menu's "&Save..."."""
        self.activate()
        xdo("mousemove", str(self.row_x), str(self.row_y))
        xdo("click", "3")
        time.sleep(0.6)
        xdo("key", "s")
        dialog = find_window("^Save Log$")
        if not dialog:
            xdo("key", "Escape")
            return None
        type_into_chooser(dialog, path)
        until(lambda: os.path.exists(path) and os.path.getsize(path) > 0)
        time.sleep(0.3)
        return open(path).read() if os.path.exists(path) else None


def start_peers(work):
    port, chrony = start_chronyd(work, 300)
    pcap = os.path.join(work, "ntp.pcap")
    dump = subprocess.Popen(["timeout", "300", "tcpdump", "-U", "-n", "-i", "lo", "-w", pcap, "udp port %d" % port],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # tcpdump writes the file's header as its capture begins.
    until(lambda: dump.poll() is not None or (os.path.exists(pcap) and os.path.getsize(pcap) >= 24))
    time.sleep(0.5)
    return port, chrony, dump, pcap


def request_payload(pcap, port):
    """The UDP payload of the request to chronyd's port as tcpdump captured it (python3's reading of
    the pcap file: the link type is that of lo, Ethernet with zero addresses)."""
    import struct
    data = open(pcap, "rb").read()
    if len(data) < 24:
        return None
    endian = "<" if data[:4] == b"\xd4\xc3\xb2\xa1" else ">"
    link = struct.unpack(endian + "I", data[20:24])[0]
    at = 24
    while at + 16 <= len(data):
        _, _, caplen, _ = struct.unpack(endian + "IIII", data[at:at + 16])
        frame = data[at + 16:at + 16 + caplen]
        at += 16 + caplen
        ip = frame[14:] if link == 1 else frame[16:] if link == 113 else frame
        if len(ip) < 28 or ip[0] >> 4 != 4 or ip[9] != 17:
            continue
        ihl = (ip[0] & 15) * 4
        dport = struct.unpack(">H", ip[ihl + 2:ihl + 4])[0]
        if dport == port:
            return ip[ihl + 8:]
    return None


def main():
    marlowin, program, artefacts = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(artefacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="marlowin-output-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), MARLOWIN_UI_TRACE=TRACE)
    port, chrony, dump, pcap = start_peers(work)
    p = None
    try:
        log = os.path.join(work, "run.log")
        p = subprocess.Popen([marlowin, "--nosplash", "--verbosity=full", "--outfile=" + log, "--arguments=127.0.0.1",
                              "--arguments=%d" % port], env=env, stdout=subprocess.DEVNULL,
                             stderr=open(os.path.join(artefacts, "workbench.log"), "w"))
        win = find_window("NTP-Time-Poll")
        check(win is not None, "the main window with the example")
        if not win:
            return
        time.sleep(1.5)
        bench = Workbench(win, artefacts)
        bench.activate()
        xdo("key", "F5")
        until(lambda: os.path.exists(log) and os.path.getsize(log) > 0)
        time.sleep(0.5)
        rows = numbered(open(log).read()) if os.path.exists(log) else []
        check(len(rows) >= 10, "the run's rows are in the Output text (%d)" % len(rows))
        shot(artefacts, "output-run.png")

        def row_of(pattern):
            for i, line in enumerate(rows):
                if re.search(pattern, line):
                    return i
            return None

        # The filter decides the rows: none under another instance, all under the run's own.
        instance = re.search(r"\[(\d+)\]", rows[0]).group(1) if rows else "1"
        other = str(int(instance) + 1)
        check(bench.set_filter("Instance == " + other), "the Output Filter dialog takes a filter")
        shot(artefacts, "output-filter-other.png")
        saved = bench.save_log(os.path.join(work, "other.txt"))
        check(saved is not None, "the pane's \"&Save...\" writes its text")
        check(saved is not None and numbered(saved) == [],
              "under \"Instance == %s\" no event row is saved (%d)" % (other, len(numbered(saved or ""))))
        check(bench.set_filter("Instance == " + instance), "the filter on the run's instance")
        shot(artefacts, "output-filter-own.png")
        saved = bench.save_log(os.path.join(work, "own.txt"))
        check(saved is not None and numbered(saved) == rows,
              "under \"Instance == %s\" every row of the run is saved again" % instance)
        check(bench.set_filter(""), "the filter removed")
        saved = bench.save_log(os.path.join(work, "all.txt"))
        check(saved is not None and numbered(saved) == rows, "without a filter the rows are back")

        # A line chosen in the pane selects its block's cell in the sheet: the sheet's copy of its
        # selection holds that block's step.
        def sheet_steps():
            rc, out = probe(program, "steps", copied("CZuMSAction", "F6", "ctrl+c"))
            return out.splitlines() if rc == 0 else None

        for pattern, expected in ((r"Received NTP", "CZuMSActionReceive: NTP.NTP Regular Message"),
                                  (r"Sent NTP", "CZuMSActionSend: NTP.NTP Regular Message")):
            index = row_of(pattern)
            bench.go_to_row(index)
            steps = sheet_steps()
            print("row %r: the sheet's selection copies %s" % (pattern, steps))
            check(steps == [expected],
                  "the row \"%s\" selects its block (%s)" % (pattern, steps))
        shot(artefacts, "output-cell-shown.png")

        # A received line copied as steps, imported into a new flowchart, which compiles.
        received = row_of(r"Received NTP")
        bench.go_to_row(received)
        rc, steps = probe(program, "sequence", copied("CZuMS", "ctrl+c"))
        check(rc == 0 and steps == "1", "the received row is one step on the clipboard (%s)" % steps)
        xdo("key", "ctrl+n")
        question = find_window("^Attention$")
        check(question is not None, "a new flowchart offers the steps on the clipboard (windows: %s)" % titles())
        if question:
            shot(artefacts, "output-import-question.png")
            xdo("windowactivate", "--sync", question)
            xdo("key", "alt+y")
            time.sleep(1)
            bench.activate()
            xdo("key", "ctrl+s")
            dialog = find_window("^Save As$")
            pasted = os.path.join(work, "pasted.qdl")
            if dialog:
                type_into_chooser(dialog, pasted)
                find_window("pasted.qdl")
                until(lambda: os.path.exists(pasted))
            shot(artefacts, "output-pasted.png")
            rc, result = probe(program, "compile", path=pasted)
            check(rc == 0 and result == "compiled", "the flowchart with the pasted steps compiles (%s)" % result)

        # The send row's "Data" line copied as bytes: the octets tcpdump captured.
        sent = row_of(r"Sent NTP")
        bench.go_to_row(sent)
        # The send row, its two layers; the request's layer opened: Protocol, the two addresses, Data.
        xdo("key", "Right")
        time.sleep(0.3)
        xdo("key", "Down", "Down", "Right")
        time.sleep(0.3)
        for _ in range(4):
            xdo("key", "Down")
        time.sleep(0.3)
        text = copied("UTF8_STRING", "ctrl+c").decode("utf-8", "replace")
        shot(artefacts, "output-copy-bytes.png")
        block = clipboard("BinaryData-358349")
        dump.terminate()
        dump.wait(timeout=10)
        captured = request_payload(pcap, port)
        check(text.startswith("Data\t48 octets"), "the caret is on the request's Data row (%r)" % text[:60])
        check(captured is not None and len(captured) == 48, "tcpdump captured the 48-octet request")
        count = int.from_bytes(block[:4], "little") if len(block) >= 4 else -1
        check(count == 48 and block[4:4 + count] == captured,
              "\"Copy\" of the Data row gives the captured octets as bytes (%d: %s)" % (count, block[4:12].hex()))
        check(close(win, p) == 0, "the workbench closes with 0")
        p = None
    finally:
        if p and p.poll() is None:
            p.kill()
        chrony.terminate()
        chrony.wait(timeout=10)
        if dump.poll() is None:
            dump.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("all Output pane checks passed")
