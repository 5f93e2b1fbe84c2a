// The kernel's hot paths: block steps per second (instances x blocks per pass, verbosity 0) for
// 1, 1000 and 100000 instances; a Send -> Receive round trip through the kernel and the
// 'TCP/IP Control' transceiver to a Python UDP echo on 127.0.0.1, beside a raw C socket
// ping-pong to the same echo in the same run (counter "vs_raw" is the ratio of the medians; the
// argument is the constraint-check setting of both sides);
// and the pass that grows the bulk-mode hash tables.
#include "KernelRoundTrip.h"

#include "../../tests/engine/CompiledBuilder.h"
#include "../../tests/engine/EngineTestStack.h"
#include "tests/engine/LoopbackAddress.h"

#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kerneltest;

namespace {

constexpr int kBlocks = 8;

using kernelbench::InstallSeams;

// Loop state: kBlocks pass-through blocks, then back to Loop (the step ends at the State cell).
void BM_BlockSteps(benchmark::State& state)
{
    InstallSeams();
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle"), loop = b.State("Loop");
    b.StateCell(idle);
    const uint16_t loopCell = b.StateCell(loop);
    uint16_t prev = loopCell;
    for (int i = 0; i < kBlocks; ++i) {
        const uint16_t c = b.Cell(37, 0, "pass");
        b.Link(prev, {c});
        prev = c;
    }
    const uint16_t back = b.Cell(32, loop);
    b.Link(prev, {back});
    b.Link(back, {loopCell});
    CZuKernel kernel;
    kernel.SetProvider(enginetest::Stack().provider);
    kernel.SetVerbosity(0);
    kernel.SetFlags(CZuEngine::flagNoCellPolls | CZuEngine::flagBulkMode);
    kernel.PrepareRun(b.Model(), 0);
    kernel.GetNullInstance()->m_dwFlags = 0;
    const int64_t n = state.range(0);
    for (int64_t i = 0; i < n; ++i) {
        CZuInstance* inst = kernel.CreateInstance(b.Model(), nullptr);
        inst->SetCell(loopCell);
        inst->m_nStartState = loop;
        inst->m_nStateCell = loopCell;
    }
    for (auto _ : state) {
        int64_t deadline = 1000;
        benchmark::DoNotOptimize(kernel.ScheduleInstances(b.Model(), deadline, nullptr, nullptr, 0, 0));
    }
    // Per instance and pass: the pass-through blocks, the Nextstate and the State cell.
    state.SetItemsProcessed(state.iterations() * n * (kBlocks + 2));
    ZuResetStepSeams();
}
BENCHMARK(BM_BlockSteps)->Arg(1)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A pass that grows the bulk-mode tables to hold n instances (every instance re-filed).
void BM_BulkGrowth(benchmark::State& state)
{
    InstallSeams();
    ZuGetStepSeams().ComputeInstanceKey = [](CZuKernel&, CZuSDL*, const CZuSDLMsgDecodeParmsAndFilters&, CZuPDUNode*,
                                             ZuStepSeams::CInstance* inst, uint32_t& key) {
        key = static_cast<uint32_t>(inst->m_nNumber) * 2654435761u;
        return 1;
    };
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle"), wait = b.State("Wait");
    b.StateCell(idle);
    const uint16_t waitCell = b.StateCell(wait);
    b.Flags(waitCell, 2, {0});
    b.defs.decodeParms1.Add(CZuSDLMsgDecodeParmsAndFilters());
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        CZuKernel kernel;
        kernel.SetProvider(enginetest::Stack().provider);
        kernel.SetVerbosity(0);
        kernel.SetFlags(CZuEngine::flagNoCellPolls);
        kernel.PrepareRun(b.Model(), 0);
        for (int64_t i = 0; i < 10; ++i)
            kernel.CreateInstance(b.Model(), nullptr)->SetCell(waitCell);
        int64_t deadline = 1000;
        kernel.ScheduleInstances(b.Model(), deadline, nullptr, nullptr, 0, 0); // bulk mode on
        for (int64_t i = 10; i < n; ++i)
            kernel.CreateInstance(b.Model(), nullptr)->SetCell(waitCell);
        state.ResumeTiming();
        kernel.ScheduleInstances(b.Model(), deadline, nullptr, nullptr, 0, 0); // grows and re-files
        state.counters["hash_size"] = kernel.GetHashSize();
        state.PauseTiming();
        kernel.ResetRun();
        state.ResumeTiming();
    }
    ZuResetStepSeams();
}
BENCHMARK(BM_BulkGrowth)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Round trip ----

// A Python UDP echo on 127.0.0.1 for at most 120 s.
pid_t StartEcho(int port)
{
    const std::string script = "import socket\ns=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                               "s.bind(('127.0.0.1'," +
                               std::to_string(port) + "))\nwhile True:\n  d,a=s.recvfrom(65536)\n  s.sendto(d,a)\n";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/bin/timeout", "timeout", "120", "/usr/bin/python3", "-c", script.c_str(), nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return pid;
}

void BM_SendReceiveRoundTrip(benchmark::State& state)
{
    ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    const int echoPort = FreeUdpPort();
    const pid_t echo = StartEcho(echoPort);
    kernelbench::RoundTrip(state, echoPort, std::string(32, 'p'), "ping", "pong");
    kill(echo, SIGTERM);
    waitpid(echo, nullptr, 0);
}
BENCHMARK(BM_SendReceiveRoundTrip)->Arg(1)->Arg(0)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
