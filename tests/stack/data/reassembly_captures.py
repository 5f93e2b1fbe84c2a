#!/usr/bin/python3
"""Makes the captures of the reassembly comparison with scapy and asks tshark what it makes of
them.

Usage: reassembly_captures.py OUTDIR

For every capture NAME.pcap it writes NAME.expect with one line per frame:
    frame N ipre=F tcpre=F retr=0|1 ka=0|1 dns=ID,ID,...
(F is the frame tshark reassembled the frame's data in, 0 for none; dns lists the DNS ids tshark
decoded in that frame), and for fragment captures one line per datagram:
    payload HEX
with the bytes of the datagram's payload as scapy built it.
"""
import json
import os
import struct
import subprocess
import sys

from scapy.all import DNS, DNSQR, DNSRR, IP, TCP, UDP, Ether, Raw, fragment, wrpcap

LOOP = dict(src="127.0.0.1", dst="127.0.0.1")


def ether(pkt):
    return Ether(src="00:00:00:00:00:00", dst="00:00:00:00:00:00") / pkt


def udp_datagram(ident, size, seed):
    data = bytes((seed + i * 7) & 0xFF for i in range(size))
    return IP(id=ident, **LOOP) / UDP(sport=5000, dport=9999) / Raw(data)


def fragment_captures(out):
    a = udp_datagram(0x4242, 3000, 1)
    b = udp_datagram(0x4343, 2200, 9)
    fa = fragment(a, fragsize=1000)
    fb = fragment(b, fragsize=800)
    cases = {
        "frags_inorder": (list(fa), [a]),
        "frags_reversed": (list(reversed(fa)), [a]),
        "frags_duplicated": ([fa[0], fa[1], fa[1], fa[2], fa[3]], [a]),
        "frags_interleaved": ([fb[2], fa[1], fb[0], fa[3], fa[0], fb[1], fa[2]], [a, b]),
    }
    for name, (frames, datagrams) in cases.items():
        path = os.path.join(out, name + ".pcap")
        wrpcap(path, [ether(f) for f in frames])
        extra = ["payload " + bytes(d[IP].payload).hex() for d in datagrams]
        write_expect(out, name, path, extra)


def dns_message(ident, name, txt=b""):
    msg = DNS(id=ident, rd=1, qd=DNSQR(qname=name))
    if txt:
        msg = DNS(id=ident, qr=1, qd=DNSQR(qname=name, qtype="TXT"),
                  an=DNSRR(rrname=name, type="TXT", rdata=[txt[i:i + 200] for i in range(0, len(txt), 200)]))
    raw = bytes(msg)
    return struct.pack("!H", len(raw)) + raw


class Stream:
    """One client-to-server TCP stream on loopback with the server's acknowledgements."""

    def __init__(self, isn, sport=40000, dport=53):
        self.isn = isn
        self.sport, self.dport = sport, dport
        self.frames = []
        self.frames.append(ether(IP(**LOOP) / TCP(sport=sport, dport=dport, flags="S", seq=isn)))
        self.frames.append(ether(IP(**LOOP) / TCP(sport=dport, dport=sport, flags="SA", seq=7000,
                                                  ack=(isn + 1) & 0xFFFFFFFF)))
        self.next = (isn + 1) & 0xFFFFFFFF
        self.frames.append(ether(IP(**LOOP) / TCP(sport=sport, dport=dport, flags="A", seq=self.next, ack=7001)))

    def segment(self, seq, data, flags="PA"):
        self.frames.append(ether(IP(**LOOP) / TCP(sport=self.sport, dport=self.dport, flags=flags, seq=seq,
                                                  ack=7001) / Raw(data)))

    def ack(self, upto):
        self.frames.append(ether(IP(**LOOP) / TCP(sport=self.dport, dport=self.sport, flags="A", seq=7001,
                                                  ack=upto & 0xFFFFFFFF)))


