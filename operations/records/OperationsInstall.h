// Start-up of the operations subsystem: installs what the engine calls of it (the compiler of
// formulas, the setter of variable values and the executor of operations).
#pragma once

void ZuInstallOperations();
