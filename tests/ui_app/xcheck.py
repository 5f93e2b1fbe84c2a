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


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def xdo(*args, timeout=20):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    return r.stdout.strip()


def find_window(name, timeout=60):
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


def gone(name, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        if not visible(name):
            return True
        time.sleep(0.1)
    return False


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
            return proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    try:
        return proc.wait(timeout=10)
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
    """A path typed over the name in a file chooser, then Return; typed again while the chooser
    stays open (on a loaded display its name field may take the focus late)."""
    for _ in range(3):
        xdo("windowactivate", "--sync", dialog)
        time.sleep(0.4)
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "15", path)
        time.sleep(0.2)
        xdo("key", "Return")
        end = time.time() + 8
        while time.time() < end:
            if dialog not in visible("."):
                return
            time.sleep(0.2)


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
