"""Rows of the capture import: File > Import Capture... through its file chooser and the
"Decoding Settings" sheet, the progress of a long load with its question about the many packets,
the export of the steps into a new flowchart in the window, and that flowchart saved and run
against the peer it was captured from (dnsmasq on 127.0.0.2, the port the default map gives DNS)."""
import os
import shutil
import signal
import socket
import struct
import subprocess
import time

from e2e import WAIT, Check, ChooseFile, Click, Do, File, Keys, Menu, Item, MessageBox, Row, Status, StepError, Window
import frames

DNSMASQ = "/usr/sbin/dnsmasq"


def long_capture(ctx):
    """A classic capture of 20000 frames of an ether type nobody decodes and one DNS query: the
    load takes long enough for its progress window, and the export asks about the many packets."""
    path = os.path.join(ctx.work, "long.pcap")
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))

        def record(seconds, data):
            f.write(struct.pack("<IIII", seconds, 0, len(data), len(data)) + data)

        for i in range(20000):
            record(1000 + i // 1000, frames.ethernet(0x88B5, struct.pack("!I", i) + b"x" * 40))
        record(1100, frames.ethernet(0x0800, frames.ipv4("10.0.0.1", "10.0.0.2", frames.udp(40000, 53, frames.dns_query(7)))))
    ctx.capture = path


def _port_free(host, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.bind((host, port))
        return True
    except OSError:
        return False
    finally:
        s.close()


def _poll(condition, timeout):
    """Whether the condition came true within the timeout, asked every 50 ms."""
    end = time.monotonic() + timeout
    while True:
        if condition():
            return True
        if time.monotonic() >= end:
            return False
        time.sleep(0.05)


def _dnsmasq_answers():
    """Whether dnsmasq on 127.0.0.2:53 answers a query of its own (a name the rows never ask)."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(0.2)
    try:
        name = b"".join(bytes([len(p)]) + p for p in b"probe.marlowin.test".split(b".")) + b"\0"
        s.sendto(struct.pack("!HHHHHH", 0x5EED, 0x0100, 1, 0, 0, 0) + name + struct.pack("!HH", 1, 1),
                 ("127.0.0.2", 53))
        return s.recv(512)[:2] == b"\x5e\xed"
    except OSError:
        return False
    finally:
        s.close()


def _start_dnsmasq(work, name):
    """dnsmasq on 127.0.0.2:53, returned once it answers."""
    dnsmasq = subprocess.Popen(["timeout", "60", DNSMASQ, "--no-daemon", "--conf-file=/dev/null", "--pid-file=",
                                "--port=53", "--listen-address=127.0.0.2", "--bind-interfaces", "--no-resolv",
                                "--no-hosts", "--address=/marlowin.test/192.0.2.7", "--log-queries"],
                               stdout=open(os.path.join(work, name), "w"), stderr=subprocess.STDOUT)
    if not _poll(lambda: dnsmasq.poll() is not None or _dnsmasq_answers(), 15) or dnsmasq.poll() is not None:
        dnsmasq.kill()
        dnsmasq.wait(10)
        raise StepError("dnsmasq did not start answering on 127.0.0.2:53")
    return dnsmasq


def _pcap_records(path):
    """The number of whole records in a classic capture file being written."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return 0
    count, at = 0, 24
    while at + 16 <= len(data):
        little = data[:4] in (b"\xd4\xc3\xb2\xa1", b"\x4d\x3c\xb2\xa1")
        caplen = struct.unpack_from("<I" if little else ">I", data, at + 8)[0]
        if at + 16 + caplen > len(data):
            break
        at += 16 + caplen
        count += 1
    return count


def dns_capture(ctx):
    """dig's query to dnsmasq on 127.0.0.2:53 and its answer, recorded by tcpdump on the loopback."""
    ctx.capture = os.path.join(ctx.work, "dns.pcap")
    ctx.usable = bool(shutil.which("tcpdump") and shutil.which("dig") and os.access(DNSMASQ, os.X_OK)
                      and os.getuid() == 0 and _port_free("127.0.0.2", 53))
    if not ctx.usable:
        return
    try:
        dnsmasq = _start_dnsmasq(ctx.work, "dnsmasq-capture.log")
    except StepError as e:
        ctx.usable, ctx.why = False, str(e)
        return
    dump = subprocess.Popen(["tcpdump", "--immediate-mode", "-i", "lo", "-U", "-w", ctx.capture, "udp", "port", "53",
                             "and", "host", "127.0.0.2"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    dump.stderr.readline()  # "listening on lo ...": the capture has started
    subprocess.run(["dig", "@127.0.0.2", "-p", "53", "a.marlowin.test", "A", "+tries=2", "+time=2"],
                   capture_output=True, timeout=20)
    _poll(lambda: _pcap_records(ctx.capture) >= 2, 10)  # the query and its answer written out
    dump.send_signal(signal.SIGINT)
    try:
        dump.wait(10)
    except subprocess.TimeoutExpired:
        dump.kill()
    dnsmasq.terminate()
    dnsmasq.wait(10)


def _require(ctx_attr):
    def step(wb):
        if not getattr(wb, ctx_attr, True):
            raise StepError(getattr(wb, "why", None) or "the peers of this row are not usable here (root, tcpdump, "
                            "dig, dnsmasq, a free 127.0.0.2:53)")
    return step


def _answer_question(wb):
    """The question about the many packets, answered Yes once the load is over."""
    box = wb.wait_window(r"^(Question|Warning|Attention|Information)$", 120)
    if not box:
        raise StepError("no question about the many packets")
    wb.activate(box)
    wb.key("alt+y")


def _see_progress(wb):
    wb.progress_seen = bool(wb.wait_window(r"^Please Wait$"))


def _save_as(name):
    def step(wb):
        Menu("f", Item("Save As...")).run(wb)
        ChooseFile("^Save As$", os.path.join(wb.work, name)).run(wb)
    return step


def _run_against_dnsmasq(wb):
    """The saved flowchart run by the program without a display against dnsmasq started again."""
    dnsmasq = _start_dnsmasq(wb.work, "dnsmasq-replay.log")
    env = {k: v for k, v in wb.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    out = os.path.join(wb.work, "replay.log")
    try:
        subprocess.run([wb.marlowin, "--run", "--exit", "--outfile=" + out, "--verbosity=full",
                        os.path.join(wb.work, "dns.qdl")], env=env, capture_output=True, timeout=90)
    finally:
        dnsmasq.terminate()
        dnsmasq.wait(10)


def _capture_of(wb):
    return wb.capture


class _Setup:
    """A row's set-up that keeps its context for its steps (the capture's path, whether the peers
    can be used)."""

    def __init__(self, fn):
        self.fn = fn
        self.ctx = None

    def __call__(self, ctx):
        self.ctx = ctx
        self.fn(ctx)

    def keep(self, wb):
        for k, v in vars(self.ctx).items():
            if k not in ("work", "args"):
                setattr(wb, k, v)


def small_capture(ctx, named=True):
    """One DNS query; named on the command line unless asked otherwise."""
    path = os.path.join(ctx.work, "one.pcap")
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        data = frames.ethernet(0x0800, frames.ipv4("10.0.0.1", "10.0.0.2", frames.udp(40000, 53, frames.dns_query(9))))
        f.write(struct.pack("<IIII", 1000, 0, len(data), len(data)) + data)
    ctx.capture = path
    if named:
        ctx.args = ["--nosplash", path]


def _confirm_import(wb):
    """The sheet with OK and the options with Return: the import's own windows."""
    if not wb.wait_window("^Decoding Settings$"):
        raise StepError("no Decoding Settings sheet within %d s (windows: %s)" % (WAIT, sorted(wb.windows().values())))
    Click(-146, -22, window="^Decoding Settings$").run(wb)
    Keys("Return", window="^Import Options$").run(wb)


_long = _Setup(long_capture)
_dns = _Setup(dns_capture)
_small = _Setup(small_capture)
_chosen = _Setup(lambda ctx: small_capture(ctx, named=False))

ROWS = [
    # The whole road in the window: the file chooser, the sheet confirmed with OK, the progress of
    # the load, the question about the many packets, the options, a new flowchart of the one DNS
    # query and the status text of its making.
    Row("File > Import Capture... loads with progress into a new flowchart", "menu", fresh=True, setup=_long,
        timeout=60,
        reach=[Do(_long.keep, "the capture made"),
               Menu("f", Item("Import Capture")),
               ChooseFile("^Import Capture$", _capture_of),
               Do(lambda wb: wb.wait_window("^Decoding Settings$"), "the sheet shows"),
               Click(-146, -22, window="^Decoding Settings$"),
               Do(_see_progress, "the progress window shows"),
               Do(_answer_question, "Yes to the many packets"),
               Keys("Return", window="^Import Options$")],
        expect=[Check(lambda wb: wb.progress_seen, "the load showed its progress window",
                      lambda wb: "no window titled 'Please Wait' in %d s" % WAIT),
                MessageBox(r"more than 500 packets"),
                Window(r"^Untitled \[Marlowin\]$"),
                Status(r"^Creating flowchart\.\.\.$"),
                Window(r"^Please Wait$", shown=False)]),
    # A capture of dnsmasq's answer exported into the window's flowchart, saved, and run with the
    # program against dnsmasq again: the query is sent and its answer received.
    Row("An imported DNS exchange, saved, runs against dnsmasq", "replay", fresh=True, setup=_dns, timeout=60,
        reach=[Do(_dns.keep, "the capture made"),
               Do(_require("usable"), "the peers are there"),
               Menu("f", Item("Import Capture")),
               ChooseFile("^Import Capture$", _capture_of),
               Do(lambda wb: wb.wait_window("^Decoding Settings$"), "the sheet shows"),
               Click(-146, -22, window="^Decoding Settings$"),
               Keys("Return", window="^Import Options$"),
               Do(lambda wb: wb.wait_window(r"^Untitled \[Marlowin\]$"), "the new flowchart shows"),
               Do(_save_as("dns.qdl"), "File > Save As..."),
               Do(_run_against_dnsmasq, "the flowchart run against dnsmasq")],
        expect=[File("dns.qdl"),
                File("replay.log", r"Sent DNS\.Query"),
                File("replay.log", r"Received DNS\.Response"),
                File("dnsmasq-replay.log", r"a\.marlowin\.test is 192\.0\.2\.7")]),
    # A capture named on the command line, and one chosen in File > Open, is imported into a new
    # flowchart as its recent-file entry would be.
    Row("A capture on the command line is imported", "open", setup=_small, timeout=40,
        reach=[Do(_small.keep, "the capture made"), Do(_confirm_import, "the import's windows confirmed")],
        expect=[Window(r"^Untitled \[Marlowin\]$")]),
    Row("File > Open of a capture imports it", "open", args=["--nosplash"], fresh=True, setup=_chosen, timeout=40,
        reach=[Do(_chosen.keep, "the capture made"),
               Menu("f", Item("Open...")),
               ChooseFile("^Open$", _capture_of),
               Do(_confirm_import, "the import's windows confirmed")],
        expect=[Window(r"^Untitled \[Marlowin\]$")]),
]
