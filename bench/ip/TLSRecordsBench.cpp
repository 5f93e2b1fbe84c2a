// TLS records of one connection cut out of a TCP stream and decoded through the record layers up
// to the application PCO: the time per record over 10^2, 10^3 and 10^4 records must stay flat
// (the connection's sequence number advances with every record; nothing grows per record).
#include "tests/ip/TLSTestFamily.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/tls/RecordCipher.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "stack/provider/DecodingContext.h"

#include <benchmark/benchmark.h>

using namespace iptest;

namespace {

CZuDV* g_pConnection = nullptr;

CZuDVStruct* Connection(CZuDV*, int32_t, CZuPDUNode*, BOOL, BOOL* byClient)
{
    if (byClient) *byClient = TRUE;
    return dynamic_cast<CZuDVStruct*>(g_pConnection);
}

void BM_TLSRecordsOfOneConnection(benchmark::State& state)
{
    const int64_t count = state.range(0);
    CTLSFamily f;
    ZuSetTLSGetConnectionHook(&Connection);
    Bytes stream;
    for (int64_t i = 0; i < count; ++i) {
        // Handshake and application records in turn, 100 octets of data each.
        const uint8_t type = i % 4 == 0 ? 22 : 23;
        const Bytes rec = {type, 3, 3, 0, 100};
        stream.insert(stream.end(), rec.begin(), rec.end());
        stream.insert(stream.end(), 100, static_cast<uint8_t>('a' + i % 26));
    }
    const CZuBitString bits(stream.data(), static_cast<int>(stream.size()));
    std::unique_ptr<CZuDV> ctx(f.ip.m_pTLSGroup->GetGroupType()->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
    auto* st = static_cast<CZuDVStructured*>(ctx.get());
    auto* conns = dynamic_cast<CZuDVArray*>(st->GetOrCreateSubVal(st->FindMbrIdx("Connections"), ZU_DV_MBR_DEFAULTS));
    conns->SetSize(1);
    g_pConnection = conns->GetElement(0);
    auto* conn = static_cast<CZuDVStructured*>(g_pConnection);
    const int32_t seqIdx = conn->FindMbrIdx("Client Write Sequence Number");
    int64_t climbed = 0;
    for (auto _ : state) {
        ZuAsIntegerDV(conn->GetOrCreateSubVal(seqIdx, ZU_DV_MBR_DEFAULTS))->SetVal(0);
        int32_t pos = 0;
        for (int32_t start = pos; TLS_GetRecordLength(nullptr, bits, pos) == 2; start = pos) {
            const Bytes rec(stream.begin() + start / 8, stream.begin() + pos / 8);
            CZuCurrentEncocoScope scope(ctx.get(), 0);
            climbed += static_cast<int64_t>(Walk(f.ip.m_pTLS12, rec).size());
        }
    }
    benchmark::DoNotOptimize(climbed);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["records"] = static_cast<double>(count);
    g_pConnection = nullptr;
    ZuSetTLSGetConnectionHook(nullptr);
}
BENCHMARK(BM_TLSRecordsOfOneConnection)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
