#include "foundation/text/NumberHelpers.h"
#include "platform/Rand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(Bits, BinDigitsAndBitSetting)
{
    char buffer[12];
    ZuToBinDigits(buffer, 0x1A5, 10);
    EXPECT_EQ(std::string(buffer, 10), "0010100101"); // only bits 0 to 7 count
    ZuToBinDigits(buffer, 5, 3);
    EXPECT_EQ(std::string(buffer, 3), "101");

    BYTE b = 0;
    EXPECT_EQ(ZuSetBitInByte(b, 7, 5), 0x80);
    EXPECT_EQ(ZuSetBitInByte(b, 0, 1), 0x81);
    EXPECT_EQ(ZuSetBitInByte(b, 7, 0), 0x01);
    DWORD w = 0;
    EXPECT_EQ(ZuSetBitInWord(w, 31, 1), 0x80000000u);
    EXPECT_EQ(ZuSetBitInWord(w, 31, 0), 0u);

    BYTE buf[3] = {};
    EXPECT_EQ(ZuSetBufferBit(buf, 9, 1), 1);
    EXPECT_EQ(buf[1], 0x02);
    EXPECT_EQ(ZuSetBufferBit(buf, 23, 1), 7);
    EXPECT_EQ(buf[2], 0x80);
}

TEST(Bits, FillToEnd)
{
    struct Case
    {
        int64_t from;
        int value;
        BYTE b0, b1;
    };
    const Case cases[] = {
        {3, 1, 0xF9, 0xFF}, {0, 0, 0x00, 0x00}, {8, 0, 0x01, 0x00}, {16, 0, 0x01, 0x5A}, {4, 0, 0x01, 0x00}};
    for (const Case& c : cases) {
        BYTE buf[2] = {0x01, 0x5A};
        ZuFillBitsToEnd(buf, 2, c.from, c.value);
        EXPECT_EQ(buf[0], c.b0) << c.from;
        EXPECT_EQ(buf[1], c.b1) << c.from;
    }
}

TEST(Numbers, DoubleToInt)
{
    struct Case
    {
        double x;
        int32_t value;
    };
    const Case cases[] = {
        {2.9999999995, 3},
        {2.999999998, 2},
        {-2.5, -3},
        {-0.0000000001, -1},
        {-3.0, -3},
        {0.0, 0},
        {1e12, INT32_MAX},
        {-1e12, INT32_MIN},
        {-2147483648.0, INT32_MIN},
        {2147483647.0, INT32_MAX},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuDoubleToInt(c.x), c.value) << c.x;

    struct Case64
    {
        double x;
        int64_t value;
    };
    const Case64 cases64[] = {
        {2.9999999995, 3},
        {-2.5, -3},
        {-9223372036854775808.0, INT64_MIN},
        {-1e30, INT64_MIN},
        {1e30, INT64_MAX},
        {9223372036854775808.0, INT64_MAX},
        {4611686018427387904.0, 4611686018427387904ll},
    };
    for (const Case64& c : cases64)
        EXPECT_EQ(ZuDoubleToInt64(c.x), c.value) << c.x;
}

TEST(Numbers, Random01)
{
    ZuSRand(1);
    const int r1 = ZuRand(), r2 = ZuRand(), r3 = ZuRand();
    ZuSRand(1);
    const double expected = ((static_cast<double>(r1) * 32768 + r2) * 4 + (r3 % 4)) / 4294967296.0;
    EXPECT_DOUBLE_EQ(ZuRandom01(), expected);
    for (int i = 0; i < 10000; ++i) {
        const double x = ZuRandom01();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
    }
}

TEST(Numbers, InternetChecksum)
{
    const BYTE odd[] = {1, 2, 3};
    EXPECT_EQ(ZuInetChecksum(odd, 3, 0), 0xFBFD);
    // An IPv4 header with its checksum field zeroed; the stored checksum is 0xB861.
    const BYTE header[] = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                           0x00, 0x00, 0xC0, 0xA8, 0x00, 0x01, 0xC0, 0xA8, 0x00, 0xC7};
    EXPECT_EQ(ZuInetChecksum(header, sizeof header), 0xB861);
    EXPECT_EQ(ZuInetChecksum(nullptr, 0, 0), 0xFFFF);
    EXPECT_EQ(ZuInetChecksum(odd, 3, 0x0001FFFF), static_cast<WORD>(~((0x0102 + 0x0300 + 0xFFFF + 1) % 0xFFFF)));
}

} // namespace
