"""Rows of start-up and of the main window's own ways in: the protocols built under the wait cursor
with their status text.
"""
import re
import subprocess
import time

from e2e import (WAIT, Check, CloseMenus, CloseWindow, Do, Item, Keys, Menu, MenuItem, Row, StepError, Wait, Window,
                 xdo)

MAIN = r"^NTP-Time-Poll\.qdl \[Marlowin\]$"
PROCEDURE = r"^Specify Procedure$"
START_PROC = 40
ID_NAME_EDIT, ID_SOFT_STOP = 1121, 1148
# Blocks of the example (sheet points): the first one a step stops at, and the Decision below it.
FIRST, SECOND = (70, 126), (70, 210)


# --- start-up -------------------------------------------------------------------------------------

def loading_shown_under_wait_cursor(wb):
    """The status bar said "Loading protocol description. Please wait..." under the wait cursor
    while the program started, and then "Ready"."""
    shown = wb.trace("status")
    texts = [s.get("text") for s in shown]
    at = [i for i, s in enumerate(shown)
          if s.get("text") == "Loading protocol description. Please wait..." and s.get("busy") == "1"]
    return bool(at) and "Ready" in texts[at[0] + 1:]


ROWS = [
    # ---- start-up ----
    Row("Start-up builds the protocols under the wait cursor, saying so in the status bar", "loading", fresh=True,
        args=["--nosplash"], reach=[],
        expect=[Window(MAIN), Check(loading_shown_under_wait_cursor,
                                    "the status bar showed the loading text under the wait cursor, then Ready")]),
]
