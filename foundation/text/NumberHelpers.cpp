#include "foundation/text/NumberHelpers.h"

#include "platform/Rand.h"

#include <cmath>
#include <cstdint>

void ZuToBinDigits(char* buffer, DWORD value, int length)
{
    for (int i = 0; i < length; ++i) {
        const int bit = length - 1 - i;
        buffer[i] = (bit < 8 && ((value >> bit) & 1)) ? '1' : '0';
    }
}

BYTE ZuSetBitInByte(BYTE& byte, int bit, int value)
{
    const BYTE mask = static_cast<BYTE>(1u << (bit & 7));
    byte = value >= 1 ? static_cast<BYTE>(byte | mask) : static_cast<BYTE>(byte & ~mask);
    return byte;
}

DWORD ZuSetBitInWord(DWORD& word, int bit, int value)
{
    const DWORD mask = 1u << (bit & 31);
    word = value >= 1 ? (word | mask) : (word & ~mask);
    return word;
}

int ZuSetBufferBit(BYTE* buffer, int64_t bitIndex, int value)
{
    const int bit = static_cast<int>(bitIndex % 8);
    ZuSetBitInByte(buffer[bitIndex / 8], bit, value);
    return bit;
}

void ZuFillBitsToEnd(BYTE* buffer, int64_t byteCount, int64_t fromBit, int value)
{
    if (fromBit < 0) fromBit = 0;
    int64_t byte = fromBit / 8;
    if (byte >= byteCount) return;
    const int first = static_cast<int>(fromBit % 8);
    if (first) {
        const BYTE mask = static_cast<BYTE>(0xFFu << first);
        buffer[byte] = value ? static_cast<BYTE>(buffer[byte] | mask) : static_cast<BYTE>(buffer[byte] & ~mask);
        ++byte;
    }
    for (; byte < byteCount; ++byte)
        buffer[byte] = value ? 0xFF : 0x00;
}

int64_t ZuDoubleToInt64(double x)
{
    if (std::isnan(x)) return 0;
    if (x < -9223372036854775808.0) return INT64_MIN;
    if (x >= 9223372036854775808.0) return INT64_MAX;
    if (x == -9223372036854775808.0) return INT64_MIN;
    const double t = std::trunc(x + 0.000000001);
    // t can reach 2^63 only from below 2^63 by the added fraction: keep it in range.
    if (t >= 9223372036854775808.0) return INT64_MAX;
    const int64_t v = static_cast<int64_t>(t);
    return x < 0 ? v - 1 : v;
}

int32_t ZuDoubleToInt(double x)
{
    if (std::isnan(x)) return 0;
    if (x < -2147483648.0) return INT32_MIN;
    if (x > 2147483647.0) return INT32_MAX;
    const int64_t v = static_cast<int64_t>(std::trunc(x + 0.000000001));
    const int64_t r = x < 0 ? v - 1 : v;
    return static_cast<int32_t>(r < INT32_MIN ? INT32_MIN : (r > INT32_MAX ? INT32_MAX : r));
}

double ZuRandom01()
{
    const uint64_t r1 = static_cast<uint64_t>(ZuRand());
    const uint64_t r2 = static_cast<uint64_t>(ZuRand());
    const uint64_t r3 = static_cast<uint64_t>(ZuRand());
    return static_cast<double>(((r1 << 15) + r2) * 4 + (r3 % 4)) / 4294967296.0;
}

WORD ZuInetChecksum(const BYTE* bytes, int64_t count, DWORD initialSum)
{
    DWORD sum = initialSum;
    int64_t i = 0;
    for (; i + 1 < count; i += 2)
        sum += static_cast<DWORD>(bytes[i] << 8 | bytes[i + 1]);
    if (i < count) sum += static_cast<DWORD>(bytes[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<WORD>(~sum);
}
