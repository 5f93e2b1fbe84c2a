#!/usr/bin/python3
"""An independent writer of the port set-up stream (format version 54), made from the record's
layout and stream tables with struct. Reads the 59,036-byte record image and the version line,
writes the stream to standard output; the exit status is 0 when every check passed, 1 otherwise."""
import struct
import sys

SIZE = 59036

# Entry layouts: (entry size, version, [(offset, size, test)]), test a predicate on the field's
# first byte, None when untested.
below = lambda n: (lambda v: v < n)
LAYOUT = {
    'P': (40, 3, [(0, 1, None), (1, 1, None), (2, 1, None), (3, 1, None), (4, 1, None), (5, 1, None),
                  (6, 1, None), (7, 1, None), (8, 1, None), (9, 30, None), (39, 1, None)]),
    'C': (12, 0, [(0, 1, below(2)), (1, 3, None), (4, 3, None), (7, 4, None), (11, 1, None)]),
    'K': (7, 0, [(0, 1, below(2)), (1, 1, below(3)), (2, 1, lambda v: v in (0, 1, 2, 255)), (3, 4, None)]),
    'M': (1036, 8, [(0, 1, below(2)), (2, 2, None), (4, 2, None), (6, 6, None), (12, 1024, None)]),
    'O': (6, 5, [(1, 1, None), (0, 1, None), (2, 1, None), (3, 1, None), (4, 1, None), (5, 1, None)]),
    'Q': (6, 1, [(i, 1, None) for i in range(6)]),
    'R': (7, 1, [(0, 1, None), (1, 1, None), (2, 2, None), (4, 2, None), (6, 1, below(2))]),
    'F': (10, 0, [(i, 1, below(3)) for i in range(5, 10)]),
    'T': (27, 3, [(i, 2, None) for i in range(0, 16, 2)] + [(16, 1, None), (17, 1, None), (18, 1, None),
                  (19, 1, None), (20, 2, None), (22, 2, None), (24, 1, None), (25, 1, lambda v: v <= 1),
                  (26, 1, below(2))]),
    'W': (2, 1, [(0, 1, None), (1, 1, None)]),
    'S': (20, 1, [(0, 1, below(3)), (1, 1, below(32)), (3, 1, None), (4, 1, None), (2, 1, None), (5, 1, None),
                  (8, 4, None), (12, 4, None), (16, 2, None), (18, 2, None)]),
    'V': (6, 1, [(0, 2, None), (2, 2, None), (4, 1, None), (5, 1, None)]),
    'A': (28, 3, [(0, 1, None), (2, 1, None), (4, 2, None), (6, 2, None), (1, 1, None), (10, 1, None),
                  (9, 1, None), (8, 1, None), (12, 4, None), (16, 4, None), (20, 1, None), (24, 4, None)]),
}


class Stop(Exception):
    pass


def main():
    rec = bytearray(open(sys.argv[1], 'rb').read())
    assert len(rec) == SIZE
    line = open(sys.argv[2], 'rb').read()
    out = bytearray()

    def raw(off, n):
        out.extend(rec[off:off + n])

    def check(ok):
        if not ok:
            raise Stop()

    def entries(kind, base, count):
        size, version, fields = LAYOUT[kind]
        for i in range(count):
            e = base + size * i
            out.extend(struct.pack('<B', version))
            for off, n, test in fields:
                raw(e + off, n)
                if test is not None:
                    check(test(rec[e + off]))
            if kind == 'P' and rec[e + 3] > 9:
                rec[e + 3] = 9

    try:
        out.extend(struct.pack('<B', 54))
        raw(0, 1)
        check(rec[0] & 0x3F <= 5)
        for n in range(32):
            raw(2828 + n, 1)
            check(rec[2828 + n] < 2)
        raw(51660, 4)
        check(1 <= struct.unpack_from('<I', rec, 51660)[0] <= 8)
        entries('P', 1, 32)
        t255 = rec[5] == 255
        if t255:
            raw(1285, 31)
        entries('C', 2950, 256)
        entries('K', 2821, 1)
        entries('M', 26504, 1)
        raw(1281, 1)
        raw(1283, 1)
        raw(1282, 1)
        raw(1284, 1)
        if t255:
            raw(27540, 258)
        entries('O', 27798, 32)
        entries('Q', 27990, 1)
        entries('R', 27996, 1)
        entries('F', 28004, 32)
        entries('T', 2860, 1)
        entries('W', 2934, 1)
        entries('W', 2942, 1)
        if not t255:
            raw(28360, 512)
        for n in range(32):
            for k, prefix in ((0, b'Rx'), (8, b'Tx')):
                at = 28360 + 16 * n + k
                if rec[at] == 0:
                    name = prefix + str(n + 1).encode()
                    rec[at:at + len(name) + 1] = name + b'\0'
        entries('S', 6024, 1024)
        entries('V', 28324, 6)
        raw(53976, 32)
        entries('A', 54008, 128)
        raw(28872, 8320)
        raw(37320, 1)
        check(rec[37320] < 2)
        raw(37321, 1)
        check(rec[37321] < 2)
        rec[58776] = 0
        if rec[0] >> 6 != 2:
            for n in range(2, 32):
                rec[2828 + n] = 0
        raw(37322, 8192)
        check(0 in rec[37322:37322 + 8192])
        raw(45514, 192)
        raw(45706, 1632)
        raw(47338, 4320)
        raw(51664, 256)
        raw(58777, 1)
        field = bytearray(line[:128].ljust(128, b'\0'))
        if len(line) >= 128:
            field[124:128] = b'...\0'
        rec[37192:37320] = field
        raw(37192, 128)
        ok = True
    except Stop:
        ok = False
    sys.stdout.buffer.write(out)
    if len(sys.argv) > 3:
        open(sys.argv[3], 'wb').write(rec)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
