// The seam through which the engine runs one operation of a flowchart: the operations subsystem
// installs its executor (ZuInstallOperations); the statement executor and the operation lists
// of the timer blocks call it.
#pragma once

#include "engine/core/Engine.h"

// Runs one operation for an instance (see ExecuteOperations in operations/exec/); now is the
// instance's current time in microseconds, logText (optional) the operation's log line to
// complete, jumped (optional) set to 1 by a procedure call.
using ZuOperationExecutorFn = int32_t (*)(CZuEngine* engine, const CZuSDLCompiledDefs* defs, CZuEngine::CUDVarOp& op,
                                          CZuEngine::CSDLProcessState* instance, int64_t& now, CZuFormatted* logText,
                                          int32_t* jumped);
void ZuSetOperationExecutor(ZuOperationExecutorFn fn);
// Runs the operation through the installed executor; without one, the engine error 62023
// "operations are not available".
int32_t ZuRunOperation(CZuEngine* engine, const CZuSDLCompiledDefs* defs, CZuEngine::CUDVarOp& op,
                       CZuEngine::CSDLProcessState* instance, int64_t& now, CZuFormatted* logText, int32_t* jumped);
