"""Display checks of the workbench's documents, run on a private X display with openbox
(run-under-x.sh --always):
- a first start with an empty profile and its exit leave exactly the values that start-up, the
  frame's close and exit write (read by configparser);
- a flowchart named on the command line opens in the window; Save As to a new name writes a file
  that, opened and saved again, has the same bytes; Save of a read-only file asks for a new name
  and a cancelled dialog writes nothing;
- a touched include of the open flowchart offers its reload once while the program is idle, not
  again until the next touch, and a removed include offers it too.
Arguments: marlowin, the include fixture writer, the example flowchart, the artefact folder."""
import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xcheck import WAIT, check, close, failures, find_window, gone, shot, titles, type_into_chooser, visible, xdo


def start(marlowin, env, *args, name):
    p = subprocess.Popen([marlowin, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    win = find_window(name)
    if win is None:
        p.kill()
        p.wait()
    return p, win


def read_all(path):
    with open(path, "rb") as f:
        return f.read()


def profile_values(config):
    """Every value of the store as {section: {name: text}}, sections below the program's key."""
    cp = configparser.ConfigParser(interpolation=None, strict=False)
    cp.optionxform = str
    cp.read(os.path.join(config, "Tessvar", "Marlowin", "registry.ini"))
    prefix = "Software/Tessvar/Marlowin/"
    return {s[len(prefix):] if s.startswith(prefix) else s: dict(cp.items(s)) for s in cp.sections()}


def typed_value(text):
    kind, _, value = text.partition(":")
    return kind, value


def first_start(marlowin, work, artefacts):
    config = os.path.join(work, "first-config")
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    p, win = start(marlowin, env, name="NTP-Time-Poll")
    check(win is not None, "first start shows the example")
    if win is None:
        return
    time.sleep(1.0)
    shot(artefacts, "first-start.png")
    check(close(win, p) == 0, "first start ends with 0")
    values = profile_values(config)
    print("profile after a first start:", values)
    expected = {
        "GUI State/Miscellaneous": {"Verbosity": ("REG_DWORD", "2")},
        "GUI State/PDU Wizard": {"AddressDec": ("REG_DWORD", "0"), "HighlightChildren": ("REG_DWORD", "0"),
                                 "ToolTips": ("REG_DWORD", "1")},
    }
    for section, entries in expected.items():
        got = {k: typed_value(v) for k, v in values.get(section, {}).items()}
        check(got == entries, "%s holds %s (got %s)" % (section, entries, got))
    # The frame's close: its placement and the docking layout, each one string.
    for section in ("GUI State/Main Frame", "GUI State/Docking/Docking"):
        got = values.get(section, {})
        check(list(got) == ["Layout"] and typed_value(got["Layout"])[0] == "REG_SZ",
              "%s holds only its Layout string (got %s)" % (section, got))
    # The framework's recent-file list: the example that start-up opened.
    recent = values.get("Recent File List", {})
    check(list(recent) == ["File1"] and typed_value(recent["File1"])[1].endswith("/NTP-Time-Poll.qdl"),
          "Recent File List holds the example as File1 only (got %s)" % recent)
    # The Objects bar keeps the heights of its two rows in the docking kit's section of its bar
    # (the kit saves its bars when the frame closes).
    rows = values.get("GUI State/Docking/Docking-SCBar-32780", {})
    check(sorted(rows) == ["Row0Height", "Row1Height"] and all(typed_value(v)[0] == "REG_DWORD"
                                                              for v in rows.values()),
          "the Objects bar's section holds its two row heights (got %s)" % rows)
    allowed = set(expected) | {"GUI State/Main Frame", "GUI State/Docking/Docking", "Recent File List",
                               "GUI State/Docking/Docking-SCBar-32780"}
    extra = sorted(set(values) - allowed)
    check(not extra, "no other section is written at a first start (got %s)" % extra)


def save_never_rewrites_the_example(marlowin, work):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "save-config"))
    example = os.path.join(os.path.dirname(marlowin), "Examples", "NTP-Time-Poll.qdl")
    before = os.stat(example).st_mtime_ns
    p, win = start(marlowin, env, "--save", name="NTP-Time-Poll")
    check(win is not None, "a start with save shows the example")
    if win is None:
        return
    time.sleep(1.0)
    check(close(win, p) == 0, "the start with save ends with 0")
    check(os.stat(example).st_mtime_ns == before, "save leaves the installed example as it was")


