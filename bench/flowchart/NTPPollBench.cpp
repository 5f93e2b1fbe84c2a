// An NTP poll run by the kernel: a compiled flowchart (Idle -> Send -> Wait; Wait -> Receive ->
// Send) whose Send carries a version 4 client request in a 'TCP/IP Control' "Data Request" to a C
// NTP responder on 127.0.0.1, and whose Receive takes the answer. Beside it, in the same run, a
// raw C socket sends the same request to the same responder and waits for the answer. Counters:
// the medians of both round trips and their ratio "vs_raw" (the goal is at most 2); the argument
// is the constraint-check setting of the run.
#include "../engine/KernelRoundTrip.h"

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

void BM_NTPPollRoundTrip(benchmark::State& state)
{
    ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    CResponder responder;
    // A version 4 client request.
    std::string payload(48, '\0');
    payload[0] = 0x23;
    payload[40] = static_cast<char>(0xE9);
    kernelbench::RoundTrip(state, responder.Port(), payload, "NTP request", "NTP answer");
}
BENCHMARK(BM_NTPPollRoundTrip)->Arg(1)->Arg(0)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
