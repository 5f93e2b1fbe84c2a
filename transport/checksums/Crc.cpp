#include "transport/checksums/Crc.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();

} // namespace

uint32_t ZuCrc32(const BYTE* octets, uint32_t length)
{
    if (length == 0) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; ++i)
        crc = kCrc32Table[(crc ^ octets[i]) & 0xFF] ^ (crc >> 8);
    crc = ~crc;
    return __builtin_bswap32(crc);
}

void ZuCrc16Byte(void* /*context*/, BYTE octet, WORD& crc)
{
    uint32_t reg = crc;
    for (int bit = 7; bit >= 0; --bit) {
        const uint32_t top = (reg >> 15) & 1;
        reg = ((reg << 1) | ((octet >> bit) & 1)) & 0xFFFF;
        if (top) reg ^= 0x1021;
    }
    crc = static_cast<WORD>(reg);
}
