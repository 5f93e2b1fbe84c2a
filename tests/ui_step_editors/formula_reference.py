#!/usr/bin/python3
"""Checks the formula editor's bracket check (with and without repair, comment cut, removal of
one enclosing pair) and its comparison normalisation against an independent reference that
tokenises string literals, over the documented cases and generated ones."""
import random
import subprocess
import sys

MAX_LEVELS = 15


def literal_spans(text):
    """Yields (is_literal, piece) in order; a literal runs from a double quote to the next one
    that is not escaped by a backslash (or to the end)."""
    out, cur, in_lit, i = [], "", False, 0
    while i < len(text):
        ch = text[i]
        if in_lit:
            if ch == "\\" and i + 1 < len(text):
                cur += text[i:i + 2]
                i += 2
                continue
            cur += ch
            if ch == '"':
                out.append((True, cur))
                cur, in_lit = "", False
        elif ch == '"':
            if cur:
                out.append((False, cur))
            cur, in_lit = ch, True
        else:
            cur += ch
        i += 1
    if cur:
        out.append((in_lit, cur))
    return out


def normalise(text):
    res = []
    for lit, piece in literal_spans(text):
        if not lit:
            piece = piece.replace("==", "=").replace("=", "==")
            for a, b in ((">==", ">="), ("<==", "<="), ("!==", "!=")):
                piece = piece.replace(a, b)
            piece = piece.replace("#", "<>")
        res.append(piece)
    return "".join(res)


def check(text, repair):
    """(ok, text, comment)"""
    t = text.strip(" \t\r\n")
    comment = False
    levels = [0]
    outer_groups = bracket_groups = 0
    in_lit = False
    i = 0
    while i < len(t):
        ch = t[i]
        if in_lit:
            if ch == "\\":
                i += 2
                continue
            if ch == '"':
                in_lit = False
        elif ch == '"':
            in_lit = True
        elif t.startswith("//", i):
            t = t[:i].rstrip(" \t\r\n")  # the blanks before a comment go with it
            comment = True
            break
        elif ch == "(":
            levels[-1] += 1
        elif ch == ")":
            if levels[-1] == 0:
                return False, None, comment
            levels[-1] -= 1
            if len(levels) == 1 and levels[0] == 0:
                outer_groups += 1
        elif ch == "[":
            if len(levels) > MAX_LEVELS:
                return False, None, comment
            levels.append(0)
        elif ch == "]":
            if len(levels) == 1 or levels[-1]:
                return False, None, comment
            levels.pop()
            if len(levels) == 1:
                bracket_groups += 1
        i += 1
    unbalanced = in_lit or len(levels) > 1 or levels[0]
    if unbalanced and not repair:
        return False, None, comment
    # The closers that repair appends never make an enclosing pair that may be dropped.
    if in_lit:
        t += '"'
    if len(levels) > 1:
        bracket_groups = -1
    while len(levels) > 1:
        t += ")" * levels.pop() + "]"
    if levels[0]:
        t += ")" * levels[0]
        outer_groups = -1
    if t.startswith("(") and t.endswith(")") and outer_groups == 1:
        t = t[1:-1]
    if t.startswith("[") and t.endswith("]") and bracket_groups == 1:
        t = t[1:-1]
    return True, t.strip(" \t\r\n"), comment


DOCUMENTED = [
    ("Max((a,b", True, "Max((a,b))"),
    ("[a(b", True, "[a(b)]"),
    ("(a)+Max(b", True, "(a)+Max(b)"),
    ("[a][b", True, "[a][b]"),
    ("((a)+(b))", True, "(a)+(b)"),
    ("(a+b)", True, "a+b"),
    ("(a)+(b)", True, "(a)+(b)"),
    ("a)", False, None),
    ("a+1 // note (", True, "a+1"),
]


def generated(n, seed=67):
    rnd = random.Random(seed)
    atoms = ["a", "b", "x1", "(", ")", "[", "]", '"', "\\", "=", "==", "#", ">=", "<=", "!=", "<>",
             "//", " ", "+", ",", "Max(", '"k=v"', '"a\\"b"']
    for _ in range(n):
        yield "".join(rnd.choice(atoms) for _ in range(rnd.randint(0, 12)))


def main():
    tool = sys.argv[1]
    cases = [c for c, _, _ in DOCUMENTED] + ["a=b", "x#y", "a>=b", 's="a=b"', 'a==b', 'a<==b',
                                            "[" * 15 + "a" + "]" * 15, "[" * 16 + "a" + "]" * 16]
    cases += list(generated(4000))
    cases = [c for c in cases if "\n" not in c and "\t" not in c]
    out = subprocess.run([tool], input="\n".join(cases) + "\n", capture_output=True, text=True,
                         timeout=60, check=True).stdout.split("\n")
    bad = 0
    for case, line in zip(cases, out):
        ok_r, text_r, comment, ok_s, norm = line.split("\t")
        want_ok, want_text, want_comment = check(case, True)
        want_strict = check(case, False)[0]
        got = (ok_r == "1", text_r if ok_r == "1" else None, comment == "1", ok_s == "1", norm)
        want = (want_ok, want_text, want_comment, want_strict, normalise(case))
        if got != want:
            bad += 1
            if bad <= 20:
                print("case %r: tool %r reference %r" % (case, got, want))
    for case, ok, text in DOCUMENTED:
        got = check(case, True)
        if got[0] != ok or (ok and got[1] != text):
            bad += 1
            print("documented case %r: reference %r" % (case, got))
    for case, want in (("a>=b", "a>=b"), ("x#y", "x<>y"), ('s="a=b"', 's=="a=b"'), ("a=b", "a==b")):
        if normalise(case) != want:
            bad += 1
            print("documented normalisation %r: %r" % (case, normalise(case)))
    print("%d cases, %d differ" % (len(cases), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
