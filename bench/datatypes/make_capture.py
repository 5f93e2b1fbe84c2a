"""Writes the capture of the decoding benchmark: mixed Ethernet frames (IPv4 with and without
options, IPv6, UDP, TCP with 0 to 10 options, DNS queries and answers with every section).

Usage: /usr/bin/python3 make_capture.py OUTPUT.pcap [FRAMES]
The frames are the same for the same count (fixed seed).
"""

import random
import struct
import sys

from scapy.all import (DNS, DNSQR, DNSRR, IP, TCP, UDP, Ether, IPOption_NOP, IPOption_RR,
                       IPv6, Raw)
from scapy.layers.inet import IPOption_Router_Alert

NAMES = ["example.com", "www.example.org", "mail.tessvar.test", "a.b.c.d.example.net",
         "ns1.example.com", "very-long-label-for-testing.example.com", "localhost"]


def tcp_options(rnd):
    pool = [("MSS", 1460), ("NOP", None), ("WScale", 7), ("SAckOK", b""),
            ("Timestamp", (rnd.randrange(1 << 32), rnd.randrange(1 << 32))), ("NOP", None)]
    opts = []
    length = 0
    for _ in range(rnd.randrange(11)):
        o = rnd.choice(pool)
        size = {"MSS": 4, "NOP": 1, "WScale": 3, "SAckOK": 2, "Timestamp": 10}[o[0]]
        if length + size > 40:
            break
        opts.append(o)
        length += size
    # Padding to a whole word with end-of-list octets keeps every option inside the header.
    pad = (-length) % 4
    opts += [("EOL", None)] * pad
    return opts


def network(rnd):
    if rnd.random() < 0.3:
        return IPv6(src="2001:db8::%x" % rnd.randrange(1, 0xffff), dst="2001:db8::1",
                    hlim=rnd.randrange(1, 256))
    options = []
    if rnd.random() < 0.3:
        options = rnd.choice([[IPOption_NOP(), IPOption_Router_Alert()],
                              [IPOption_RR(routers=["10.0.0.1", "10.0.0.2"])]])
    return IP(src="10.%d.%d.%d" % (rnd.randrange(256), rnd.randrange(256), rnd.randrange(1, 255)),
              dst="192.0.2.%d" % rnd.randrange(1, 255), id=rnd.randrange(1 << 16),
              ttl=rnd.randrange(1, 256), options=options)


def dns(rnd):
    qname = rnd.choice(NAMES)
    if rnd.random() < 0.5:
        return DNS(id=rnd.randrange(1 << 16), rd=1, qd=DNSQR(qname=qname, qtype="A"))
    an = DNSRR(rrname=qname, type="A", ttl=300, rdata="192.0.2.%d" % rnd.randrange(1, 255))
    if rnd.random() < 0.5:
        an = an / DNSRR(rrname=qname, type="A", ttl=300, rdata="192.0.2.7")
    return DNS(id=rnd.randrange(1 << 16), qr=1, aa=1, rd=1, ra=1, qd=DNSQR(qname=qname, qtype="A"),
               an=an, ns=DNSRR(rrname="example.com", type="NS", ttl=3600, rdata="ns1.example.com"),
               ar=DNSRR(rrname="ns1.example.com", type="A", ttl=3600, rdata="192.0.2.53"))


def frame(rnd):
    l3 = network(rnd)
    kind = rnd.random()
    if kind < 0.4:
        l4 = UDP(sport=rnd.randrange(1024, 65536), dport=53) / dns(rnd)
    elif kind < 0.5:
        l4 = UDP(sport=rnd.randrange(1024, 65536), dport=rnd.randrange(1024, 65536)) / Raw(b"x" * rnd.randrange(64))
    else:
        l4 = TCP(sport=rnd.randrange(1024, 65536), dport=rnd.choice([80, 443, 22]), seq=rnd.randrange(1 << 32),
                 ack=rnd.randrange(1 << 32), flags="PA", window=rnd.randrange(1 << 16), options=tcp_options(rnd))
        if rnd.random() < 0.5:
            l4 = l4 / Raw(b"y" * rnd.randrange(1, 200))
    return Ether(src="02:00:00:00:00:01", dst="02:00:00:00:00:02") / l3 / l4


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rnd = random.Random(13)
    # A few hundred distinct frames, repeated: building packets with scapy is slow, and the
    # decoders see the same mix either way.
    distinct = [bytes(frame(rnd)) for _ in range(min(count, 2000))]
    with open(out, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for i in range(count):
            data = distinct[i % len(distinct)]
            f.write(struct.pack("<IIII", i // 1000, (i % 1000) * 1000, len(data), len(data)))
            f.write(data)


if __name__ == "__main__":
    main()
