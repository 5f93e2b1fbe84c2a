// Formula benchmarks: parse once, evaluate many. "n + 1" over a variable whose slot the
// resolver has filled, a substring comparison and a regular-expression match, each beside the
// allocations per evaluation.
#include "../support/AllocCounter.h"

#include "operations/formula/FormulaNode.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

struct CSlots
{
    std::vector<CFormulaValue> values;
};

int64_t Resolve(const char* name, int32_t& slot, CArrayEx<CString>&, int32_t&, void*, CString&, uint32_t& kind)
{
    slot = name[0] == 'n' ? 0 : 1;
    kind = name[0] == 'n' ? 1 : 2 | 4;
    return 1;
}

// Reads the variable by its slot: the look-up of a resolver whose slot is filled.
void ReadSlot(CFormula::Value& out, const char*, int32_t* slot, const CArrayEx<CString>&, int32_t, void* context,
              int64_t)
{
    const CFormulaValue& v = static_cast<CSlots*>(context)->values[static_cast<size_t>(*slot)];
    if (v.IsNumber()) {
        out.SetNumber(v.whole);
        out.fraction = v.fraction;
    } else {
        out.SetString(v.text);
    }
}

void Run(benchmark::State& state, const char* text)
{
    CSlots slots;
    slots.values.emplace_back(int64_t{41});
    slots.values.emplace_back(CString("abcdefghijklmnopqrstuvwxyz"));
    CFormulaNode f;
    const CString err = f.Parse(text, &Resolve, nullptr, CFormulaNode::FormulaTypeCheck);
    if (!err.IsEmpty()) {
        state.SkipWithError(err.GetString());
        return;
    }
    CFormulaValue out;
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        f.EvaluateInto(out, &ReadSlot, &slots);
        benchmark::DoNotOptimize(out.whole);
    }
    state.counters["allocs/eval"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - before) / static_cast<double>(state.iterations()));
}

void BM_AddOne(benchmark::State& state)
{
    Run(state, "n + 1");
}
BENCHMARK(BM_AddOne);

void BM_MidEquals(benchmark::State& state)
{
    Run(state, "Mid(s, 1, 3) == \"bcd\"");
}
BENCHMARK(BM_MidEquals);

void BM_Matches(benchmark::State& state)
{
    Run(state, "Matches(s, \"^a.*z$\")");
}
BENCHMARK(BM_Matches);

void BM_ParseAddOne(benchmark::State& state)
{
    for (auto _ : state) {
        CFormulaNode f;
        benchmark::DoNotOptimize(f.Parse("n + 1", &Resolve, nullptr, 0));
    }
}
BENCHMARK(BM_ParseAddOne);

} // namespace
