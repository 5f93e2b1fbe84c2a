// The command line's "nonstop": no message box waits for a click; each is answered with its
// default button, and its caption word and text go to standard error and to the debug trace.
#pragma once

// Installs the trap for every message of the program from now on (also over the user
// interface's message boxes).
void ZuInstallNonStopMessageBoxes();
