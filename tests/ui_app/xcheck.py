"""Helpers of the display checks (run on a private X display by run-under-x.sh --always): the
failure list, xdotool calls, waiting for windows, screenshots, closing the main window."""
import os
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


def find_window(name, timeout=20):
    out = subprocess.run(["timeout", str(timeout), "xdotool", "search", "--sync", "--onlyvisible", "--name", name],
                         capture_output=True, text=True).stdout.split()
    return out[0] if out else None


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
    xdo("windowactivate", "--sync", win)
    xdo("key", "alt+F4")
    try:
        return proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None
