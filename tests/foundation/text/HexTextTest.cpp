#include "foundation/text/HexText.h"

#include <gtest/gtest.h>

namespace {

// Sets the program-wide hex case for one test and restores it.
struct HexCase
{
    explicit HexCase(BOOL lower) : saved(ZuLowercaseHexDigits) { ZuLowercaseHexDigits = lower; }
    ~HexCase() { ZuLowercaseHexDigits = saved; }
    BOOL saved;
};

TEST(HexText, ParseHex)
{
    struct Case
    {
        const char* text;
        int n;
        DWORD value;
    };
    const Case cases[] = {
        {"1F", -1, 0x1F},
        {"1f2", 2, 0x1F},
        {"", -1, 0},
        {"12", 5, 0x12},
        {"1G", -1, 0xFFFFFFFF},
        {"G", 0, 0},
        {"123456789", -1, 0x23456789},
        {" 1", -1, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuParseHex(c.text, c.n), c.value) << c.text;
    EXPECT_EQ(ZuHexDigitValue('f'), 15);
    EXPECT_EQ(ZuHexDigitValue('F'), 15);
    EXPECT_EQ(ZuHexDigitValue('g'), 0);
    EXPECT_EQ(ZuHexPairValue('a', 'B'), 0xAB);
    EXPECT_EQ(ZuHexPairValue('z', '7'), 0x07);
}

TEST(HexText, BytesToTextFollowsTheHexCase)
{
    const BYTE bytes[] = {1, 171};
    {
        HexCase upper(FALSE);
        EXPECT_EQ(ZuBytesToHexText(bytes, 2), "01 AB");
        char buffer[6];
        ZuBytesToHexBuf(bytes, 2, buffer);
        EXPECT_STREQ(buffer, "01 AB");
    }
    {
        HexCase lower(TRUE);
        EXPECT_EQ(ZuBytesToHexText(bytes, 2), "01 ab");
        CArrayEx<BYTE, BYTE> array;
        array.Add(0xFE);
        EXPECT_EQ(ZuBytesToHexText(array), "fe");
    }
    EXPECT_EQ(ZuBytesToHexTextEx(bytes, 2, TRUE), "01 ab");
    EXPECT_EQ(ZuBytesToHexTextEx(bytes, 2, FALSE), "01 AB");
    EXPECT_EQ(ZuBytesToHexTextEx(bytes, 0, FALSE), "");
    char buffer[1] = {'x'};
    ZuBytesToHexBuf(bytes, 0, buffer);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(HexText, HexTextToChars)
{
    EXPECT_EQ(ZuHexTextToChars("41 42 0A 7f", FALSE), "AB\n\x7f");
    EXPECT_EQ(ZuHexTextToChars("41 42 0A 7f", TRUE), "AB..");
    EXPECT_EQ(ZuHexTextToChars("41 4", FALSE), "A");
}

TEST(HexText, IsHexText)
{
    struct Case
    {
        const char* text;
        BOOL lower;
        int minBytes;
        bool ok;
    };
    const Case cases[] = {
        {"01 AB", FALSE, 2, true},  {"01 AB", FALSE, 3, false},     {"01 ab", FALSE, 1, false},
        {"01 ab", TRUE, 1, true},   {"01 AB \r\n", FALSE, 2, true}, {"01  AB", FALSE, 1, false},
        {"01-AB", FALSE, 1, false}, {"0G", FALSE, 1, false},        {"", FALSE, 0, false},
        {"01 A", FALSE, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuIsHexText(c.text, c.lower, c.minBytes), c.ok) << c.text;
}

} // namespace
