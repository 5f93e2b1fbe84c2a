// Cell search, text report and cell copies on the 5,000-block, 20-sheet model of the file
// benchmarks (one core).
#include "flowchart/report/TextReport.h"
#include "flowchart/texts/CellCopy.h"
#include "tests/flowchart/support/ModelFileSupport.h"

#include <benchmark/benchmark.h>
#include <boost/regex.hpp>

#include <filesystem>
#include <unistd.h>

namespace {

int32_t Search(CZuSDL& model, const char* text, const std::function<bool(const CString&)>& matcher)
{
    CArrayEx<CZuSDLCell*> found;
    CMapEx<CTID, const CTID&, CString, const CString&> texts;
    return model.FindCells(found, texts, nullptr, nullptr, text, matcher, FALSE, FALSE, nullptr, 0, nullptr);
}

void BM_FindCellsByText(benchmark::State& state)
{
    zutest::FlowchartFileForms forms;
    CZuSDL model = zutest::RandomModel(11, 5000, 20);
    int32_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = Search(model, "P1", nullptr));
    state.counters["found"] = found;
}
BENCHMARK(BM_FindCellsByText)->Unit(benchmark::kMillisecond);

void BM_FindCellsByRegex(benchmark::State& state)
{
    zutest::FlowchartFileForms forms;
    CZuSDL model = zutest::RandomModel(11, 5000, 20);
    const boost::regex re("^(T|S)[0-9]*7$");
    const auto matcher = [&re](const CString& t) { return boost::regex_search(t.GetString(), re); };
    int32_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = Search(model, "", matcher));
    state.counters["found"] = found;
}
BENCHMARK(BM_FindCellsByRegex)->Unit(benchmark::kMillisecond);

void BM_ExportText(benchmark::State& state)
{
    zutest::FlowchartFileForms forms;
    CZuSDL model = zutest::RandomModel(11, 5000, 20);
    const auto path = std::filesystem::temp_directory_path() / ("zu_bench_report_" + std::to_string(::getpid()));
    for (auto _ : state) {
        CZuBlockTextFile file;
        CString error;
        if (!file.Open(path.c_str(), ZU_TEXT_REPORT_OPEN_MODE, error)) {
            state.SkipWithError(error.GetString());
            break;
        }
        model.ExportText(file);
        file.Close();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);

void BM_CopyCell1000FromAnotherStore(benchmark::State& state)
{
    zutest::FlowchartFileForms forms;
    const CZuSDL source = zutest::RandomModel(11, 5000, 20);
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<CZuSDL>();
        state.ResumeTiming();
        for (int32_t i = 0; i < 1000; ++i)
            target->m_Nodes.CopyCell(*source.m_Nodes.m_Cells[i], &source.m_Nodes, target->m_Sheets[0],
                                     70 + (i % 100) * 70, 42 + (i / 100) * 42, " [lib]");
        benchmark::DoNotOptimize(target->m_Nodes.m_Cells.GetSize());
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyCell1000FromAnotherStore)->Unit(benchmark::kMillisecond);

} // namespace
