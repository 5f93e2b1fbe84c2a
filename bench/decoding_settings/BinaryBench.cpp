// The settings record's binary form: saving and loading a record with the default port map,
// the subsystem-number defaults and one selected filter set.
#include "decoding_settings/decoding_settings.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<CDecodingSettings> Sample()
{
    auto r = std::make_unique<CDecodingSettings>();
    ZuResetPortMaps(r->m_IPPortMaps, true);
    r->m_SsnMaps[kZuSharedLink].SetDefaults(true);
    r->m_FilterSets.m_Selectors[0] = 1;
    r->m_KeyLogFile = "/home/me/keys.log";
    return r;
}

void BM_SaveSettingsRecord(benchmark::State& state)
{
    auto r = Sample();
    size_t bytes = 0;
    for (auto _ : state) {
        CMemFile f;
        r->Serialize(f, true);
        bytes = f.GetData().size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveSettingsRecord)->Unit(benchmark::kMillisecond);

void BM_LoadSettingsRecord(benchmark::State& state)
{
    auto r = Sample();
    CMemFile out;
    r->Serialize(out, true);
    const auto data = out.GetData();
    auto target = std::make_unique<CDecodingSettings>();
    for (auto _ : state) {
        CMemFile f(data.data(), data.size());
        if (!target->Serialize(f, false)) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadSettingsRecord)->Unit(benchmark::kMillisecond);

} // namespace

#include "decoding_settings/trace/StockMsg.h"

namespace {

// A DNS answer and a TLS record as the trace store keeps them.
std::unique_ptr<stock_msg> Message(bool tls)
{
    auto m = std::make_unique<stock_msg>();
    m->SetMessageNumber(42);
    std::vector<BYTE> raw(tls ? 1400 : 120, 0x5A);
    m->SetRaw(raw.data(), static_cast<int>(raw.size()), false);
    m->AddCode(tls ? 60 : 35);
    m->AddCode(7);
    m->m_Reass.assign(tls ? 1600 : 64, 1);
    m->m_Addr1.FromString("192.0.2.1:53");
    m->m_Addr2.FromString("192.0.2.2:40000");
    m->Extras().m_CallOfSubPdu[CZuSubPDUIdx{0, -1}] = 0x80000001u;
    if (tls) m->Extras().m_ApSelectors[CZuSubPDUIdx{1, 0}] = ITUAPSelector_Data{3, 1};
    return m;
}

void BM_ToFlat(benchmark::State& state)
{
    auto m = Message(state.range(0) != 0);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = m->ToFlat().size();
    state.counters["bytes_per_record"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToFlat)->Arg(0)->Arg(1)->ArgNames({"tls"});

void BM_FromFlat(benchmark::State& state)
{
    const std::vector<BYTE> flat = Message(state.range(0) != 0)->ToFlat();
    stock_msg m;
    for (auto _ : state)
        if (m.FromFlat(flat.data(), flat.size()) < 0) state.SkipWithError("read failed");
    state.counters["bytes_per_record"] = static_cast<double>(flat.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromFlat)->Arg(0)->Arg(1)->ArgNames({"tls"});

} // namespace
