#!/usr/bin/python3
"""Makes decode-frames.pcap: scapy-made frames for the decode comparison beside stack-frames.pcap:
two DNS messages in one TCP segment, DNS over TCP on IPv6, and DNS over UDP in a VLAN.

    /usr/bin/python3 make_decode_frames.py [output.pcap]
"""
import sys

from scapy.all import DNS, DNSQR, DNSRR, IP, TCP, UDP, Dot1Q, Ether, IPv6, Raw, wrpcap


def framed(msg):
    raw = bytes(msg)
    return len(raw).to_bytes(2, "big") + raw


def made_frames():
    mac = dict(src="02:00:00:00:00:03", dst="02:00:00:00:00:04")
    q1 = DNS(id=0x0101, rd=1, qd=DNSQR(qname="a.example"))
    q2 = DNS(id=0x0202, rd=0, opcode=2, qd=DNSQR(qname="b.example", qtype="MX"))
    ans = DNS(id=0x0303, qr=1, aa=1, ra=1, rcode=3, qd=DNSQR(qname="c.example"),
              an=DNSRR(rrname="c.example", rdata="198.51.100.5"))
    return [
        Ether(**mac) / IP(src="198.51.100.1", dst="198.51.100.2", id=77, ttl=31) /
        TCP(sport=40005, dport=53, flags="PA", seq=100, ack=5) / Raw(framed(q1) + framed(q2)),
        Ether(**mac) / IPv6(src="2001:db8::5", dst="2001:db8::6", tc=0x28, fl=0x12345, hlim=9) /
        TCP(sport=53, dport=40006, flags="PA", seq=7, ack=9) / Raw(framed(ans)),
        Ether(**mac) / Dot1Q(vlan=100, prio=3, id=1) / IP(src="198.51.100.1", dst="198.51.100.3", tos=0xb9) /
        UDP(sport=53, dport=33333) / ans,
    ]


if __name__ == "__main__":
    wrpcap(sys.argv[1] if len(sys.argv) > 1 else "decode-frames.pcap", made_frames())
