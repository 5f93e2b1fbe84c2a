#!/usr/bin/python3
"""Scripted check of the operation editors under X (run by run-under-x.sh --always), then a run
of the flowchart they made without a display.

    operations_checks.py GALLERY MARLOWIN ARTEFACT_DIR

The gallery opens the editors of a flowchart's blocks one after the other; xdotool fills them
like a user: the trigger gets "Exact number of times:" 3 and a period of 100 ms, the operations
lists get their operations through "Add..." and the Operation dialog (X and Y typed; the kinds
Add, Subtract and Print and Print's arguments are given to the open dialog through the gallery's
input), the Delay gets 250 ms, the Decision "a > b". The saved flowchart is run by
`marlowin --run --exit` without a display. Each of the three instances prints its inputs and
results: they equal python's evaluation of the same arithmetic and comparisons; the Decision
answers a > b as python does and only its "no" exit (the block below it in this layout) goes on
to the last block; the instances start 100 ms apart and each waits 250 ms at the Delay (getTime,
within tolerance).
"""
import os
import re
import subprocess
import sys
import time

from formula_checks import WAIT, Gallery, xdo

# The first operations list: (kind, X, Y, Print arguments), typed in the Operation dialog.
FIRST = [
    (1, "n", "1", None),
    (0, "k", "n", None),
    (0, "a", "k * 3", None),
    (0, "b", "11 - k * 2", None),
    (0, "r1", "a * b - 7", None),
    (0, "r2", "a - b", None),
    (2, "r2", "4", None),
    (0, "r3", "a >= b", None),
    (0, "r4", "(a + 4) * (b - 1)", None),
    (0, "t0", "getTime", None),
    (3, None, None, "k;a;b;r1;r2;r3;r4;t0"),
]
SECOND = [
    (0, "t1", "getTime", None),
    (3, None, None, "k;t1"),
]
LAST = [
    (3, None, None, "k;a;b"),
]


def expected(k):
    a = k * 3
    b = 11 - k * 2
    return {"k": k, "a": a, "b": b, "r1": a * b - 7, "r2": a - b - 4, "r3": int(a >= b),
            "r4": (a + 4) * (b - 1)}


def read_layout(g, kind):
    g.expect("opened " + kind, prefix=True)
    fields = {}
    while True:
        line = g.expect("", prefix=True)
        if line == "ready":
            return fields
        parts = line.split()
        if parts[0] == "field":
            fields[int(parts[1])] = (int(parts[2]), int(parts[3]))


def click_at(xy):
    xdo("mousemove", "--sync", str(xy[0]), str(xy[1]))
    time.sleep(0.15)
    xdo("click", "1")
    time.sleep(0.25)


def type_into(xy, text):
    click_at(xy)
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("key", "BackSpace")
    xdo("type", "--delay", "15", text)
    time.sleep(0.2)


def command(g, proc, line):
    proc.stdin.write(line + "\n")
    proc.stdin.flush()
    g.expect("done " + line)
    time.sleep(0.2)


def fill_list(g, ops):
    fields = read_layout(g, "process")
    for kind, x, y, args in ops:
        click_at(fields[1049])  # Add...
        op = read_layout(g, "varop")
        if kind != 0:
            # The X and Y boxes keep their places when the kind changes.
            command(g, g.proc, "kind %d" % kind)
        if args:
            command(g, g.proc, "args " + args)
        if x is not None:
            type_into(op[1043], x)
        if y is not None:
            type_into(op[1046], y)
        click_at(op[1])
        time.sleep(0.5)
    click_at(fields[1])


