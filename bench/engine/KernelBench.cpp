// The kernel's hot paths: block steps per second (instances x blocks per pass, verbosity 0) for
// 1, 1000 and 100000 instances; a Send -> Receive round trip through the kernel and the
// 'TCP/IP Control' transceiver to a Python UDP echo on 127.0.0.1, beside a raw C socket
// ping-pong to the same echo in the same run (counter "vs_raw" is the ratio of the medians; the
// argument is the constraint-check setting of both sides);
// and the pass that grows the bulk-mode hash tables.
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

void InstallSeams()
{
    ZuResetStepSeams();
    ZuGetStepSeams().CompiledDefs = &CCompiledBuilder::DefsOf;
    ZuGetStepSeams().ApplyVarAss = [](CZuKernel&, CZuSDL*, CZuEngine::CUDVarAss&, int32_t, ZuStepSeams::CInstance*,
                                      CZuDV*, CString&, CZuFormatted*) { return 1; };
}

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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SendReceiveRoundTrip(benchmark::State& state)
{
    enginetest::CTestStack& stack = enginetest::Stack();
    ZuSetCurrentRegistry(&stack.provider->GetRegistry());
    InstallSeams();
    const int echoPort = FreeUdpPort();
    const pid_t echo = StartEcho(echoPort);

    CZuKernel kernel;
    kernel.SetProvider(stack.provider);
    kernel.SetVerbosity(0);
    kernel.SetFlags(CZuEngine::flagNoCellPolls);
    // Argument 0 switches the constraint checks of both sides off.
    enginetest::SetSetting(kernel, {"SendSide", "Check constraints"}, state.range(0));
    enginetest::SetSetting(kernel, {"ReceiveSide", "Check constraints"}, state.range(0));
    CZuRunTransceivers set;
    kernel.SetTransceiverSet(&set);
    kernel.SetRunStates(&set.states);
    enginetest::OpenLoopbackUDP(stack.ip, set.states);
    std::unique_ptr<CZuDV> confirm = ZuTestNextReceived(*stack.ip, set.states, 3000);
    const int localPort = confirm ? enginetest::ConfirmedUDPPort(confirm.get()) : 0;

    // Idle -> Send -> Wait; Wait -> Receive -> Send -> Wait.
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle"), wait = b.State("Wait");
    const uint16_t start = b.StateCell(idle);
    const uint16_t send = b.Cell(3, 0, "ping");
    const uint16_t toWait = b.Cell(32, wait);
    const uint16_t waitCell = b.StateCell(wait);
    const uint16_t receive = b.Cell(17, 0, "pong");
    b.Link(start, {send});
    b.Link(send, {toWait});
    b.Link(toWait, {waitCell});
    b.Link(waitCell, {receive});
    b.Link(receive, {send});
    b.defs.messages.resize(1);
    CZuDV* request = CZuIPControlTypes::Get().GetPrimitive(ipcDataRequest)->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(request, "Protocol", 17);
    SetAddr(request, "Local Address", localPort);
    SetAddr(request, "Remote Address", echoPort);
    const std::string payload(32, 'p');
    ZuSetMbrOctets(request, "Data", reinterpret_cast<const BYTE*>(payload.data()),
                   static_cast<uint32_t>(payload.size()));
    b.defs.messages[0].tree.SetValue(request);
    CZuDTD* indication = CZuIPControlTypes::Get().GetPrimitive(ipcDataIndication);
    CZuSDLCompiledOnMessage om;
    om.parms.waitPCOs.Add(stack.control);
    om.filter.Add(CZuGnrlzdPDUType(stack.control, indication));
    b.defs.onMessages.Add(om);
    kernel.StartClock(CZuEngine::Tick(), 0);
    kernel.PrepareRun(b.Model(), 0);

    CArrayEx<CZuPCO::CTransceiver*> receivers;
    receivers.Add(stack.ip);
    CArrayEx<CZuPCO*> bottom;
    bottom.Add(stack.control);
    CArrayEx<int> handles;
    stack.ip->GetWaitHandles(set.states, handles);
    int64_t deadline = 1000;
    kernel.ScheduleInstances(b.Model(), deadline, nullptr, nullptr, 0, 0); // the first ping

    // The raw peer: a plain UDP socket to the same echo.
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(echoPort));
    connect(raw, reinterpret_cast<sockaddr*>(&to), sizeof to);

    std::vector<double> engineUs, rawUs;
    bool failed = !confirm;
    for (auto _ : state) {
        if (failed) break;
        // Engine: the pong of the last ping is analysed (Receive), the next pass sends the ping.
        auto t0 = std::chrono::steady_clock::now();
        CZuDV* datum = nullptr;
        BOOL owned = TRUE;
        const auto giveUp = t0 + std::chrono::seconds(2);
        while (!datum && std::chrono::steady_clock::now() < giveUp) {
            CZuFormatted errors;
            CZuPCO* pco = nullptr;
            DWORD a = 0, bb = 0;
            BOOL activity = FALSE;
            datum = kernel.ReceivePDU(receivers, bottom, errors, &pco, &a, &bb, &activity, &owned);
            if (!datum) {
                std::vector<pollfd> p;
                for (int64_t i = 0; i < handles.GetSize(); ++i)
                    p.push_back(pollfd{handles[i], POLLIN, 0});
                poll(p.data(), p.size(), 100);
            }
        }
        if (!datum) {
            failed = true;
            break;
        }
        std::unique_ptr<CZuDV> hold(owned ? datum : nullptr);
        kernel.GetDecodeCache() = CZuEngine::CDecodeCache();
        kernel.AnalysePDU(datum, stack.control, deadline, 0, 0, 0);
        deadline = 1000;
        kernel.ScheduleInstances(b.Model(), deadline, nullptr, nullptr, 0, 0);
        engineUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());

        // Raw: one ping-pong.
        t0 = std::chrono::steady_clock::now();
        char buf[64];
        ::send(raw, payload.data(), payload.size(), 0);
        pollfd p{raw, POLLIN, 0};
        poll(&p, 1, 2000);
        recv(raw, buf, sizeof buf, 0);
        rawUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    if (failed) state.SkipWithError("no answer from the echo");
    const double e = Median(engineUs), r = Median(rawUs);
    state.counters["engine_median_us"] = e;
    state.counters["raw_median_us"] = r;
    state.counters["vs_raw"] = r > 0 ? e / r : 0;
    close(raw);
    stack.ip->Off(set.states, nullptr);
    kernel.SetTransceiverSet(nullptr);
    kernel.SetRunStates(nullptr);
    kill(echo, SIGTERM);
    waitpid(echo, nullptr, 0);
    ZuResetStepSeams();
}
BENCHMARK(BM_SendReceiveRoundTrip)->Arg(1)->Arg(0)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
