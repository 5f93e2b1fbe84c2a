// The hex editor's rules on 1 MB: a byte-pattern search through all of it (the pattern only at
// the end), and the page steps of scrolling through it.
#include "ui/step_editors/pdu_wizard/model/HexEditCore.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_HexEditSearch1MB(benchmark::State& state)
{
    std::vector<BYTE> data(1 << 20, 0x3A);
    data[data.size() - 2] = 0xFE;
    data[data.size() - 1] = 0x57;
    CHexEditCore core;
    core.SetData(data.data(), data.size());
    for (auto _ : state) {
        core.SetSel(0, 0);
        if (!core.FindNext("FE 57", true)) state.SkipWithError("pattern not found");
    }
}
BENCHMARK(BM_HexEditSearch1MB)->Unit(benchmark::kMillisecond);

void BM_HexEditPageDown1MB(benchmark::State& state)
{
    std::vector<BYTE> data(1 << 20, 0);
    CHexEditCore core;
    core.SetData(data.data(), data.size());
    core.SetVisibleRows(40);
    for (auto _ : state) {
        core.PageDown();
        if (core.GetFirstVisible() + 40 * 16 >= core.GetLength()) core.PageUp();
        benchmark::DoNotOptimize(core.OffsetText(core.GetFirstVisible()));
    }
}
BENCHMARK(BM_HexEditPageDown1MB)->Unit(benchmark::kMicrosecond);

} // namespace
