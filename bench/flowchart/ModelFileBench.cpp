// Flowchart file benchmarks: a 5,000-block, 20-sheet model (every cell kind, drawn grid segments,
// intersections) saved to and loaded from a memory file. The forms of later subsystems
// (operation lists, sequence actions) are the flowchart tests' stand-ins.
#include "tests/flowchart/support/ModelFileSupport.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SaveModel5000Blocks20Sheets(benchmark::State& state)
{
    zutest::FlowchartFileForms forms;
    CZuSDL model = zutest::RandomModel(11, 5000, 20);
    size_t bytes = 0;
    for (auto _ : state) {
        const auto out = zutest::StoreModel(model);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveModel5000Blocks20Sheets)->Unit(benchmark::kMillisecond);

void BM_LoadModel5000Blocks20Sheets(benchmark::State& state)
{
    zutest::FlowchartFileForms forms;
    CZuSDL model = zutest::RandomModel(11, 5000, 20);
    const auto bytes = zutest::StoreModel(model);
    for (auto _ : state) {
        CZuSDL back;
        zutest::LoadModel(bytes, back);
        benchmark::DoNotOptimize(back.m_Nodes.m_Cells.GetSize());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadModel5000Blocks20Sheets)->Unit(benchmark::kMillisecond);

} // namespace
