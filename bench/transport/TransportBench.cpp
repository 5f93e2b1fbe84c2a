// Round trips of a 48-octet 'Data Request' through the 'TCP/IP Control' transceiver to a UDP echo
// and back as a 'Data Indication', beside a plain socket ping-pong to the same echo; counts the
// heap allocations per round trip.
#include "bench/support/AllocCounter.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"
#include "transport/transceivers/IPControlTransceiver.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A UDP echo in C on 127.0.0.1, on its own thread.
class CUdpEcho
{
public:
    CUdpEcho()
    {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            char buf[2048];
            for (;;) {
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                const ssize_t n = recvfrom(m_socket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
                if (n <= 0) return;
                if (n == 4 && std::string(buf, 4) == "quit") return;
                sendto(m_socket, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fl);
            }
        });
    }
    ~CUdpEcho()
    {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(m_port));
        sendto(s, "quit", 4, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        close(s);
        m_thread.join();
        close(m_socket);
    }
    int Port() const { return m_port; }

private:
    int m_socket;
    int m_port;
    std::thread m_thread;
};

void SetAddr(CZuDV* v, const char* member, int port)
{
    CZuDV* a = ZuMakeMbr(v, member);
    ZuSetMbrInt(a, "Family", 2);
    const BYTE lo[4] = {127, 0, 0, 1};
    ZuSetMbrOctets(a, "IP Address", lo, 4);
    ZuSetMbrInt(a, "Port", port);
}

void BM_DataRequestToIndication(benchmark::State& state)
{
    CUdpEcho echo;
    CIPControlTransceiver xcvr;
    CZuPCO::CTransceiver::CStateMap states;
    xcvr.On(states, nullptr, 1, nullptr);
    CZuIPControlTypes& types = CZuIPControlTypes::Get();
    std::unique_ptr<CZuDV> open(types.GetPrimitive(ipcOpenRequest)->CreateDV(0, nullptr, -1));
    ZuSetMbrInt(open.get(), "Protocol", 17);
    SetAddr(open.get(), "Local Address", 0);
    xcvr.TX(states, nullptr, open.get(), nullptr, 0);
    BOOL activity = FALSE, kept = FALSE;
    std::unique_ptr<CZuDV> confirm(xcvr.RX(states, 0, 0, &activity, &kept));
    CSockAddr local;
    local.SetFamily(2);
    const int localPort = static_cast<int>(ZuIntOf(ZuMbr(ZuMbr(confirm.get(), "Local Address"), "Port")));
    std::unique_ptr<CZuDV> data(types.GetPrimitive(ipcDataRequest)->CreateDV(0, nullptr, -1));
    ZuSetMbrInt(data.get(), "Protocol", 17);
    SetAddr(data.get(), "Local Address", localPort);
    SetAddr(data.get(), "Remote Address", echo.Port());
    const std::string payload(48, 'x');
    ZuSetMbrOctets(data.get(), "Data", reinterpret_cast<const BYTE*>(payload.data()), 48);
    CArrayEx<int> fds;
    xcvr.GetWaitHandles(states, fds);
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    // Warm up: the reused indication and the socket's structures are made once.
    for (int i = 0; i < 10; ++i) {
        xcvr.TX(states, nullptr, data.get(), nullptr, 8);
        CZuDV* v = nullptr;
        while (!(v = xcvr.RX(states, 0, 0x80, &activity, &kept)))
            poll(p, 2, 100);
    }
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        xcvr.TX(states, nullptr, data.get(), nullptr, 8);
        CZuDV* v = nullptr;
        while (!(v = xcvr.RX(states, 0, 0x80, &activity, &kept)))
            poll(p, 2, 100);
        benchmark::DoNotOptimize(v);
    }
    state.counters["allocs/rt"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - before) / static_cast<double>(state.iterations()));
    xcvr.Off(states, nullptr);
}
BENCHMARK(BM_DataRequestToIndication)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RawSocketPingPong(benchmark::State& state)
{
    CUdpEcho echo;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(echo.Port()));
    char buf[2048];
    const std::string payload(48, 'x');
    for (auto _ : state) {
        sendto(s, payload.data(), 48, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        const ssize_t n = recv(s, buf, sizeof buf, 0);
        benchmark::DoNotOptimize(n);
    }
    close(s);
}
BENCHMARK(BM_RawSocketPingPong)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
