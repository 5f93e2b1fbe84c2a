"""Rows of the application shell: the main menus, the toolbar, the keys and start-up."""
import os

from e2e import (Alive, Check, CloseWindow, Click, Do, Exited, File, Focus, Item, Keys, Menu, MenuItem, MenuShown,
                 MessageBox, Row, ShowPane, Status, Type, Wait, Window)


def random_bytes_file(ctx):
    path = os.path.join(ctx.work, "random-bytes.qdl")
    with open(path, "wb") as f:
        f.write(bytes((i * 73 + 41) % 256 for i in range(4096)))
    ctx.args = ["--nosplash", path]


def missing_file(ctx):
    ctx.args = ["--nosplash", os.path.join(ctx.work, "no-such-flowchart.qdl")]


ROWS = [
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
]
