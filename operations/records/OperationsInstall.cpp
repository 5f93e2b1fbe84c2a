#include "operations/records/OperationsInstall.h"

#include "engine/exec/Executor.h"
#include "operations/exec/ExecuteOperations.h"
#include "operations/formula/FormulaNode.h"
#include "operations/records/VariableRecords.h"

void ZuInstallOperations()
{
    ZuInstallFormulaFactory();
    ZuSetOperationExecutor(ExecuteOperations);
    ZuGetValueOpHooks().setVarValue = [](CZuEngineRecords::CUDVar& var, const CZuDV* val) {
        ZuVarSetInitialValue(var, val);
    };
}
