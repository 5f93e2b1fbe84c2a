#include "platform/Rand.h"

namespace {
thread_local uint32_t t_randState = 1;
}

int ZuRand()
{
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

void ZuSRand(uint32_t seed)
{
    t_randState = seed;
}
