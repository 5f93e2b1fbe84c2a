#!/usr/bin/python3
"""Checks the encodings the PDU wizard's field tree hands out while a DNS query is edited step
by step: after each step scapy builds the same fields and must give the same bytes, and tshark
reads the edited values from a capture of the tree's encodings."""
import os
import subprocess
import sys
import tempfile

from scapy.layers.dns import DNS, DNSQR
from scapy.layers.inet import IP, UDP
from scapy.utils import wrpcap

# The fields after each step of the tool, as scapy builds them.
STEPS = {
    "new": DNS(id=0, rd=1, qd=DNSQR(qname=".", qtype=1, qclass=1)),
    "id": DNS(id=0x1234, rd=1, qd=DNSQR(qname=".", qtype=1, qclass=1)),
    "name": DNS(id=0x1234, rd=1, qd=DNSQR(qname="example.com.", qtype=1, qclass=1)),
    "refused": DNS(id=0x1234, rd=1, qd=DNSQR(qname="example.com.", qtype=1, qclass=1)),
    "valid": DNS(id=0x1235, rd=1, qd=DNSQR(qname="example.com.", qtype=1, qclass=1)),
    "qtype": DNS(id=0x1235, rd=1, qd=DNSQR(qname="example.com.", qtype=28, qclass=1)),
    "raw": DNS(id=0x1235, rd=1, qd=DNSQR(qname="example.com.", qtype=28, qclass=1)),
    "rawedit": DNS(id=0x1235, rd=1, qd=DNSQR(qname="example.com.", qtype=28, qclass=3)),
}

# What tshark -V must show for the frame of each step.
SHOWN = {
    "new": ["Transaction ID: 0x0000", "Type: A (Host Address) (1)", "Class: IN (0x0001)"],
    "id": ["Transaction ID: 0x1234"],
    "name": ["Name: example.com", "Label Count: 2"],
    "valid": ["Transaction ID: 0x1235", "Name: example.com"],
    "qtype": ["Type: AAAA (IPv6 Address) (28)"],
    "rawedit": ["Type: AAAA (IPv6 Address) (28)", "Class: CH (0x0003)", "Recursion desired: Do query recursively"],
}


def main():
    tool = sys.argv[1]
    out = subprocess.run([tool], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        print(out.stdout, out.stderr)
        return 1
    steps = [line.split() for line in out.stdout.splitlines() if line.strip()]
    failures = 0
    if [s[0] for s in steps] != list(STEPS):
        print("steps differ:", [s[0] for s in steps])
        return 1
    frames = []
    for name, hexbytes in steps:
        ours = bytes.fromhex(hexbytes)
        theirs = bytes(STEPS[name])
        if ours != theirs:
            print(f"{name}: ours {ours.hex()} scapy {theirs.hex()}")
            failures += 1
        frames.append(IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=40000, dport=53) / ours)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "edits.pcap")
        wrpcap(path, frames)
        for number, (name, _) in enumerate(steps, start=1):
            shown = subprocess.run(["tshark", "-n", "-V", "-r", path, "-Y", f"frame.number == {number}"],
                                   capture_output=True, text=True, timeout=60).stdout
            if "Domain Name System (query)" not in shown:
                print(f"{name}: tshark reads no DNS query")
                failures += 1
            for text in SHOWN.get(name, []):
                if text not in shown:
                    print(f"{name}: tshark does not show {text!r}")
                    failures += 1
    print(f"{len(steps)} steps, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
