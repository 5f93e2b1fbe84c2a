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
