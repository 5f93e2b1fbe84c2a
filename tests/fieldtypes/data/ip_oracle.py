"""Oracle of the IP field-type tests.

make:          prints "name hex" for IP packets built with scapy (checksums and lengths by scapy).
check PCAP:    runs tshark with checksum verification on a raw-IP capture and prints, per frame,
               "frame N" followed by "field=value" lines of the fields the tests compare.
addr TEXT...:  prints, per text, "TEXT|compressed|packed-hex" from Python's ipaddress and
               socket.inet_pton (or "TEXT|invalid|").
"""
import ipaddress
import json
import socket
import subprocess
import sys


def make():
    from scapy.all import IP, IPv6, TCP, UDP, IPv6ExtHdrHopByHop, IPv6ExtHdrFragment, Raw, IPOption_RR
    packets = [
        ("ipv4-options-tcp",
         IP(src="10.1.2.3", dst="192.168.1.1", id=7, options=[IPOption_RR(routers=["1.2.3.4"])])
         / TCP(sport=1234, dport=80, flags="S", seq=1, options=[("MSS", 1460), ("NOP", None), ("WScale", 7)])
         / Raw(b"hello world")),
        ("ipv4-udp", IP(src="192.0.2.1", dst="8.8.8.8", id=9) / UDP(sport=5000, dport=53) / Raw(b"query")),
        ("ipv6-hbh-udp",
         IPv6(src="fe80::1", dst="2001:db8::1") / IPv6ExtHdrHopByHop() / UDP(sport=53, dport=5353) / Raw(b"abc")),
        ("ipv6-frag-tcp",
         IPv6(src="2001:db8::2", dst="::ffff:1.2.3.4") / IPv6ExtHdrFragment(id=5)
         / TCP(sport=1, dport=2, flags="PA") / Raw(b"xyz")),
    ]
    for name, p in packets:
        print(name, bytes(p).hex())


FIELDS = ["ip.hdr_len", "ip.len", "ip.checksum", "ip.checksum.status", "ip.src", "ip.dst", "ipv6.src",
          "ipv6.dst", "tcp.checksum", "tcp.checksum.status", "udp.checksum", "udp.checksum.status", "udp.length"]


def collect(node, out):
    if isinstance(node, dict):
        for k, v in node.items():
            if k in FIELDS and isinstance(v, str) and k not in out:
                out[k] = v
            collect(v, out)
    elif isinstance(node, list):
        for v in node:
            collect(v, out)


def check(pcap):
    res = subprocess.run(["tshark", "-o", "ip.check_checksum:TRUE", "-o", "udp.check_checksum:TRUE",
                          "-o", "tcp.check_checksum:TRUE", "-T", "json", "-r", pcap],
                         capture_output=True, timeout=60, check=True)
    for n, frame in enumerate(json.loads(res.stdout)):
        out = {}
        collect(frame.get("_source", {}).get("layers", {}), out)
        print("frame", n)
        for k in FIELDS:
            if k in out:
                print("%s=%s" % (k, out[k]))


def addr(texts):
    for t in texts:
        try:
            a = ipaddress.ip_address(t)
            fam = socket.AF_INET if a.version == 4 else socket.AF_INET6
            print("%s|%s|%s" % (t, a.compressed, socket.inet_pton(fam, t).hex()))
        except (ValueError, OSError):
            print("%s|invalid|" % t)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make()
    elif sys.argv[1] == "check":
        check(sys.argv[2])
    else:
        addr(sys.argv[2:])
