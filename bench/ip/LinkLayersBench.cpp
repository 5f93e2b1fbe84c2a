// The IP family's construction step, and each link layer decoded from its root up to the IPv4 or
// IPv6 binding (decode of every link PDU, choice of the transformer, the SDU handed up).
#include "tests/ip/IPTestSupport.h"

#include "foundation/bits/TextStyle.h"

#include <benchmark/benchmark.h>

using namespace iptest;

namespace {

void BM_ConstructIPFamily(benchmark::State& state)
{
    ZuSetTextStyle(1);
    for (auto _ : state) {
        CZuDataTypeRegistry reg(1);
        CPr_IPFamily ip(reg);
        CPr_IPFamily::ConstructIPFamily(ip, 0);
        benchmark::DoNotOptimize(ip.m_pIPv6);
    }
}
BENCHMARK(BM_ConstructIPFamily)->Unit(benchmark::kMillisecond);

const char* const kIPv4 = "4500001c 00010000 4001 0000 0a000001 0a000002 0800f7ff00000000";
const char* const kMacs = "001b213c4d5e 020000000001";

struct CCase
{
    const char* name;
    int root; // 0 Ethernet II, 1 Null/Loopback, 2 Enc IP, 3 SLL
    std::string header;
    size_t layers;
};

const CCase kCases[] = {
    {"Ethernet", 0, std::string(kMacs) + "0800", 2},
    {"VLANx2", 0, std::string(kMacs) + "8100 6064 8100 00c8 0800", 4},
    {"MPLSx2", 0, std::string(kMacs) + "8847 00010440 000111ff", 4},
    {"LLC/SNAP", 0, std::string(kMacs) + "0024 aaaa03 000000 0800", 3},
    {"CiscoMetaData", 0, std::string(kMacs) + "8909 0101 0001 1234 0800", 3},
    {"Null", 1, "02000000", 2},
    {"Enc", 2, "02000000 00001001 000c0000", 2},
    {"SLL", 3, "0000 0001 0006 001b213c4d5e 0000 0800", 2},
};

void BM_DecodeToIP(benchmark::State& state)
{
    const CCase& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    ZuSetTextStyle(1);
    CFamily f;
    CZuPCO* roots[] = {f.ip.m_pEthernet, f.ip.m_pNullLoopback, f.ip.m_pEncIP, f.ip.m_pSLL};
    const Bytes frame = Hex((c.header + kIPv4).c_str());
    if (Walk(roots[c.root], frame).size() != c.layers) {
        state.SkipWithError("the frame does not reach IP");
        return;
    }
    for (auto _ : state) {
        auto layers = Walk(roots[c.root], frame);
        benchmark::DoNotOptimize(layers.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DecodeToIP)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1);

} // namespace
