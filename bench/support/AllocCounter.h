// Heap allocations of the benchmark binary: every operator new is counted.
#pragma once

#include <cstdint>

// Allocations made so far by this process.
uint64_t BenchAllocCount();
// Bytes held by what new gave and delete did not take back yet (as malloc sized the blocks).
int64_t BenchLiveBytes();
