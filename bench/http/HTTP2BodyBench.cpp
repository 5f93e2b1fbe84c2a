// A DATA frame whose body is 10 MB of text in gzip, decoded at the HTTP/2 PCO after the HEADERS
// that name its coding (the body inflated through the HTTP/2 MIME body), beside a plain zlib
// inflate loop over the same octets in the same run.
#include "fieldtypes/compression/Compression.h"
#include "stack/provider/DecodingContext.h"
#include "tests/http/HTTPProviderSet.h"
#include "transport/net/ValueAccess.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <memory>
#include <string>

namespace {

constexpr size_t kSourceOctets = 10u * 1024u * 1024u;

std::string Frame(uint8_t type, uint8_t flags, uint32_t stream, const std::string& payload)
{
    std::string f;
    const auto n = static_cast<uint32_t>(payload.size());
    for (int b = 2; b >= 0; --b)
        f += static_cast<char>(n >> (8 * b));
    f += static_cast<char>(type);
    f += static_cast<char>(flags);
    for (int b = 3; b >= 0; --b)
        f += static_cast<char>(stream >> (8 * b));
    return f + payload;
}

struct CBody
{
    std::string gzip, headers, data;
    CBody()
    {
        std::string text;
        for (int i = 0; text.size() < kSourceOctets; ++i)
            text += "line " + std::to_string(i) + " of a long response body\n";
        text.resize(kSourceOctets);
        CZuOctetString out;
        ZlibCompress(TRUE, CZuBitString(text.data(), static_cast<int>(text.size())), out, nullptr, nullptr, 0, 0, 0);
        gzip.assign(reinterpret_cast<const char*>(out.GetData()), out.GetLengthInBytes());
        const std::string block = std::string("\x88\x00\x10", 3) + "content-encoding" + "\x04" + "gzip";
        headers = Frame(1, 0x04, 1, block);
        data = Frame(0, 0x01, 1, gzip);
    }
};

const CBody& Body()
{
    static CBody b;
    return b;
}

void BM_HTTP2GzipDataBodyAtThePCO(benchmark::State& state)
{
    static httptest::CHTTPProviderSet defs;
    CPr_HTTP* http = ZuGetHTTPProvider();
    const CBody& b = Body();
    const httptest::CTCPPath path(*http, 2, 8080, 1, 40000);
    const CZuPCO* pco = http->m_pcoHTTP2;
    for (auto _ : state) {
        std::unique_ptr<CZuDV> context(http->m_pHTTP2Group->GetGroupType()->CreateDV(3, nullptr, -1).release());
        size_t inflated = 0;
        for (const std::string* unit : {&b.headers, &b.data}) {
            const CZuBitString bits(unit->data(), static_cast<int>(unit->size()));
            const CZuDTD* type = pco->GetRegisteredType(pco->GetTypeDiscrs()[0]->Get(bits, nullptr))->GetType();
            std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1).release());
            CZuCurrentEncocoScope scope(context.get(), 0);
            CZuCurrentPDUNodeScope current(path.tcpNode);
            CZuExceptions errors;
            int32_t at = 0;
            type->Decode(v.get(), bits, at, &errors, 0);
            const auto* data = ZuAsUnionDV(ZuMbr(ZuMbr(v.get(), "Message-Body"), "data"));
            if (const auto* o = data ? ZuAsOctetStrDV(data->GetChosenVal()) : nullptr) inflated = o->GetLengthInBytes();
        }
        if (inflated != kSourceOctets) state.SkipWithError(("inflated " + std::to_string(inflated)).c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSourceOctets));
}
BENCHMARK(BM_HTTP2GzipDataBodyAtThePCO)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainZlibInflateLoop(benchmark::State& state)
{
    const CBody& b = Body();
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, 16 + MAX_WBITS);
        std::string out;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.gzip.data()));
        z.avail_in = static_cast<uInt>(b.gzip.size());
        int rc = Z_OK;
        while (rc == Z_OK) {
            const size_t have = out.size();
            out.resize(have + ZU_INFLATE_STEP);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
            z.avail_out = ZU_INFLATE_STEP;
            rc = inflate(&z, Z_NO_FLUSH);
            out.resize(have + ZU_INFLATE_STEP - z.avail_out);
        }
        inflateEnd(&z);
        if (out.size() != kSourceOctets) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSourceOctets));
}
BENCHMARK(BM_PlainZlibInflateLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
