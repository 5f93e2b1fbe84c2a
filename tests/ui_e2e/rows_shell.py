"""Rows of the application shell: the main menus, the toolbar, the keys and start-up."""
import os

import re
import shutil
import time

from e2e import (WAIT, Alive, Check, ChooseFile, CloseMenus, CloseWindow, Click, Do, Exited, File, Focus, HidePane, Item,
                 Keys, Menu, MenuItem, MenuShown, MessageBox, NoToolkitWarnings, OutputLine, PopupMenu, Row, ShowPane,
                 Status, StepError, Tool, Type, Wait, Window)

EXAMPLE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "Examples",
                       "NTP-Time-Poll.qdl")
MAIN = r"^NTP-Time-Poll\.qdl \[Marlowin\]$"
UNTITLED = r"^Untitled \[Marlowin\]$"


def copy_of_example(name="poll.qdl"):
    """The program opens a copy of the example in the row's folder (dated in the past, so a save
    shows in its time)."""
    def setup(ctx):
        path = os.path.join(ctx.work, name)
        shutil.copy(EXAMPLE, path)
        os.utime(path, (1000000000, 1000000000))
        ctx.args = ["--nosplash", path]
        ctx.path = path
    return setup


def saved_since_setup(name="poll.qdl"):
    def folders(wb):
        return (wb.work, os.path.dirname(wb.args[-1]))

    def seen(wb):
        times = {os.path.join(d, name): os.stat(os.path.join(d, name)).st_mtime if os.path.exists(os.path.join(d, name))
                 else "missing" for d in folders(wb)}
        return "the files' times are %s (set to 1000000000 before)" % times

    return Check(lambda wb: any(os.path.exists(os.path.join(d, name)) and
                                os.stat(os.path.join(d, name)).st_mtime > 1000000000
                                for d in folders(wb)), "the flowchart file was written", seen)


