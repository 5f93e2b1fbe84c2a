// The processor share of an idle real-time run whose only instance waits at a Receive block,
// with the receiving transceiver's descriptor in the wait list (idle passes wait in slices of up
// to 50 ms) and with a transceiver that has no descriptor (idle passes keep stepping the clock
// 1 ms at a time, as every idle run did before), in the same binary and run.
#include "engine/core/Engine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class CDescriptorTransceiver : public CZuPCO::CTransceiver
{
public:
    explicit CDescriptorTransceiver(int fd) : CTransceiver(CZuIdentified("Fake")), m_fd(fd) {}
    void GetWaitHandles(CStateMap&, CArrayEx<int>& descriptors) override
    {
        if (m_fd >= 0) descriptors.Add(m_fd);
    }

private:
    int m_fd;
};

// Waits at a Receive block (nothing due) until the run has lasted lengthMs.
class CReceiveWaitEngine : public CZuEngine
{
public:
    int64_t lengthMs = 0;
    int64_t passes = 0;
    DWORD ScheduleInstances(int64_t&) override
    {
        ++passes;
        return GetRunElapsedMs() >= lengthMs ? 0 : 4;
    }
    CZuDV* ReceivePDU(const CArrayEx<CZuPCO::CTransceiver*>&, const CArrayEx<CZuPCO*>&, CZuFormatted&, CZuPCO** pco,
                      DWORD* a, DWORD* b, BOOL* activity, BOOL* owned) override
    {
        *pco = nullptr;
        *a = *b = 0;
        *activity = FALSE;
        *owned = TRUE;
        return nullptr;
    }
};

int64_t g_polls = 0;
int32_t CountPoll(void*, int32_t, const CZuScriptPos*)
{
    ++g_polls;
    return 0;
}

void IdleReceive(benchmark::State& state, bool descriptor)
{
    int fds[2];
    if (pipe(fds) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    for (auto _ : state) {
        CDescriptorTransceiver t(descriptor ? fds[0] : -1);
        CZuRunTransceivers set;
        CReceiveWaitEngine engine;
        engine.lengthMs = state.range(0) * 1000;
        engine.SetTransceiverSet(&set);
        engine.SetCallbacks(nullptr, &CountPoll, nullptr, nullptr);
        CArrayEx<CZuPCO::CTransceiver*> receive;
        receive.Add(&t);
        CArrayEx<CZuPCO*> bottom;
        bottom.Add(nullptr);
        CArrayEx<int> waits;
        t.GetWaitHandles(set.states, waits);
        g_polls = 0;
        engine.StartClock(CZuEngine::Tick(), 0);
        const double cpu0 = ThreadCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        engine.RunFlowchart(nullptr, receive, bottom, waits);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent"] = 100.0 * (ThreadCpuSeconds() - cpu0) / wall;
        state.counters["polls_per_s"] = static_cast<double>(g_polls) / wall;
        state.counters["passes_per_s"] = static_cast<double>(engine.passes) / wall;
        engine.SetTransceiverSet(nullptr);
    }
    close(fds[0]);
    close(fds[1]);
}

void BM_IdleReceiveWithDescriptor(benchmark::State& state)
{
    IdleReceive(state, true);
}
BENCHMARK(BM_IdleReceiveWithDescriptor)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleReceiveWithoutDescriptor(benchmark::State& state)
{
    IdleReceive(state, false);
}
BENCHMARK(BM_IdleReceiveWithoutDescriptor)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
