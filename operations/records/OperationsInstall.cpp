#include "operations/records/OperationsInstall.h"

#include "operations/formula/FormulaNode.h"
#include "operations/records/VariableRecords.h"

void ZuInstallOperations()
{
    ZuInstallFormulaFactory();
    ZuGetValueOpHooks().setVarValue = [](CZuEngineRecords::CUDVar& var, const CZuDV* val) {
        ZuVarSetInitialValue(var, val);
    };
}
