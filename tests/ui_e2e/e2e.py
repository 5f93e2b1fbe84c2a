"""Acceptance suite of the running workbench (CTest label ui-e2e).

Starts the real `marlowin` executable on the private X display that run-under-x.sh --always gives
(Xvfb with openbox), with a private HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and
XDG_CACHE_HOME, and drives it only as a user can: menus by their accelerators (Alt+F ...), keys,
mouse clicks at drawn positions, text typed into file choosers. What a user sees but a program
outside cannot read back (a menu's items with their enabled and checked states, the text of a
message box, a status-bar text) the workbench writes to its observation trace, the file named by
MARLOWIN_UI_TRACE (one JSON object per line: "menu", "msgbox", "status", "ready").

Rows
----
A row file is tests/ui_e2e/rows_<area>.py. It defines ROWS, a list of Row objects; every row
names a group, and each group of a file is one CTest test (ui_e2e_<area>_<group>), so groups run
in parallel on their own displays. CMake finds the row files and their groups by itself (it runs
`e2e.py --list-groups FILE` when it configures): adding a file or a row needs no CMake edit.

    from e2e import Row, Menu, Keys, Click, Window, MenuItem, ...
    ROWS = [
        Row("Tools > Options...", group="tools",
            reach=[Menu("t", "o")],                        # Alt+T, then O
            expect=[Window("^Options$")],                  # a window with that title shows
            cleanup=[CloseWindow("^Options$")]),
    ]

Row(name, group, reach, expect, cleanup=(), args=(), setup=None, fresh=False, exits=False,
    timeout=60)
    reach    steps that reach the command (below), run in order
    expect   checks that must hold afterwards (below), each waited for up to `timeout` seconds (at
             least WAIT, a minute: a loaded machine may take that long to show a window or write
             a file; a check that holds passes at once)
    cleanup  steps that put the program back as the next row expects it (after the screenshot);
             then every window that the row left open is closed with Escape, then Alt+F4
    args     command-line arguments of the program; rows with other arguments than the running
             program's, and rows with fresh=True, start a program of their own
    setup    a function(ctx) called before the program starts; ctx.work is the row's scratch
             folder, ctx.args may be changed there (e.g. to name a fixture file made there)
    exits    the row ends the program (the last check is then not that it is alive)
    main     the program's main window is waited for before the row (False for a program that is
             to end before it shows one)
    while_starting  a function(wb) run right after the program was started, before the main
             window is waited for (the row gets a program of its own); it answers None, or a
             text that says what was wrong
    Every row ends with a screenshot (artefacts/<area>/<group>/<nn>-<name>.png) and, unless
    exits is set, the check that the program is still alive.

Waits: every step and check polls for what it waits for, with a deadline of WAIT seconds where a
window, a menu or a file is awaited; a key is pressed again only when nothing came of it. A check
that fails says what it saw when its deadline passed beside what it expected.

Steps (each has run(wb)):
    Menu(top, *items)   Alt+<top>, then for each item: a one-letter mnemonic or a key name
                        ("Down", "Return") is pressed; Item("text") is reached with Down from the
                        menu's first item, counting the enabled items before it, then Return on
                        the last one (Right on a submenu).
    Item(text)          see Menu; text as shown, without "&" and without the accelerator; it is
                        reached with Down until the menu highlights it
    PopupMenu(pane, *items, at=None)
                        a right click into the pane (as Focus; or at=(x, y) of the main window),
                        then the items as for Menu
    Tool(name, arrow=False)
                        a click on the main toolbar's button (TOOLBAR_BUTTONS), found where it is
                        drawn; arrow clicks its drop-down arrow
    CloseMenus()        Escape while a menu of the program is open, never once more (the harness
                        does it after every row's clean-up too)
    Keys(*keys)         xdotool key names ("ctrl+f", "F5", "Escape") to the active window
    Type(text)          text typed into the active window
    Click(x, y, button=1, window=None, double=False)
                        a click at x, y relative to the window (a title regex; default the main
                        window); negative x or y count from the right or bottom edge
    Focus(pane)         a click into a pane where it draws no item: "sheet", "objects", "output"
                        (the pane must be shown: ShowPane)
    ShowPane(item), HidePane(item)
                        View > Output, Watch, Objects or Toolbox when it is not (is) checked there
    ChooseFile(title, path)  types the path into the file chooser with that title, then Return
    Wait(seconds)       a pause (only where nothing can be waited for)
    Do(fn)              fn(wb) for anything else
Checks (each has check(wb) -> None when it holds, else a text saying what was seen):
    Window(title, shown=True)      a visible window whose title matches the regex
    MenuShown(title)               the menu (title without "&") opened during the row
    MenuItem(menu, item, enabled=None, checked=None, present=True)
                                   the item as the menu showed it when it last opened
    MessageBox(regex)              a message box whose text matches was shown during the row
    Status(regex)                  the status bar showed a matching text during the row
    File(path, regex=None)         the file exists (and its text matches)
    Exited(code=None, nonzero=False)  the program has ended (with that code / not with 0)
    Alive()                        the program runs and its main window is there
    OutputLine(regex)              a line of the Output pane matches (copied with Ctrl+A, Ctrl+C)
    NoToolkitWarnings(*patterns)   no line of the program's output since the row began matches a
                                   pattern (default: Gtk-CRITICAL, Gtk-WARNING, pixman, GLib-CRITICAL)
    Check(fn, what, seen=None)     fn(wb) answers true when it holds; seen(wb) says what was seen
                                   instead (default: the windows on the screen)

Workbench (wb), the running program:
    wb.win, wb.proc, wb.work (its scratch folder), wb.home, wb.browser_log (what the desktop's
    browser was given, one address a line)
    wb.own_windows() -> {id: title} (the program's own managed windows), wb.open_menus(),
    wb.key_to(win, *keys) (only once win is active),
    wb.alive(), wb.activate(), wb.key(*keys), wb.type(text), wb.click(x, y, ...)
    wb.wait_window(regex, timeout=WAIT) -> id or None; wb.windows() -> {id: title}
    wb.geometry(win) -> (x, y, w, h); wb.shot(path)
    wb.trace(kind=None, since=0) -> list of dicts; wb.mark() -> position for `since`;
    wb.row_since -> the position where the current row began (what a step reads of the trace
    from there on was written during the row, never by a window of an earlier row)
    wb.menus(title) -> traced openings of that menu; wb.clipboard() -> text
    wb.output_pane_text() -> the Output pane's lines; wb.output_text() -> the program's stdout/err
    wb.close() -> exit code (Alt+F4 on the main window, answering "No" to a save question)

Running: e2e.py --run ROWFILE --group GROUP MARLOWIN ARTEFACTS   (exit 0 when every row passed)
         e2e.py --list-groups ROWFILE
         e2e.py --list ROWFILE                                    (the rows, for people)
"""
import importlib.util
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
MAIN_TITLE = r"\[Marlowin\]$"
# How long a window, a menu or a file is waited for: a loaded machine (a sanitized program beside
# compilers and other tests) may take most of a minute for what a quiet one does at once.
WAIT = 60
# How long a step waits for what may not come at all before it goes on another way (the highlight
# a menu opened by the mouse never shows, a window that closed already), or before it sends a key
# or a click again where a second one cannot do the thing twice.
LOST = 10


