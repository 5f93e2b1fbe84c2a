// Start-up of the operations subsystem: installs what the engine calls of it (the compiler of
// formulas and the setter of variable values).
#pragma once

void ZuInstallOperations();