def save_as_and_read_only(marlowin, example, work, artefacts):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "doc-config"))
    poll = os.path.join(work, "poll.qdl")
    shutil.copy(example, poll)
    original = read_all(poll)
    p, win = start(marlowin, env, poll, name="poll.qdl")
    check(win is not None, "a flowchart named on the command line opens")
    if win is None:
        return
    time.sleep(1.0)
    shot(artefacts, "opened.png")
    # File > Save As..., the name typed into the chooser.
    copy = os.path.join(work, "copy.qdl")
    xdo("windowactivate", "--sync", win)
    xdo("key", "alt+f")
    time.sleep(0.4)
    xdo("key", "a")
    dialog = find_window("^Save As$")
    check(dialog is not None, "Save As shows the save dialog (windows: %s)" % titles())
    if dialog:
        type_into_chooser(dialog, copy)
        # The windows' names read one by one until one names the copy (a search that blocks
        # for its result missed a caption that was there on a loaded display).
        named, shown = False, []
        end = time.time() + WAIT
        while not named and time.time() < end:
            shown = [xdo("getwindowname", w) for w in visible(".")]
            named = any("copy.qdl" in t for t in shown)
            if not named:
                time.sleep(0.3)
        check(named, "the caption names the new file (shown: %s)" % shown)
    check(read_all(poll) == original, "Save As leaves the opened file as it was")
    check(close(win, p) == 0, "the window closes with 0 after Save As")
    check(os.path.exists(copy), "Save As wrote the new file")
    if not os.path.exists(copy):
        return
    saved = read_all(copy)

    # The copy opened and saved again (Ctrl+S, a writable file: no dialog) has the same bytes.
    os.utime(copy, (1000000000, 1000000000))
    p, win = start(marlowin, env, copy, name="copy.qdl")
    check(win is not None, "the saved copy opens")
    if win is None:
        return
    time.sleep(0.8)
    xdo("windowactivate", "--sync", win)
    xdo("key", "ctrl+s")
    end = time.time() + WAIT
    while time.time() < end and os.stat(copy).st_mtime == 1000000000:
        time.sleep(0.1)
    check(os.stat(copy).st_mtime != 1000000000, "Ctrl+S writes the file")
    check(not visible("^Save As$"), "saving a writable file asks no name")
    check(read_all(copy) == saved, "the reloaded flowchart saves to the same bytes")
    check(close(win, p) == 0, "the window closes with 0 after Save")

    # A read-only file: Save asks for a new name; Cancel writes nothing.
    os.chmod(copy, 0o444)
    before = os.stat(copy).st_mtime_ns
    p, win = start(marlowin, env, copy, name="copy.qdl")
    check(win is not None, "the read-only file opens")
    if win is None:
        return
    time.sleep(0.8)
    xdo("windowactivate", "--sync", win)
    xdo("key", "ctrl+s")
    dialog = find_window("^Save As$")
    check(dialog is not None, "saving a read-only file asks for a new name (windows: %s)" % titles())
    shot(artefacts, "read-only-save.png")
    if dialog:
        xdo("windowactivate", "--sync", dialog)
        xdo("key", "Escape")
        check(gone("^Save As$"), "Escape closes the save dialog")
    check(os.stat(copy).st_mtime_ns == before and read_all(copy) == saved, "a cancelled save writes nothing")
    check(close(win, p) == 0, "the window closes with 0 after the cancelled save")


def include_reload(marlowin, fixture, work, artefacts):
    folder = os.path.join(work, "includes")
    os.makedirs(folder)
    r = subprocess.run([fixture, folder], capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, "the include fixture is written (%s)" % r.stderr.strip())
    if r.returncode != 0:
        return
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "inc-config"))
    inc = os.path.join(folder, "inc.qdl")
    p, win = start(marlowin, env, os.path.join(folder, "Main.qdl"), name="Main.qdl")
    check(win is not None, "the flowchart with an include opens")
    if win is None:
        return
    question = "^Information$"
    # The times taken at the open stay: nothing is offered while nothing changes.
    time.sleep(2.5)
    check(not visible(question), "no reload question before a change")

    def offered(what):
        box = find_window(question)
        check(box is not None, "%s: the reload question shows (windows: %s)" % (what, titles()))
        if box is None:
            return
        shot(artefacts, "reload-%s.png" % what)
        xdo("windowactivate", "--sync", box)
        # The box's No (its mnemonic).
        xdo("key", "alt+n")
        check(gone(question), "%s: No closes the question" % what)
        # Not again until the next change.
        time.sleep(3)
        check(not visible(question), "%s: offered once" % what)

    os.utime(inc, None)
    offered("touch")
    os.utime(inc, (2000000000, 2000000000))
    offered("second-touch")
    os.remove(inc)
    offered("rm")
    check(close(win, p) == 0, "the window closes with 0 after the include questions")


def main():
    marlowin, fixture, example, artefacts = sys.argv[1:5]
    os.makedirs(artefacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="marlowin-docs-")
    try:
        first_start(marlowin, work, artefacts)
        save_never_rewrites_the_example(marlowin, work)
        save_as_and_read_only(marlowin, example, work, artefacts)
        include_reload(marlowin, fixture, work, artefacts)
    finally:
        for root, dirs, files in os.walk(work):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
            for f in files:
                os.chmod(os.path.join(root, f), 0o644)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("all document checks passed")


if __name__ == "__main__":
    main()
