"""Writes M3UA payload data with text2pcap and prints the originating point code as tshark
shows it: "itu|ansi number text" lines (ITU with the 3-8-3 structure, ANSI as 8-8-8)."""
import os
import re
import subprocess
import sys
import tempfile

CASES = [("itu", 5330, ["-o", "mtp3.itu_pc_structure:3-8-3"]),
         ("ansi", 0xAB0C0D, ["-o", "mtp3.standard:ANSI"])]


def payload(opc):
    # Common header (version 1, transfer, payload data), then the Protocol Data parameter.
    octets = [1, 0, 1, 1, 0, 0, 0, 32, 2, 0x10, 0, 24]
    octets += list(opc.to_bytes(4, "big")) + [0, 0, 0, 1] + [3, 0, 0, 5] + [1, 2, 3, 4, 0, 0, 0, 0]
    return "0000 " + " ".join("%02x" % o for o in octets) + "\n"


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for name, opc, opts in CASES:
            text = os.path.join(tmp, name + ".txt")
            pcap = os.path.join(tmp, name + ".pcap")
            with open(text, "w") as f:
                f.write(payload(opc))
            subprocess.run(["text2pcap", "-q", "-S", "2905,2905,3", text, pcap], check=True, timeout=60)
            out = subprocess.run(["tshark", "-r", pcap, "-V"] + opts, capture_output=True, text=True,
                                 timeout=60, check=True).stdout
            m = re.search(r"OPC: (\d+) \(([^)]*)\)", out)
            print(name, m.group(1) if m else "-", m.group(2) if m else "-")
    return 0


if __name__ == "__main__":
    sys.exit(main())
