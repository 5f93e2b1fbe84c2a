#!/usr/bin/python3
"""Prints, one line per frame of a capture, the "frame.protocols" that tshark -T json gives it.
Arguments: the capture, then any further tshark options (decode-as rules, key-log file ...)."""
import json
import subprocess
import sys

out = subprocess.run(["tshark", "-n", "-r", sys.argv[1], *sys.argv[2:], "-T", "json", "-e", "frame.protocols"],
                     capture_output=True, check=True, timeout=120).stdout
for frame in json.loads(out or b"[]"):
    print(frame["_source"]["layers"]["frame.protocols"][0])
