// Heap allocations of the benchmark binary: every operator new is counted.
#pragma once

#include <cstdint>

// Allocations made so far by this process.
uint64_t BenchAllocCount();