def menu_state(top, item, **state):
    """Opens the menu of Alt+<top> and checks one of its items as shown (Escape closes it)."""
    titles = {"f": "File", "e": "Edit", "v": "View", "r": "Run", "t": "Tools", "h": "Help"}
    return [Menu(top)], [MenuItem(titles[top], item, **state)]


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
        dialog = wb.wait_window(FIND_IN_FILES)
        if not dialog:
            raise StepError("no Find In Files dialog within %d s (windows: %s)" % (WAIT, sorted(wb.windows().values())))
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
        expect=[MenuShown("Edit")], cleanup=[CloseMenus()]),
    Row("Alt+E with the focus in the Output list", "focus", reach=[ShowPane("Output"), Focus("output"), Keys("alt+e")],
        expect=[MenuShown("Edit")], cleanup=[CloseMenus()]),
    Row("Edit > Find... with the focus in the Objects tree", "focus",
        reach=[ShowPane("Objects"), Focus("objects"), Menu("e", Item("Find..."))], expect=[Window("^Find$")],
        cleanup=[CloseWindow("^Find$")]),
    # Start-up with a flowchart that cannot be opened: the message names the file and the cause,
    # then the program ends.
    Row("A flowchart of random bytes on the command line", "startup", setup=random_bytes_file, exits=True, main=False,
        reach=[Keys("Return", window="^(Error|Warning|Attention|Information)$")],
        expect=[MessageBox(r"random-bytes\.qdl"), Exited(nonzero=True)]),
    Row("A missing flowchart on the command line", "startup", setup=missing_file, exits=True, main=False,
        reach=[Keys("Return", window="^(Error|Warning|Attention|Information)$")],
        expect=[MessageBox(r"no-such-flowchart\.qdl"), Exited(nonzero=True)]),
    # Find in Files with the Output pane hidden (Escape on the sheet) and the Watch pane shown, on
    # a new flowchart: Enter starts the search, the hits are listed, the program lives on.
    Row("Edit > Find in Files... with the Output pane hidden lists its hits", "find",
        reach=[Focus("sheet"), Keys("Escape"), ShowPane("Watch"), Keys("ctrl+n"), Wait(1.0),
               Menu("e", Item("Find in Files...")), fill_find_in_files("Idle", REPRO), Keys("Return")],
        expect=[Window(FIND_IN_FILES, shown=False), Alive(), OutputLine(r"occurrence\(s\) in 2 files have been found"),
                NoToolkitWarnings(r"pixman", r"owner GtkButton")], timeout=20),

    # ---- File ----
    Row("File > New makes an untitled flowchart", "file", reach=[Menu("f", Item("New"))], expect=[Window(UNTITLED)]),
    Row("Ctrl+N makes an untitled flowchart", "file", reach=[Keys("ctrl+n")], expect=[Window(UNTITLED)]),
    Row("File > Open... shows the file chooser and opens the chosen flowchart", "file",
        setup=copy_of_example("open-me.qdl"), fresh=True,
        reach=[Menu("f", Item("Open...")), ChooseFile("^Open$", lambda wb: os.path.join(wb.work, "open-me.qdl"))],
        expect=[Window(r"^open-me\.qdl \[Marlowin\]$")]),
    Row("Ctrl+O shows the file chooser", "file", reach=[Keys("ctrl+o")], expect=[Window("^Open$")],
        cleanup=[CloseWindow("^Open$")]),
    Row("File > Save writes the flowchart", "file", setup=copy_of_example(), reach=[Menu("f", Item("Save"))],
        expect=[saved_since_setup()]),
    Row("Ctrl+S writes the flowchart", "file", setup=copy_of_example(), fresh=True, reach=[Keys("ctrl+s")],
        expect=[saved_since_setup()]),
    Row("File > Save As... writes the chosen file and names it in the caption", "file", setup=copy_of_example(),
        reach=[Menu("f", Item("Save As...")), ChooseFile("^Save As$", lambda wb: os.path.join(wb.work, "copy.qdl"))],
        expect=[File("copy.qdl"), Window(r"^copy\.qdl \[Marlowin\]$")]),
    Row("File > Print... shows the print dialog", "file", reach=[Menu("f", Item("Print..."))],
        expect=[Window("^Print$")], cleanup=[CloseWindow("^Print$")]),
    Row("File > Print Preview shows the printed pages", "file", reach=[Menu("f", Item("Print Preview"))],
        expect=[Window("^Print Preview$")], cleanup=[CloseWindow("^Print Preview$")]),
    Row("File > the recent file opens it again", "file", setup=copy_of_example("recent.qdl"), fresh=True,
        reach=[Keys("ctrl+n"), Wait(1.0), Menu("f", Item("*recent.qdl"))],
        expect=[Window(r"^recent\.qdl \[Marlowin\]$")]),
    Row("File > Exit ends the program with 0", "exit", fresh=True, exits=True, reach=[Menu("f", Item("Exit"))],
        expect=[Exited(0)]),
    # ---- Edit ----
    Row("Edit: Undo, Redo, Cut, Copy, Delete and Find Next disabled on a fresh flowchart", "edit",
        reach=[Menu("e")],
        expect=[MenuItem("Edit", "Undo", enabled=False), MenuItem("Edit", "Redo", enabled=False),
                MenuItem("Edit", "Cut", enabled=False), MenuItem("Edit", "Copy", enabled=False),
                MenuItem("Edit", "Delete", enabled=False), MenuItem("Edit", "Find Next", enabled=False),
                MenuItem("Edit", "Select All", enabled=True),
                MenuItem("Edit", "Paste Inverted", present=False), MenuItem("Edit", "Mark with Color...", present=False),
                MenuItem("Edit", "Clear Color", present=False)],
        cleanup=[CloseMenus()]),
    Row("Edit > Select All enables Copy, Cut and Delete", "edit", reach=[Focus("sheet"), Menu("e", Item("Select All")),
                                                                          Menu("e")],
        expect=[MenuItem("Edit", "Copy", enabled=True), MenuItem("Edit", "Cut", enabled=True),
                MenuItem("Edit", "Delete", enabled=True)],
        cleanup=[CloseMenus(), Focus("sheet")]),
    Row("Edit > Find... shows the find dialog", "edit", reach=[Menu("e", Item("Find..."))], expect=[Window("^Find$")],
        cleanup=[CloseWindow("^Find$")]),
    Row("Ctrl+F shows the find dialog", "edit", reach=[Focus("sheet"), Keys("ctrl+f")], expect=[Window("^Find$")],
        cleanup=[CloseWindow("^Find$")]),
    Row("Edit > Variables List... shows the flowchart's variables", "edit",
        reach=[Menu("e", Item("Variables List..."))], expect=[Window("^Variables$")],
        cleanup=[CloseWindow("^Variables$")]),
    Row("Edit > States List... shows the states", "edit", reach=[Menu("e", Item("States List..."))],
        expect=[Window("^States List$")], cleanup=[CloseWindow("^States List$")]),
    Row("Edit > Timers List... shows the timers", "edit", reach=[Menu("e", Item("Timers List..."))],
        expect=[Window("^Timers List$")], cleanup=[CloseWindow("^Timers List$")]),
    Row("Edit > Procedures List... shows the procedures", "edit", reach=[Menu("e", Item("Procedures List..."))],
        expect=[Window("^Procedures$")], cleanup=[CloseWindow("^Procedures$")]),
    Row("Edit > QDL Includes... shows the includes", "edit", reach=[Menu("e", Item("QDL Includes..."))],
        expect=[Window("^Includes$")], cleanup=[CloseWindow("^Includes$")]),
    Row("Edit > Sheets: with one sheet Delete Sheet and both moves are disabled", "sheets",
        reach=[Menu("e", Item("Sheets"))],
        expect=[MenuItem("Sheets", "Add New Sheet", enabled=True), MenuItem("Sheets", "Delete Sheet", enabled=False),
                MenuItem("Sheets", "Move Sheet Left", enabled=False), MenuItem("Sheets", "Move Sheet Right", enabled=False),
                MenuItem("Sheets", "Rename Sheet", enabled=True)],
        cleanup=[CloseMenus()]),
    Row("Edit > Sheets > Add New Sheet asks the new sheet's name and adds it", "sheets",
        reach=[Menu("e", Item("Sheets"), Item("Add New Sheet")), Keys("Return", window="^Enter sheet S2 name$"),
               Wait(0.5), Menu("e", Item("Sheets"))],
        expect=[MenuItem("Sheets", "Delete Sheet", enabled=True), MenuItem("Sheets", "Move Sheet Left", enabled=True),
                Window(r"^NTP-Time-Poll\.qdl \* \[Marlowin\]$")],
        cleanup=[CloseMenus()]),
    Row("Edit > Undo takes the sheet back", "sheets", reach=[Menu("e", Item("Undo")), Wait(0.5), Menu("e", Item("Sheets"))],
        expect=[MenuItem("Sheets", "Delete Sheet", enabled=False), MenuItem("Edit", "Redo", enabled=True)],
        cleanup=[CloseMenus()]),
    Row("Toolbar: Redo puts the added sheet back", "sheets",
        reach=[Tool("Redo"), Wait(0.5), Menu("e", Item("Sheets"))],
        expect=[MenuItem("Sheets", "Delete Sheet", enabled=True), MenuItem("Edit", "Undo", enabled=True)],
        cleanup=[CloseMenus()]),
    Row("Toolbar: Undo takes the sheet back again", "sheets",
        reach=[Tool("Undo"), Wait(0.5), Menu("e", Item("Sheets"))],
        expect=[MenuItem("Sheets", "Delete Sheet", enabled=False), MenuItem("Edit", "Redo", enabled=True)],
        cleanup=[CloseMenus()]),
    Row("Edit > Sheets > Rename Sheet asks for the name", "sheets", reach=[Menu("e", Item("Sheets"), Item("Rename Sheet"))],
        expect=[Window("^Enter sheet S1 name$")], cleanup=[CloseWindow("^Enter sheet S1 name$")]),
    # ---- View ----
    Row("View > Output hides the Output pane and shows it again", "view",
        reach=[Menu("v", Item("Output")), Wait(0.5), Menu("v")],
        expect=[MenuItem("View", "Output", checked=False)], cleanup=[CloseMenus(), ShowPane("Output")]),
    Row("View > Watch shows the Watch pane", "view", reach=[Menu("v", Item("Watch")), Wait(0.5), Menu("v")],
        expect=[MenuItem("View", "Watch", checked=True)], cleanup=[CloseMenus(), HidePane("Watch")]),
    Row("View > Objects hides the object browser", "view", reach=[Menu("v", Item("Objects")), Wait(0.5), Menu("v")],
        expect=[MenuItem("View", "Objects", checked=False)], cleanup=[CloseMenus(), ShowPane("Objects")]),
    Row("View > Toolbox hides the block palette", "view", reach=[Menu("v", Item("Toolbox")), Wait(0.5), Menu("v")],
        expect=[MenuItem("View", "Toolbox", checked=False)], cleanup=[CloseMenus(), ShowPane("Toolbox")]),
    Row("View > Output Details Level offers minimal and full with the current one checked", "view",
        reach=[Menu("v", Item("Output Details Level"))],
        expect=[MenuItem("Output Details Level", r"Full \(.*", checked=True),
                MenuItem("Output Details Level", r"Minimal \(.*", checked=False),
                MenuItem("Output Details Level", r"Brief \(.*", present=False),
                MenuItem("Output Details Level", r"Disabled \(.*", present=False),
                MenuItem("View", "filter...", present=False), MenuItem("View", "Set Filter...", present=False)],
        cleanup=[CloseMenus()]),
    Row("View > Output Details Level > Minimal becomes the checked level", "view",
        reach=[Menu("v", Item("Output Details Level"), Item("Minimal*")), Wait(0.5),
               Menu("v", Item("Output Details Level"))],
        expect=[MenuItem("Output Details Level", r"Minimal \(.*", checked=True),
                MenuItem("Output Details Level", r"Full \(.*", checked=False)],
        cleanup=[CloseMenus()]),
    Row("View > Zoom In, Zoom Out and Zoom Normal are offered", "view", reach=[Focus("sheet"), Menu("v", Item("Zoom In")),
                                                                            Menu("v", Item("Zoom Out")),
                                                                            Menu("v", Item("Zoom Normal")), Menu("v")],
        expect=[MenuItem("View", "Zoom In", enabled=True), MenuItem("View", "Zoom Normal", enabled=True)],
        cleanup=[CloseMenus()]),
    Row("Escape on the sheet hides the Output pane", "view", reach=[Focus("sheet"), Keys("Escape"), Wait(0.5), Menu("v")],
        expect=[MenuItem("View", "Output", checked=False)], cleanup=[CloseMenus(), ShowPane("Output")]),
    # ---- Run ----
    Row("Run: while idle Pause and Stop are disabled, Run, Step and Compile enabled", "run", reach=[Menu("r")],
        expect=[MenuItem("Run", "Pause", enabled=False), MenuItem("Run", "Stop", enabled=False),
                MenuItem("Run", "Run", enabled=True), MenuItem("Run", "Step", enabled=True),
                MenuItem("Run", "Compile", enabled=True), MenuItem("Run", "Remove All Breakpoints", enabled=False),
                MenuItem("Run", "Add/Remove Breakpoint after This Step", enabled=False),
                MenuItem("Run", "Check Constraints", present=False), MenuItem("Run", "Save Log...", present=False)],
        cleanup=[CloseMenus()]),
    Row("Run > Compile compiles the flowchart", "run", reach=[Menu("r", Item("Compile"))],
        expect=[OutputLine(r"Compilation succeeded")], timeout=30),
    Row("F10 steps into the run: paused, Pause disabled, Stop enabled", "run",
        reach=[Focus("sheet"), Keys("F10"), Wait(2.0), Menu("r")],
        expect=[MenuItem("Run", "Pause", enabled=False), MenuItem("Run", "Stop", enabled=True),
                MenuItem("Run", "Run", enabled=True)],
        cleanup=[CloseMenus()], timeout=20),
    Row("Shift+F5 stops the paused run", "run", reach=[Focus("sheet"), Keys("shift+F5"), Wait(2.0), Menu("r")],
        expect=[MenuItem("Run", "Stop", enabled=False)], cleanup=[CloseMenus()], timeout=20),
    Row("F5 runs the flowchart to its end", "run", reach=[Focus("sheet"), Keys("F5")],
        expect=[OutputLine(r"no answer from the server")], timeout=40),
    # ---- Tools and Help ----
    Row("Tools holds only Options...", "tools", reach=[Menu("t")],
        expect=[Check(lambda wb: [e["text"] for e in wb.menus("Tools")[-1]["items"] if not e.get("sep")] ==
                      ["&Options..."], "Tools has Options... alone",
                      lambda wb: "Tools has %s" % [e["text"] for e in wb.menus("Tools")[-1]["items"] if not e.get("sep")])],
        cleanup=[CloseMenus()]),
    Row("Options: Escape closes the dialog", "tools", reach=[Menu("t", Item("Options...")), Keys("Escape", window="^Options$")],
        expect=[Window("^Options$", shown=False)]),
    Row("Help > About shows the About box", "help", reach=[Menu("h", Item("About"))], expect=[Window("^About$")],
        cleanup=[CloseWindow("^About$")]),
    Row("Help > Online Documentation opens the documentation in the browser", "help",
        reach=[Menu("h", Item("Online Documentation"))],
        expect=[File(lambda wb: wb.browser_log, r"^https://docs\.tessvar\.com/studio\.html$")]),
    # ---- The toolbar ----
    Row("Toolbar: Open shows the file chooser", "toolbar", reach=[Tool("Open")], expect=[Window("^Open$")],
        cleanup=[CloseWindow("^Open$")]),
    Row("Toolbar: Import shows the capture chooser", "toolbar", reach=[Tool("Import")], expect=[Window("^Import Capture$")],
        cleanup=[CloseWindow("^Import Capture$")]),
    Row("Toolbar: Variables shows the flowchart's variables", "toolbar", reach=[Tool("Variables")],
        expect=[Window("^Variables$")], cleanup=[CloseWindow("^Variables$")]),
    Row("Toolbar: Output hides the Output pane", "toolbar", reach=[Tool("Output"), Wait(0.5), Menu("v")],
        expect=[MenuItem("View", "Output", checked=False)], cleanup=[CloseMenus(), ShowPane("Output")]),
    Row("Toolbar: the Output button's arrow offers the detail levels", "toolbar", reach=[Tool("Output", arrow=True)],
        expect=[MenuItem("popup", r"Full \(.*", checked=True), MenuItem("popup", r"Minimal \(.*")],
        cleanup=[CloseMenus()]),
    Row("Toolbar: Objects hides the object browser", "toolbar", reach=[Tool("Objects"), Wait(0.5), Menu("v")],
        expect=[MenuItem("View", "Objects", checked=False)], cleanup=[CloseMenus(), ShowPane("Objects")]),
    Row("Toolbar: Compile compiles the flowchart", "toolbar", reach=[Tool("Compile")],
        expect=[OutputLine(r"Compilation succeeded")], timeout=30),
    Row("Toolbar: Run runs and Stop stops", "toolbar", reach=[Tool("Run"), Wait(0.5), Tool("Stop"), Wait(1.5), Menu("r")],
        expect=[MenuItem("Run", "Stop", enabled=False), MenuItem("Run", "Run", enabled=True)],
        cleanup=[CloseMenus()], timeout=30),
    Row("Toolbar: Save writes the flowchart", "toolbar-save", setup=copy_of_example(), reach=[Tool("Save")],
        expect=[saved_since_setup()]),
    # ---- Popup menus ----
    Row("Output pane's menu: Save..., Copy and Find...", "popup", reach=[PopupMenu("output")],
        expect=[Check(lambda wb: [e["text"].split("\t")[0] for e in wb.trace("menu")[-1]["items"] if not e.get("sep")] ==
                      ["&Save...", "&Copy", "&Find..."], "the menu holds Save..., Copy and Find...",
                      lambda wb: "the menu holds %s" % [e["text"].split("\t")[0] for e in wb.trace("menu")[-1]["items"]
                                                        if not e.get("sep")])],
        cleanup=[CloseMenus()]),
    Row("Output pane's Save... writes the pane's text, saying so in the status bar", "popup",
        reach=[Menu("r", Item("Compile")), Wait(2.0), PopupMenu("output", Item("Save...")),
               ChooseFile("^Save Log$", lambda wb: os.path.join(wb.work, "log.txt"))],
        expect=[File("log.txt", r"Compilation succeeded"), Status(r"^Saving log\. Please wait\.\.\.$")], timeout=30),
    Row("Output pane's Find... shows the find dialog", "popup", reach=[PopupMenu("output", Item("Find..."))],
        expect=[Window("^Find$")], cleanup=[CloseWindow("^Find$")]),
    Row("Sheet's menu on an empty place offers Paste", "popup", reach=[PopupMenu("sheet")],
        expect=[MenuItem("popup", "Paste")], cleanup=[CloseMenus()]),
    Row("Sheet's menu on a block: Edit... opens the block's editor", "popup",
        reach=[Click(210, 205), PopupMenu("sheet", Item("Edit..."), at=(210, 205))], expect=[Window("^State$")],
        cleanup=[CloseWindow("^State$")]),
    Row("Sheet tab's menu: Add New Sheet", "popup",
        reach=[PopupMenu("sheet", Item("Add New Sheet"), at=(136, 84)), Keys("Return", window="^Enter sheet S2 name$")],
        expect=[Window(r"^NTP-Time-Poll\.qdl \* \[Marlowin\]$")]),
    Row("Watch pane's menu: Instance Filter... shows the Output Filter, Escape closes it", "popup",
        reach=[ShowPane("Watch"), PopupMenu("watch", Item("Instance Filter...")),
               Keys("Escape", window="^Output Filter$")],
        expect=[Window("^Output Filter$", shown=False)], cleanup=[HidePane("Watch")]),
]
