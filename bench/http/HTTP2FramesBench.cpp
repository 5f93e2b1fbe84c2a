// HTTP/2 frames decoded at the HTTP/2 PCO against one live connection record, beside tshark
// reading the same frames from a capture file in the same run: 10,000 requests (HEADERS with
// indexed and literal fields, the literals entering the dynamic table) and their responses
// (HEADERS and a DATA frame of 200 octets), cut by the length callback and decoded in turn.
#include "BenchCapture.h"
#include "stack/provider/DecodingContext.h"
#include "tests/http/HTTPProviderSet.h"
#include "tests/http/HTTPSegCutter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kRequests = 10000;

std::string H2Frame(uint8_t type, uint8_t flags, uint32_t stream, const std::string& payload)
{
    std::string f;
    const uint32_t n = static_cast<uint32_t>(payload.size());
    f += static_cast<char>(n >> 16);
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n);
    f += static_cast<char>(type);
    f += static_cast<char>(flags);
    for (int b = 3; b >= 0; --b)
        f += static_cast<char>(stream >> (8 * b));
    return f + payload;
}

// A literal with incremental indexing and a literal name (no Huffman).
std::string Literal(const std::string& name, const std::string& value)
{
    return std::string("\x40", 1) + static_cast<char>(name.size()) + name + static_cast<char>(value.size()) + value;
}

struct CStreams
{
    std::string client, server;
    int frames = 0, headers = 0;
    CStreams()
    {
        client = std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + H2Frame(4, 0, 0, "");
        server = H2Frame(4, 0, 0, "") + H2Frame(4, 1, 0, "");
        frames = 3;
        for (int i = 0; i < kRequests; ++i) {
            const uint32_t id = 1 + 2 * static_cast<uint32_t>(i);
            // :method GET, :scheme http, :path /, a literal :authority, one new literal per request.
            const std::string block =
                std::string("\x82\x86\x84", 3) + "\x41\x0b" + "example.org" + Literal("x-request", std::to_string(i));
            client += H2Frame(1, 0x05, id, block);
            std::string response("\x88", 1);
            response += Literal("x-served", std::to_string(i));
            server += H2Frame(1, 0x04, id, response);
            server += H2Frame(0, 0x01, id, std::string(200, 'b'));
            frames += 3;
            headers += 5 + 2;
        }
    }
};

const CStreams& Streams()
{
    static CStreams s;
    return s;
}

// Cuts and decodes one direction; answers the frames that decoded without error.
int DecodeDirection(CPr_HTTP& http, const std::string& stream, CZuDV* context, CZuPDUNode* node)
{
    const CZuPCO* pco = http.m_pcoHTTP2;
    int good = 0;
    CZuBitString bits(stream.data(), static_cast<int>(stream.size()));
    int32_t pos = 0;
    while (static_cast<UINT>(pos) < bits.GetLengthInBits()) {
        int32_t next = pos;
        if (ZuHTTPSegScan(bits, next) != 2) break;
        CZuBitString unit;
        bits.ExtractBits(static_cast<UINT>(pos), unit, static_cast<UINT>(next - pos));
        pos = next;
        const int32_t idx = pco->GetTypeDiscrs()[0]->Get(unit, nullptr);
        if (idx < 0) continue;
        const CZuDTD* type = pco->GetRegisteredType(idx)->GetType();
        std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1).release());
        CZuCurrentEncocoScope scope(context, 0);
        CZuCurrentPDUNodeScope current(node);
        CZuExceptions errors;
        int32_t at = 0;
        type->Decode(v.get(), unit, at, &errors, 0);
        if (errors.GetSize() == 0) ++good;
    }
    return good;
}

void BM_HTTP2FramesDecodeAtThePCO(benchmark::State& state)
{
    static httptest::CHTTPProviderSet defs;
    CPr_HTTP* http = ZuGetHTTPProvider();
    const CStreams& s = Streams();
    const httptest::CTCPPath toServer(*http, 1, 40000, 2, 8080), toClient(*http, 2, 8080, 1, 40000);
    for (auto _ : state) {
        std::unique_ptr<CZuDV> context(http->m_pHTTP2Group->GetGroupType()->CreateDV(3, nullptr, -1).release());
        const int good = DecodeDirection(*http, s.client, context.get(), toServer.tcpNode) +
                         DecodeDirection(*http, s.server, context.get(), toClient.tcpNode);
        // Every frame and the preface.
        if (good != s.frames + 1) state.SkipWithError(("decoded " + std::to_string(good)).c_str());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(s.frames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["headers/s"] =
        benchmark::Counter(static_cast<double>(s.headers), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HTTP2FramesDecodeAtThePCO)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TsharkReadsTheSameFrames(benchmark::State& state)
{
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    const CStreams& s = Streams();
    const std::string path = benchcap::WriteCapture(s.client, s.server, 16384);
    if (path.empty()) {
        state.SkipWithError("no capture file");
        return;
    }
    const std::string cmd = "tshark -r " + path +
                            " -o tcp.desegment_tcp_streams:TRUE -d tcp.port==8080,http2 -T fields"
                            " -e http2.type -e http2.header.name -e http2.header.value";
    for (auto _ : state)
        if (benchcap::CountLines(cmd) == 0) state.SkipWithError("tshark read nothing");
    std::remove(path.c_str());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(s.frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TsharkReadsTheSameFrames)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
