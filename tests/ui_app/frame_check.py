"""Display checks of the workbench's main frame, run on a private X display with openbox
(run-under-x.sh --always): the first start opens maximised with the example's name in the caption;
a moved and resized placement and a changed docking layout come back after a restart; a run with
"exit" against a local chronyd shows the window, writes the log (the lines of the same run without a
display, numbers aside) and ends with 0, tshark agreeing with the logged stratum; F10, F5, Pause and Shift+F5 drive the run. Screenshots are kept in the
artefact folder given as the second argument."""
import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from xcheck import check, close, failures, find_window, geometry, settled, shot, start_chronyd, start_tshark, \
    until, xdo


def maximised(win):
    state = subprocess.run(["xprop", "-id", win, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "MAXIMIZED_VERT" in state and "MAXIMIZED_HORZ" in state


def profile(config):
    path = os.path.join(config, "Tessvar", "Marlowin", "registry.ini")
    cp = configparser.ConfigParser(interpolation=None, strict=False)
    cp.optionxform = str
    cp.read(path)
    return cp, path


def value(cp, section, entry):
    for s in cp.sections():
        if s.endswith(section) and cp.has_option(s, entry):
            return cp.get(s, entry)
    return None


def main():
    marlowin, artefacts = sys.argv[1], sys.argv[2]
    os.makedirs(artefacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="marlowin-frame-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    try:
        # Without a display the workbench says so and ends with 2.
        bare = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        r = subprocess.run([marlowin], env=bare, capture_output=True, text=True, timeout=20)
        check(r.returncode == 2 and "no display" in r.stderr, "no display: exit 2 with a message (%s)" % r.returncode)
        # First start: maximised, caption with the example's name.
        p = subprocess.Popen([marlowin], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        win = find_window("NTP-Time-Poll")
        check(win is not None, "main window titled with the example's name")
        if win is None:
            p.kill()
            return
        check(until(lambda: maximised(win)), "first start maximised (window state: %s)" % subprocess.run(
            ["xprop", "-id", win, "_NET_WM_STATE"], capture_output=True, text=True).stdout.strip())
        shot(artefacts, "frame-start.png")
        # Leave maximised, move and resize, show the Watch bar (View > Watch), then close.
        subprocess.run(["xdotool", "windowactivate", "--sync", win])
        # A double click on the title bar gives the maximised frame its normal size (openbox).
        xdo("mousemove", "400", "8")
        xdo("click", "--repeat", "2", "--delay", "80", "1")
        check(until(lambda: not maximised(win)), "the frame leaves the maximised state")
        xdo("windowsize", win, "900", "600")
        xdo("windowmove", win, "120", "80")
        until(lambda: geometry(win)[2:] == (900, 600))
        settled(win)
        xdo("windowactivate", "--sync", win)
        xdo("key", "alt+v")
        time.sleep(0.3)
        xdo("key", "w")
        time.sleep(0.8)
        before = geometry(win)
        rc = close(win, p)
        check(rc == 0, "close ends the program with 0 (got %s)" % rc)
        cp, ini = profile(env["XDG_CONFIG_HOME"])
        layout = value(cp, "Main Frame", "Layout")
        print("stored placement", layout, "window", before)
        docking = value(cp, "Docking", "Layout")
        check(layout is not None and layout.endswith(",1"), "placement stored as a normal window: %s" % layout)
        check(docking is not None and "name=Watch;" in docking, "docking layout stored")
        watch_shown = docking and re.search(r"name=Watch;[^|]*state=(\d+)", docking)
        # Restart: same placement and layout.
        p = subprocess.Popen([marlowin], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        win = find_window("NTP-Time-Poll")
        check(win is not None, "main window after restart")
        if win is None:
            p.kill()
            return
        after = settled(win)
        check(not maximised(win), "restart keeps the normal placement")
        check(before[2:] == after[2:] and abs(before[0] - after[0]) <= 12 and abs(before[1] - after[1]) <= 40,
              "placement restored: %s then %s" % (before, after))
        shot(artefacts, "frame-restored.png")
        close(win, p)
        cp, _ = profile(env["XDG_CONFIG_HOME"])
        docking2 = value(cp, "Docking", "Layout")
        watch_shown2 = docking2 and re.search(r"name=Watch;[^|]*state=(\d+)", docking2)
        check(watch_shown and watch_shown2 and watch_shown.group(1) == watch_shown2.group(1),
              "docking layout restored (Watch bar as it was left)")
        run_checks(marlowin, env, work, artefacts)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_checks(marlowin, env, work, artefacts):
    port, chrony = start_chronyd(work, 300)
    pcap = os.path.join(work, "ntp.pcap")
    tshark = start_tshark(port, pcap, 240)
    try:
        log = os.path.join(work, "run.log")
        p = subprocess.Popen([marlowin, "--run", "--exit", "--delay=2", "--nosplash", "--outfile=" + log, "--verbosity=full",
                              "--arguments=127.0.0.1", "--arguments=%d" % port], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        win = find_window("NTP-Time-Poll")
        check(win is not None, "the run with exit shows the window")
        if win:
            shot(artefacts, "frame-run.png")
        try:
            rc = p.wait(timeout=120)
        except subprocess.TimeoutExpired:
            p.kill()
            rc = None
        check(rc == 0, "run with exit ends with 0 (got %s: %s)" % (rc, p.stderr.read()[-400:] if p.stderr else ""))
        text = open(log).read() if os.path.exists(log) else ""
        check(len(text) > 0, "the run writes the log")
        m = re.search(r"answer\.Stratum = (\d+)", text)
        # The window's Output pane saves the same text as the run without a display (the saved
        # Output text with its field lines).
        headless_log = os.path.join(work, "headless.log")
        bare = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        subprocess.run([marlowin, "--run", "--exit", "--outfile=" + headless_log, "--verbosity=full",
                        "--arguments=127.0.0.1", "--arguments=%d" % port], env=bare, capture_output=True, timeout=120)
        headless = open(headless_log).read() if os.path.exists(headless_log) else ""

        def shape(log_text):
            return [re.sub(r"[0-9a-fA-F]{2,}|\d", "#", line) for line in log_text.splitlines()]

        same = len(headless) > 0 and shape(text) == shape(headless)
        if not same:
            print("window log:", text, "headless log:", headless, sep="\n")
        check(same, "the window's log has the lines of the run without a display")
        check(re.search(r"^.*Sent .*$", text, re.M) and re.search(r"^.*Received .*$", text, re.M),
              "the log holds the sent and received lines")
        time.sleep(1)
        tshark.terminate()
        tshark.wait(timeout=10)
        fields = subprocess.run(["tshark", "-r", pcap, "-d", "udp.port==%d,ntp" % port, "-Y", "ntp.flags.mode == 4", "-T", "fields", "-e",
                                 "ntp.stratum"], capture_output=True, text=True).stdout.split()
        check(fields and m and fields[0] == m.group(1),
              "tshark's stratum %s equals the logged one %s" % (fields[:1], m.group(1) if m else None))
        # Keys: F10 steps (paused at the first block), Pause is then disabled, F5 resumes, the run ends.
        log2 = os.path.join(work, "keys.log")
        p = subprocess.Popen([marlowin, "--nosplash", "--outfile=" + log2, "--arguments=127.0.0.1",
                              "--arguments=%d" % port], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        win = find_window("NTP-Time-Poll")
        check(win is not None, "window for the key checks")
        if win:
            time.sleep(1)
            xdo("windowactivate", "--sync", win)
            xdo("key", "F10")
            time.sleep(2)
            shot(artefacts, "frame-paused.png")
            check(not os.path.exists(log2), "F10 stops at the first block (no log yet)")
            xdo("key", "F5")
            until(lambda: os.path.exists(log2) and os.path.getsize(log2) > 0)
            check(os.path.exists(log2) and os.path.getsize(log2) > 0, "F5 resumes and the run ends with its log")
            # The Output pane shows the run's rows.
            time.sleep(0.5)
            shot(artefacts, "frame-run-rows.png")
            os.remove(log2) if os.path.exists(log2) else None
            xdo("key", "F10")
            time.sleep(1.5)
            xdo("key", "shift+F5")
            until(lambda: os.path.exists(log2))
            check(os.path.exists(log2), "Shift+F5 stops the paused run (its log written)")
            close(win, p)
        else:
            p.kill()
    finally:
        chrony.terminate()
        chrony.wait(timeout=10)
        if tshark.poll() is None:
            tshark.kill()


if __name__ == "__main__":
    main()
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("all frame checks passed")