def tcp_capture(out):
    msgs = [dns_message(0x1001, "a.example."),
            dns_message(0x1002, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.example."),
            dns_message(0x1003, "c.example.", b"t" * 700),
            dns_message(0x1004, "d.example."),
            dns_message(0x1005, "e.example.", b"u" * 300),
            dns_message(0x1006, "f.example.")]
    data = b"".join(msgs)
    # The stream's sequence numbers pass 2^32 inside the third message.
    s = Stream(0xFFFFFF00)
    chunks = [1, 3, 40, 2, 100, 7, 300, 250, 5, 200]
    pos = 0
    sent = []
    for i, n in enumerate(chunks + [len(data)]):
        piece = data[pos:pos + n]
        if not piece:
            break
        seq = (s.next + pos) & 0xFFFFFFFF
        s.segment(seq, piece)
        sent.append((seq, piece))
        pos += len(piece)
        s.ack(s.next + pos)
        if i == 3:
            s.segment(*sent[2])  # a retransmission of the segment before
        if i == 5:
            # A keep-alive: one below the next expected number, repeating the last octet sent.
            s.segment((s.next + pos - 1) & 0xFFFFFFFF, data[pos - 1:pos], flags="A")
    s.frames.append(ether(IP(**LOOP) / TCP(sport=40000, dport=53, flags="FA", seq=(s.next + pos) & 0xFFFFFFFF,
                                           ack=7001)))
    path = os.path.join(out, "dns_tcp.pcap")
    wrpcap(path, s.frames)
    write_expect(out, "dns_tcp", path, [])


def tcp_reorder_capture(out):
    msgs = [dns_message(0x2001, "a.example."), dns_message(0x2002, "b.example."), dns_message(0x2003, "c.example.")]
    s = Stream(1000, sport=40001)
    seq = s.next
    segs = []
    for m in msgs:
        segs.append((seq, m))
        seq += len(m)
    for seq_, m in [segs[0], segs[2], segs[1]]:
        s.segment(seq_, m)
    path = os.path.join(out, "dns_tcp_reordered.pcap")
    wrpcap(path, s.frames)
    write_expect(out, "dns_tcp_reordered", path, [])
    # And what tshark's out-of-order reassembly makes of it.
    write_expect(out, "dns_tcp_reordered_ooo", path, [], ["-o", "tcp.reassemble_out_of_order:TRUE"])


def find_all(node, key, found):
    if isinstance(node, dict):
        for k, v in node.items():
            if k == key:
                found.extend(v if isinstance(v, list) else [v])
            else:
                find_all(v, key, found)
    elif isinstance(node, list):
        for v in node:
            find_all(v, key, found)


def write_expect(out, name, path, extra, options=()):
    result = subprocess.run(["tshark", "-n", "-2", "-r", path, "-o", "ip.defragment:TRUE",
                             "-o", "tcp.desegment_tcp_streams:TRUE", *options, "-T", "json"],
                            capture_output=True, timeout=60, check=True)
    # Several PDUs of one protocol in a frame come as repeated keys: keep them all.
    class Repeated(list):
        pass

    def pairs(items):
        out = {}
        for k, v in items:
            if k not in out:
                out[k] = v
            elif isinstance(out[k], Repeated):
                out[k].append(v)
            else:
                out[k] = Repeated([out[k], v])
        return out

    frames = json.loads(result.stdout, object_pairs_hook=pairs)
    lines = []
    for f in frames:
        layers = f["_source"]["layers"]
        number = int(layers["frame"]["frame.number"])
        values = {}
        for key in ("ip.reassembled_in", "tcp.reassembled_in", "dns.id"):
            found = []
            find_all(layers, key, found)
            values[key] = found
        analysis = []
        find_all(layers, "tcp.analysis.flags", analysis)
        retr, ka = [], []
        find_all(layers, "tcp.analysis.retransmission", retr)
        find_all(layers, "tcp.analysis.keep_alive", ka)
        ipre = values["ip.reassembled_in"][0] if values["ip.reassembled_in"] else "0"
        tcpre = values["tcp.reassembled_in"][0] if values["tcp.reassembled_in"] else "0"
        ids = ",".join(str(int(x, 16)) for x in values["dns.id"])
        lines.append(f"frame {number} ipre={ipre} tcpre={tcpre} retr={int(bool(retr))} ka={int(bool(ka))} dns={ids}")
    with open(os.path.join(out, name + ".expect"), "w") as fh:
        fh.write("\n".join(lines + extra) + "\n")


def main():
    out = sys.argv[1]
    fragment_captures(out)
    tcp_capture(out)
    tcp_reorder_capture(out)


if __name__ == "__main__":
    main()
