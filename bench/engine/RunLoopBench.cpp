// Run-loop benchmarks: the processor time of an idle run (a timer due in 60 s, and a run whose
// only waiting instance waits at a Receive block) beside that of bare 1 ms sleeps, a million
// virtual-time passes 1 ms apart, and the cost of one log event into a callback that does nothing.
#include "../../tests/engine/EngineTestStack.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <poll.h>
#include <sys/resource.h>

using namespace enginetest;

namespace {

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// An engine whose passes wait: until the run has lasted `length`, each pass asks to wait until
// `due` (a timer) or leaves the deadline as it is (a Receive block waiting).
class CIdleEngine : public CZuEngine
{
public:
    int64_t lengthMs = 0;
    bool timer = true;
    int64_t passes = 0;
    DWORD ScheduleInstances(int64_t& deadline) override
    {
        ++passes;
        if (GetRunElapsedMs() >= lengthMs) return 0;
        if (timer) deadline = std::min<int64_t>(deadline, lengthMs * 1000);
        return 4;
    }
};

int64_t g_polls = 0;
int32_t CountPoll(void*, int32_t, const CZuScriptPos*)
{
    ++g_polls;
    return 0;
}

void IdleRun(benchmark::State& state, bool timer)
{
    const int64_t seconds = state.range(0);
    for (auto _ : state) {
        CIdleEngine engine;
        engine.lengthMs = seconds * 1000;
        engine.timer = timer;
        engine.SetCallbacks(nullptr, &CountPoll, nullptr, nullptr);
        g_polls = 0;
        engine.StartClock(CZuEngine::Tick(), 0);
        const double cpu0 = ThreadCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        engine.RunFlowchart(nullptr, CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO*>(), CArrayEx<int>());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = ThreadCpuSeconds() - cpu0;
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        state.counters["polls_per_s"] = static_cast<double>(g_polls) / wall;
        state.counters["passes_per_s"] = static_cast<double>(engine.passes) / wall;
    }
}

void BM_IdleRunTimerDue(benchmark::State& state)
{
    IdleRun(state, true);
}
BENCHMARK(BM_IdleRunTimerDue)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleRunReceiveWaiting(benchmark::State& state)
{
    IdleRun(state, false);
}
BENCHMARK(BM_IdleRunReceiveWaiting)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// For comparison: a thread that does nothing but sleep 1 ms at a time in poll(), as the idle run
// loop does between 1 ms clock steps when a receiving transceiver has no descriptor to wait on
// (the machine's cost of such a wait).
void BM_BareOneMsSleeps(benchmark::State& state)
{
    for (auto _ : state) {
        const double cpu0 = ThreadCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        const auto end = wall0 + std::chrono::seconds(state.range(0));
        while (std::chrono::steady_clock::now() < end)
            poll(nullptr, 0, 1);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent"] = 100.0 * (ThreadCpuSeconds() - cpu0) / wall;
    }
}
BENCHMARK(BM_BareOneMsSleeps)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Passes 1 ms apart in virtual time.
class CVirtualEngine : public CZuEngine
{
public:
    int64_t left = 0;
    DWORD ScheduleInstances(int64_t& deadline) override
    {
        if (--left < 0) return 0;
        deadline = std::min<int64_t>(deadline, (GetClock() / 1000 + 1) * 1000);
        return 4;
    }
};

void BM_VirtualPasses(benchmark::State& state)
{
    for (auto _ : state) {
        CVirtualEngine engine;
        engine.SetFlags(CZuEngine::flagVirtualTime);
        engine.left = state.range(0);
        engine.StartClock(CZuEngine::Tick(), 0);
        engine.RunFlowchart(nullptr, CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO*>(), CArrayEx<int>());
        benchmark::DoNotOptimize(engine.GetClock());
        if (engine.GetClock() != state.range(0) * 1000) state.SkipWithError("clock off");
    }
}
BENCHMARK(BM_VirtualPasses)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LogEventNullCallback(benchmark::State& state)
{
    CZuEngine engine;
    engine.SetProvider(Stack().provider);
    engine.SetCallbacks([](void*, const CZuEngine::CEvent&) {}, nullptr, nullptr, nullptr);
    const CZuFormatted text("Sleeping for 10 ms...");
    const CZuScriptPos pos(CZuSDLCellCoords(0, 1, 2), 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.LogEvent(3, &pos, text, 10, 0, CString(), CString(), -1, -1, -1, nullptr));
}
BENCHMARK(BM_LogEventNullCallback);

void BM_LogEventNoCallback(benchmark::State& state)
{
    CZuEngine engine;
    const CZuFormatted text("x");
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.LogEvent(16, nullptr, text, -1, 0, CString(), CString(), -1, -1, -1, nullptr));
}
BENCHMARK(BM_LogEventNoCallback);

} // namespace
