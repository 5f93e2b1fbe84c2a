"""Helpers of the display checks (run on a private X display by run-under-x.sh --always): the
failure list, xdotool calls, waiting for windows, window geometry, file choosers, screenshots,
closing the main window, a chronyd on loopback."""
import os
import re
import shutil
import socket
import subprocess
import time

failures = []
# How long a window, a file or the program's end is waited for: a start of the sanitized program
# beside compilers and other tests may take most of a minute.
WAIT = 60


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def xdo(*args, timeout=20):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    return r.stdout.strip()


def find_window(name, timeout=WAIT):
    """The first visible window whose name matches, waiting up to TIMEOUT seconds (a start of the
    sanitized program under a full parallel test run can take most of a minute). The search is
    asked again until then: xdotool gives up at once when a window it looks at goes away during
    the search (the splash closing)."""
    end = time.time() + timeout
    while True:
        left = end - time.time()
        if left <= 0:
            return None
        out = subprocess.run(["timeout", str(max(1, int(left))), "xdotool", "search", "--sync", "--onlyvisible",
                              "--name", name], capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.2)


def visible(name):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True,
                          text=True).stdout.split()


def until(test, timeout=WAIT):
    """Whether test() comes true within the timeout, asked every 0.2 s."""
    end = time.time() + timeout
    while True:
        if test():
            return True
        if time.time() >= end:
            return False
        time.sleep(0.2)


def settled(win, timeout=WAIT):
    """The window's geometry once it stays the same for a second (the window manager places and
    sizes a new window a moment after it shows)."""
    last = None
    end = time.time() + timeout
    while time.time() < end:
        now = geometry(win)
        if now == last:
            return now
        last = now
        time.sleep(1.0)
    return last


def gone(name, timeout=WAIT):
    end = time.time() + timeout
    while time.time() < end:
        if not visible(name):
            return True
        time.sleep(0.1)
    return False


def titles():
    """The titles of the visible windows (what a failure saw)."""
    return sorted(t for t in (xdo("getwindowname", w) for w in visible(".")) if t)


def shot(folder, name):
    subprocess.run(["import", "-window", "root", os.path.join(folder, name)], capture_output=True)


def close(win, proc):
    """Alt+F4 on the main window; the program's exit code, or None when it never ends. A key that
    a loaded display lost is pressed again while the main window itself is still the active one
    (not while a question the close asked is up)."""
    for attempt in range(3):
        xdo("windowactivate", "--sync", win)
        if attempt > 0 and xdo("getactivewindow") != win:
            break
        xdo("key", "alt+F4")
        try:
            # A sanitized program checks for leaks as it ends, which takes a while on a loaded
            # machine.
            return proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
    try:
        return proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


def geometry(win):
    info = subprocess.run(["xwininfo", "-id", win], capture_output=True, text=True).stdout
    vals = {k: int(v) for k, v in re.findall(r"(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)",
                                             info)}
    return vals.get("Absolute upper-left X"), vals.get("Absolute upper-left Y"), vals.get("Width"), vals.get("Height")


def type_into_chooser(dialog, path):
    """A path typed over the name in a file chooser, then Return once the chooser's completion of
    the typed name has had a moment (a Return that comes while its list of completions is up is
    taken by the list). While the chooser stays open Return is pressed once more, then the path
    typed again (on a loaded display its name field may take the focus late)."""
    for attempt in range(4):
        xdo("windowactivate", "--sync", dialog)
        if attempt % 2 == 0:
            time.sleep(0.4)
            xdo("key", "ctrl+a")
            xdo("type", "--delay", "15", path)
            time.sleep(1.0)
        if dialog not in visible("."):
            return
        xdo("key", "Return")
        end = time.time() + 20
        while time.time() < end:
            if dialog not in visible("."):
                return
            time.sleep(0.2)


def start_tshark(port, pcap, limit):
    """tshark capturing UDP port `port` on the loopback into pcap (ended after limit s), once it
    has begun to write the file."""
    proc = subprocess.Popen(["timeout", str(limit), "tshark", "-q", "-i", "lo", "-f", "udp port %d" % port, "-w", pcap],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    until(lambda: proc.poll() is not None or (os.path.exists(pcap) and os.path.getsize(pcap) > 0))
    # The file's header is written as the capture starts; a moment more for the filter.
    time.sleep(0.5)
    return proc


def start_chronyd(work, limit):
    """A chronyd answering on a free loopback port as stratum 8, its files in work (made
    world-writable for its own user); answers the port and the process (ended after limit s)."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    os.chmod(work, 0o1777)
    conf = os.path.join(work, "chrony.conf")
    with open(conf, "w") as f:
        f.write("port %d\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
                "pidfile %s/chronyd.pid\ndriftfile %s/chrony.drift\n" % (port, work, work))
    chronyd = shutil.which("chronyd") or "/usr/sbin/chronyd"
    proc = subprocess.Popen(["timeout", str(limit), chronyd, "-d", "-x", "-f", conf], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return port, proc
