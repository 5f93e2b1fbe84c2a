#!/usr/bin/python3
"""The program itself (marlowin --run --exit, no display) given flowcharts that are no regular
file or are damaged, each run time-bound, with a private configuration folder:
- a FIFO, a socket, a character device (a link to /dev/zero) and a folder named x.qdl: each run
  ends at once with a non-zero exit code and an error that names the file and says what it is;
- a FIFO in place of the profile store beside the intact example: the run is not held up by it
  and its error names the store;
- twenty damaged copies of Examples/NTP-Time-Poll.qdl (ten cut at spread lengths, ten with a
  bit flipped at seeded random places), polling a loopback port where nothing answers: no run
  crashes or reports a sanitizer error, a run that fails names the file, and no run hangs: one
  still going at the time limit must be running its flowchart and idle (a flipped bit can take
  away the way out of a state, and then the flowchart waits for ever as it says);
- the example with one bit flipped in the identifier of a block's placement (three such files in
  data/damaged-flowcharts): each run ends with a non-zero exit code and the compile's error at the
  placement, and sends nothing.
Arguments: the program, the example."""
import os
import random
import re
import socket
import subprocess
import sys
import tempfile
import time

def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


LIMIT = 20  # seconds a run may take (the example waits 3 s for an answer at most)


def cpu_ticks(pid):
    """The process's user and system clock ticks so far (0 when it is gone)."""
    try:
        fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


