// The text-engine operations the grammar builders use: single codes and inverted alphabets of
// string kinds, one-character literals, the grammar constraint of a token with grammar, the case
// rule of tokens, the character width of the kinds built without one, and the shared address
// kinds.
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Reads(const CZuTextType& type, const std::string& text, int32_t& pos)
{
    auto val = ZuNewTextDV(const_cast<CZuTextType&>(type).AsDTD(), 0);
    CZuCharString chars(CString(text.data(), static_cast<int>(text.size())));
    CZuTextType::ErrorTrace trace;
    pos = 0;
    return DecodeTextAt(&type, val.get(), chars, pos, trace, -1, 0) != FALSE;
}

TEST(HttpGrammarTextAdditions, AddCharAndInvertAlphabet)
{
    CZuTextTypeStr s(8, FALSE);
    s.AddChar('a');
    s.AddCharRange('0', '9');
    s.InvertAlphabet();
    int32_t pos = 0;
    // Every code but the collected ones, 0 and 255 included.
    EXPECT_TRUE(Reads(s, std::string("bZ\x01\xff", 4) + "a", pos));
    EXPECT_EQ(pos, 4);
    EXPECT_TRUE(Reads(s, "a", pos));
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(Reads(s, "5", pos));
    EXPECT_EQ(pos, 0);
    // Inverting twice gives the collected codes back.
    s.InvertAlphabet();
    EXPECT_TRUE(Reads(s, "a5b", pos));
    EXPECT_EQ(pos, 2);
}

TEST(HttpGrammarTextAdditions, LiteralCharsAndCaseRule)
{
    CZuTextTypeToken insensitive(8, FALSE);
    insensitive.AddLiteralChar(nullptr, 'q');
    EXPECT_FALSE(insensitive.IsCaseSensitive());
    EXPECT_EQ(insensitive.GetLiteralCount(), 1);
    int32_t pos = 0;
    EXPECT_TRUE(Reads(insensitive, "Q", pos));
    EXPECT_EQ(pos, 1);
    CZuTextTypeToken sensitive(8, TRUE);
    sensitive.AddLiteralChar(nullptr, 'q');
    EXPECT_TRUE(sensitive.IsCaseSensitive());
    EXPECT_FALSE(Reads(sensitive, "Q", pos));
}

TEST(HttpGrammarTextAdditions, GrammarConstraintOfATokenWithGrammar)
{
    CZuTextTypeStr letters(8, FALSE);
    letters.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 0x7FFFFFFF));
    letters.AddCharRange('a', 'z');
    letters.AddCharRange('A', 'Z');
    CZuTextTypeTokenWithGrammar token(8, FALSE);
    EXPECT_FALSE(token.IsCaseSensitive());
    // Made on first use; the same constraint afterwards.
    CZuDCCharStrWithGrammar& dc = token.GetGrammarDC();
    EXPECT_EQ(&dc, &token.GetGrammarDC());
    dc.GetGrammar().AddLeadingElem(&letters, 0);
    dc.GetGrammar().AddProhibitedValue(CZuCharString("q"), token.IsCaseSensitive());
    int32_t pos = 0;
    EXPECT_TRUE(Reads(token, "abc;", pos));
    EXPECT_EQ(pos, 3);
    EXPECT_FALSE(Reads(token, "q", pos));
    EXPECT_FALSE(Reads(token, "Q", pos));
}

TEST(HttpGrammarTextAdditions, CharBitsAndSharedAddresses)
{
    CZuTextTypeStruct s;
    s.SetCharBits(16);
    EXPECT_EQ(s.GetCharWidth(), 16);
    EXPECT_EQ(ZuGetTextIPv4Address(), ZuGetTextIPv4Address());
    EXPECT_EQ(ZuGetTextIPv6Address(), CTextIPv6Address::Shared());
    int32_t pos = 0;
    EXPECT_TRUE(Reads(*ZuGetTextIPv6Address(), "2001:db8::7]", pos));
    EXPECT_EQ(pos, 11);
}

} // namespace
