// An NTP poll run by the kernel: a compiled flowchart (Idle -> Send -> Wait; Wait -> Receive ->
// Send) whose Send carries a version 4 client request in a 'TCP/IP Control' "Data Request" to a C
// NTP responder on 127.0.0.1, and whose Receive takes the answer. Beside it, in the same run, a
// raw C socket sends the same request to the same responder and waits for the answer. Counters:
// the medians of both round trips and their ratio "vs_raw" (the goal is at most 2); the argument
// is the constraint-check setting of the run.
#include "../../tests/engine/CompiledBuilder.h"
#include "../../tests/engine/EngineTestStack.h"
#include "tests/engine/LoopbackAddress.h"

#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kerneltest;

namespace {

void InstallSeams()
{
    ZuResetStepSeams();
    ZuGetStepSeams().CompiledDefs = &CCompiledBuilder::DefsOf;
    ZuGetStepSeams().ApplyVarAss = [](CZuKernel&, CZuSDL*, CZuEngine::CUDVarAss&, int32_t, ZuStepSeams::CInstance*,
                                      CZuDV*, CString&, CZuFormatted*) { return 1; };
}

// A C NTP responder on 127.0.0.1: every request of 48 octets or more gets a 48-octet server
// answer (mode 4, stratum 8, the request's transmit time as originate time). It ends when its
// stop flag is set.
class CResponder
{
public:
    CResponder()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CResponder()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t in[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(m_fd, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 48) continue;
            uint8_t out[48] = {0x24, 8, 6, 0xE7};
            std::memcpy(out + 24, in + 40, 8); // originate = the request's transmit time
            std::memcpy(out + 32, in + 40, 8);
            std::memcpy(out + 40, in + 40, 8);
            sendto(m_fd, out, sizeof out, 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_NTPPollRoundTrip(benchmark::State& state)
{
    enginetest::CTestStack& stack = enginetest::Stack();
    ZuSetCurrentRegistry(&stack.provider->GetRegistry());
    InstallSeams();
    CResponder responder;
    const int echoPort = responder.Port();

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
    const uint16_t send = b.Cell(3, 0, "NTP request");
    const uint16_t toWait = b.Cell(32, wait);
    const uint16_t waitCell = b.StateCell(wait);
    const uint16_t receive = b.Cell(17, 0, "NTP answer");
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
    // A version 4 client request.
    std::string payload(48, '\0');
    payload[0] = 0x23;
    payload[40] = static_cast<char>(0xE9);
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

    // The raw peer: a plain UDP socket to the same responder.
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
        // Engine: the answer to the last request is analysed (Receive), the next pass sends a request.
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

        // Raw: one request and its answer on a plain socket.
        t0 = std::chrono::steady_clock::now();
        char buf[512];
        ::send(raw, payload.data(), payload.size(), 0);
        pollfd p{raw, POLLIN, 0};
        poll(&p, 1, 2000);
        recv(raw, buf, sizeof buf, 0);
        rawUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    if (failed) state.SkipWithError("no answer from the responder");
    const double e = Median(engineUs), r = Median(rawUs);
    state.counters["engine_median_us"] = e;
    state.counters["raw_median_us"] = r;
    state.counters["vs_raw"] = r > 0 ? e / r : 0;
    close(raw);
    stack.ip->Off(set.states, nullptr);
    kernel.SetTransceiverSet(nullptr);
    kernel.SetRunStates(nullptr);
    ZuResetStepSeams();
}
BENCHMARK(BM_NTPPollRoundTrip)->Arg(1)->Arg(0)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
