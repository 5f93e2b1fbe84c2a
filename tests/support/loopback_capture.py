"""Helpers of the test scripts that watch loopback traffic: skipping with exit status 77, a free
port on 127.0.0.1, a tcpdump capture of one port on "lo" that is listening when it returns and
that tells when it lost packets, waiting for a TCP port to open, the TCP segments with data of a
capture (as captured, or each direction's octets once as its receiver's TCP delivers them) and
ending the peers."""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import struct
import time


def skip(reason):
    print(reason, file=sys.stderr)
    sys.exit(77)


def free_port(kind=socket.SOCK_DGRAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_capture(out, proto, port):
    """Captures PROTO ("udp" or "tcp") traffic of PORT on "lo" into OUT."""
    if not shutil.which("tcpdump"):
        skip("tcpdump is not installed")
    cmd = ["tcpdump", "-i", "lo", "-U", "--immediate-mode", "-n", "-w", out, proto, "and", "port", str(port)]
    proc = subprocess.Popen(cmd, stderr=subprocess.PIPE, text=True)
    proc.capture_path = out
    line = proc.stderr.readline()
    if "listening" not in line:
        proc.kill()
        proc.wait()
        skip("tcpdump cannot capture here: " + line.strip())
    time.sleep(0.5)  # the filter is attached a moment after the banner
    return proc


def stop_capture(proc):
    """Ends a capture of start_capture; answers tcpdump's final counts as a dict ("captured",
    "received by filter", "dropped by kernel"), empty when it printed none (killed)."""
    # tcpdump writes each packet as it reads it; on a loaded machine it may read the last ones a
    # while after they were sent: the file is awaited until it stops growing (half a minute at
    # most) before tcpdump is told to end.
    path = getattr(proc, "capture_path", None)
    if not path:
        time.sleep(0.3)
    last, steady_since, deadline = -1, time.monotonic(), time.monotonic() + 30
    while path and time.monotonic() < deadline:
        try:
            size = os.path.getsize(path)
        except OSError:
            size = -1
        if size != last:
            last, steady_since = size, time.monotonic()
        elif time.monotonic() - steady_since >= 0.5:
            break
        time.sleep(0.1)
    proc.send_signal(signal.SIGINT)
    try:
        # Its final counts tell whether it lost packets; killed, it tells nothing.
        _, err = proc.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
    counts = {}
    for line in (err or "").splitlines():
        m = re.match(r"\s*(\d+) packets? (captured|received by filter|dropped by kernel)", line)
        if m:
            counts[m.group(2)] = int(m.group(1))
    return counts


def lost_packets(counts):
    """Whether a capture's counts (stop_capture) show traffic the file does not hold: tcpdump
    killed before it reported, or the kernel dropping packets (a loaded machine). ("received by
    filter" is no measure on "lo", which passes every packet twice.)"""
    return "captured" not in counts or counts.get("dropped by kernel", 0) > 0


def wait_tcp_port(port, limit=30.0):
    # A peer started beside a full parallel test run can take seconds to listen.
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return
        except OSError:
            time.sleep(0.05)
    skip("port %d did not open" % port)


def _tcp_packets(path):
    """(frame, sport, dport, seq, flags, payload) of every TCP segment in a pcap of Ethernet or
    Linux cooked frames."""
    out = []
    with open(path, "rb") as f:
        head = f.read(24)
        magic = struct.unpack("<I", head[:4])[0]
        endian = "<" if magic in (0xA1B2C3D4, 0xA1B23C4D) else ">"
        linktype = struct.unpack(endian + "I", head[20:24])[0]
        frame = 0
        while True:
            rec = f.read(16)
            if len(rec) < 16:
                break
            incl = struct.unpack(endian + "IIII", rec)[2]
            data = f.read(incl)
            frame += 1
            off = {1: 14, 113: 16, 276: 20, 0: 4}.get(linktype)
            if off is None:
                continue
            ip = data[off:]
            if not ip or ip[0] >> 4 != 4 or ip[9] != 6:
                continue
            ihl = (ip[0] & 15) * 4
            total = struct.unpack(">H", ip[2:4])[0]
            tcp = ip[ihl:total]
            sport, dport, seq = struct.unpack(">HHI", tcp[:8])
            out.append((frame, sport, dport, seq, tcp[13], tcp[(tcp[12] >> 4) * 4:]))
    return out


def tcp_segments(path):
    """(frame, sport, dport, payload) of every TCP segment with data in a pcap of Ethernet or
    Linux cooked frames, retransmissions included."""
    return [(frame, sport, dport, payload) for frame, sport, dport, _, _, payload in _tcp_packets(path) if payload]


def tcp_stream_segments(path):
    """What each direction's receiver gets of its TCP stream, segment by segment: (segments, gaps).
    segments: (frame, sport, dport, payload) of every captured segment that brings new octets, cut
    to those octets (a retransmission, which a loaded machine's TCP sends where a quiet one never
    does, brings none: its octets came before); gaps: a text for each place where the capture does
    not hold the whole of a direction that carried data: a segment that starts beyond the octets
    captured before it (one the capture lost), a direction whose SYN or whose end (FIN or RST) is
    not in the capture."""
    expected = {}  # per direction, the sequence number of the next new octet
    started, ended, carried = set(), set(), {}
    segments, gaps = [], []
    for frame, sport, dport, seq, flags, payload in _tcp_packets(path):
        way = (sport, dport)
        if flags & 0x02:  # SYN: the stream's octets start after it
            expected[way] = (seq + 1) & 0xFFFFFFFF
            started.add(way)
            continue
        if flags & 0x05:  # FIN or RST
            ended.add(way)
        if not payload:
            continue
        carried.setdefault(way, frame)
        nxt = expected.get(way, seq)
        ahead = (seq - nxt) & 0xFFFFFFFF
        if ahead and ahead < 0x80000000:
            gaps.append("frame %d %d>%d: %d octets missing before it" % (frame, sport, dport, ahead))
            nxt = seq
        skip = (nxt - seq) & 0xFFFFFFFF
        if skip >= len(payload):
            continue
        segments.append((frame, sport, dport, payload[skip:]))
        expected[way] = (seq + len(payload)) & 0xFFFFFFFF
    for (sport, dport), frame in sorted(carried.items()):
        if (sport, dport) not in started:
            gaps.append("%d>%d (data from frame %d): its SYN is not captured" % (sport, dport, frame))
        if (sport, dport) not in ended:
            gaps.append("%d>%d (data from frame %d): its FIN or RST is not captured" % (sport, dport, frame))
    return segments, gaps


def stop_peers(procs):
    """Ends the peers started by a script, the last started first."""
    for p in reversed(procs):
        p.terminate()
        try:
            p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
