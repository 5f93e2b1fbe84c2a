#include "foundation/containers/MapHash.h"

#include <iterator>

namespace {
const UINT s_primes[] = {17,      23,      29,      37,      41,       53,       67,        83,      103,
                         131,     163,     211,     257,     331,      409,      521,       647,     821,
                         1031,    1291,    1627,    2053,    2591,     3251,     4099,      5167,    6521,
                         8209,    10331,   13007,   16411,   20663,    26017,    32771,     41299,   52021,
                         65537,   82571,   104033,  131101,  165161,   208067,   262147,    330287,  416147,
                         524309,  660563,  832291,  1048583, 1321139,  1664543,  2097169,   2642257, 3329023,
                         4194319, 5284493, 6658049, 8388617, 10568993, 13316089, 2147483647};
static_assert(std::size(s_primes) == 61);
} // namespace

UINT ZuGetHashTableSize(int64_t n)
{
    for (size_t i = n >= 2000 ? 21 : 0; i < std::size(s_primes); ++i)
        if (static_cast<int64_t>(s_primes[i]) >= n) return s_primes[i];
    return 2147483647u;
}
