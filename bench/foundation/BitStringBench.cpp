// Bit reads and writes of 1 to 64 bits at aligned and unaligned positions in both orders, in
// root strings and views; appending bit by bit.
#include "foundation/bits/BitString.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr UINT kBytes = 4096;

// Arguments: count, aligned (1) or not (0), order, view (1) or root (0).
void Positions(const benchmark::State& state, std::vector<UINT>& out)
{
    const UINT count = static_cast<UINT>(state.range(0));
    const bool aligned = state.range(1) != 0;
    for (UINT p = 0; p + count + 8 < 8 * (kBytes - 16); p += 61)
        out.push_back(aligned ? p & ~7u : p | 3u);
}

struct Fixture
{
    CZuBitString root;
    CZuBitString view;
    CZuBitString* target;
    explicit Fixture(bool useView)
    {
        std::vector<BYTE> bytes(kBytes);
        for (UINT i = 0; i < kBytes; ++i)
            bytes[i] = static_cast<BYTE>(i * 131 + 7);
        root = CZuBitString(bytes.data(), static_cast<int>(bytes.size()));
        view.SetView(&root, 8);
        view.SetBitLength(8 * (kBytes - 8));
        target = useView ? &view : &root;
    }
};

void BM_GetBits(benchmark::State& state)
{
    Fixture f(state.range(3) != 0);
    std::vector<UINT> positions;
    Positions(state, positions);
    const UINT count = static_cast<UINT>(state.range(0));
    const int order = static_cast<int>(state.range(2));
    size_t i = 0;
    ULONGLONG sum = 0;
    for (auto _ : state) {
        sum += f.target->GetBits(positions[i], count, order);
        if (++i == positions.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_SetBits(benchmark::State& state)
{
    Fixture f(state.range(3) != 0);
    std::vector<UINT> positions;
    Positions(state, positions);
    const UINT count = static_cast<UINT>(state.range(0));
    const int order = static_cast<int>(state.range(2));
    size_t i = 0;
    ULONGLONG value = 0x0123456789ABCDEFull;
    for (auto _ : state) {
        f.target->SetBits(positions[i], value, count, order);
        value = value * 6364136223846793005ull + 1;
        if (++i == positions.size()) i = 0;
    }
    benchmark::DoNotOptimize(f.root.GetData());
}

void Grid(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bits", "aligned", "order", "view"});
    for (int view : {0, 1})
        for (int order : {0, 1})
            for (int aligned : {1, 0})
                for (int bits : {1, 8, 13, 16, 32, 64})
                    b->Args({bits, aligned, order, view});
}

BENCHMARK(BM_GetBits)->Apply(Grid);
BENCHMARK(BM_SetBits)->Apply(Grid);

// Appends n KiB one bit at a time; the time per bit must not grow with n.
void BM_AppendBitByBit(benchmark::State& state)
{
    const UINT bits = static_cast<UINT>(state.range(0)) * 8 * 1024;
    for (auto _ : state) {
        CZuBitString s;
        for (UINT i = 0; i < bits; ++i)
            s.AppendBits(i & 1, 1, 0);
        benchmark::DoNotOptimize(s.GetData());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * bits);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AppendBitByBit)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
