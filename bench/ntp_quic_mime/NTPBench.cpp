// NTP messages: decoding and encoding of a version 4 client request (48 octets), a server answer
// with an NTS-sized tail of three extension fields, and a private message of five items; the
// whole construction of the provider set with the NTP, QUIC and MIME steps under the
// application's flags. Each reports its heap allocations per iteration.
#include "../support/AllocCounter.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"

#include "datatypes/paths/ValRef.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct CNTPBenchSet
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_NTP ntp{ip};
    CNTPBenchSet()
    {
        ntp.BuildDefinitions();
        reg.Finish();
    }
    const CZuDTD* Type(int32_t i) const { return ntp.m_pNTP->GetRegisteredType(i)->GetType(); }
};

CNTPBenchSet& Set()
{
    static CNTPBenchSet set;
    return set;
}

Bytes Request()
{
    Bytes b(48, 0);
    b[0] = 0x23, b[2] = 6, b[3] = 0xEC;
    b[40] = 0xE9, b[41] = 0x1A, b[42] = 0x2B, b[43] = 0x3C, b[44] = 0x80;
    return b;
}

Bytes NTSAnswer()
{
    Bytes b = Request();
    b[0] = 0x24, b[1] = 2;
    for (int length : {36, 104, 40}) {
        const Bytes field = {0x01, 0x04, 0x00, static_cast<uint8_t>(length)};
        b.insert(b.end(), field.begin(), field.end());
        b.insert(b.end(), static_cast<size_t>(length - 4), 0x5A);
    }
    return b;
}

Bytes PrivateItems()
{
    Bytes b = {0x97, 0x01, 0x03, 0x00, 0x00, 0x05, 0x00, 0x20};
    b.insert(b.end(), 5 * 32, 0x11);
    return b;
}

const Bytes& Sample(int64_t which)
{
    static const Bytes samples[] = {Request(), NTSAnswer(), PrivateItems()};
    return samples[which];
}

int32_t TypeOf(int64_t which)
{
    return which == 2 ? 1 : 0;
}

void BM_NTPDecode(benchmark::State& state)
{
    const Bytes& msg = Sample(state.range(0));
    const CZuDTD* type = Set().Type(TypeOf(state.range(0)));
    const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
        int32_t pos = 0;
        type->DecodeValSpecific(v.get(), bits, pos, 0);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - before), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_NTPDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_NTPEncode(benchmark::State& state)
{
    const Bytes& msg = Sample(state.range(0));
    const CZuDTD* type = Set().Type(TypeOf(state.range(0)));
    const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
    std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
    int32_t pos = 0;
    type->DecodeValSpecific(v.get(), bits, pos, 0);
    // Each message is a new one: a field that changes every time (the transmit time, the
    // sequence number) drops the cached encoding, as a poll does.
    CZuValPath changing;
    ZuSplitValPathText(state.range(0) == 2 ? "Sequence number" : "Transmit Timestamp.Fraction", changing);
    const CZuDVRef field = CZuDVRef(v.get(), 0).GetRefByPath(changing);
    int64_t n = 0;
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        field.SetVal(++n & 0x7F);
        CZuBitString out;
        type->EncodeValSpecific(v.get(), out, 0);
        benchmark::DoNotOptimize(out.GetLengthInBits());
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - before), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_NTPEncode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The provider set built and pruned as the application builds it (DNS and HTTP are not there yet).
void BM_ProviderConstruction(benchmark::State& state)
{
    ZuInstallNTPQUICMIMEBuilders();
    for (auto _ : state) {
        CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication);
        benchmark::DoNotOptimize(provider.GetRegistry().GetPCOCount());
    }
}
BENCHMARK(BM_ProviderConstruction)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
