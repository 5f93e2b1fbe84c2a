// Round trips of a 48-octet PDU through an emulator transceiver: TX as a data event on link 36
// to an emulator stand-in written in C that echoes data events (and acknowledges each on the
// control link), and back through RX as a decoded value. Compare with BM_DataRequestToIndication
// (the 'TCP/IP Control' round trip of a UDP datagram).
#include "bench/support/AllocCounter.h"
#include "datatypes/model/DTDKinds.h"
#include "stack/registry/DataTypeRegistry.h"
#include "transport/emulator/EmulatorTransceivers.h"
#include "transport/net/ValueAccess.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

bool ReadAll(int fd, void* buffer, size_t length)
{
    auto* p = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t n = recv(fd, p, length, 0);
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// The emulator stand-in: a control link answered with all links and host 1, traffic links whose
// data events come back as they are, each acknowledged on the control link.
class CEchoEmulator
{
public:
    CEchoEmulator()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        listen(m_listener, 4);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CEchoEmulator()
    {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        int control = -1;
        std::vector<std::thread> traffic;
        for (;;) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0) break;
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            unsigned char greeting[7 + 255];
            if (!ReadAll(fd, greeting, 7) || !ReadAll(fd, greeting + 7, greeting[6])) {
                close(fd);
                continue;
            }
            if (greeting[2] == 3) {
                control = fd;
                unsigned char answer[8 + 1040] = {};
                const uint32_t header[2] = {17, 1040};
                std::memcpy(answer, header, 8);
                std::memset(answer + 8, 0xFF, 16); // every link available and sending
                answer[8 + 16] = 1;                // one host
                answer[8 + 20] = 1;                // host 1
                send(fd, answer, sizeof answer, MSG_NOSIGNAL);
            } else {
                uint32_t uid;
                std::memcpy(&uid, greeting + 7, 4);
                traffic.emplace_back([fd, uid, &control] {
                    unsigned char event[8 + 16384];
                    for (;;) {
                        if (!ReadAll(fd, event, 8)) break;
                        uint32_t length;
                        std::memcpy(&length, event + 4, 4);
                        if (length > 16384 || !ReadAll(fd, event + 8, length)) break;
                        send(fd, event, 8 + length, MSG_NOSIGNAL);
                        const uint32_t ack[4] = {22, 8, uid, 1};
                        if (control >= 0) send(control, ack, sizeof ack, MSG_NOSIGNAL);
                    }
                    close(fd);
                });
            }
        }
        for (std::thread& t : traffic)
            t.join();
        if (control >= 0) close(control);
    }

    int m_listener;
    int m_port = 0;
    std::thread m_thread;
};

void BM_EmulatorTXToRX(benchmark::State& state)
{
    CEchoEmulator emulator;
    CAtZuDataIfaceClient client(CSockAddr("127.0.0.1", emulator.Port()), CATCProvider::kSecondLinks);
    CAtZuTransceiverEncDV transceiver(&client, 36, CZuIdentified("HTTP/2 Service"), "Host Id");
    std::vector<std::unique_ptr<CZuDTD>> owned;
    auto* frame = new CZuDTDStruct;
    owned.emplace_back(frame);
    auto* host = new CZuDTDInteger(FALSE, 8, TRUE, 0);
    owned.emplace_back(host);
    auto* len = new CZuDTDInteger(FALSE, 16, TRUE, 0);
    owned.emplace_back(len);
    auto* body = new CZuDTDOctetStr;
    owned.emplace_back(body);
    frame->AddMbr(CZuIdentified("Host Id"), host, FALSE, nullptr);
    frame->AddMbr(CZuIdentified("Len"), len, FALSE, nullptr);
    frame->AddSizedMbr(CZuIdentified("Body"), body, "Len", nullptr);
    {
        CZuDataTypeRegistry reg;
        CArrayEx<CZuPCO::CTransceiver*> list;
        list.Add(&transceiver);
        CZuPCO* pco = reg.AddPCO("EMU", CZuIdentified("Emu"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 950, 950),
                                 CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), list,
                                 CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                                 CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        reg.RegisterType(CZuIdentified("Frame"), frame, 0x30, pco);

        CZuPCO::CTransceiver::CStateMap states;
        if (!transceiver.On(states, nullptr, 1, nullptr)) {
            state.SkipWithError("the emulator transceiver did not switch on");
            return;
        }
        std::unique_ptr<CZuDV> pdu = frame->CreateDV(0x23, nullptr, 0);
        ZuSetMbrInt(pdu.get(), "Host Id", 1);
        const std::string text(45, 'p'); // 48 octets with host and length
        ZuSetMbrOctets(pdu.get(), "Body", reinterpret_cast<const BYTE*>(text.data()), 45);
        ZuSetMbrInt(pdu.get(), "Len", 45);
        uint64_t allocs = 0;
        int64_t trips = 0;
        for (auto _ : state) {
            const uint64_t before = BenchAllocCount();
            transceiver.TX(states, nullptr, pdu.get(), nullptr, CAtZuTransceiverBase::txWait);
            std::unique_ptr<CZuDV> back(transceiver.RX(states, 1000, 0x80, nullptr, nullptr));
            if (!back) {
                state.SkipWithError("no echo");
                break;
            }
            allocs += BenchAllocCount() - before;
            ++trips;
        }
        if (trips > 0) state.counters["allocs/trip"] = static_cast<double>(allocs) / static_cast<double>(trips);
        client.Close();
    }
}
BENCHMARK(BM_EmulatorTXToRX)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
