#!/usr/bin/python3
"""Writes frames for the capture hook tests into a classic pcap (Ethernet) and prints, per frame,
what the hooks must catch: "EXPECT iplen proto src dst sport dport" with - for a field that
stays at its reset value."""
import sys

from scapy.all import (ARP, ESP, IP, TCP, UDP, Ether, IPv6, IPv6ExtHdrDestOpt, IPv6ExtHdrHopByHop,
                       IPv6ExtHdrRouting, Raw, wrpcap)
from scapy.layers.ipsec import AH, SecurityAssociation

E = Ether(src="02:00:00:00:00:01", dst="02:00:00:00:00:02")
frames, lines = [], []


def add(p, iplen, proto, src, dst, sport, dport):
    frames.append(p)
    lines.append("EXPECT %s %s %s %s %s %s" % (iplen, proto, src, dst, sport, dport))


p = E / IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1000, dport=2000) / b"hello"
add(p, len(p[IP]), 17, "0a000001", "0a000002", 1000, 2000)
p = E / IPv6(src="2001:db8::1", dst="2001:db8::2") / IPv6ExtHdrHopByHop() / IPv6ExtHdrDestOpt() / \
    TCP(sport=3000, dport=80, flags="S")
add(p, len(p[IPv6].payload), 6, "20010db8000000000000000000000001", "20010db8000000000000000000000002", 3000, 80)
add(E / ARP(psrc="10.0.0.1", pdst="10.0.0.2"), "-", "-", "-", "-", "-", "-")
# IPv4 inside IPv6: the header decoded last wins.
p = E / IPv6(src="2001:db8::1", dst="2001:db8::2") / IP(src="192.0.2.1", dst="192.0.2.2") / \
    UDP(sport=53, dport=5353) / b"inner"
add(p, len(p[IP]), 17, "c0000201", "c0000202", 53, 5353)
# ESP with NULL encryption: the trailer's Next Header becomes the IP protocol.
sa = SecurityAssociation(ESP, spi=0x1000, crypt_algo="NULL", crypt_key=None, auth_algo="HMAC-SHA1-96", auth_key=b"k" * 20)
inner = IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=4000, dport=4001) / b"protected"
p = E / sa.encrypt(inner)
add(p, len(p[IP]), 17, "0a000001", "0a000002", 4000, 4001)
# AH names the transport behind it as ESP's trailer does: the IP protocol is AH's Next Header.
p = E / IP(src="10.0.0.1", dst="10.0.0.2", proto=51) / AH(nh=17, payloadlen=4, spi=0x200, seq=1, icv=b"\x00" * 12) / \
    UDP(sport=5000, dport=53) / b"under ah"
add(p, len(p[IP]), 17, "0a000001", "0a000002", 5000, 53)
p = E / IPv6(src="2001:db8::1", dst="2001:db8::2", nh=51) / \
    AH(nh=6, payloadlen=4, spi=0x201, seq=1, icv=b"\x00" * 12) / TCP(sport=6000, dport=853, flags="S")
add(p, len(p[IPv6].payload), 6, "20010db8000000000000000000000001", "20010db8000000000000000000000002", 6000, 853)
wrpcap(sys.argv[1], frames, linktype=1)
print("\n".join(lines))
