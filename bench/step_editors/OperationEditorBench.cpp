// The operation editor's opening on a flowchart with 5,000 variables, without the window: what
// its opening computes (the name-sorted copy, the X list and the Y list with images and setting
// paths, the type of X, the API list, the fields, the argument rows and the "Element..." rule),
// and the operations list's refill of 1,000 rows' texts.
#include "bench/step_editors/BenchVariables.h"
#include "datatypes/model/DTDKinds.h"
#include "operations/records/OperationText.h"
#include "operations/records/OperationsInstall.h"
#include "ui/panes/model/ValueRows.h"
#include "ui/step_editors/model/FormulaDialogRules.h"
#include "ui/step_editors/model/NameList.h"
#include "ui/step_editors/model/OperationEditorRules.h"
#include "ui/step_editors/model/TriggerRules.h"
#include "ui/step_editors/model/VariableRules.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>

namespace {

CZuDataTypeIconIndexes Icons()
{
    CZuDataTypeIconIndexes icons;
    for (int i = 0; i < static_cast<int>(ZuDataTypeIcon::Count); ++i)
        icons.Set(static_cast<ZuDataTypeIcon>(i), i);
    return icons;
}

void Open(const CZuEngineRecords::CUDVars& vars, CZuEngineRecords::CUDVarOp& op, const CZuDataTypeIconIndexes& icons)
{
    CZuEngineRecords::CUDVars sorted;
    ZuAssignVars(sorted, vars);
    ZuSortVarsByName(sorted);
    const bool decision = ZuOpIsDecisionKind(op.m_nKind);
    std::vector<CString> xNames, yNames;
    std::vector<int32_t> xImages, yImages;
    ZuNameListRequest x;
    x.allNames = decision;
    x.withSettingPaths = true;
    ZuBuildNameList(vars, x, &icons, xNames, xImages);
    const CZuDTD* type = op.GetTargetDTD(vars, nullptr);
    ZuNameListRequest y;
    y.allNames = true;
    y.withSettingPaths = true;
    ZuBuildNameList(vars, y, &icons, yNames, yImages);
    benchmark::DoNotOptimize(ZuFormulaValueList(type));
    benchmark::DoNotOptimize(ZuApiFunctionList());
    benchmark::DoNotOptimize(ZuOpTypeListKinds(!decision, op.m_nKind));
    benchmark::DoNotOptimize(ZuOpLoadFields(op));
    benchmark::DoNotOptimize(ZuOpArgumentRows(op));
    benchmark::DoNotOptimize(ZuOpElementEnabled(op.m_strX, vars));
    benchmark::DoNotOptimize(ZuGetFormulaImage(op.m_strX, vars, &icons));
    benchmark::DoNotOptimize(ZuGetFormulaImage(op.m_strY, vars, &icons));
    benchmark::DoNotOptimize(sorted.GetCount());
}

void OpenOperationEditor5000(benchmark::State& state)
{
    ZuInstallOperations();
    CBenchVariables set(5000, true);
    const CZuDataTypeIconIndexes icons = Icons();
    CZuEngineRecords::CUDVarOp op;
    op.m_nKind = state.range(0);
    op.m_strX = "var4999";
    op.m_strY = "var17 + 1";
    for (auto _ : state)
        Open(set.vars, op, icons);
}
BENCHMARK(OpenOperationEditor5000)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

void OperationRows1000(benchmark::State& state)
{
    CZuEngineRecords::CUDVarOps ops;
    for (int i = 0; i < 1000; ++i) {
        CZuEngineRecords::CUDVarOp op;
        op.m_nKind = i % 4;
        op.m_strX = "var1";
        op.m_strY = "var2 + 3";
        op.m_args.Add("var1");
        ops.Add(op);
    }
    for (auto _ : state)
        for (int32_t i = 0; i < ops.GetSize(); ++i) {
            benchmark::DoNotOptimize(ZuOpGetText(ops[i], true, false, false));
            benchmark::DoNotOptimize(ZuOpRowImage(ops[i]));
        }
}
BENCHMARK(OperationRows1000)->Unit(benchmark::kMillisecond);

} // namespace
