// The HTTP/2 service primitive "HTTP2_Data" with a JSON body: encoded as the emulator link sends
// it (the content length filled from the body each time), and a received data event of link 36
// turned into its value by the service transceiver (discrimination and decoding).
#include "tests/http/HTTPProviderSet.h"
#include "transport/emulator/EmulatorTransceivers.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct CService
{
    httptest::CHTTPProviderSet set;
    const CZuPCO* pco = set.provider.GetRegistry().FindPCO("HTTP/2 Service");
    CAtZuTransceiverEncDV* link = dynamic_cast<CAtZuTransceiverEncDV*>(pco->GetTransceivers()[0]);
    std::string event;
    CService()
    {
        // ":status = 200", "content-type: application/json" and its content length, then the body.
        const std::string body = "{\"id\":42,\"name\":\"marlowin\",\"tags\":[\"h2\",\"emu\"],\"ok\":true}";
        const std::string type = "application/json";
        const std::string length = std::to_string(body.size());
        std::string block = "\x88\x0f\x0d" + std::string(1, static_cast<char>(length.size())) + length + "\x0f\x10" +
                            std::string(1, static_cast<char>(type.size())) + type;
        std::string payload = std::string("\x04\x00\x07\x01\x01", 5) + static_cast<char>(block.size() >> 8) +
                              static_cast<char>(block.size()) + block + body;
        event = std::string("\x24\x07\x00\x00", 4) + static_cast<char>(payload.size()) +
                static_cast<char>(payload.size() >> 8) + std::string(2, '\0') + payload;
    }
    std::unique_ptr<CZuDV> Receive() const
    {
        BOOL error = FALSE;
        return link->Data2DV(reinterpret_cast<const BYTE*>(event.data()), static_cast<uint32_t>(event.size()), &error,
                             nullptr);
    }
};

CService& Service()
{
    static CService* s = new CService; // lives to process exit
    return *s;
}

void BM_HTTP2ServiceDataReceive(benchmark::State& state)
{
    CService& s = Service();
    for (auto _ : state) {
        std::unique_ptr<CZuDV> v = s.Receive();
        benchmark::DoNotOptimize(v.get());
    }
    state.counters["primitives/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HTTP2ServiceDataReceive);

void BM_HTTP2ServiceDataEncode(benchmark::State& state)
{
    CService& s = Service();
    std::unique_ptr<CZuDV> v = s.Receive();
    for (auto _ : state) {
        CZuBitString bits;
        v->Encode(bits, 0);
        benchmark::DoNotOptimize(bits.GetLengthInBits());
    }
    state.counters["primitives/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HTTP2ServiceDataEncode);

} // namespace