def log(*args):
    print(*args, flush=True)


# --- X helpers ---------------------------------------------------------------------------------

def xdo(*args, timeout=20):
    try:
        r = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return ""
    return r.stdout.strip()


def visible_windows():
    """{window id: title} of the visible windows that have a title."""
    ids = xdo("search", "--onlyvisible", "--name", ".").split()
    out = {}
    for w in ids:
        name = xdo("getwindowname", w)
        if name:
            out[w] = name
    return out


def window_pid(win):
    """The process that owns the window (_NET_WM_PID), or None."""
    out = xdo("getwindowpid", str(win))
    return int(out) if out.isdigit() else None


def override_redirect(win):
    """A window the window manager does not manage (a tooltip, a menu): it cannot be activated,
    so keys meant for it would go to the window that has the focus."""
    r = subprocess.run(["xwininfo", "-id", str(win)], capture_output=True, text=True, timeout=20)
    return "Override Redirect State: yes" in r.stdout


def active_window():
    return xdo("getactivewindow")


def trace_records(lines, kind=None, since=0):
    """The records of an observation trace's lines (one JSON object a line) from the line `since`
    on, of that kind ("t") when one is named; a line cut short is passed over."""
    out = []
    for line in lines[since:]:
        try:
            obj = json.loads(line)
        except ValueError:
            continue
        if kind is None or obj.get("t") == kind:
            out.append(obj)
    return out


def geometry(win):
    info = subprocess.run(["xwininfo", "-id", str(win)], capture_output=True, text=True).stdout
    vals = {k: int(v) for k, v in re.findall(
        r"(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", info)}
    return (vals.get("Absolute upper-left X"), vals.get("Absolute upper-left Y"), vals.get("Width"),
            vals.get("Height"))


def plain(text):
    """A menu text as a user reads it: without "&" and the accelerator."""
    return text.split("\t")[0].replace("&&", "\0").replace("&", "").replace("\0", "&").strip()


# --- the program ---------------------------------------------------------------------------------

