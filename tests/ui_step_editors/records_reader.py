#!/usr/bin/python3
"""Reads variable-set archives written by our archive with an independent struct reader of the
count form (16-bit count, FFFF then 32-bit, FFFFFFFF then 64-bit; texts with a byte length, FF
then a count) and compares every record field by field with what the writer reports."""
import os
import struct
import subprocess
import sys
import tempfile


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        v = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return v[0]

    def count(self):
        n = self.take("H")
        if n != 0xFFFF:
            return n
        n = self.take("I")
        return n if n != 0xFFFFFFFF else self.take("Q")

    def text(self):
        n = self.take("B")
        if n == 0xFF:
            n = self.count()
        s = self.data[self.pos:self.pos + n].decode("latin-1")
        self.pos += n
        return s


def read_set(data):
    r = Reader(data)
    out = []
    for _ in range(r.count()):
        assert r.take("B") == 8, "record version"
        flags = r.take("B")
        name, desc = r.text(), r.text()
        assert r.take("B") == 0, "integer type"
        assert r.take("B") == 0, "no initial value"
        origin = r.take("i")
        assert r.take("B") == 1, "source version"
        src = r.take("i")
        indices = [r.take("i") for _ in range(r.count())]
        srcs = []
        for _ in range(r.count()):
            assert r.take("B") == 1
            srcs.append(r.take("i"))
        out.append("\t".join([str(flags), name, desc, str(origin), str(src), ",".join(map(str, indices)),
                              ",".join(map(str, srcs))]))
    assert r.pos == len(data), "trailing bytes"
    return out


def main():
    tool = sys.argv[1]
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for n in (0, 1, 5, 999, 1000, 1001, 5000):
            path = os.path.join(tmp, "set%d" % n)
            want = subprocess.run([tool, path, str(n)], capture_output=True, text=True, timeout=60,
                                  check=True).stdout.splitlines()
            with open(path, "rb") as f:
                got = read_set(f.read())
            if got != want:
                bad += 1
                diff = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
                print("set of %d: record %d differs: %r / %r" % (n, diff, got[diff:diff + 1], want[diff:diff + 1]))
    print("%d sets differ" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
