// The hello extension lists: decoding and re-encoding ("Preserve") the extension block of an
// openssl 3.0 TLS 1.3 Client Hello (13 extensions), and building the TLS Handshake PCO with all
// extension elements.
#include "bench/support/AllocCounter.h"
#include "tests/ip/TLSHelloExtensionsSupport.h"

#include "fieldtypes/wrappers/Padded.h"
#include "foundation/bits/TextStyle.h"

#include <benchmark/benchmark.h>

using namespace tlstest;

namespace {

const char* const kClientHelloBlock =
    "00b700000011000f00000c6578616d706c652e74657374000b000403000102000a00160014001d0017001e00190018010001"
    "01010201030104002300000005000501000000000010000e000c02683208687474702f312e310016000000170000000d001e"
    "001c040305030603080708080809080a080b080408050806040105010601002b0003020304002d0002010100330026002400"
    "1d0020abb43d23d5076a5b839c552c14dccc577c7bb3ccd164e60d983457417d0cd939";

void BM_DecodeClientHelloExtensions(benchmark::State& state)
{
    const Bytes block = iptest::Hex(kClientHelloBlock);
    const CZuDTD* list = Shared().Client();
    if (!DecodeList(list, block).errors.empty()) {
        state.SkipWithError("the block does not decode");
        return;
    }
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        CDecoded d = DecodeList(list, block);
        benchmark::DoNotOptimize(d.val.get());
    }
    state.counters["allocs/block"] =
        static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeClientHelloExtensions)->Unit(benchmark::kMicrosecond);

void BM_EncodeClientHelloExtensions(benchmark::State& state)
{
    const Bytes block = iptest::Hex(kClientHelloBlock);
    CDecoded d = DecodeList(Shared().Client(), block);
    if (Encode(d.val.get(), ZU_CODE_PRESERVE) != block) {
        state.SkipWithError("the block does not re-encode");
        return;
    }
    for (auto _ : state) {
        Bytes out = Encode(d.val.get(), ZU_CODE_PRESERVE);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodeClientHelloExtensions)->Unit(benchmark::kMicrosecond);

// The TLS Handshake step alone, on a family built once beforehand per iteration (not timed).
void BM_BuildTLSHandshake(benchmark::State& state)
{
    ZuSetTextStyle(1);
    CZuDTDInteger suites(FALSE, 16, TRUE, 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto reg = std::make_unique<CZuDataTypeRegistry>(1);
        auto ip = std::make_unique<CPr_IPFamily>(*reg);
        CPr_IPFamily::ConstructIPFamily(*ip, 0);
        state.ResumeTiming();
        ip->BuildTLSHandshake(CArrayEx<CZuPCO::CTransformer*>(), &suites);
        benchmark::DoNotOptimize(ip->m_pTLSServerExtensions);
        state.PauseTiming();
        ip.reset();
        reg.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildTLSHandshake)->Unit(benchmark::kMillisecond);

} // namespace
