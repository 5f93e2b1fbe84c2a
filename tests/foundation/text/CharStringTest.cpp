// Character strings: narrow until a wide character arrives, then 32-bit codes.
#include "foundation/text/CharString.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<int32_t> Codes(const CZuCharString& s)
{
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < s.GetLength(); ++i)
        codes.push_back(s.GetAt(i));
    return codes;
}

CZuCharString Wide(const char* text)
{
    CZuCharString s(text);
    s.Widen();
    return s;
}

TEST(CharString, WidensOnWideCharacter)
{
    CZuCharString s("ab");
    EXPECT_FALSE(s.IsWide());
    s.AppendChar(0x263A);
    EXPECT_TRUE(s.IsWide());
    EXPECT_EQ(Codes(s), (std::vector<int32_t>{97, 98, 0x263A}));
    EXPECT_EQ(s.GetStr(), "");
    s += 'c'; // stays wide
    EXPECT_EQ(s.GetLength(), 4);
    s = "\xE9"; // narrow text into the code form
    EXPECT_TRUE(s.IsWide());
    EXPECT_EQ(Codes(s), (std::vector<int32_t>{233}));
    EXPECT_TRUE(s.Compare(CZuCharString("\xE9"), true));
    s.SetSize(0);
    EXPECT_FALSE(s.IsWide()); // an empty code form is narrow again
    s += 'x';
    EXPECT_FALSE(s.IsWide());
    EXPECT_THROW(s.AppendChar(-1), CInvalidArgException);
}

TEST(CharString, Compare)
{
    const CZuCharString upper("ABC"), lower("abc");
    EXPECT_FALSE(upper.Compare(lower, true));
    EXPECT_TRUE(upper.Compare(lower, false));
    EXPECT_FALSE(Wide("ABC").Compare(lower, true));
    EXPECT_TRUE(Wide("ABC").Compare(lower, false));
    EXPECT_TRUE(upper.Compare(Wide("abc"), false));
    EXPECT_TRUE(Wide("abc").Compare(lower, true));
    EXPECT_TRUE(upper != lower);
    EXPECT_TRUE(CZuCharString().Compare(CZuCharString(""), true));
    EXPECT_FALSE(CZuCharString("ab").Compare(CZuCharString("abc"), false));
    EXPECT_FALSE(CZuCharString("\xC9").Compare(CZuCharString("\xE9"), false)); // only A-Z fold

    EXPECT_TRUE(CZuCharString("xxABCyy").CompareMid(lower, false, 2, 3));
    EXPECT_FALSE(CZuCharString("xxABCyy").CompareMid(lower, false, 2, -1));
    EXPECT_TRUE(Wide("xxabc").CompareMid(lower, true, 2));
    EXPECT_THROW(CZuCharString("ab").CompareMid(lower, true, 1, 5), CInvalidArgException);
}

TEST(CharString, GetAtAndFind)
{
    CZuCharString s("ab");
    s.SetSize(5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(Codes(s), (std::vector<int32_t>{97, 98, 0, 0, 0}));
    EXPECT_EQ(s.GetAt(5), 0);
    EXPECT_THROW(s.GetAt(6), CInvalidArgException);
    EXPECT_THROW(s.GetAt(-1), CInvalidArgException);
    EXPECT_EQ(s.Find('b'), 1);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(Wide("abc").Find('c'), 2);
    s.SetSize(1);
    EXPECT_EQ(Codes(s), (std::vector<int32_t>{97}));
}

TEST(CharString, Concatenation)
{
    CZuCharString narrow("ab");
    CZuCharString wide;
    wide.AppendChar(0x100);
    CZuCharString joined = narrow + wide;
    EXPECT_EQ(Codes(joined), (std::vector<int32_t>{97, 98, 0x100}));
    EXPECT_FALSE(narrow.IsWide());
    wide += narrow;
    EXPECT_EQ(Codes(wide), (std::vector<int32_t>{0x100, 97, 98}));
    CZuCharString empty;
    empty += wide;
    EXPECT_TRUE(empty.IsWide());
    narrow += narrow;
    EXPECT_EQ(narrow.GetStr(), "abab");
    wide += wide;
    EXPECT_EQ(wide.GetLength(), 6);
}

TEST(CharString, AssignMid)
{
    CZuCharString target;
    target.AssignMid(CZuCharString("hello"), 1, 3);
    EXPECT_EQ(target.GetStr(), "ell");
    target.AssignMid(CZuCharString("hello"), 2);
    EXPECT_EQ(target.GetStr(), "llo");
    CZuCharString wide = Wide("world");
    target.AssignMid(wide, 0, 2);
    EXPECT_TRUE(target.IsWide());
    EXPECT_EQ(Codes(target), (std::vector<int32_t>{'w', 'o'}));
    target.AssignMid(CZuCharString("xyz"), 1, 1); // keeps the code form
    EXPECT_TRUE(target.IsWide());
    EXPECT_EQ(Codes(target), (std::vector<int32_t>{'y'}));
    EXPECT_THROW(target.AssignMid(CZuCharString("xyz"), 2, 2), CInvalidArgException);
    EXPECT_THROW(target.AssignMid(CZuCharString("xyz"), 4), CInvalidArgException);
    target.AssignMid(target, 0, 1);
    EXPECT_EQ(Codes(target), (std::vector<int32_t>{'y'}));
}

TEST(CharString, InsertRemoveSort)
{
    CZuCharString s("abc");
    s.InsertAt(10, 2); // clamped to the end
    EXPECT_EQ(Codes(s), (std::vector<int32_t>{'a', 'b', 'c', 0, 0}));
    s.RemoveAt(3, 10); // clamped to the end
    EXPECT_EQ(s.GetStr(), "abc");
    s.InsertAt(-3, 1);
    EXPECT_EQ(Codes(s), (std::vector<int32_t>{0, 'a', 'b', 'c'}));

    CZuCharString w = Wide("abc");
    w.InsertAt(1, 2);
    EXPECT_EQ(Codes(w), (std::vector<int32_t>{'a', 0, 0, 'b', 'c'}));
    EXPECT_THROW(w.InsertAt(9, 1), CInvalidArgException);
    EXPECT_THROW(w.RemoveAt(4, 2), CInvalidArgException);
    w.RemoveAt(0, 5);
    EXPECT_FALSE(w.IsWide());

    CZuCharString bytes("\xE9\x41");
    bytes.Sort();
    EXPECT_EQ(Codes(bytes), (std::vector<int32_t>{0x41, 0xE9}));
    CZuCharString codes;
    codes.AppendChar(0x300);
    codes.AppendChar(0x41);
    codes.Sort();
    EXPECT_EQ(Codes(codes), (std::vector<int32_t>{0x41, 0x300}));
    codes.Empty();
    EXPECT_EQ(codes.GetLength(), 0);
    EXPECT_FALSE(codes.IsWide());
    EXPECT_EQ(ZuLowerCharCode('Q'), 'q');
    EXPECT_EQ(ZuLowerCharCode(0xC9), 0xC9);
}
} // namespace
