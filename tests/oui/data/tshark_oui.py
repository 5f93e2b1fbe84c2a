"""Reads source MAC addresses (one a line) from a file, writes one Ethernet frame per address
with scapy and prints, per frame, the address and tshark's vendor name of its OUI
(eth.src.oui_resolved; empty when tshark knows none), tab-separated. Exit 77 when scapy or
tshark is missing."""
import os
import subprocess
import sys
import tempfile

try:
    from scapy.all import IP, UDP, Ether, wrpcap
except ImportError:
    sys.exit(77)
if not os.path.exists("/usr/bin/tshark"):
    sys.exit(77)

macs = [line.strip() for line in open(sys.argv[1]) if line.strip()]
with tempfile.TemporaryDirectory() as tmp:
    pcap = os.path.join(tmp, "macs.pcap")
    wrpcap(pcap, [Ether(src=m, dst="ff:ff:ff:ff:ff:ff") / IP() / UDP() for m in macs])
    res = subprocess.run(["tshark", "-r", pcap, "-T", "fields", "-e", "eth.src", "-e", "eth.src.oui_resolved"],
                         capture_output=True, text=True, timeout=120, check=True)
sys.stdout.write(res.stdout)
