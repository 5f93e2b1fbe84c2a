// The round trip of a compiled flowchart run by the kernel (Idle -> Send -> Wait; Wait -> Receive
// -> Send -> Wait) whose Send carries the payload in a 'TCP/IP Control' "Data Request" to a UDP
// peer on 127.0.0.1 and whose Receive takes the answer, beside a raw C socket sending the same
// payload to the same peer in the same run, the two in turn. Both time the same interval, from
// before the request is sent to after its answer is taken: the engine's pass that runs the Send
// (the request goes out), the wait for the answer (the peer's turnaround), the answer received
// and analysed (the Receive matches it); the raw socket's send, poll and recv. Counters: both
// medians and their ratio "vs_raw", the medians of this thread's processor time over the same
// intervals ("engine_cpu_us", "raw_cpu_us": the work of each side without the waits), and
// "answers_early" (rounds in which the engine found its
// answer before it had sent its request: 0 when the interval holds the whole round trip); the
// benchmark's argument is the constraint-check setting of both sides.
#pragma once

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
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kernelbench {

inline void InstallSeams()
{
    ZuResetStepSeams();
    ZuGetStepSeams().CompiledDefs = &kerneltest::CCompiledBuilder::DefsOf;
    ZuGetStepSeams().ApplyVarAss = [](CZuKernel&, CZuSDL*, CZuEngine::CUDVarAss&, int32_t, ZuStepSeams::CInstance*,
                                      CZuDV*, CString&, CZuFormatted*) { return 1; };
}

inline double ThreadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline void RoundTrip(benchmark::State& state, int peerPort, const std::string& payload, const char* sendText,
                      const char* receiveText)
{
    using namespace kerneltest;
    enginetest::CTestStack& stack = enginetest::Stack();
    InstallSeams();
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
    const uint16_t send = b.Cell(3, 0, sendText);
    const uint16_t toWait = b.Cell(32, wait);
    const uint16_t waitCell = b.StateCell(wait);
    const uint16_t receive = b.Cell(17, 0, receiveText);
    b.Link(start, {send});
    b.Link(send, {toWait});
    b.Link(toWait, {waitCell});
    b.Link(waitCell, {receive});
    b.Link(receive, {send});
    b.defs.messages.resize(1);
    CZuDV* request = CZuIPControlTypes::Get().GetPrimitive(ipcDataRequest)->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(request, "Protocol", 17);
    SetAddr(request, "Local Address", localPort);
    SetAddr(request, "Remote Address", peerPort);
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

    // The raw peer: a plain UDP socket to the same peer.
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(peerPort));
    connect(raw, reinterpret_cast<sockaddr*>(&to), sizeof to);

    std::vector<double> engineUs, rawUs, engineCpuUs, rawCpuUs;
    bool failed = !confirm;
    int64_t early = 0;
    for (auto _ : state) {
        if (failed) break;
        // Engine: nothing may wait before the request goes out.
        {
            CZuFormatted errors;
            CZuPCO* pco = nullptr;
            DWORD a = 0, bb = 0;
            BOOL activity = FALSE, owned = TRUE;
            if (CZuDV* stale = kernel.ReceivePDU(receivers, bottom, errors, &pco, &a, &bb, &activity, &owned)) {
                ++early;
                if (owned) delete stale;
            }
        }
        // The pass runs the Send (the first one from Idle, later ones after the Receive), the
        // answer is waited for, received and analysed (the Receive).
        auto t0 = std::chrono::steady_clock::now();
        double c0 = ThreadCpuUs();
        deadline = 1000;
        kernel.ScheduleInstances(b.Model(), deadline, nullptr, nullptr, 0, 0);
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
        engineUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        engineCpuUs.push_back(ThreadCpuUs() - c0);

        // Raw: one request and its answer on a plain socket.
        t0 = std::chrono::steady_clock::now();
        c0 = ThreadCpuUs();
        char buf[512];
        ::send(raw, payload.data(), payload.size(), 0);
        pollfd p{raw, POLLIN, 0};
        poll(&p, 1, 2000);
        recv(raw, buf, sizeof buf, 0);
        rawUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        rawCpuUs.push_back(ThreadCpuUs() - c0);
    }
    if (failed) state.SkipWithError("no answer from the peer");
    const double e = Median(engineUs), r = Median(rawUs);
    state.counters["engine_median_us"] = e;
    state.counters["raw_median_us"] = r;
    state.counters["vs_raw"] = r > 0 ? e / r : 0;
    state.counters["answers_early"] = static_cast<double>(early);
    state.counters["engine_cpu_us"] = Median(engineCpuUs);
    state.counters["raw_cpu_us"] = Median(rawCpuUs);
    close(raw);
    stack.ip->Off(set.states, nullptr);
    kernel.SetTransceiverSet(nullptr);
    kernel.SetRunStates(nullptr);
    ZuResetStepSeams();
}

} // namespace kernelbench
