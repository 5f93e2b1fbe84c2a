"""Rows of the application shell: the main menus, the toolbar, the keys and start-up."""
import os

from e2e import (Alive, Check, CloseWindow, Click, Do, Exited, File, Focus, HidePane, Item, Keys, Menu, MenuItem,
                 MenuShown, MessageBox, NoToolkitWarnings, OutputLine, Row, ShowPane, Status, StepError, Type, Wait,
                 Window)


def random_bytes_file(ctx):
    path = os.path.join(ctx.work, "random-bytes.qdl")
    with open(path, "wb") as f:
        f.write(bytes((i * 73 + 41) % 256 for i in range(4096)))
    ctx.args = ["--nosplash", path]


def missing_file(ctx):
    ctx.args = ["--nosplash", os.path.join(ctx.work, "no-such-flowchart.qdl")]


def splash_painted(wb):
    """The splash window (the product's name, 580 x 320, no frame) while the program starts: its
    picture and the product's name drawn on it, as a screenshot of the window taken as soon as
    it shows. Answers None when so, else what was seen."""
    import subprocess
    import time as _time
    from e2e import geometry, visible_windows
    end = _time.time() + 30
    found = None
    while _time.time() < end and not found:
        for w, title in visible_windows().items():
            if title == "Marlowin" and geometry(w)[2:] == (580, 320):
                found = w
                break
        if not wb.running():
            return "the program ended before its splash showed"
        _time.sleep(0.02)
    if not found:
        return "no splash window"
    path = os.path.join(wb.work, "splash.png")
    subprocess.run(["import", "-window", found, path], capture_output=True, timeout=20)
    try:
        from PIL import Image
        img = Image.open(path).convert("RGB")
    except Exception as e:  # the window went before the picture was taken
        return "no picture of the splash (%s)" % e
    band = img.getpixel((310, 96))
    name = [img.getpixel((x, y)) for x in range(320, 440) for y in range(102, 127)]
    white = sum(1 for p in name if min(p) > 230)
    if max(abs(a - b) for a, b in zip(band, (40, 70, 120))) > 12:
        return "the splash's picture is not drawn (pixel %s where its band is)" % (band,)
    if white < 20:
        return "the product's name is not drawn on the splash (%d light pixels)" % white
    return None


# Three flowcharts, the example twice among them.
REPRO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "find-in-files")
FIND_IN_FILES = "^Find In Files$"


def fill_find_in_files(text, folder):
    """The find text typed (the focus starts there) and the folder typed over the folder box (a
    click at its drawn place in the dialog)."""
    def fill(wb):
        dialog = wb.wait_window(FIND_IN_FILES, 10)
        if not dialog:
            raise StepError("no Find In Files dialog")
        wb.activate(dialog)
        wb.type(text)
        wb.click(240, 90, window=dialog)
        wb.key("ctrl+a")
        wb.type(os.path.normpath(folder))
        wb.activate(dialog)
    return Do(fill, "fill Find In Files")


ROWS = [
    # Start-up: the main window with the example, and not one complaint of the toolkit on the way.
    Row("The splash shows its picture and texts from the moment it is on the screen", "startup", args=[],
        while_starting=splash_painted, reach=[], expect=[Alive()]),
    Row("Start-up with the splash prints no toolkit warnings", "startup", args=[], fresh=True,
        reach=[Wait(1.0)],
        expect=[Window(r"^NTP-Time-Poll\.qdl \[Marlowin\]$"),
                NoToolkitWarnings(r"owner GtkToolbar", r"GtkToolbar", r"pixman", r"distribute_natural_allocation")]),
    # Tools
    Row("Tools > Options...", "tools", reach=[Menu("t", Item("Options..."))], expect=[Window("^Options$")],
        cleanup=[CloseWindow("^Options$")]),
    # File
    Row("File > Import Capture opens its file chooser", "file", reach=[Menu("f", Item("Import Capture"))],
        expect=[Window("^Import Capture$")], cleanup=[CloseWindow("^Import Capture$")]),
    # The menu keys reach the menus wherever the keyboard focus is.
    Row("Alt+E with the focus in the Objects tree", "focus", reach=[ShowPane("Objects"), Focus("objects"), Keys("alt+e")],
        expect=[MenuShown("Edit")], cleanup=[Keys("Escape")]),
    Row("Alt+E with the focus in the Output list", "focus", reach=[ShowPane("Output"), Focus("output"), Keys("alt+e")],
        expect=[MenuShown("Edit")], cleanup=[Keys("Escape")]),
    Row("Edit > Find... with the focus in the Objects tree", "focus",
        reach=[ShowPane("Objects"), Focus("objects"), Menu("e", Item("Find..."))], expect=[Window("^Find$")],
        cleanup=[CloseWindow("^Find$")]),
    # Start-up with a flowchart that cannot be opened: the message names the file and the cause,
    # then the program ends.
    Row("A flowchart of random bytes on the command line", "startup", setup=random_bytes_file, exits=True,
        reach=[Keys("Return", window="^(Error|Warning|Attention|Information)$")],
        expect=[MessageBox(r"random-bytes\.qdl"), Exited(nonzero=True)]),
    Row("A missing flowchart on the command line", "startup", setup=missing_file, exits=True,
        reach=[Keys("Return", window="^(Error|Warning|Attention|Information)$")],
        expect=[MessageBox(r"no-such-flowchart\.qdl"), Exited(nonzero=True)]),
    # Find in Files with the Output pane hidden (Escape on the sheet) and the Watch pane shown, on
    # a new flowchart: Enter starts the search, the hits are listed, the program lives on.
    Row("Edit > Find in Files... with the Output pane hidden lists its hits", "find",
        reach=[Focus("sheet"), Keys("Escape"), ShowPane("Watch"), Keys("ctrl+n"), Wait(1.0),
               Menu("e", Item("Find in Files...")), fill_find_in_files("Idle", REPRO), Keys("Return")],
        expect=[Window(FIND_IN_FILES, shown=False), Alive(), OutputLine(r"occurrence\(s\) in 2 files have been found"),
                NoToolkitWarnings(r"pixman", r"owner GtkButton")], timeout=20),
]