class Workbench:
    def __init__(self, marlowin, work, args=(), wait_title=MAIN_TITLE, env=None):
        self.marlowin = marlowin
        self.work = work
        self.args = list(args)
        self.home = os.path.join(work, "home")
        self.trace_path = os.path.join(work, "ui-trace.jsonl")
        self.out_path = os.path.join(work, "program.out")
        os.makedirs(self.home, exist_ok=True)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "MARLOWIN_UI_TRACE": self.trace_path,
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "LSAN_OPTIONS": "suppressions=%s" % os.path.join(SOURCE_ROOT, "tests", "ui_widgets",
                                                               "toolkit-leaks.supp"),
        })
        for d in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
            os.makedirs(self.env[d], exist_ok=True)
        self._install_browser()
        if env:
            self.env.update(env)
        self.wait_title = wait_title
        self.proc = None
        self.win = None
        self.returncode = None
        # The panes shown when the program was ready (the View menu's check marks).
        self.panes = None
        # The menu step whose menu the row's steps left open (for the checks of its items).
        self.reopen = None
        # Whether the program traced that it takes input.
        self.ready = False
        # Where the current row began in the observation trace.
        self.row_since = 0

    def _install_browser(self):
        """The desktop's web browser of this home: a script that writes each address it is given
        into browser.log (home folder), the default handler of http and https links."""
        self.browser_log = os.path.join(self.home, "browser.log")
        script = os.path.join(self.home, "browser.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % self.browser_log)
        os.chmod(script, 0o755)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "e2e-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Browser\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n" % script)
        for folder in (self.env["XDG_CONFIG_HOME"], apps):
            with open(os.path.join(folder, "mimeapps.list"), "w") as f:
                f.write("[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\n"
                        "x-scheme-handler/https=e2e-browser.desktop\ntext/html=e2e-browser.desktop\n")
        self.env["BROWSER"] = script

    # life
    def start(self, timeout=WAIT):
        self._out = open(self.out_path, "ab")
        self.proc = subprocess.Popen([self.marlowin, *self.args], env=self.env, stdout=self._out,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        if self.wait_title is None:
            return self
        self.win = self.wait_window(self.wait_title, timeout)
        if self.win:
            self.wait_ready(timeout)
        return self

    def wait_ready(self, timeout=WAIT):
        """Whether the program traced that it takes input. A window of start-up that the row is to
        answer (a capture's Decoding Settings sheet) comes before that: the deadline passes then,
        and the row goes on without it."""
        end = time.time() + timeout
        while time.time() < end:
            if self.trace("ready"):
                # The window manager maps and activates the frame a moment after the program has
                # shown it.
                time.sleep(0.3)
                self.ready = True
                return True
            if not self.running():
                return False
            time.sleep(0.1)
        return False

    def running(self):
        if self.proc is None:
            return False
        if self.proc.poll() is None:
            return True
        self.returncode = self.proc.returncode
        return False

    def alive(self):
        """The program runs and its main window exists (asked of the X server directly)."""
        if not self.running() or self.win is None:
            return False
        r = subprocess.run(["xwininfo", "-id", str(self.win)], capture_output=True, text=True, timeout=20)
        return r.returncode == 0 and "Map State: IsViewable" in r.stdout

    def wait_exit(self, timeout=WAIT):
        try:
            self.returncode = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.returncode

    def close(self):
        """Alt+F4 on the main window; a question about unsaved changes is answered No. The exit
        code, or None when the program had to be killed."""
        if not self.running():
            return self.returncode
        for _ in range(3):
            self.dismiss_others()
            if not self.alive() or not self.key_to(self.win, "alt+F4"):
                time.sleep(0.3)
                continue
            # A sanitized program checks for leaks as it ends, which takes a while on a loaded
            # machine.
            end = time.time() + 30
            while time.time() < end:
                if not self.running():
                    return self.returncode
                for w in self.own_windows():
                    if w != self.win:
                        # The save question: "No" (Alt+N).
                        self.key_to(w, "alt+n")
                time.sleep(0.2)
        self.kill()
        return None

    def kill(self):
        if self.running():
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except OSError:
                pass
            self.proc.wait()

    # windows
    def windows(self):
        return visible_windows()

    def wait_window(self, title, timeout=WAIT, shown=True):
        end = time.time() + timeout
        while True:
            found = [w for w, t in visible_windows().items() if re.search(title, t)]
            if shown and found:
                return found[0]
            if not shown and not found:
                return True
            if time.time() >= end:
                return None
            time.sleep(0.15)

    def geometry(self, win=None):
        return geometry(win or self.win)

    def activate(self, win=None):
        xdo("windowactivate", "--sync", str(win or self.win), timeout=LOST)

    def own_windows(self):
        """{window id: title} of the visible windows of the program started here (by its process
        id) that the window manager manages: no other program's window, no tooltip."""
        if self.proc is None:
            return {}
        return {w: t for w, t in visible_windows().items()
                if window_pid(w) == self.proc.pid and not override_redirect(w)}

    def open_menus(self):
        """The program's menu windows on the screen (a menu bar's menu, a submenu, a popup)."""
        if self.proc is None:
            return []
        ids = xdo("search", "--onlyvisible", "--pid", str(self.proc.pid)).split()
        out = []
        for w in ids:
            r = subprocess.run(["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True,
                               timeout=20)
            if re.search(r"_NET_WM_WINDOW_TYPE_(POPUP|DROPDOWN)_MENU", r.stdout):
                out.append(w)
        return out

    def key_to(self, win, *keys):
        """The keys to the window, only once it is the active one (so that a key meant for a
        dialog never reaches the main window, where Escape would hide the Output pane); True when
        they were sent."""
        end = time.time() + 30
        while True:
            xdo("windowactivate", "--sync", str(win), timeout=LOST)
            if active_window() == str(win):
                self.key(*keys)
                return True
            if time.time() >= end:
                return False
            time.sleep(0.2)

    def dismiss_others(self, baseline=()):
        """Closes the program's own visible windows other than the main window and the baseline:
        Escape, then Alt+F4. Answers the titles it met."""
        met = []
        for attempt in range(4):
            others = {w: t for w, t in self.own_windows().items() if w != self.win and w not in baseline}
            if not others:
                return met
            for w, t in others.items():
                met.append(t)
                self.key_to(w, "Escape" if attempt < 2 else "alt+F4")
            # The next key only once the windows had time to close: a second Escape that reaches
            # the main window would hide its Output pane.
            end = time.time() + LOST
            while time.time() < end and any(w in others for w in self.own_windows()):
                time.sleep(0.3)
        return met

    # input
    def key(self, *keys):
        for k in keys:
            xdo("key", "--clearmodifiers", k)
            time.sleep(0.12)

    def type(self, text):
        xdo("type", "--delay", "20", text)

    def click(self, x, y, button=1, window=None, double=False):
        win = window or self.win
        gx, gy, gw, gh = geometry(win)
        if x < 0:
            x = gw + x
        if y < 0:
            y = gh + y
        xdo("mousemove", str(gx + x), str(gy + y))
        time.sleep(0.1)
        xdo("click", "--repeat", "2" if double else "1", "--delay", "80", str(button))
        time.sleep(0.2)

    def shot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["import", "-window", "root", path], capture_output=True, timeout=30)

    def clipboard(self):
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=10)
        return r.stdout.decode("utf-8", "replace")

    # the observation trace
    def mark(self):
        return len(self._lines())

    def _lines(self):
        try:
            with open(self.trace_path, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def trace(self, kind=None, since=0):
        return trace_records(self._lines(), kind, since)

    def menus(self, title, since=0):
        return [m for m in self.trace("menu", since) if plain(m.get("title", "")) == plain(title)]

    def output_pane_text(self):
        """The Output pane's lines as a user copies them: a click into the pane, Ctrl+A, Ctrl+C,
        the clipboard's text (the pane must be shown)."""
        Focus("output").run(self)
        self.key("ctrl+a")
        self.key("ctrl+c")
        time.sleep(0.4)
        return self.clipboard()

    def output_text(self):
        """What the program wrote to its standard output and error so far."""
        try:
            with open(self.out_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


# --- steps ---------------------------------------------------------------------------------------

class Item:
    """A menu item by its text as shown; a text that ends in "*" names the item whose text begins
    so, one that begins with "*" the item whose text ends so."""

    def __init__(self, text):
        self.text = text

    def matches(self, shown):
        if self.text.endswith("*"):
            return plain(shown).startswith(plain(self.text[:-1]))
        if self.text.startswith("*"):
            return plain(shown).endswith(plain(self.text[1:]))
        return plain(shown) == plain(self.text)


class Menu:
    def __init__(self, top, *items):
        self.top = top
        self.items = items

    def __repr__(self):
        return "Menu(%s)" % " > ".join([self.top] + [i.text if isinstance(i, Item) else i for i in self.items])

    def run(self, wb):
        wb.reopen = None
        since = wb.mark()
        current = open_menu_bar(wb, self.top, since)
        self.walk(wb, current, since)

    def walk(self, wb, current, opened_since=0):
        # Whether the steps end with a menu open (none of them chose a command): checks of the
        # menu's items may then open it again to see a state that came late.
        opens = True
        for n, item in enumerate(self.items):
            last = n == len(self.items) - 1
            since = wb.mark()
            if isinstance(item, Item):
                if current is None:
                    raise StepError("no menu opened before %r" % item.text)
                entries = [e for e in current["items"] if not e.get("sep")]
                target = [e for e in entries if item.matches(e["text"])]
                if not target:
                    raise StepError("menu %r has no item %r (it has %s)" % (
                        plain(current["title"]), item.text, [plain(e["text"]) for e in entries]))
                # The menu's own highlight as it opened is the starting point.
                time.sleep(0.1)
                if not target[0]["enabled"]:
                    raise StepError("item %r of menu %r is disabled" % (item.text, plain(current["title"])))
                highlight_item(wb, target[0]["id"], len(entries), opened_since)
                if target[0]["sub"]:
                    # The highlighted submenu item may have opened its menu already: Right enters
                    # it and highlights its first item.
                    opened_since = wb.mark()
                    wb.key("Right")
                    current = self._wait_menu(wb, since, plain(item.text))
                    if current is None:
                        raise StepError("Right on %r opened no submenu within %d s (menus opened: %s)" % (
                            item.text, WAIT, [plain(m["title"]) for m in wb.trace("menu", since)]))
                else:
                    wb.key("Return")
                    opens = False
            else:
                wb.key(item)
                if not last:
                    current = self._wait_menu(wb, since, None)
                else:
                    opens = False
        wb.reopen = self if opens else None

    @staticmethod
    def _wait_menu(wb, since, title, timeout=WAIT):
        end = time.time() + timeout
        while time.time() < end:
            ms = wb.trace("menu", since)
            if title is not None:
                ms = [m for m in ms if plain(m["title"]) == title]
            if ms:
                time.sleep(0.15)
                return ms[-1]
            time.sleep(0.05)
        return None


def open_menu_bar(wb, top, since):
    """Alt+<top> to the main window, once it is the active one; the menu it opened (as traced
    since the mark `since`). The key is pressed once: a loaded program may take many seconds to
    open the menu, and a menu bar asked twice would close the menu it opened late."""
    if not wb.key_to(wb.win, "alt+" + top):
        raise StepError("the main window is not made the active one for Alt+%s (active: %s, windows: %s)" % (
            top.upper(), wb.windows().get(active_window(), active_window()), sorted(wb.windows().values())))
    current = Menu._wait_menu(wb, since, None)
    if current is None:
        raise StepError("Alt+%s opened no menu within %d s (menus on the screen: %d, windows: %s)" % (
            top.upper(), WAIT, len(wb.open_menus()), sorted(wb.windows().values())))
    return current


def highlight_item(wb, item_id, count, since):
    """Down in the open menu until the item with that id is the highlighted one (as the menu
    reports it since the mark `since`, taken before the key that opened the menu), at most once
    round the menu."""
    def lit():
        hits = wb.trace("highlight", since)
        return hits

    # The item the menu highlights as it opens (its first enabled one, by the keys).
    end = time.time() + LOST
    while time.time() < end and not lit():
        time.sleep(0.05)
    for _ in range(count + 2):
        hits = lit()
        if hits and int(hits[-1]["id"]) == item_id:
            return
        seen = len(hits)
        wb.key("Down")
        # Every Down moves the highlight: one more before the program showed this one would
        # pass the item.
        end = time.time() + WAIT
        while time.time() < end and len(lit()) == seen:
            time.sleep(0.05)
    hits = lit()
    raise StepError("the item %d could not be reached with the keys (highlighted last: %s)" % (
        item_id, hits[-1]["id"] if hits else "none"))


class PopupMenu(Menu):
    """A right click into a pane where it draws no item (see Focus; or at x, y of the main window
    with at=(x, y)), then the items as for Menu."""

    def __init__(self, pane, *items, at=None):
        Menu.__init__(self, "", *items)
        self.pane, self.at = pane, at

    def __repr__(self):
        return "PopupMenu(%s > %s)" % (self.pane, " > ".join(i.text if isinstance(i, Item) else i for i in self.items))

    def run(self, wb):
        wb.reopen = None
        wb.activate()
        x, y = self.at if self.at else pane_point(wb, self.pane)
        since = wb.mark()
        wb.click(x, y, button=3)
        current = self._wait_menu(wb, since, None)
        if current is None:
            raise StepError("a right click into %s opened no menu within %d s" % (self.pane, WAIT))
        # A menu the mouse opened highlights nothing: the first Down highlights its first item.
        wb.key("Down")
        self.walk(wb, current, since)


# The main toolbar's buttons from the left.
TOOLBAR_BUTTONS = ["Import", "Open", "Save", "Undo", "Redo", "Variables", "Output", "Objects", "Compile", "Run",
                   "Stop"]


def toolbar_buttons(wb):
    """{button: (x, y)} of the main toolbar, relative to the main window: the buttons' icons as
    they are drawn (a screenshot of the band below the menu bar, the runs of columns that hold
    more than the toolbar's face; the drop-down arrow and the separators are narrower). A menu
    left open over the band is closed first, and a band that does not show every button yet (a
    loaded display repaints late) is looked at again, for some seconds."""
    error = None
    end = time.time() + 30
    while time.time() < end:
        for _ in range(6):
            if not wb.open_menus():
                break
            wb.key("Escape")
            time.sleep(0.2)
        try:
            return toolbar_buttons_once(wb)
        except StepError as e:
            error = e
            time.sleep(0.5)
    raise error


def toolbar_buttons_once(wb):
    from PIL import Image
    # The pointer away from the toolbar: a button under it is drawn raised.
    gx, gy, gw, gh = wb.geometry()
    xdo("mousemove", str(gx + gw // 2), str(gy + gh // 2))
    time.sleep(0.4)
    path = os.path.join(wb.work, "toolbar.png")
    subprocess.run(["import", "-window", str(wb.win), path], capture_output=True, timeout=20)
    img = Image.open(path).convert("RGB")
    w, h = img.size
    # Below the menu bar and above the panes (the layout of the toolkit's theme here).
    top, bottom = 27, min(63, h)
    face = img.getpixel((w - 5, (top + bottom) // 2))
    ink = []
    for x in range(0, min(w, 900)):
        column = [img.getpixel((x, y)) for y in range(top, bottom)]
        ink.append(any(max(abs(a - b) for a, b in zip(p, face)) > 16 for p in column))
    runs, start = [], None
    for x, on in enumerate(ink + [False]):
        if on and start is None:
            start = x
        elif not on and start is not None:
            # Separators are a line or two and the drop-down arrow is narrower than an icon.
            if x - start >= 14:
                runs.append((start, x - 1))
            start = None
    # The rows of the runs' icons.
    centres = []
    for a, b in runs:
        rows = [y for y in range(top, bottom)
                if any(max(abs(p - q) for p, q in zip(img.getpixel((x, y)), face)) > 16 for x in range(a, b + 1))]
        centres.append(((a + b) // 2, (rows[0] + rows[-1]) // 2 if rows else (top + bottom) // 2))
    if len(centres) != len(TOOLBAR_BUTTONS):
        raise StepError("the toolbar shows %d buttons, not %d (%s)" % (len(centres), len(TOOLBAR_BUTTONS), runs))
    return dict(zip(TOOLBAR_BUTTONS, centres))


class Tool:
    """A click on a main toolbar button (by its name in TOOLBAR_BUTTONS); arrow=True clicks the
    drop-down arrow beside it."""

    def __init__(self, name, arrow=False):
        self.name, self.arrow = name, arrow

    def __repr__(self):
        return "Tool(%s%s)" % (self.name, ", arrow" if self.arrow else "")

    def run(self, wb):
        wb.activate()
        time.sleep(0.3)
        x, y = toolbar_buttons(wb)[self.name]
        wb.click(x + (22 if self.arrow else 0), y)


class Keys:
    def __init__(self, *keys, window=None):
        self.keys = keys
        self.window = window

    def __repr__(self):
        return "Keys(%s)" % ", ".join(self.keys)

    def run(self, wb):
        if self.window:
            w = wb.wait_window(self.window)
            if not w:
                raise StepError("no window %r for the keys within %d s (windows: %s)" % (
                    self.window, WAIT, sorted(wb.windows().values())))
            wb.activate(w)
        wb.key(*self.keys)


class CloseMenus:
    """Escape while a menu of the program is open (its popup windows), and not once more: an
    Escape with no menu open reaches the sheet, which hides the Output pane for it."""

    def __repr__(self):
        return "CloseMenus()"

    def run(self, wb):
        for _ in range(6):
            if not wb.open_menus():
                return
            wb.key("Escape")
            end = time.time() + 1.0
            while time.time() < end and wb.open_menus():
                time.sleep(0.05)
        if wb.open_menus():
            raise StepError("a menu stays open after Escape")


class Type:
    def __init__(self, text):
        self.text = text

    def __repr__(self):
        return "Type(%r)" % self.text

    def run(self, wb):
        wb.type(self.text)


class Click:
    def __init__(self, x, y, button=1, window=None, double=False):
        self.x, self.y, self.button, self.window, self.double = x, y, button, window, double

    def __repr__(self):
        return "Click(%s, %s)" % (self.x, self.y)

    def run(self, wb):
        win = None
        if self.window:
            win = wb.wait_window(self.window)
            if not win:
                raise StepError("no window %r to click in within %d s (windows: %s)" % (
                    self.window, WAIT, sorted(wb.windows().values())))
        else:
            wb.activate()
        wb.click(self.x, self.y, self.button, win, self.double)


# Points where each pane draws no item of its own (its empty area), relative to the main window
# of the default layout: the sheet in the middle, the Objects tree at the right, the Output list
# at the bottom (the Watch list at its right end while it is shown).
PANE_POINTS = {"sheet": (0.62, 0.55), "objects": (-90, 0.33), "output": (0.30, -60), "watch": (-150, -60)}


class Focus:
    def __init__(self, pane):
        self.pane = pane

    def __repr__(self):
        return "Focus(%s)" % self.pane

    def run(self, wb):
        x, y = pane_point(wb, self.pane)
        wb.activate()
        wb.click(x, y)


def pane_point(wb, pane):
    fx, fy = PANE_POINTS[pane]
    _, _, w, h = wb.geometry()
    x = int(fx * w) if isinstance(fx, float) else fx
    y = int(fy * h) if isinstance(fy, float) else fy
    return x, y


class ShowPane:
    """Shows a docking pane ("Output", "Watch", "Objects", "Toolbox") through the View menu when
    its item is not checked there (hide=True hides it when it is)."""

    def __init__(self, item, hide=False):
        self.item, self.hide = item, hide

    def __repr__(self):
        return "%s(%s)" % ("HidePane" if self.hide else "ShowPane", self.item)

    def run(self, wb):
        since = wb.mark()
        view = open_menu_bar(wb, "v", since)
        entries = [e for e in view["items"] if not e.get("sep")]
        hit = [e for e in entries if plain(e["text"]) == self.item]
        if not hit:
            raise StepError("View has no item %r" % self.item)
        if bool(hit[0]["checked"]) != self.hide:
            wb.key("Escape")
            time.sleep(0.2)
            return
        highlight_item(wb, hit[0]["id"], len(entries), since)
        wb.key("Return")
        time.sleep(0.4)


def HidePane(item):
    return ShowPane(item, hide=True)


PANES = ("Output", "Watch", "Objects", "Toolbox")


def pane_states(wb):
    """{pane: shown} as the View menu's check marks say (the menu opened and closed again), or
    None when the menu did not open."""
    since = wb.mark()
    try:
        view = open_menu_bar(wb, "v", since)
    except StepError:
        return None
    CloseMenus().run(wb)
    return {plain(e["text"]): bool(e.get("checked")) for e in view["items"]
            if not e.get("sep") and plain(e["text"]) in PANES}


def restore_panes(wb, wanted):
    """Shows or hides the panes that differ from `wanted` (pane_states); answers the panes it
    changed."""
    now = pane_states(wb)
    if wanted is None or now is None:
        return []
    changed = [p for p in PANES if p in wanted and p in now and wanted[p] != now[p]]
    for p in changed:
        ShowPane(p, hide=not wanted[p]).run(wb)
    return changed


class ChooseFile:
    def __init__(self, title, path):
        self.title, self.path = title, path

    def run(self, wb):
        dialog = wb.wait_window(self.title)
        if not dialog:
            raise StepError("no file chooser %r within %d s (windows: %s)" % (self.title, WAIT,
                                                                            sorted(wb.windows().values())))
        path = self.path(wb) if callable(self.path) else self.path
        # The chooser completes a typed name in the background: Return waits a moment for that
        # (a Return that comes while its list of completions is up is taken by the list). While
        # the chooser stays, Return is pressed once more, then the path typed again.
        for attempt in range(4):
            wb.activate(dialog)
            if attempt % 2 == 0:
                time.sleep(0.4)
                # Ctrl+L opens the chooser's location field; the path replaces what it holds.
                xdo("key", "ctrl+l")
                time.sleep(0.2)
                xdo("key", "ctrl+a")
                xdo("type", "--delay", "15", path)
                time.sleep(1.0)
            if dialog not in visible_windows():
                return
            xdo("key", "Return")
            end = time.time() + 20
            while time.time() < end:
                if dialog not in visible_windows():
                    return
                time.sleep(0.2)
        raise StepError("the file chooser %r stays open after %s was typed into it twice (windows: %s)" % (
            self.title, path, sorted(wb.windows().values())))


class Wait:
    def __init__(self, seconds):
        self.seconds = seconds

    def __repr__(self):
        return "Wait(%s)" % self.seconds

    def run(self, wb):
        time.sleep(self.seconds)


class Do:
    def __init__(self, fn, what="custom step"):
        self.fn, self.what = fn, what

    def __repr__(self):
        return self.what

    def run(self, wb):
        self.fn(wb)


class CloseWindow:
    """Escape to the window with that title, then Alt+F4 while it stays."""

    def __init__(self, title):
        self.title = title

    def run(self, wb):
        for key in ("Escape", "Escape", "alt+F4"):
            w = wb.wait_window(self.title, 2)
            if not w:
                return
            wb.activate(w)
            xdo("key", key)
            if wb.wait_window(self.title, LOST, shown=False):
                return


class StepError(Exception):
    pass


# --- checks --------------------------------------------------------------------------------------

class Window:
    def __init__(self, title, shown=True):
        self.title, self.shown = title, shown

    def __repr__(self):
        return "Window(%r%s)" % (self.title, "" if self.shown else ", shown=False")

    def check(self, wb, row):
        ok = wb.wait_window(self.title, row.timeout, shown=self.shown)
        if ok:
            return None
        return "%s window %r after %d s; windows: %s" % ("no" if self.shown else "still a", self.title, row.timeout,
                                                         sorted(wb.windows().values()))


class MenuShown:
    def __init__(self, title):
        self.title = title

    def __repr__(self):
        return "MenuShown(%r)" % self.title

    def check(self, wb, row):
        end = time.time() + row.timeout
        while time.time() < end:
            if wb.menus(self.title, row.since):
                return None
            time.sleep(0.1)
        return "menu %r did not open (menus opened: %s)" % (
            self.title, [plain(m["title"]) for m in wb.trace("menu", row.since)])


class MenuItem:
    def __init__(self, menu, item, enabled=None, checked=None, present=True, bitmap=None):
        self.menu, self.item, self.enabled, self.checked, self.present = menu, item, enabled, checked, present
        self.bitmap = bitmap

    def __repr__(self):
        return "MenuItem(%r, %r, enabled=%s, checked=%s)" % (self.menu, self.item, self.enabled, self.checked)

    def check(self, wb, row):
        """The item as the menu showed it last; while it is not as expected and the row's steps
        ended with the menu open, the menu is closed and opened again (a state the program
        updates late shows at a later opening), up to the row's deadline."""
        end = time.time() + row.timeout
        while True:
            problem = self.check_shown(wb, row)
            if problem is None:
                return None
            again = getattr(wb, "reopen", None)
            if again is None:
                return problem
            if time.time() >= end:
                return "%s (the menu opened again for %d s)" % (problem, row.timeout)
            CloseMenus().run(wb)
            time.sleep(0.5)
            again.run(wb)

    def check_shown(self, wb, row):
        opened = wb.menus(self.menu, row.since) or wb.menus(self.menu)
        if not opened:
            return "menu %r never opened" % self.menu
        items = [e for e in opened[-1]["items"] if not e.get("sep")]
        hits = [e for e in items if re.fullmatch(self.item, plain(e["text"]))]
        if not self.present:
            return None if not hits else "menu %r still holds %r" % (self.menu, self.item)
        if not hits:
            return "menu %r has no item %r (it has %s)" % (self.menu, self.item, [plain(e["text"]) for e in items])
        e = hits[0]
        if self.enabled is not None and bool(e["enabled"]) != self.enabled:
            return "item %r is %s" % (self.item, "enabled" if e["enabled"] else "disabled")
        if self.checked is not None and bool(e["checked"]) != self.checked:
            return "item %r is %s" % (self.item, "checked" if e["checked"] else "not checked")
        if self.bitmap is not None and bool(e["bitmap"]) != self.bitmap:
            return "item %r %s an icon" % (self.item, "has" if e["bitmap"] else "lacks")
        return None


class MessageBox:
    def __init__(self, text):
        self.text = text

    def __repr__(self):
        return "MessageBox(%r)" % self.text

    def check(self, wb, row):
        end = time.time() + row.timeout
        while time.time() < end:
            if any(re.search(self.text, b.get("text", ""), re.S) for b in wb.trace("msgbox", row.since)):
                return None
            time.sleep(0.1)
        return "no message box %r (shown: %s)" % (self.text, [b.get("text") for b in wb.trace("msgbox", row.since)])


class Status:
    def __init__(self, text):
        self.text = text

    def __repr__(self):
        return "Status(%r)" % self.text

    def check(self, wb, row):
        end = time.time() + row.timeout
        while time.time() < end:
            if any(re.search(self.text, s.get("text", "")) for s in wb.trace("status", row.since)):
                return None
            time.sleep(0.1)
        return "the status bar never showed %r (it showed %s)" % (
            self.text, sorted({s.get("text") for s in wb.trace("status", row.since)}))


class File:
    def __init__(self, path, regex=None):
        self.path, self.regex = path, regex

    def __repr__(self):
        return "File(%r)" % self.path

    def check(self, wb, row):
        path = self.path(wb) if callable(self.path) else os.path.join(wb.work, self.path)
        end = time.time() + row.timeout
        while time.time() < end:
            if os.path.exists(path):
                if self.regex is None:
                    return None
                with open(path, encoding="utf-8", errors="replace") as f:
                    if re.search(self.regex, f.read(), re.M):
                        return None
            time.sleep(0.2)
        if not os.path.exists(path):
            return "file %s missing after %d s (its folder holds %s)" % (
                path, row.timeout, sorted(os.listdir(os.path.dirname(path))) if os.path.isdir(os.path.dirname(path))
                else "nothing: there is no such folder")
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        return "file %s lacks %r after %d s (it holds %r)" % (path, self.regex, row.timeout, text[-400:])


class OutputLine:
    """A line of the Output pane (copied from it as a user does) matches the regex."""

    def __init__(self, regex):
        self.regex = regex

    def __repr__(self):
        return "OutputLine(%r)" % self.regex

    def check(self, wb, row):
        end = time.time() + row.timeout
        text = ""
        while time.time() < end:
            text = wb.output_pane_text()
            if re.search(self.regex, text, re.M):
                return None
            time.sleep(0.5)
        return "the Output pane holds no line %r (it holds %r)" % (self.regex, text[-400:])


class NoToolkitWarnings:
    """The program printed no complaint of the toolkit since the row began: no line that matches
    one of the patterns (default: any GTK critical or warning, and pixman's bug reports)."""

    def __init__(self, *patterns):
        self.patterns = patterns or (r"Gtk-CRITICAL", r"Gtk-WARNING", r"pixman", r"GLib-CRITICAL")

    def __repr__(self):
        return "NoToolkitWarnings(%s)" % ", ".join(self.patterns)

    def check(self, wb, row):
        text = wb.output_text()[row.output_since:]
        bad = [line for line in text.splitlines() if any(re.search(p, line) for p in self.patterns)]
        return None if not bad else "the toolkit complained: %s" % bad[:4]


class Exited:
    def __init__(self, code=None, nonzero=False):
        self.code, self.nonzero = code, nonzero

    def __repr__(self):
        return "Exited(%s)" % ("nonzero" if self.nonzero else self.code)

    def check(self, wb, row):
        rc = wb.wait_exit(row.timeout)
        if rc is None:
            return "the program still runs after %d s (windows: %s)" % (row.timeout, sorted(wb.own_windows().values()))
        if self.code is not None and rc != self.code:
            return "exit code %s, not %s" % (rc, self.code)
        if self.nonzero and rc == 0:
            return "exit code 0"
        return None


class Alive:
    def __repr__(self):
        return "Alive()"

    def check(self, wb, row):
        end = time.time() + 20
        while True:
            if wb.alive():
                return None
            if not wb.running() or time.time() >= end:
                break
            time.sleep(0.5)
        if wb.running():
            return "the main window is not shown (windows: %s)" % sorted(wb.windows().values())
        return "the program is gone (exit code %s)" % wb.returncode


class Check:
    """fn(wb) answers true when the check holds; what says what it expects, seen(wb) what there is
    instead (by default the windows on the screen)."""

    def __init__(self, fn, what, seen=None):
        self.fn, self.what, self.seen = fn, what, seen

    def __repr__(self):
        return self.what

    def check(self, wb, row):
        end = time.time() + row.timeout
        while True:
            if self.fn(wb):
                return None
            if time.time() >= end:
                if self.seen:
                    seen = self.seen(wb)
                else:
                    seen = "the windows %s" % sorted(wb.windows().values())
                return "not so after %d s: expected %s; seen: %s" % (row.timeout, self.what, seen)
            time.sleep(0.2)


# --- rows ----------------------------------------------------------------------------------------

class Row:
    def __init__(self, name, group, reach, expect, cleanup=(), args=(), setup=None, fresh=False, exits=False,
                 timeout=WAIT, while_starting=None, main=True):
        self.name, self.group, self.reach, self.expect = name, group, list(reach), list(expect)
        self.main = main
        self.cleanup, self.args, self.setup = list(cleanup), list(args), setup
        # A check that holds passes at once: the deadline is never shorter than a loaded machine
        # needs.
        self.fresh, self.exits, self.timeout = fresh, exits, max(timeout, WAIT)
        self.while_starting = while_starting
        self.since = 0
        self.output_since = 0


class RowContext:
    def __init__(self, work, args):
        self.work = work
        self.args = list(args)


def load_rows(path):
    sys.path.insert(0, HERE)
    spec = importlib.util.spec_from_file_location(os.path.splitext(os.path.basename(path))[0], path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.ROWS


def slug(text):
    return re.sub(r"[^A-Za-z0-9]+", "-", text).strip("-")[:60]


def run_group(row_file, group, marlowin, artefacts):
    rows = [r for r in load_rows(row_file) if r.group == group]
    area = os.path.splitext(os.path.basename(row_file))[0].replace("rows_", "")
    shots = os.path.join(artefacts, area, group)
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="marlowin-e2e-")
    failures = []
    wb = None
    try:
        for n, row in enumerate(rows, 1):
            started = time.time()
            work = os.path.join(scratch, "%02d" % n)
            os.makedirs(work, exist_ok=True)
            ctx = RowContext(work, row.args)
            if row.setup:
                row.setup(ctx)
            early = None
            if wb is None or row.fresh or row.while_starting or ctx.args != wb.args or not wb.alive():
                if wb is not None:
                    wb.close()
                wb = Workbench(marlowin, work, ctx.args, wait_title=MAIN_TITLE if row.main else None)
                if row.while_starting:
                    wb.wait_title = None
                    wb.start()
                    early = row.while_starting(wb)
                    if row.main:
                        wb.win = wb.wait_window(MAIN_TITLE)
                        if wb.win:
                            wb.wait_ready()
                else:
                    wb.start()
                if row.main and not wb.win:
                    failures.append((row.name, ["the main window never showed: " + wb.output_text()[-800:]]))
                    log("FAIL %s: no main window" % row.name)
                    wb.kill()
                    wb = None
                    continue
            # The panes as the program started, read in its View menu once it takes input (not
            # while a window of start-up waits for the row's answer).
            if wb.win and wb.panes is None and (wb.ready or wb.trace("ready")):
                wb.ready = True
                wb.panes = pane_states(wb)
            wb.work = work
            baseline = set(wb.windows())
            wb.reopen = None
            row.since = wb.mark()
            wb.row_since = row.since
            row.output_since = 0 if row.while_starting else len(wb.output_text())
            problems = []
            if early:
                problems.append("while starting: " + early)
            try:
                for step in row.reach:
                    step.run(wb)
                for c in row.expect:
                    p = c.check(wb, row)
                    if p:
                        problems.append("%r: %s" % (c, p))
            except StepError as e:
                problems.append("step: %s" % e)
            wb.shot(os.path.join(shots, "%02d-%s.png" % (n, slug(row.name))))
            if not row.exits:
                try:
                    for step in row.cleanup:
                        step.run(wb)
                    CloseMenus().run(wb)
                except StepError as e:
                    problems.append("cleanup: %s" % e)
                wb.dismiss_others(baseline)
                p = Alive().check(wb, row)
                if p:
                    problems.append("afterwards: " + p)
                elif wb.panes is not None:
                    # The next row starts from the panes the program started with, whatever this
                    # one's clean-up left.
                    changed = restore_panes(wb, wb.panes)
                    if changed:
                        log("     note: the panes %s were set back after the row" % ", ".join(changed))
            else:
                wb.kill()
                wb = None
            took = time.time() - started
            if problems:
                failures.append((row.name, problems))
                log("FAIL %s (%.1f s)" % (row.name, took))
                for p in problems:
                    log("     " + p)
                if wb is not None and wb.running():
                    tail = wb.output_text()[-600:]
                    if tail.strip():
                        log("     program output: " + tail.replace("\n", "\n     "))
            else:
                log("ok   %s (%.1f s)" % (row.name, took))
            if wb is not None and not wb.running():
                log("     program output: " + wb.output_text()[-1500:])
                wb = None
    finally:
        if wb is not None:
            rc = wb.close()
            if rc not in (0, None):
                log("note: the program ended with %s: %s" % (rc, wb.output_text()[-1500:]))
        shutil.rmtree(scratch, ignore_errors=True)
    log("%d row(s), %d failed; screenshots in %s" % (len(rows), len(failures), shots))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--list-groups":
        groups = []
        for r in load_rows(argv[2]):
            if r.group not in groups:
                groups.append(r.group)
        print(";".join(groups))
        return 0
    if len(argv) == 3 and argv[1] == "--list":
        for r in load_rows(argv[2]):
            print("%-10s %-45s %s -> %s" % (r.group, r.name, r.reach, r.expect))
        return 0
    if len(argv) == 7 and argv[1] == "--run" and argv[3] == "--group":
        return run_group(argv[2], argv[4], argv[5], argv[6])
    print(__doc__.split("Running:")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    # The row files import this module as "e2e": the run uses that same module, so that its
    # classes (and the step errors they raise) are the ones the rows hold.
    sys.path.insert(0, HERE)
    import e2e

    sys.exit(e2e.main(sys.argv))
