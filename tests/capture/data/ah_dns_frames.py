#!/usr/bin/python3
"""Writes into a classic pcap (Ethernet) a DNS query and its answer carried under an IP
Authentication Header, over IPv4 and over IPv6, to and from port 53."""
import sys

from scapy.all import DNS, DNSQR, DNSRR, IP, UDP, Ether, IPv6, wrpcap
from scapy.layers.ipsec import AH

E = Ether(src="02:00:00:00:00:01", dst="02:00:00:00:00:02")
query = DNS(id=0x2a2a, rd=1, qd=DNSQR(qname="a.marlowin.test", qtype="A"))
answer = DNS(id=0x2a2a, qr=1, aa=1, qd=DNSQR(qname="a.marlowin.test"),
             an=DNSRR(rrname="a.marlowin.test", rdata="192.0.2.7"))


def ah(spi, nh=17):
    return AH(nh=nh, payloadlen=4, spi=spi, seq=1, icv=b"\x00" * 12)


frames = [
    E / IP(src="10.0.0.1", dst="10.0.0.2", proto=51) / ah(0x100) / UDP(sport=40001, dport=53) / query,
    E / IP(src="10.0.0.2", dst="10.0.0.1", proto=51) / ah(0x101) / UDP(sport=53, dport=40001) / answer,
    E / IPv6(src="2001:db8::1", dst="2001:db8::2", nh=51) / ah(0x102) / UDP(sport=40002, dport=53) / query,
    E / IPv6(src="2001:db8::2", dst="2001:db8::1", nh=51) / ah(0x103) / UDP(sport=53, dport=40002) / answer,
]
wrpcap(sys.argv[1], frames, linktype=1)
