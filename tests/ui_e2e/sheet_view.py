"""The flowchart sheet as the program's observation trace tells it: the last paint, a wait for a
paint that passes a test, and the screen point of a sheet point."""
import time

from e2e import WAIT, StepError


def sheet(wb, since=0):
    """The sheet as last painted (traced since that line), or None."""
    shown = wb.trace("sheet", since)
    return shown[-1] if shown else None


def wait_sheet(wb, test, timeout=WAIT):
    """Waits until the sheet as last painted passes test; answers it (None on time-out)."""
    end = time.time() + timeout
    while time.time() < end:
        s = sheet(wb)
        if s and test(s):
            return s
        time.sleep(0.1)
    return None


def screen(wb, x, y):
    """The screen point of a sheet point."""
    s = sheet(wb)
    if not s:
        raise StepError("the sheet view never painted")
    z = int(s["zoom"])
    return (int(s["x"]) + z * (x + int(s["ox"]) + 41) // 256 - int(s["sx"]),
            int(s["y"]) + z * (y + int(s["oy"]) + 41) // 256 - int(s["sy"]))
