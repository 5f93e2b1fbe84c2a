// The saved Output text of a run without a display: the events kept in an Output pane model
// without a window, written as the pane's "&Save..." writes them.
#pragma once

// Makes runs without a display write the saved Output text into their out file.
void ZuInstallHeadlessSavedLog();