class Runner:
    def __init__(self, marlowin, work):
        self.marlowin = marlowin
        self.work = work
        self.env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                        XDG_DATA_HOME=os.path.join(work, "data"), XDG_STATE_HOME=os.path.join(work, "state"))
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.port = free_udp_port()

    def run(self, flowchart):
        """(exit code, seconds, everything the run wrote: standard error, standard output, the out
        file, how it was stopped). A run still going at the limit is looked at before it is
        stopped: exit code None when it was busy (spinning) or had not begun to run its flowchart
        (stuck while loading), "waiting" when it was running its flowchart and idle (a damaged
        flowchart may wait for ever for what never comes: what it says, not a hang)."""
        out = os.path.join(self.work, "run.log")
        if os.path.exists(out):
            os.remove(out)
        start = time.monotonic()
        p = subprocess.Popen([self.marlowin, "--run", "--exit", "--outfile=" + out, "--arguments=127.0.0.1",
                              "--arguments=%d" % self.port, flowchart], env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        rc, how = None, ""
        try:
            stdout, stderr = p.communicate(timeout=LIMIT)
            rc = p.returncode
        except subprocess.TimeoutExpired:
            before = cpu_ticks(p.pid)
            time.sleep(2)
            busy = cpu_ticks(p.pid) - before > os.sysconf("SC_CLK_TCK")  # over half the time
            p.kill()
            stdout, stderr = p.communicate()
            # The run echoes the lines of its Output pane on standard output as they come.
            echoed = stdout.decode("utf-8", "replace")
            running = re.search(r"^\d+\s+\[1\]\s+S\d+:", echoed, re.M) is not None
            rc = "waiting" if running and not busy else None
            how = "stopped at the limit (%s, %s)" % ("busy" if busy else "idle",
                                                     "running its flowchart" if running else "not running it")
        seconds = time.monotonic() - start
        log = open(out, encoding="utf-8", errors="replace").read() if os.path.exists(out) else ""
        text = stderr.decode("utf-8", "replace") + "\n" + stdout.decode("utf-8", "replace") + "\n" + log
        return rc, seconds, text + "\n" + how


def crashed(rc, text):
    return rc is None or (rc != "waiting" and rc < 0) or any(
        s in text for s in ("AddressSanitizer", "LeakSanitizer", "runtime error:"))


def main():
    marlowin, example = sys.argv[1], sys.argv[2]
    failures = []
    whole = open(example, "rb").read()
    with tempfile.TemporaryDirectory(prefix="zu-unusual-") as work:
        r = Runner(marlowin, work)
        fifo = os.path.join(work, "fifo", "x.qdl")
        os.makedirs(os.path.dirname(fifo))
        os.mkfifo(fifo)
        sock = os.path.join(work, "socket", "x.qdl")
        os.makedirs(os.path.dirname(sock))
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(sock)
        device = os.path.join(work, "device", "x.qdl")
        os.makedirs(os.path.dirname(device))
        os.symlink("/dev/zero", device)
        folder = os.path.join(work, "folder", "x.qdl")
        os.makedirs(folder)
        for path, kind in ((fifo, "a FIFO"), (sock, "a socket"), (device, "a character device"), (folder, None)):
            rc, seconds, text = r.run(path)
            what = "%s (%s)" % (path, kind or "a folder")
            if crashed(rc, text):
                failures.append("%s: crashed or hung (exit %s)" % (what, rc))
            elif rc == 0 or rc == "waiting":
                failures.append("%s: the run went on" % what)
            elif seconds > 10:
                failures.append("%s: took %.1f s" % (what, seconds))
            if path not in text:
                failures.append("%s: no error names the file:\n%s" % (what, text))
            if kind and kind + ", not a regular file" not in text:
                failures.append("%s: the error does not say what the file is:\n%s" % (what, text))
        listener.close()

        # The profile store is a FIFO: the intact example runs, told once why the store is unused.
        good = os.path.join(work, "good.qdl")
        open(good, "wb").write(whole)
        store = os.path.join(work, "config", "Tessvar", "Marlowin", "registry.ini")
        os.makedirs(os.path.dirname(store))
        os.mkfifo(store)
        rc, seconds, text = r.run(good)
        if crashed(rc, text) or seconds > LIMIT - 5:
            failures.append("profile store FIFO: the run crashed or hung (exit %s, %.1f s)" % (rc, seconds))
        if store not in text or "a FIFO, not a regular file" not in text:
            failures.append("profile store FIFO: no error names the store:\n%s" % text)
        if not os.path.exists(store) or os.path.isfile(store):
            failures.append("profile store FIFO: the FIFO was replaced")
        os.remove(store)

        # Damaged copies of the example.
        rng = random.Random(20261229)
        damaged = []
        for k in range(10):
            damaged.append(("cut to %d octets" % (len(whole) * k // 10), whole[:len(whole) * k // 10]))
        for k in range(10):
            at = rng.randrange(len(whole))
            flipped = bytearray(whole)
            flipped[at] ^= 1 << rng.randrange(8)
            damaged.append(("bit flipped at octet %d" % at, bytes(flipped)))
        for k, (how, data) in enumerate(damaged):
            path = os.path.join(work, "damaged-%02d.qdl" % k)
            open(path, "wb").write(data)
            rc, seconds, text = r.run(path)
            if crashed(rc, text):
                failures.append("%s: crashed or hung (exit %s):\n%s" % (how, rc, text[-2000:]))
            elif rc not in (0, "waiting") and path not in text:
                failures.append("%s: failed (exit %d) without naming the file:\n%s" % (how, rc, text[-2000:]))
        # The example with one bit flipped in a placement's identifier: the sheet places a block
        # that the file does not hold. The compile says where and which, and nothing runs.
        fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "damaged-flowcharts")
        for name, place in (("bit-0x1490-operations-placement.qdl", "S1:A-09"),
                            ("bit-0x14c1-start-timer-placement.qdl", "S1:A-13"),
                            ("bit-0x14d9-nextstate-placement.qdl", "S1:A-15")):
            path = os.path.join(fixtures, name)
            rc, seconds, text = r.run(path)
            said = re.search(re.escape(place) + r': Error \(in file "' + re.escape(path) +
                             r'"\): Block [0-9a-f]{32} placed here is missing from the flowchart', text)
            if crashed(rc, text) or rc in (0, "waiting"):
                failures.append("%s: exit %s, not a failure:\n%s" % (name, rc, text[-2000:]))
            elif not said or "Sent " in text:
                failures.append("%s: no error at %s, or the run went on:\n%s" % (name, place, text[-2000:]))
    for f in failures:
        print(f)
    print("%d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
