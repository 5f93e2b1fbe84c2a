#!/usr/bin/python3
"""Captures of DNS answers over TCP with segments missing and segments out of order, made with
scapy, and what tshark reads in them with its default reassembly and with its out-of-order
reassembly.

Usage: dns_tcp_gaps.py OUTDIR

Writes OUTDIR/NAME.pcap for every case and prints, for both readings of every capture:
    DNS NAME <default|ooo> FRAME FIELD VALUE
one line per field of every DNS message tshark decodes (FIELD "#" opens a message: VALUE is its
index in the frame), in tshark's order.

The answers flow from the server (port 53) to the client on 127.0.0.1; the server's segments
are listed by their offset in the answer stream (octets after the SYN).
"""
import json
import os
import struct
import subprocess
import sys

from scapy.all import DNS, DNSQR, DNSRR, IP, TCP, Ether, Raw, wrpcap

LOOP = dict(src="127.0.0.1", dst="127.0.0.1")
CLIENT, SERVER = 40000, 53
ISN = 5000


def ether(pkt):
    return Ether(src="00:00:00:00:00:00", dst="00:00:00:00:00:00") / pkt


def answer(ident, name, txt):
    """A TXT answer with its two-octet length, as DNS over TCP carries it."""
    msg = DNS(id=ident, qr=1, aa=1, rd=1, ra=1, qd=DNSQR(qname=name, qtype="TXT"),
              an=DNSRR(rrname=name, type="TXT", ttl=300, rdata=[txt[i:i + 200] for i in range(0, len(txt), 200)]))
    raw = bytes(msg)
    return struct.pack("!H", len(raw)) + raw


def capture(path, segments):
    """The handshake, then the server's segments (offset, octets) in the order given."""
    frames = [ether(IP(**LOOP) / TCP(sport=CLIENT, dport=SERVER, flags="S", seq=100)),
              ether(IP(**LOOP) / TCP(sport=SERVER, dport=CLIENT, flags="SA", seq=ISN, ack=101)),
              ether(IP(**LOOP) / TCP(sport=CLIENT, dport=SERVER, flags="A", seq=101, ack=ISN + 1))]
    for off, data in segments:
        frames.append(ether(IP(**LOOP) / TCP(sport=SERVER, dport=CLIENT, flags="PA", seq=ISN + 1 + off, ack=101) /
                            Raw(data)))
    wrpcap(path, frames)


def cases():
    a1 = answer(0x3001, "a.example.", b"first answer")
    a2 = answer(0x3002, "b.example.", b"x" * 330)
    a3 = answer(0x3003, "c.example.", b"third answer")
    a4 = answer(0x3004, "d.example.", b"fourth")
    big = answer(0x3005, "e.example.", b"y" * 900)
    data = a1 + a2 + a3 + a4
    o2, o3, o4 = len(a1), len(a1) + len(a2), len(a1) + len(a2) + len(a3)
    end = len(data)
    inside = o2 + 10  # the answer 0x3002 has begun: its length is known
    out = {
        # 300 octets missing inside 0x3002; the next segment holds its end and 0x3003 whole.
        "gap_inside": [(0, data[:inside]), (inside + 300, data[inside + 300:o4]), (o4, a4)],
        # 0x3002 missing whole; one segment holds 0x3003 and 0x3004.
        "gap_whole": [(0, a1), (o3, a3 + a4)],
        # The same 300 octets arrive after the segment that follows them.
        "gap_filled_late": [(0, data[:inside]), (inside + 300, data[inside + 300:o4]), (inside, data[inside:inside + 300]),
                            (o4, a4)],
        # A later answer first, the earlier one next.
        "reorder_whole": [(0, a1), (o3, a3), (o2, a2), (o4, a4)],
        # The end of 0x3002 with 0x3003 first, its beginning next.
        "reorder_split": [(0, a1), (o2 + 100, data[o2 + 100:o4]), (o2, data[o2:o2 + 100]), (o4, a4)],
        # The missing piece itself arrives in two parts, the later part first.
        "reorder_three": [(0, a1), (o2 + 200, data[o2 + 200:o4]), (o2 + 100, data[o2 + 100:o2 + 200]),
                          (o2, data[o2:o2 + 100]), (o4, a4)],
    }
    # A long answer whose second segment is missing: the third lies inside it, the fourth holds
    # its end and the next answer.
    b = a1 + big + a3
    ob = len(a1)
    out["gap_in_long"] = [(0, b[:ob + 250]), (ob + 500, b[ob + 500:ob + 750]), (ob + 750, b[ob + 750:])]
    assert end == len(data)
    return out


def tshark_dns(path, ooo):
    # Repeated keys (several DNS messages in a frame) come as lists.
    args = ["tshark", "-n", "-r", path, "-o", "tcp.desegment_tcp_streams:TRUE",
            "-o", "tcp.reassemble_out_of_order:" + ("TRUE" if ooo else "FALSE"), "-T", "json", "--no-duplicate-keys"]
    raw = subprocess.run(args, capture_output=True, timeout=60, check=True).stdout
    lines = []
    for frame in json.loads(raw):
        layers = frame["_source"]["layers"]
        number = int(layers["frame"]["frame.number"])
        found = layers.get("dns")
        if found is None:
            continue
        messages = found if isinstance(found, list) else [found]
        for i, m in enumerate(messages):
            lines.append((number, "#", str(i)))
            walk(m, lambda k, v: lines.append((number, k, v)))
    return lines


def walk(node, emit):
    if isinstance(node, dict):
        for k, v in node.items():
            if isinstance(v, str):
                emit(k, v)
            elif isinstance(v, list) and all(isinstance(x, str) for x in v):
                for x in v:
                    emit(k, x)
            else:
                walk(v, emit)
    elif isinstance(node, list):
        for v in node:
            walk(v, emit)


def main():
    out = sys.argv[1]
    for name, segments in cases().items():
        path = os.path.join(out, name + ".pcap")
        capture(path, segments)
        for mode, ooo in (("default", False), ("ooo", True)):
            for number, key, value in tshark_dns(path, ooo):
                print("DNS %s %s %d %s %s" % (name, mode, number, key, value))


if __name__ == "__main__":
    main()
