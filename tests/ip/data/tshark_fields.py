"""Prints the fields that tshark shows for the one packet of a capture file, one "name<TAB>value"
line per field in the order tshark gives them (every occurrence), first "frame.protocols"; then,
per protocol layer, "layer.pos<TAB><protocol> <octet offset> <octet length>" (where tshark places
the layer in the frame)."""
import json
import subprocess
import sys

raw = subprocess.run(["tshark", "-n", "-r", sys.argv[1], "-T", "json", "-x", "--no-duplicate-keys", "-o",
                      "eth.check_fcs:TRUE"] + sys.argv[2:], capture_output=True, text=True, timeout=60,
                     check=True).stdout
packets = json.loads(raw)
lines = []


def walk(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key.endswith("_raw"):
                continue
            if isinstance(value, str):
                lines.append(f"{key}\t{value}")
            else:
                walk(value)
    elif isinstance(node, list):
        for item in node:
            if isinstance(item, str):
                continue
            walk(item)


layers = packets[0]["_source"]["layers"]
print("frame.protocols\t" + layers["frame"]["frame.protocols"])
walk(layers)
print("\n".join(lines))
for key, value in layers.items():
    if key.endswith("_raw") and key != "frame_raw" and isinstance(value, list) and len(value) >= 3:
        print(f"layer.pos\t{key[:-4]} {value[1]} {value[2]}")
