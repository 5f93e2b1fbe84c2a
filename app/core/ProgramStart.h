// What both programs (the one without a display and the workbench with its windows) do first:
// the hooks between the layers installed, and the folder the program file lies in.
#pragma once

#include "platform/String.h"

// The maker's name and version stamp, the shell's static objects, the TLS and IPv6 hooks of the
// transceiver layer and the text engine's send hooks.
void ZuInstallProgramHooks();
// The folder of the running program file ("." when it cannot be told).
CString ZuGetProgramDir();
