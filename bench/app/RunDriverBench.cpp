// The run driver's hot paths: the poll before every block with 0, 10 and 100 breakpoints and
// nothing pending, the ordinary poll with an empty pump, and engine events through the event
// callback into a recording Output pane, on the user-interface thread and handed over from a
// second thread. The fakes are the run driver tests' own; the engine runs the benchmark loop as
// its Execute, so that the driver is inside a real run.
#include "tests/app/RunFakes.h"

#include "flowchart/model/SDL.h"

#include <benchmark/benchmark.h>

using namespace runfakes;

namespace {

// The driver over the fake engine and Output pane with a host that does nothing (an empty
// pump), the document holding breakpoints flagged cells and one more cell, the one polled for.
struct CBenchRig
{
    CFakeEngine engine;
    CFakeOutput output;
    IZuRunHost host;
    CZuRunDriver driver{engine, output, host};
    CZuSDL model;
    CZuRunDocument doc;

    explicit CBenchRig(int breakpoints)
    {
        engine.driver = &driver;
        driver.GetRunStateRecord().EnableLock();
        for (int i = 0; i < breakpoints + 1; ++i) {
            CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNew();
            cell->m_Breakpoint = i < breakpoints ? 1 : 0;
            CZuSDLCellOnSheet* p = model.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
            p->m_X = (i % 100 + 1) * CZuSDLSheet::kColWidth;
            p->m_Y = (i / 100 + 1) * CZuSDLSheet::kRowHeight;
        }
        doc.model = &model;
        doc.compiled = true;
        model.m_Compiled.bCompiledPresent = 1;
        driver.SetDocument(&doc);
    }
};

void BM_BlockPoll(benchmark::State& state)
{
    const int breakpoints = static_cast<int>(state.range(0));
    CBenchRig rig(breakpoints);
    const CZuScriptPos pos(CZuSDLCellCoords(0, breakpoints % 100, breakpoints / 100), 0);
    int64_t wrong = 0;
    rig.engine.during = [&](const CZuEngine::CExecuteArgs& args) {
        for (auto _ : state)
            wrong += args.poll(args.context, 3, &pos);
    };
    rig.driver.OnRun();
    if (wrong || static_cast<int>(rig.driver.GetBreakpoints().size()) != breakpoints)
        state.SkipWithError("wrong answers");
}
BENCHMARK(BM_BlockPoll)->Arg(0)->Arg(10)->Arg(100);

void BM_OrdinaryPollEmptyPump(benchmark::State& state)
{
    CBenchRig rig(0);
    rig.engine.during = [&](const CZuEngine::CExecuteArgs& args) {
        for (auto _ : state)
            benchmark::DoNotOptimize(args.poll(args.context, 2, nullptr));
    };
    rig.driver.OnRun();
}
BENCHMARK(BM_OrdinaryPollEmptyPump);

constexpr int kEvents = 100000;

void BM_EventsSameThread(benchmark::State& state)
{
    CBenchRig rig(0);
    CZuEngine::CEvent ev;
    for (auto _ : state) {
        rig.output.events.clear();
        rig.output.eventThreads.clear();
        for (int i = 0; i < kEvents; ++i) {
            ev.m_nSeqNo = i;
            CZuRunDriver::EngineEventProc(&rig.driver, ev);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    if (rig.output.events.size() != size_t(kEvents)) state.SkipWithError("events lost");
}
BENCHMARK(BM_EventsSameThread)->Unit(benchmark::kMillisecond);

void BM_EventsCrossThread(benchmark::State& state)
{
    CFakeEngine engine;
    CFakeOutput output;
    CFakeHost host;
    CZuRunDriver driver(engine, output, host);
    CZuEngine::CExecuteArgs args;
    args.event = &CZuRunDriver::EngineEventProc;
    args.context = &driver;
    for (auto _ : state) {
        output.events.clear();
        output.eventThreads.clear();
        SendEventsFromSecondThread(
            args, kEvents, [&](const std::atomic<bool>& done) { host.ServeUntil([&] { return done.load(); }); });
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    if (output.events.size() != size_t(kEvents)) state.SkipWithError("events lost");
}
BENCHMARK(BM_EventsCrossThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
