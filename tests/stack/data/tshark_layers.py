#!/usr/bin/python3
"""Prints what tshark -T json shows of the frames of a capture, one record a line:
"P <frame.protocols>" per frame, then "L <layer>" for every protocol layer in order (a layer
that occurs twice is printed twice) and "F <field> <value>" for its fields (the first value of
each field name in the layer, nested trees included).

    /usr/bin/python3 tshark_layers.py capture.pcap
"""
import json
import subprocess
import sys


def pairs(items):
    return items  # keep duplicate keys (two layers of one protocol) in order


def fields(node, out):
    for key, value in node:
        if isinstance(value, list) and value and isinstance(value[0], tuple):
            fields(value, out)
        elif isinstance(value, str) and key not in out:
            out[key] = value


def main():
    text = subprocess.run(["tshark", "-n", "-r", sys.argv[1], "-T", "json"], capture_output=True, check=True,
                          timeout=120).stdout
    for packet in json.loads(text, object_pairs_hook=pairs):
        source = dict(packet)["_source"]
        layers = dict(source)["layers"]
        frame = dict(layers).get("frame", [])
        print("P " + dict(frame).get("frame.protocols", ""))
        for name, layer in layers:
            if name == "frame" or not isinstance(layer, list):
                continue
            print("L " + name)
            out = {}
            fields(layer, out)
            for key, value in out.items():
                print("F " + key + " " + value)


if __name__ == "__main__":
    main()
