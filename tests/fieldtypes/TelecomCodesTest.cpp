// Mobile country codes, digit arrays, mobile network codes and PLMN identities.
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

std::unique_ptr<CZuDV> IntVal(const CZuDTD& dtd, int64_t n)
{
    auto v = NewDV(dtd);
    static_cast<CZuDVInteger*>(v.get())->SetVal(n);
    return v;
}

int64_t DecodeInt(const CZuDTD& dtd, const CZuBitString& bits)
{
    auto v = NewDV(dtd);
    EXPECT_TRUE(Decode(v.get(), bits).empty());
    return static_cast<CZuDVInteger*>(v.get())->GetVal();
}

} // namespace

TEST(MobileCountryCode, TS24008LayoutInBothBitOrders)
{
    CGSMMCC* mcc = CGSMMCC::GetShared();
    auto v = IntVal(*mcc, 262);
    CZuBitString bits = Encode(v.get());
    ASSERT_EQ(bits.GetLengthInBits(), 12u);
    bits.AppendBits(0xF, 4, 1);
    EXPECT_EQ(Octets(bits), (std::vector<int>{0x62, 0xF2}));
    EXPECT_EQ(DecodeInt(*mcc, bits), 262);
    EXPECT_NE(Text(v.get()).Find("Germany"), -1) << Text(v.get()).GetString();

    CGSMMCC msbFirst(0);
    auto w = IntVal(msbFirst, 262);
    CZuBitString b0 = Encode(w.get());
    b0.AppendBits(0, 4, 0);
    EXPECT_EQ(Octets(b0), (std::vector<int>{0x26, 0x20}));
    EXPECT_EQ(DecodeInt(msbFirst, b0), 262);
}

TEST(MobileCountryCode, NamesJoinedOnceEach)
{
    CGSMMCC* mcc = CGSMMCC::GetShared();
    EXPECT_EQ(mcc->GetNamedValCount(), 241);
    const struct
    {
        int64_t code;
        const char* name;
    } cases[] = {{310, "USA"},
                 {316, "USA"},
                 {234, "United Kingdom"},
                 {235, "United Kingdom"},
                 {340, "Guadeloupe, Martinique"},
                 {603, "Algeria, Algeria (unused)"},
                 {330, "Puerto Rico"},
                 {901, "Satellite Networks, International Networks"},
                 {1665, "Unset"}};
    for (const auto& c : cases) {
        auto v = IntVal(*mcc, c.code);
        const CString text = Text(v.get());
        EXPECT_NE(text.Find(c.name), -1) << c.code << ": " << text.GetString();
    }
    // Each name once: the joined texts are exactly the names.
    auto alg = IntVal(*mcc, 603);
    const CString algText = Text(alg.get());
    EXPECT_EQ(algText.Find("(unused)", algText.Find("(unused)") + 1), -1) << algText.GetString();
    auto pr = IntVal(*mcc, 330);
    const CString prText = Text(pr.get());
    EXPECT_EQ(prText.Find("Puerto Rico", prText.Find("Puerto Rico") + 1), -1) << prText.GetString();
    // A code without a name is shown as its number alone and is permitted.
    auto bare = IntVal(*mcc, 100);
    EXPECT_EQ(Text(bare.get()), "100");
    EXPECT_TRUE(mcc->Check(bare.get(), 0, nullptr));
}

TEST(MobileCountryCode, UnsetIsAllOnesAndPermitted)
{
    CGSMMCC* mcc = CGSMMCC::GetShared();
    CZuBitString fff;
    fff.AppendBits(0xFFF, 12, 1);
    EXPECT_EQ(DecodeInt(*mcc, fff), CGSMMCC::unsetCode);
    auto v = IntVal(*mcc, CGSMMCC::unsetCode);
    const CZuBitString bits = Encode(v.get());
    ASSERT_EQ(bits.GetLengthInBits(), 12u);
    EXPECT_EQ(bits.GetBits(0, 12, 1), 0xFFFu);
    EXPECT_NE(Text(v.get()).Find("Unset"), -1);
    EXPECT_TRUE(mcc->Check(v.get(), 0, nullptr));
    auto over = IntVal(*mcc, 1000);
    EXPECT_FALSE(mcc->Check(over.get(), 0, nullptr));
    // The clone is a country code too, with its names and the all-ones form.
    std::unique_ptr<CZuDTD> clone(mcc->Clone(FALSE));
    ASSERT_NE(dynamic_cast<CGSMMCC*>(clone.get()), nullptr);
    auto c = IntVal(*clone, CGSMMCC::unsetCode);
    EXPECT_EQ(Encode(c.get()).GetBits(0, 12, 1), 0xFFFu);
    EXPECT_TRUE(clone->Check(c.get(), 0, nullptr));
}
