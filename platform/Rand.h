// The program's pseudo-random generator: the classic 15-bit linear congruential generator
// (x = x*214013 + 2531011, result (x >> 16) & 0x7FFF), one state per thread, seed 1 at start.
#pragma once

#include "platform/Types.h"

constexpr int ZU_RAND_MAX = 32767;

// Next value in 0..ZU_RAND_MAX.
int ZuRand();
// Sets this thread's state.
void ZuSRand(uint32_t seed);
