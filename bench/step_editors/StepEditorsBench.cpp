// The formula editor's hot paths: filling the name list from 5,000 variables, and the compile
// that runs on every keystroke (bracket check, normalisation and parse against the variables).
#include "bench/step_editors/BenchVariables.h"
#include "datatypes/model/DTDKinds.h"
#include "operations/formula/FormulaNode.h"
#include "operations/formula/FormulaText.h"
#include "ui/panes/model/ValueRows.h"
#include "ui/step_editors/model/NameList.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>

namespace {

void NameList5000(benchmark::State& state)
{
    CBenchVariables set(5000, false);
    std::vector<CString> names;
    for (auto _ : state) {
        ZuBuildNameList(set.vars, false, names);
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(NameList5000)->Unit(benchmark::kMillisecond);

CZuDataTypeIconIndexes Icons()
{
    CZuDataTypeIconIndexes icons;
    for (int i = 0; i < static_cast<int>(ZuDataTypeIcon::Count); ++i)
        icons.Set(static_cast<ZuDataTypeIcon>(i), i);
    return icons;
}

// The whole list as the name combos fill it: names with the images of their types, then the
// setting paths with their formula images.
void NameListWithImages5000(benchmark::State& state)
{
    CBenchVariables set(5000, false);
    const CZuDataTypeIconIndexes icons = Icons();
    std::vector<CString> names;
    std::vector<int32_t> images;
    ZuNameListRequest request;
    request.allNames = true;
    request.withSettingPaths = true;
    for (auto _ : state) {
        ZuBuildNameList(set.vars, request, &icons, names, images);
        benchmark::DoNotOptimize(images.data());
    }
}
BENCHMARK(NameListWithImages5000)->Unit(benchmark::kMillisecond);

// The image callback of a name combo's text, run on every keystroke: the text compiled against
// 5,000 variables and the type of the variable it names.
void KeystrokeFormulaImage(benchmark::State& state)
{
    CBenchVariables set(5000, false);
    const CZuDataTypeIconIndexes icons = Icons();
    const CString typed("var4321");
    if (ZuGetFormulaImage(typed, set.vars, &icons) < 0) state.SkipWithError("no image");
    for (auto _ : state)
        benchmark::DoNotOptimize(ZuGetFormulaImage(typed, set.vars, &icons));
}
BENCHMARK(KeystrokeFormulaImage)->Unit(benchmark::kMicrosecond);

int64_t Resolve(const char* name, int32_t&, CArrayEx<CString>&, int32_t&, void* context, CString&, uint32_t&)
{
    const auto* vars = static_cast<const CZuEngineRecords::CUDVars*>(context);
    return vars->Find(name) >= 0 ? 1 : 0;
}

void KeystrokeCompile(benchmark::State& state)
{
    CBenchVariables set(5000, false);
    const CString typed("Max(var17 + var4999 * 3, var250) = 12 & (var1 # var2 | Left(\"a=b\", 1) = \"a\")");
    {
        CString text = typed;
        ZuNormalizeComparisons(text);
        const CString error = CFormulaNode().Parse(text, &Resolve, &set.vars, 0);
        if (!error.IsEmpty()) state.SkipWithError(error.GetString());
    }
    for (auto _ : state) {
        CString text = typed;
        ZuCheckFormulaBrackets(text, false, nullptr);
        ZuNormalizeComparisons(text);
        CFormulaNode f;
        benchmark::DoNotOptimize(f.Parse(text, &Resolve, &set.vars, 0));
    }
}
BENCHMARK(KeystrokeCompile)->Unit(benchmark::kMicrosecond);

} // namespace
