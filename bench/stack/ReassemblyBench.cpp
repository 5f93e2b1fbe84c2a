// The reassembly: a 100 MB TCP stream split by a length callback into records of 200 octets to
// 16 KiB (time per segment, copy rate, heap allocations per in-order segment, the most data the
// stream holds), IPv4 fragments (time per fragment), and 100,000 streams that never finish (the
// cache stays under its caps).
#include "bench/support/AllocCounter.h"
#include "tests/stack/support/ReassFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace reasstest;

constexpr size_t kSegment = 1460;
constexpr size_t kCycleSegments = 64;
constexpr size_t kCycle = kSegment * kCycleSegments;

// Records with a two-octet length (DNS over TCP framing) of 200 octets to 16 KiB that fill the
// cycle exactly, so that the segments can repeat it for ever.
std::string MakeRecordCycle(size_t& largest)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> size(200, 16384);
    std::string data;
    largest = 0;
    while (data.size() < kCycle) {
        size_t n = size(rng);
        const size_t left = kCycle - data.size();
        if (left < n + 200 + 2 + 2) n = left - 2; // the last record fills the cycle
        std::string rec(n + 2, static_cast<char>('a' + data.size() % 26));
        rec[0] = static_cast<char>(n >> 8);
        rec[1] = static_cast<char>(n & 0xFF);
        data += rec;
        largest = std::max(largest, n + 2);
    }
    return data;
}

void BM_TcpStream100MB(benchmark::State& state)
{
    size_t largest = 0;
    const std::string cycle = MakeRecordCycle(largest);
    constexpr uint64_t kTotal = 100ull << 20;
    const size_t segments = kTotal / kSegment;
    uint64_t sdus = 0, allocs = 0, maxPending = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CFixture fx;
        std::vector<std::unique_ptr<CZuDV>> segs;
        std::vector<CZuDVInteger*> seqs;
        for (size_t i = 0; i < kCycleSegments; ++i) {
            segs.push_back(fx.Segment(0, cycle.substr(i * kSegment, kSegment)));
            seqs.push_back(dynamic_cast<CZuDVInteger*>(CZuDVRef(segs.back().get(), 0).GetSubValByName("seq").GetVal()));
        }
        uint32_t seq = 0xFFF00000u; // passes 2^32 on the way
        state.ResumeTiming();
        const uint64_t before = BenchAllocCount();
        for (size_t i = 0; i < segments; ++i) {
            CZuDV* seg = segs[i % kCycleSegments].get();
            seqs[i % kCycleSegments]->SetVal(seq);
            seq += kSegment;
            CZuReassembleIn in;
            in.pLower = seg;
            in.pCache = &fx.cache;
            in.nMsgNum = static_cast<int32_t>(i);
            CZuReassembleOut out;
            fx.tcpToApp->Reassemble(in, out);
            sdus += out.sdus.size();
            maxPending = std::max<uint64_t>(maxPending, fx.cache.GetPendingBits() / 8);
        }
        allocs += BenchAllocCount() - before;
    }
    const double n = static_cast<double>(state.iterations() * segments);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * segments * kSegment));
    state.counters["ns/segment"] =
        benchmark::Counter(n * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/segment"] = static_cast<double>(allocs) / n;
    state.counters["records"] = static_cast<double>(sdus) / static_cast<double>(state.iterations());
    state.counters["maxHeldOctets"] = static_cast<double>(maxPending);
    state.counters["largestRecord"] = static_cast<double>(largest);
}
BENCHMARK(BM_TcpStream100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Ipv4Fragments(benchmark::State& state)
{
    CFixture fx;
    const std::string a(1480, 'a'), b(1480, 'b'), c(40, 'c');
    auto f0 = fx.Fragment(0, 1, 0, a);
    auto f1 = fx.Fragment(0, 1, 185, b);
    auto f2 = fx.Fragment(0, 0, 370, c);
    CZuDV* frags[] = {f0.get(), f1.get(), f2.get()};
    CZuDVInteger* ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = dynamic_cast<CZuDVInteger*>(CZuDVRef(frags[i], 0).GetSubValByName("id").GetVal());
    int64_t id = 0, fragments = 0;
    uint64_t datagrams = 0;
    for (auto _ : state) {
        ++id;
        for (int i = 0; i < 3; ++i) {
            CZuDV* f = frags[i];
            ids[i]->SetVal(id & 0xFFFF);
            CZuReassembleIn in;
            in.pLower = f;
            in.pCache = &fx.cache;
            in.nMsgNum = static_cast<int32_t>(fragments++);
            CZuReassembleOut out;
            fx.ipToUpper->Reassemble(in, out);
            datagrams += out.sdus.size();
        }
    }
    if (datagrams != static_cast<uint64_t>(state.iterations())) state.SkipWithError("a datagram went missing");
    state.counters["ns/fragment"] = benchmark::Counter(static_cast<double>(fragments) * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ipv4Fragments);

void BM_UnfinishedStreams(benchmark::State& state)
{
    const int64_t streams = state.range(0);
    // The first 600 octets of a 16 KiB record on each stream; the rest never comes.
    std::string head(600, 'x');
    head[0] = 0x40;
    head[1] = 0x00;
    uint64_t held = 0, count = 0, dropped = 0;
    for (auto _ : state) {
        CFixture fx;
        auto seg = fx.Segment(1, head);
        for (int64_t i = 0; i < streams; ++i) {
            CZuDVRef(seg.get(), 0).GetSubValByName("sport").SetVal(1 + (i & 0xFFFF));
            CZuDVRef(seg.get(), 0).GetSubValByName("dport").SetVal(1 + (i >> 16));
            CZuReassembleIn in;
            in.pLower = seg.get();
            in.pCache = &fx.cache;
            in.nMsgNum = static_cast<int32_t>(i);
            CZuReassembleOut out;
            fx.tcpToApp->Reassemble(in, out);
        }
        held = fx.cache.GetPendingBits() / 8;
        count = fx.cache.GetStreamCount();
        dropped = fx.cache.GetDroppedCount();
    }
    state.counters["streams"] = static_cast<double>(count);
    state.counters["heldMiB"] = static_cast<double>(held) / (1 << 20);
    state.counters["capMiB"] = static_cast<double>(CZuReassCache::kMaxPendingBitsPerCache / 8) / (1 << 20);
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["us/stream"] =
        benchmark::Counter(static_cast<double>(streams) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnfinishedStreams)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