def main():
    gallery, marlowin, artefacts = sys.argv[1:4]
    os.makedirs(artefacts, exist_ok=True)
    qdl = os.path.join(artefacts, "operations.qdl")
    if os.path.exists(qdl):
        os.remove(qdl)
    g = Gallery.__new__(Gallery)
    import queue
    import threading
    g.proc = subprocess.Popen([gallery, "operations", qdl], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    g.lines = queue.Queue()
    g.seen = []
    threading.Thread(target=g._read, daemon=True).start()
    try:
        # The trigger: three instances, 100 ms apart.
        fields = read_layout(g, "process")
        click_at(fields[1080])
        type_into(fields[1048], "3")
        type_into(fields[1047], "100")
        type_into(fields[1046], "0")
        subprocess.run(["import", "-window", "root", os.path.join(artefacts, "trigger.png")], check=False)
        click_at(fields[1])
        fill_list(g, FIRST)
        fields = read_layout(g, "delay")
        type_into(fields[1046], "250")
        click_at(fields[1])
        fill_list(g, SECOND)
        op = read_layout(g, "varop")
        command(g, g.proc, "kind 9")
        type_into(op[1043], "a")
        type_into(op[1046], "b")
        subprocess.run(["import", "-window", "root", os.path.join(artefacts, "decision.png")], check=False)
        click_at(op[1])
        fill_list(g, LAST)
        g.expect("saved " + qdl)
    except Exception:
        subprocess.run(["import", "-window", "root", os.path.join(artefacts, "failure.png")], check=False)
        g.proc.kill()
        raise
    finally:
        try:
            g.proc.stdin.close()
        except OSError:
            pass
        g.proc.wait(timeout=WAIT)

    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    out = os.path.join(artefacts, "operations.log")
    run = subprocess.run([marlowin, "--run", "--exit", "--outfile=" + out, qdl], env=env, capture_output=True,
                         text=True, timeout=60)
    log = open(out, encoding="utf-8", errors="replace").read() if os.path.exists(out) else ""
    print(log)
    print(run.stdout)
    assert run.returncode == 0, "exit code %d: %s" % (run.returncode, run.stderr)

    firsts, seconds, lasts, branches = {}, {}, {}, {}
    for line in log.splitlines():
        branch = re.search(r"\[(\d+)\].*: a > b \(=> (yes|no)\)$", line)
        if branch:
            branches[int(branch.group(1))] = branch.group(2)
        values = dict((m.group(1), int(m.group(2))) for m in re.finditer(r"\b(\w+) = (-?\d+)", line))
        if "k" not in values:
            continue
        if "r1" in values:
            firsts[values["k"]] = values
        elif "t1" in values:
            seconds[values["k"]] = values
        elif "a" in values:
            lasts[values["k"]] = values
    assert sorted(firsts) == [1, 2, 3], firsts
    for k, got in firsts.items():
        want = expected(k)
        for name, value in want.items():
            assert got[name] == value, "instance %d: %s = %d, python says %d" % (k, name, got[name], value)
    # The instances are numbered in start order, as k counts them.
    want_branches = dict((k, "yes" if expected(k)["a"] > expected(k)["b"] else "no") for k in (1, 2, 3))
    assert branches == want_branches, "Decision answered %r, python says %r" % (branches, want_branches)
    # The block below the Decision is its "no" exit in this layout; "yes" leads nowhere and ends
    # the instance.
    below = sorted(k for k, b in want_branches.items() if b == "no")
    assert sorted(lasts) == below, "the block after the Decision ran for %r, expected %r" % (sorted(lasts), below)
    starts = [firsts[k]["t0"] for k in (1, 2, 3)]
    gaps = [starts[1] - starts[0], starts[2] - starts[1]]
    assert all(70 <= gap <= 160 for gap in gaps), "instance starts %r" % starts
    waits = [seconds[k]["t1"] - firsts[k]["t0"] for k in (1, 2, 3)]
    assert all(225 <= w <= 330 for w in waits), "Delay waits %r" % waits
    print("instances started at %r ms (gaps %r), Delay waits %r ms" % (starts, gaps, waits))
    return 0


if __name__ == "__main__":
    sys.exit(main())
