// The Print operation (kind 3): the values of its arguments written to the Output pane as print
// events, with or without a format, in column, to the report and to the watch list.
#pragma once

#include "operations/exec/ExecuteOperations.h"

// Carries out a Print for the executor; the result is 1.
int32_t ZuExecutePrint(ZuOperationCall& call);

// Installs ZuExecutePrint as the executor's handler of kind 3.
void ZuInstallPrintOperation();
