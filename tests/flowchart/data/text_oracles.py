"""Independent answers for the flowchart text tests, from Python's own library.

Reads tab-separated lines on standard input and writes one answer line per input line:
  crc <hex>                -> binascii.crc_hqx(bytes, 0) in decimal
  tid <hex of 16 bytes>    -> "%08x%04x%04x%08x%08x" of struct.unpack('<IHHII', bytes)
  re <pattern> <text>...   -> the indexes (from 0) of the texts that re.search finds, blank-separated
"""
import binascii
import re
import struct
import sys


def main():
    for raw in sys.stdin.read().split("\n"):
        if not raw:
            continue
        parts = raw.split("\t")
        kind = parts[0]
        if kind == "crc":
            print(binascii.crc_hqx(bytes.fromhex(parts[1]), 0))
        elif kind == "tid":
            print("%08x%04x%04x%08x%08x" % struct.unpack("<IHHII", bytes.fromhex(parts[1])))
        elif kind == "re":
            pattern = re.compile(parts[1])
            print(" ".join(str(i) for i, t in enumerate(parts[2:]) if pattern.search(t)))
        else:
            print("?")


if __name__ == "__main__":
    main()
