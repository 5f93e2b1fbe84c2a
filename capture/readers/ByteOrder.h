// Unaligned little-endian loads and stores of the capture readers, with an optional byte swap
// for files written in the other byte order.
#pragma once

#include <cstdint>
#include <cstring>

namespace zu_capture_bytes {
inline uint16_t Swap16(uint16_t v)
{
    return __builtin_bswap16(v);
}
inline uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}
inline uint64_t Swap64(uint64_t v)
{
    return __builtin_bswap64(v);
}
inline uint16_t Load16(const uint8_t* p, bool swap)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return swap ? Swap16(v) : v;
}
inline uint32_t Load32(const uint8_t* p, bool swap)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? Swap32(v) : v;
}
inline uint64_t Load64(const uint8_t* p, bool swap)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return swap ? Swap64(v) : v;
}
inline void Store16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}
inline void Store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
} // namespace zu_capture_bytes
