// The HTTP/3 stream state: QPACK encoder instructions per second, decoded by the encoder stream's
// type and applied to one direction's dynamic table (4 KiB capacity, so the table evicts as it
// goes), and the cost of finding a unidirectional stream's record and its type with 10, 1,000 and
// 10,000 streams on one connection (flat: the stream lists are indexed).
#include "tests/http/HTTP3StreamFixture.h"

#include "protocols/http/HTTP3Streams.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using namespace h3test;

// Encoder-stream segments of 100 instructions each: literal-name inserts, static name references
// and duplicates, shaped like the headers of a browser's requests.
std::vector<Bytes> EncoderSegments(int count)
{
    std::mt19937 rng(9204);
    std::vector<Bytes> out;
    auto str = [](Bytes& b, const std::string& s, int prefix, uint8_t first) {
        b.push_back(static_cast<uint8_t>(first | s.size())); // lengths stay below the prefix
        (void)prefix;
        b.insert(b.end(), s.begin(), s.end());
    };
    for (int k = 0; k < count; ++k) {
        Bytes seg;
        for (int i = 0; i < 100; ++i) {
            const std::string value = "/item/" + std::to_string(rng() % 100000);
            switch (rng() % 3) {
            case 0:
                str(seg, "x-trace-" + std::to_string(rng() % 10), 5, 0x40);
                str(seg, value, 7, 0x00);
                break;
            case 1:
                seg.push_back(0xC1); // static name reference to :path
                str(seg, value, 7, 0x00);
                break;
            default:
                seg.push_back(static_cast<uint8_t>(rng() % 8)); // duplicate
                break;
            }
        }
        out.push_back(std::move(seg));
    }
    return out;
}

void BM_QPACKEncoderInstructions(benchmark::State& state)
{
    const std::vector<Bytes> segments = EncoderSegments(100);
    const CZuDTD* type = StreamType("QPACK Encoder Stream");
    CStreamPDU at(1, 50000, 2, 443, 2);
    int64_t instructions = 0;
    for (auto _ : state) {
        auto ctx = NewContext();
        {
            std::unique_ptr<CZuDV> v = type->CreateDV(3, nullptr, -1);
            CZuCurrentEncocoScope scope(ctx.get(), 0);
            CZuCurrentPDUNodeScope node(at.node);
            int32_t pos = 0;
            type->Decode(v.get(), Bits(Hex("3fe11f")), pos, nullptr, 0); // capacity 4096
        }
        for (const Bytes& seg : segments) {
            std::unique_ptr<CZuDV> v = type->CreateDV(3, nullptr, -1);
            CZuCurrentEncocoScope scope(ctx.get(), 0);
            CZuCurrentPDUNodeScope node(at.node);
            int32_t pos = 0;
            type->Decode(v.get(), Bits(seg), pos, nullptr, 0);
            benchmark::DoNotOptimize(v.get());
            instructions += 100;
        }
    }
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QPACKEncoderInstructions)->Unit(benchmark::kMillisecond);

void BM_HTTP3StreamLookUp(benchmark::State& state)
{
    const int streams = static_cast<int>(state.range(0));
    auto ctx = NewContext();
    CDiscrRun run;
    std::vector<std::unique_ptr<CStreamPDU>> pdus;
    for (int i = 0; i < streams; ++i) {
        pdus.push_back(std::make_unique<CStreamPDU>(1, 50000, 2, 443, 4 * i + 2));
        run.Get(ctx.get(), *pdus.back(), {0x00});
    }
    std::mt19937 rng(1);
    const Bytes data = Hex("0400");
    for (auto _ : state) {
        const CStreamPDU& at = *pdus[rng() % pdus.size()];
        benchmark::DoNotOptimize(run.Get(ctx.get(), at, data));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HTTP3StreamLookUp)->Arg(10)->Arg(1000)->Arg(10000);

} // namespace
