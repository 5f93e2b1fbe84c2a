// What the foundation asks of the application shell, installed by the shell at start-up.
#pragma once

#include "platform/String.h"

// Answers the maker's company name (the first field of the shell's maker record).
using ZuMakerNameHook = CString (*)();

// Installs the shell's maker-name source; null restores the default.
void ZuSetMakerNameHook(ZuMakerNameHook hook);

// The maker's name from the installed hook; "Tessvar" while the shell has installed none.
CString ZuGetShellMakerName();
