#!/usr/bin/python3
"""Rewrites a little-endian microsecond pcap file with the standard library alone:

  rewrite_capture.py swapped IN OUT   the same records in a big-endian classic file
  rewrite_capture.py pcapng-be IN OUT a big-endian pcapng file: one interface at 1/64 s units
                                      (if_tsresol 0x86) named "be0", a name-resolution block,
                                      enhanced, obsolete and simple packet blocks and an
                                      interface statistics block
"""
import struct
import sys


def records(path):
    data = open(path, "rb").read()
    magic, _, _, _, _, snap, link = struct.unpack("<IHHiIII", data[:24])
    assert magic == 0xA1B2C3D4, hex(magic)
    at, out = 24, []
    while at + 16 <= len(data):
        sec, usec, cap, orig = struct.unpack("<IIII", data[at:at + 16])
        out.append((sec, usec, orig, data[at + 16:at + 16 + cap]))
        at += 16 + cap
    return snap, link, out


def pad(b):
    return b + b"\0" * (-len(b) % 4)


def block(kind, body):
    n = len(body) + 12
    return struct.pack(">II", kind, n) + body + struct.pack(">I", n)


def option(code, value):
    return struct.pack(">HH", code, len(value)) + pad(value)


def main():
    mode, src, dst = sys.argv[1:4]
    snap, link, recs = records(src)
    if mode == "swapped":
        out = struct.pack(">IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, snap, link)
        for sec, usec, orig, data in recs:
            out += struct.pack(">IIII", sec, usec, len(data), orig) + data
    else:
        out = block(0x0A0D0D0A, struct.pack(">IHHq", 0x1A2B3C4D, 1, 0, -1) + option(4, b"rewrite") + option(0, b""))
        out += block(1, struct.pack(">HHI", link, 0, snap) + option(2, b"be0") + option(9, b"\x86") + option(0, b""))
        out += block(4, struct.pack(">HH", 1, 14) + pad(b"\x7f\x00\x00\x01localhost\0") + struct.pack(">HH", 0, 0))
        for i, (sec, usec, orig, data) in enumerate(recs):
            units = sec * 64 + usec * 64 // 1000000
            if i % 3 == 1:
                body = struct.pack(">HHIIII", 0, 0, units >> 32, units & 0xFFFFFFFF, len(data), orig) + pad(data)
                out += block(2, body)
            elif i % 3 == 2:
                out += block(3, struct.pack(">I", len(data)) + pad(data))
            else:
                body = struct.pack(">IIIII", 0, units >> 32, units & 0xFFFFFFFF, len(data), orig) + pad(data)
                out += block(6, body + option(1, b"packet %d" % (i + 1)) + option(0, b""))
        units = recs[-1][0] * 64
        out += block(5, struct.pack(">III", 0, units >> 32, units & 0xFFFFFFFF) + option(0, b""))
    open(dst, "wb").write(out)


if __name__ == "__main__":
    main()
