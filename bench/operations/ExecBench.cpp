// Operations and time blocks: an Add on a variable whose handle is cached (target under 300 ns),
// timer firings in virtual time (target: 10^6 under 2 s), and the lateness of real-time timers
// of 10, 100 and 1000 ms as the Timeout block sees them when stepped every 100 us (the wait of
// the run loop itself is not part of this figure).
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/timers/TimerBlocks.h"
#include "operations/exec/ExecuteOperations.h"
#include "operations/records/OperationsInstall.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct CExecBench
{
    CExecBench()
    {
        ZuInstallOperations();
        CZuEngine::CUDVar n;
        n.m_ident = CZuIdentified(CString("n"), CString(), CString(), CZuDocReference());
        n.m_pDTD = CZuDTDInteger::Default();
        engine.GetRunVariables().Add(n);
        ZuAsIntegerDV(engine.GetRunValues().GetValueByName("n"))->SetVal(0);
        ZuGetTimerBlockHooks().logText = [](CZuEngine&, DWORD, const CZuScriptPos&, const CString&) {};
        CZuSDLCompiledCell start;
        start.nKind = 4;
        CZuSDLCompiledCell timeout;
        timeout.nKind = 18;
        defs.cells.Add(start);
        defs.cells.Add(timeout);
        defs.timers.Add(CZuSDLCompiledTimer{0, 10});
    }
    CZuEngine engine;
    CZuSDLCompiledDefs defs;
};

CExecBench& Bench()
{
    static CExecBench b;
    return b;
}

void BM_AddOnCachedVariable(benchmark::State& state)
{
    CExecBench& b = Bench();
    CZuEngine::CUDVarOp op;
    op.m_nKind = 1;
    op.m_strX = "n";
    op.m_strY = "1";
    int64_t now = 0;
    ExecuteOperations(&b.engine, nullptr, op, nullptr, now, nullptr, nullptr); // compiles, fills the handle
    for (auto _ : state)
        benchmark::DoNotOptimize(ExecuteOperations(&b.engine, nullptr, op, nullptr, now, nullptr, nullptr));
}
BENCHMARK(BM_AddOnCachedVariable);

// One firing: Start Timer, a Timeout step before the due time (waits), one at it (fires).
void BM_VirtualTimeTimerFirings(benchmark::State& state)
{
    CExecBench& b = Bench();
    CZuProcessState instance(b.defs, 1);
    int64_t now = 0;
    for (auto _ : state) {
        ZuBlockStep s;
        s.now = now;
        ZuStartTimerBlock(b.engine, b.defs, instance, 0, s);
        s.now = now + 5000;
        ZuTimeoutBlock(b.engine, b.defs, instance, 1, s);
        s.now = now + 10000;
        ZuTimeoutBlock(b.engine, b.defs, instance, 1, s);
        if (!s.taken) state.SkipWithError("timer did not fire");
        now += 10000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VirtualTimeTimerFirings);

int64_t MicrosNow()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void BM_RealTimeTimerLateness(benchmark::State& state)
{
    CExecBench& b = Bench();
    const int32_t durationMs = static_cast<int32_t>(state.range(0));
    b.defs.timers[0].n2 = durationMs;
    CZuProcessState instance(b.defs, 1);
    std::vector<double> late;
    for (auto _ : state) {
        ZuBlockStep s;
        const int64_t started = MicrosNow();
        s.now = started;
        ZuStartTimerBlock(b.engine, b.defs, instance, 0, s);
        for (;;) {
            ZuBlockStep t;
            t.now = MicrosNow();
            ZuTimeoutBlock(b.engine, b.defs, instance, 1, t);
            if (t.taken) {
                late.push_back(static_cast<double>(t.now - started - int64_t{durationMs} * 1000) / 1000.0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::sort(late.begin(), late.end());
    if (!late.empty()) {
        state.counters["late_ms_p50"] = late[late.size() / 2];
        state.counters["late_ms_p99"] = late[std::min(late.size() - 1, late.size() * 99 / 100)];
        state.counters["late_ms_max"] = late.back();
    }
    b.defs.timers[0].n2 = 10;
}
BENCHMARK(BM_RealTimeTimerLateness)->Arg(10)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealTimeTimerLateness)->Arg(100)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealTimeTimerLateness)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
