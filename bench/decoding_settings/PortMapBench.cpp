// The port map on the per-packet path and the settings file: look-ups of captured packets' ports
// (the default set, and the whole default table as the largest realistic set), and writing and
// reading the "Port Mapping" block of a settings file.
#include "decoding_settings/decoding_settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Port pairs as a capture shows them: one well-known port and an ephemeral one, some unknown.
std::vector<std::pair<int32_t, int32_t>> Ports()
{
    std::vector<std::pair<int32_t, int32_t>> ports;
    unsigned seed = 7;
    const int32_t known[] = {53, 123, 5353, 5355, 853, 443, 80, 5060, 1900, 8805, 4789, 40000};
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int32_t eph = 32768 + static_cast<int32_t>((seed >> 8) % 28000);
        const int32_t k = known[(seed >> 4) % (sizeof known / sizeof known[0])];
        ports.emplace_back((seed & 1) ? k : eph, (seed & 1) ? eph : k);
    }
    return ports;
}

IPPortMapSet FullTable()
{
    ZuSetDecodableIPProtocolHook([](int32_t) { return true; });
    IPPortMapSet set;
    ZuResetPortMaps(set, true);
    ZuSetDecodableIPProtocolHook(nullptr);
    return set;
}

void Lookups(benchmark::State& state, const IPPortMapSet& set)
{
    const auto ports = Ports();
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const auto& p = ports[i++ & 4095];
        int transport = (i & 2) ? IPT_TCP : IPT_UDP;
        hits += ZuFindIPProtocol(set, transport, p.first, p.second) != IPP_ALL_PACKETS;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}

void BM_LookupDefaultSet(benchmark::State& state)
{
    Lookups(state, ZuGetDefaultPortMaps());
}
BENCHMARK(BM_LookupDefaultSet);

void BM_LookupWholeTable(benchmark::State& state)
{
    static const IPPortMapSet set = FullTable();
    Lookups(state, set);
}
BENCHMARK(BM_LookupWholeTable);

std::string TempPath(const char* name)
{
    return "/tmp/zu-bench-" + std::to_string(getpid()) + "-" + name;
}

void BM_WritePortMapping(benchmark::State& state)
{
    static const IPPortMapSet set = FullTable();
    const std::string path = TempPath("w.conf");
    for (auto _ : state) {
        IPPortMapSet copy = set;
        CZuBlockTextFile f;
        f.Open(path.c_str(), CZuBlockTextFile::modeWrite);
        ZuSerializePortMapping(f, copy);
        f.Close();
    }
    unlink(path.c_str());
    unlink(TempPath("w.descr").c_str());
}
BENCHMARK(BM_WritePortMapping)->Unit(benchmark::kMillisecond);

void BM_ReadPortMapping(benchmark::State& state)
{
    const std::string path = TempPath("r.conf");
    {
        IPPortMapSet set = ZuGetDefaultPortMaps();
        CZuBlockTextFile f;
        f.Open(path.c_str(), CZuBlockTextFile::modeWrite | CZuBlockTextFile::modeNoReferenceFile);
        ZuSerializePortMapping(f, set);
        f.Close();
    }
    for (auto _ : state) {
        IPPortMapSet set;
        CZuBlockTextFile f;
        f.Open(path.c_str(), 0);
        ZuSerializePortMapping(f, set);
        benchmark::DoNotOptimize(set[IPT_UDP].GetCount());
    }
    unlink(path.c_str());
}
BENCHMARK(BM_ReadPortMapping)->Unit(benchmark::kMillisecond);

} // namespace
