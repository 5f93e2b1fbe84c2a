// The cost of one clock read, from one and from eight threads.
#include "foundation/time/HighResClock.h"
#include "foundation/time/Synchronizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

void BM_ClockNow(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        // Wait (once) until the clock is calibrated so that reads extrapolate.
        static bool warmed = [] {
            hrt::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return true;
        }();
        benchmark::DoNotOptimize(warmed);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(hrt::now());
}
BENCHMARK(BM_ClockNow)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
