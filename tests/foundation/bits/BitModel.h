// A plain model of bit strings for tests: bytes read and written one bit at a time in both bit
// orders. Order 0 takes bit 7 - p % 8 of byte p / 8, order 1 bit p % 8; a value's first position
// holds its most (order 0) or least (order 1) significant bit.
#pragma once

#include <cstdint>
#include <vector>

namespace bitmodel {

inline bool ModelBit(const std::vector<uint8_t>& b, uint64_t p, int order)
{
    return ((b[p / 8] >> (order == 0 ? 7 - p % 8 : p % 8)) & 1) != 0;
}
inline void ModelSetBit(std::vector<uint8_t>& b, uint64_t p, int order, bool v)
{
    const uint8_t m = static_cast<uint8_t>(1u << (order == 0 ? 7 - p % 8 : p % 8));
    b[p / 8] = static_cast<uint8_t>(v ? (b[p / 8] | m) : (b[p / 8] & ~m));
}
inline uint64_t ModelGet(const std::vector<uint8_t>& b, uint64_t p, unsigned c, int order)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < c; ++i) {
        if (order == 0)
            v = (v << 1) | (ModelBit(b, p + i, 0) ? 1 : 0);
        else
            v |= uint64_t(ModelBit(b, p + i, 1) ? 1 : 0) << i;
    }
    return v;
}
// Writes the c low bits of v at p, growing the bytes when they end before p + c.
inline void ModelSet(std::vector<uint8_t>& b, uint64_t p, uint64_t v, unsigned c, int order)
{
    if (b.size() < (p + c + 7) / 8) b.resize((p + c + 7) / 8, 0);
    for (unsigned i = 0; i < c; ++i) {
        const bool bit = order == 0 ? ((v >> (c - 1 - i)) & 1) != 0 : ((v >> i) & 1) != 0;
        ModelSetBit(b, p + i, order, bit);
    }
}

} // namespace bitmodel
