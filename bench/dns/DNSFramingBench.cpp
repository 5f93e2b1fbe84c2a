// DNS over TCP framing: a stream of N length-prefixed messages (12 to 511 octets) delivered in
// random segments of 1 to 1,460 octets; the message-end finder cuts every message as the segments
// arrive. Run for 10,000 and 100,000 messages: the time per message stays the same (linear).
#include "protocols/dns/dns.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct CStream
{
    std::vector<uint8_t> octets;
    std::vector<size_t> segments;
};

CStream MakeStream(int64_t messages)
{
    CStream s;
    std::mt19937 rng(11);
    for (int64_t i = 0; i < messages; ++i) {
        const uint32_t len = 12 + rng() % 500;
        s.octets.push_back(static_cast<uint8_t>(len >> 8));
        s.octets.push_back(static_cast<uint8_t>(len));
        for (uint32_t k = 0; k < len; ++k)
            s.octets.push_back(static_cast<uint8_t>(rng()));
    }
    for (size_t at = 0; at < s.octets.size();) {
        const size_t n = std::min<size_t>(1 + rng() % 1460, s.octets.size() - at);
        s.segments.push_back(n);
        at += n;
    }
    return s;
}

void BM_DNSTCPFramingRandomSegments(benchmark::State& state)
{
    const CStream s = MakeStream(state.range(0));
    int64_t found = 0;
    for (auto _ : state) {
        CZuBitString stream;
        int32_t pos = 0;
        size_t at = 0;
        found = 0;
        for (size_t n : s.segments) {
            // The segment's octets, up to eight at a time.
            for (size_t k = 0; k < n;) {
                const size_t m = std::min<size_t>(8, n - k);
                uint64_t word = 0;
                for (size_t j = 0; j < m; ++j)
                    word = (word << 8) | s.octets[at + k + j];
                stream.AppendBits(word, static_cast<UINT>(8 * m), 0);
                k += m;
            }
            at += n;
            while (CPr_DNS::TCP_GetMsgLen(nullptr, stream, pos) == 2)
                ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != state.range(0)) state.SkipWithError("not every message was found");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DNSTCPFramingRandomSegments)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
