"""Prints what tshark shows for every packet of a capture file with the checksum checks and the
ESP-NULL heuristic on: one "<frame number><TAB><field><TAB><value>" line per field (every
occurrence, in tshark's order), first the frame's protocol list."""
import json
import subprocess
import sys

PREFS = ["ip.check_checksum:TRUE", "udp.check_checksum:TRUE", "tcp.check_checksum:TRUE",
         "esp.enable_null_encryption_decode_heuristic:TRUE", "tcp.analyze_sequence_numbers:TRUE"]
args = ["tshark", "-n", "-r", sys.argv[1], "-T", "json", "--no-duplicate-keys"]
for p in PREFS:
    args += ["-o", p]
raw = subprocess.run(args + sys.argv[2:], capture_output=True, text=True, timeout=60, check=True).stdout
out = []


def walk(n, node):
    if isinstance(node, dict):
        for key, value in node.items():
            if isinstance(value, str):
                out.append(f"{n}\t{key}\t{value}")
            else:
                walk(n, value)
    elif isinstance(node, list):
        for item in node:
            if not isinstance(item, str):
                walk(n, item)


for i, packet in enumerate(json.loads(raw), 1):
    layers = packet["_source"]["layers"]
    walk(i, layers)
print("\n".join(out))
