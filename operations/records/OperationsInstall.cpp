#include "operations/records/OperationsInstall.h"

#include "operations/calls/OperationCalls.h"
#include "operations/print/PrintOperation.h"

#include "engine/exec/Executor.h"
#include "engine/timers/TimerBlocks.h"
#include "operations/exec/ExecuteOperations.h"
#include "operations/exec/OperationCompile.h"
#include "operations/formula/FormulaNode.h"
#include "operations/records/VariableRecords.h"

void ZuInstallOperations()
{
    ZuInstallFormulaFactory();
    ZuSetOperationExecutor(ExecuteOperations);
    ZuInstallPrintOperation();
    ZuInstallCallOperations();
    ZuGetTimerBlockHooks().compileStartFormulas = [](CZuSDLCompiledOnProcess& trigger,
                                                     const CZuEngineRecords::CUDVars& vars) {
        return ZuCompileStartFormulas(trigger, vars, 0);
    };
    ZuGetValueOpHooks().setVarValue = [](CZuEngineRecords::CUDVar& var, const CZuDV* val) {
        ZuVarSetInitialValue(var, val);
    };
}
