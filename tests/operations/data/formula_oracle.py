#!/usr/bin/python3
"""Cases for the formula tests, with the results that Python (and Perl) give.

Usage: formula_oracle.py arith|bytes|regex SEED COUNT

Each output line is: formula TAB expected. Numbers are written as exact decimal fractions
(numerator/denominator), truths as 1 and 0, strings in the formula language's value text (bytes
outside the printable range as a backslash and two upper-case hex digits). Formula literals
write every byte that is not a letter, a digit or a space as a backslash escape.
"""
import math
import random
import subprocess
import sys
from fractions import Fraction


def lit_string(data: bytes) -> str:
    out = []
    for b in data:
        c = chr(b)
        out.append(c if (c.isascii() and c.isalnum()) or c == ' ' else '\\%02X' % b)
    return '"' + ''.join(out) + '"'


def value_text(data: bytes) -> str:
    return ''.join(chr(b) if 0x21 <= b <= 0x7E or b == 0x20 else '\\%02X' % b for b in data)


def as_int(x: Fraction) -> int:
    return math.floor(x + Fraction(1, 2))


# ---- arithmetic over integers and decimal literals ----

def literal(rng):
    if rng.random() < 0.5:
        v = Fraction(rng.randint(-1000, 1000))
        text = str(v.numerator)
    else:
        digits = rng.randint(1, 3)
        n = rng.randint(-100000, 100000)
        v = Fraction(n, 10 ** digits)
        sign = '-' if n < 0 else ''
        a = abs(n)
        text = '%s%d.%0*d' % (sign, a // 10 ** digits, digits, a % 10 ** digits)
    if v < 0:
        text = '(' + text + ')'
    return text, v


def wrap(t):
    return t[0] if t[2] else '(' + t[0] + ')'


def gen(rng, depth):
    """(text, value, atomic)"""
    if depth == 0 or rng.random() < 0.25:
        t, v = literal(rng)
        return t, v, True
    kind = rng.choice('++--**//m')
    a = gen(rng, depth - 1)
    b = gen(rng, depth - 1)
    if kind == '+':
        return wrap(a) + ' + ' + wrap(b), a[1] + b[1], False
    if kind == '-':
        return wrap(a) + ' - ' + wrap(b), a[1] - b[1], False
    if kind == '*':
        return wrap(a) + ' * ' + wrap(b), a[1] * b[1], False
    if kind == '/':
        if abs(b[1]) < Fraction(1, 1000):
            b = ('7', Fraction(7), True)
        return wrap(a) + ' / ' + wrap(b), a[1] / b[1], False
    # Mod of a non-negative dividend by a positive divisor: the same in both languages. Signs
    # are turned by subtraction from 0, which is exact (Abs goes through a double).
    if abs(b[1]) < Fraction(1, 1000):
        b = ('3', Fraction(3), True)
    # A fractional divisor is taken on doubles: keep the dividend where doubles are exact enough.
    if b[1].denominator != 1 and abs(a[1]) > 10 ** 5:
        b = ('97', Fraction(97), True)
    at = a[0] if a[1] >= 0 else '0 - ' + wrap(a)
    bt = b[0] if b[1] >= 0 else '0 - ' + wrap(b)
    return 'Mod(' + at + ', ' + bt + ')', abs(a[1]) % abs(b[1]), True


def arith(rng, count):
    out = []
    while len(out) < count:
        depth = rng.randint(1, 4)
        a = gen(rng, depth)
        if abs(a[1]) > 10 ** 12:
            continue
        r = rng.random()
        if r < 0.6:
            out.append((a[0], a[1]))
            continue
        b = gen(rng, depth)
        if abs(b[1]) > 10 ** 12:
            continue
        if r < 0.85:
            # Comparisons: "<" and ">" are exact in the formula language, "==" has a tolerance;
            # compare only values that differ clearly or are equal integers.
            if a[1] != b[1] and abs(a[1] - b[1]) < Fraction(1, 10 ** 6):
                continue
            if a[1] == b[1] and a[1].denominator != 1:
                continue
            op = rng.choice(['<', '<=', '>', '>=', '==', '<>'])
            res = {'<': a[1] < b[1], '<=': a[1] <= b[1], '>': a[1] > b[1], '>=': a[1] >= b[1],
                   '==': a[1] == b[1], '<>': a[1] != b[1]}[op]
            out.append((wrap(a) + ' ' + op + ' ' + wrap(b), Fraction(int(res))))
        else:
            # "and" and "or" take the truth of a number as its rounded value not being 0.
            op = rng.choice(['&', '|'])
            ta, tb = as_int(a[1]) != 0, as_int(b[1]) != 0
            if abs(a[1] - math.floor(a[1]) - Fraction(1, 2)) < Fraction(1, 10 ** 6):
                continue
            if abs(b[1] - math.floor(b[1]) - Fraction(1, 2)) < Fraction(1, 10 ** 6):
                continue
            res = (ta and tb) if op == '&' else (ta or tb)
            out.append((wrap(a) + ' ' + op + ' ' + wrap(b), Fraction(int(res))))
    for text, v in out:
        print('%s\t%d/%d' % (text, v.numerator, v.denominator))


# ---- hex, octet and string functions, the 32-bit xor ----

def signed32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def int_lit(v):
    return '(' + str(v) + ')' if v < 0 else str(v)


def bytes_cases(rng, count):
    for _ in range(count):
        kind = rng.randrange(9)
        data = bytes(rng.randrange(256) for _ in range(rng.randint(0, 12)))
        if kind == 0:
            v = rng.randint(-(1 << 63), (1 << 63) - 1)
            d = rng.randint(0, 16)
            h = '%016X' % (v & ((1 << 64) - 1))
            print('Int2HexStr(%s, %d)\t%s' % (int_lit(v), d, h[16 - d:] if d else ''))
        elif kind == 1:
            v = rng.randint(-(1 << 63), (1 << 63) - 1)
            d = rng.randint(0, 8)
            u = (v & ((1 << 64) - 1)).to_bytes(8, 'big')[8 - d:] if d else b''
            print('Int2OctetStr(%s, %d)\t%s' % (int_lit(v), d, ' '.join('%02X' % b for b in u)))
        elif kind == 2:
            w = rng.randint(1, 8)
            print('Str2Octetstr(%s, %d)\t%s' % (lit_string(data), w,
                                               ' '.join('%02X' % b + ' 00' * (w - 1) for b in data)))
        elif kind == 3:
            text = ' '.join('%02x' % b if rng.random() < 0.5 else '%02X' % b for b in data)
            print('OctetStr2Str(%s)\t%s' % (lit_string(text.encode()), value_text(data)))
        elif kind == 4:
            a = rng.randint(-(1 << 31), (1 << 31) - 1)
            b = rng.randint(-(1 << 31), (1 << 31) - 1)
            print('xor(%s, %s)\t%d' % (int_lit(a), int_lit(b), signed32(a ^ b)))
        elif kind == 5:
            p = rng.randint(0, 14)
            n = rng.randint(0, 14)
            print('Mid(%s, %d, %d)\t%s' % (lit_string(data), p, n, value_text(data[p:p + n])))
        elif kind == 6:
            p = rng.randint(0, 14)
            fn = rng.choice(['Left', 'Right'])
            part = data[:p] if fn == 'Left' else (data[len(data) - p:] if p < len(data) else data)
            print('%s(%s, %d)\t%s' % (fn, lit_string(data), p, value_text(part)))
        elif kind == 7:
            fn = rng.choice(['UCase', 'LCase'])
            print('%s(%s)\t%s' % (fn, lit_string(data), value_text(data.upper() if fn == 'UCase' else data.lower())))
        else:
            needle = data[rng.randint(0, len(data)):][:rng.randint(0, 3)] if data and rng.random() < 0.7 else \
                bytes(rng.randrange(256) for _ in range(rng.randint(1, 2)))
            print('Find(%s, %s)\t%d' % (lit_string(data), lit_string(needle), data.find(needle)))
            if data:
                print('Asc(%s)\t%d' % (lit_string(data), data[0]))
                print('Chr(%d)\t%s' % (data[0], value_text(data[:1])))
            print('Len(%s)\t%d' % (lit_string(data), len(data)))


# ---- Matches against Python's re.search and Perl ----

REGEX_TABLE = [
    (r'^a.*z$', ['abcz', 'az', 'abc', 'zabcz', '']),
    (r'\d+', ['abc', 'a1', '123', '']),
    (r'^\s*$', ['', '   ', ' a ']),
    (r'(ab)+c', ['ababc', 'ac', 'abab']),
    (r'colou?r', ['color', 'colour', 'colr']),
    (r'[A-F0-9]{4}', ['00FF', '0F', 'GGGG12AB']),
    (r'^(?:GET|POST) /', ['GET /index', 'PUT /', 'POST /x']),
    (r'\bword\b', ['a word here', 'swordfish', 'word']),
    (r'a{2,3}', ['a', 'aa', 'aaaa']),
    (r'[^abc]', ['abc', 'abcd', '']),
    (r'x|y', ['x', 'z', 'zy']),
    (r'\.', ['a.b', 'ab']),
    (r'(?i)hello', ['HeLLo world', 'help']),
    (r'^\w+@\w+\.com$', ['me@host.com', 'me@host.org', '@host.com']),
    (r'(\d)\1', ['1123', '1234']),
    (r'a(?=b)', ['ab', 'ac']),
    (r'a(?!b)', ['ab', 'ac']),
    (r'\x41', ['A', 'a']),
    (r'^.{3}$', ['abc', 'ab', 'abcd']),
    (r'[[:digit:]]+', ['x9', 'x']),
]


def perl_matches(pattern, subject):
    r = subprocess.run(['/usr/bin/perl', '-e', 'my ($p, $s) = @ARGV; print(($s =~ /$p/) ? 1 : 0)',
                        pattern, subject], capture_output=True, text=True, timeout=60)
    return int(r.stdout.strip())


def regex_cases():
    import re
    for pattern, subjects in REGEX_TABLE:
        for subject in subjects:
            # POSIX classes are a Perl form; Python's re reads [[:digit:]] otherwise.
            py = None if '[[:' in pattern else int(re.search(pattern, subject) is not None)
            pl = perl_matches(pattern, subject)
            if py is not None and py != pl:
                raise SystemExit('python and perl disagree on %r %r' % (pattern, subject))
            print('Matches(%s, %s)\t%s' % (lit_string(subject.encode()), lit_string(pattern.encode()),
                                          '1' if pl else '<empty>'))


def main():
    mode, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    if mode == 'arith':
        arith(rng, count)
    elif mode == 'bytes':
        bytes_cases(rng, count)
    else:
        regex_cases()


if __name__ == '__main__':
    main()
