// Identifier classification per look-up: a reserved word, an array member name, a named item, a
// PCO of the provider, a native function and a free name.
#include "../../tests/engine/EngineTestStack.h"
#include "engine/words/ClassifyIdentifier.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ClassifyIdentifier(benchmark::State& state)
{
    static const struct
    {
        const char* name;
        int32_t lang;
    } names[] = {{"Dim", 1}, {"getsize", 0}, {"Settings", 0}, {"Demo", 0}, {"sPrint", 0}, {"myCounter", 0}};
    CZuProvider* provider = enginetest::Stack().provider;
    const auto& name = names[state.range(0)];
    int64_t sum = 0;
    for (auto _ : state)
        sum += ZuClassifyIdentifier(provider, name.name, name.lang, 7);
    benchmark::DoNotOptimize(sum);
    state.SetLabel(name.name);
}
BENCHMARK(BM_ClassifyIdentifier)->DenseRange(0, 5);

} // namespace
