#!/usr/bin/python3
"""Scripted check of the PDU wizard dialog under X (run by run-under-x.sh).

    wizard_checks.py PROGRAM ARTEFACT_DIR

The root row opens the type chooser on DNS and Query, and Escape keeps the value. A real dig
query is caught by a UDP listener on loopback; tshark -x and -V of a capture of it
give its bytes and fields. The wizard shows a new DNS query: "Edit Encoded" greys the tree, the
hex view takes the query's bytes typed as hex digits (after Ctrl+A and Delete), "Edit Decoded"
decodes them, and the tree's ID, QTYPE and QCLASS are what tshark shows; OK hands back the value,
whose encoding is the dig query byte for byte. A MIME entity opens "As text" with the root row's
bytes, the whole text, selected; Down selects the text of the first header field. Screenshots are kept in ARTEFACT_DIR for people.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui_decoding_settings"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui_widgets"))
from controls_checks import WAIT, shot, wait_window  # noqa: E402
from sheet_checks import Program, activate, click, key, type_text  # noqa: E402

from scapy.layers.inet import IP, UDP  # noqa: E402
from scapy.utils import wrpcap  # noqa: E402


def dig_query():
    """The bytes of the query dig sends (caught on loopback; dig gives up after a second)."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.bind(("127.0.0.1", 0))
    listener.settimeout(10)
    port = listener.getsockname()[1]
    dig = subprocess.Popen(["dig", "@127.0.0.1", "-p", str(port), "www.example.com", "AAAA", "+tries=1",
                            "+time=1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        data, _ = listener.recvfrom(4096)
    finally:
        dig.kill()
        dig.wait(timeout=10)
        listener.close()
    return data


def tshark(data, tmp):
    path = os.path.join(tmp, "dig.pcap")
    wrpcap(path, [IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=40000, dport=53) / data])
    dump = subprocess.run(["tshark", "-n", "-x", "-r", path], capture_output=True, text=True, timeout=60).stdout
    fields = subprocess.run(["tshark", "-n", "-r", path, "-T", "fields", "-e", "dns.id", "-e", "dns.qry.type",
                             "-e", "dns.qry.class"], capture_output=True, text=True, timeout=60).stdout
    verbose = subprocess.run(["tshark", "-n", "-V", "-r", path], capture_output=True, text=True, timeout=60).stdout
    # The frame's bytes from the hex dump: IP (20) and UDP (8) headers, then the DNS message.
    octets = []
    for line in dump.splitlines():
        m = re.match(r"^[0-9a-f]{4}\s+((?:[0-9a-f]{2} ?)+)", line)
        if m:
            octets += m.group(1).split()
    payload = bytes.fromhex("".join(octets[28:]))
    ident, qtype, qclass = fields.strip().split("\t")
    return payload, int(ident, 16), int(qtype), int(qclass, 16), verbose


def leading_int(text):
    m = re.match(r"\s*(0x[0-9a-fA-F]+|\d+)", text)
    return int(m.group(1), 0) if m else None


def main():
    program, artefacts = sys.argv[1], sys.argv[2]
    os.makedirs(artefacts, exist_ok=True)
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        query = dig_query()
        payload, ident, qtype, qclass, verbose = tshark(query, tmp)
    if payload != query:
        failures.append("tshark -x shows %s, dig sent %s" % (payload.hex(), query.hex()))

    g = Program(program, dict(os.environ))
    win = wait_window("PDU Wizard: Send")
    g.until(mode="0", treeeditable="1")
    g.stable()
    shot(win, os.path.join(artefacts, "wizard-new-query.png"))
    opened = g.state["enc"]

    # The root row's Value cell opens the type chooser on the value's PCO and type, with the name;
    # Escape leaves the value as it was.
    activate(win)
    g.settle(1.0)
    # The window manager may still place the dialog: each try clicks where the cell is now.
    for _ in range(4):
        click(g.point("rootat"))
        g.settle(1.0)
        if g.state.get("chooser", "-") != "-":
            break
    chooser = g.state.get("chooser", "-").split("/")
    if chooser[:3] != ["DNS", "Query", "q"] or int(chooser[3] if len(chooser) > 3 else 0) < 2:
        failures.append("the type chooser shows %r" % g.state.get("chooser"))
    box = wait_window("Select PDU type")
    shot(box, os.path.join(artefacts, "wizard-type-chooser.png"))
    activate(box)
    key("Escape")
    g.until(chooser="-", enc=opened, label="DNS.Query")

    activate(win)
    click(g.point("editenc"))
    g.until(mode="1", treeeditable="0")
    click(g.point("hex"))
    key("ctrl+a")
    key("Delete")
    g.until(enc="")
    type_text(payload.hex())
    state = g.until(enc=payload.hex())
    shot(win, os.path.join(artefacts, "wizard-typed-dig-query.png"))

    click(g.point("editdec"))
    state = g.until(mode="0", treeeditable="1")
    g.settle(0.5)
    state = g.state
    shot(win, os.path.join(artefacts, "wizard-decoded-dig-query.png"))
    for name, want in (("id", ident), ("qtype", qtype), ("qclass", qclass)):
        got = leading_int(state.get(name, ""))
        if got != want:
            failures.append("tree %s is %r, tshark -V shows %d" % (name, state.get(name), want))
    if "Transaction ID: 0x%04x" % ident not in verbose:
        failures.append("tshark -V lacks the transaction id")
    if state.get("enc") != payload.hex():
        failures.append("re-encoded as %s, typed %s" % (state.get("enc"), payload.hex()))

    click(g.point("ok"))
    done = g.expect("done ")
    answer = dict(kv.split("=", 1) for kv in done[5:].split(";"))
    if answer.get("answer") != "1":
        failures.append("the dialog ended with %r" % answer.get("answer"))
    if answer.get("enc") != payload.hex():
        failures.append("the returned value encodes as %s, dig sent %s" % (answer.get("enc"), payload.hex()))
    g.proc.wait(timeout=WAIT)

    # A text-based PDU opens "As text" with the caret row's bytes selected as text.
    env = dict(os.environ)
    env["WIZARD_PDU"] = "mime"
    g = Program(program, env)
    win = wait_window("PDU Wizard: Send")
    g.until(astext="1")
    g.stable()
    shot(win, os.path.join(artefacts, "wizard-mime-as-text.png"))
    # The root row, the caret at opening, highlights the whole text.
    selected = g.state.get("seltext", "")
    if not (selected.startswith("MIME-Version: 1.0") and "hello" in selected):
        failures.append("the root row selects %r" % selected)
    shot(win, os.path.join(artefacts, "wizard-mime-root-selected.png"))
    # Down makes the first header member, Content-Type, the caret row: its text is selected.
    activate(win)
    key("Down")
    want = "Content-Type: text/plain"
    end = time.time() + WAIT
    while not g.state.get("seltext", "").startswith(want) and time.time() < end:
        g.settle(0.3)
    if not g.state.get("seltext", "").startswith(want) or "MIME-Version" in g.state.get("seltext", ""):
        failures.append("the first header selects %r" % g.state.get("seltext"))
    shot(win, os.path.join(artefacts, "wizard-mime-field-selected.png"))
    activate(win)
    key("Escape")
    g.expect("done ")
    g.proc.wait(timeout=WAIT)
    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
