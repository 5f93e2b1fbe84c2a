#include "transport/fieldtypes/ConsistentTypes.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/values/Equality.h"
#include "foundation/bits/TextStyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using DVPtr = std::unique_ptr<CZuDV>;

std::string Hex(const CZuBitString& bits)
{
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (UINT i = 0; i < bits.GetLengthInBytes(); ++i) {
        const BYTE b = bits.GetData()[i];
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

TEST(ConsistentTypes, PresenceWordsBeforeOptionalMembers)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CConsistentStruct s;
    s.AddMbr(CZuIdentified("a"), &u8, TRUE, nullptr);
    s.AddMbr(CZuIdentified("b"), &u8, TRUE, nullptr);
    s.AddMbr(CZuIdentified("c"), &u8, FALSE, nullptr);
    DVPtr v(s.CreateDV(0, nullptr, -1));
    ZuSetMbrInt(v.get(), "b", 0x5A);
    ZuSetMbrInt(v.get(), "c", 0x01);
    CZuBitString bits;
    ZuEncodeSpecific(v.get(), bits, 1);
    EXPECT_EQ(Hex(bits), "00000000"
                         "00000001"
                         "5a"
                         "01");
    DVPtr back(s.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    ZuDecodeSpecific(back.get(), bits, pos, 1);
    EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    EXPECT_EQ(ZuMbr(back.get(), "a"), nullptr);
    EXPECT_EQ(ZuIntOf(ZuMbr(back.get(), "b")), 0x5A);
}

TEST(ConsistentTypes, ExtensibleStructTakesAShorterEncoding)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CConsistentExtensibleStruct s;
    s.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    s.AddMbr(CZuIdentified("later"), &u8, TRUE, nullptr);
    CZuBitString bits;
    bits.AppendBits(7, 8, 0);
    DVPtr v(s.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    ZuDecodeSpecific(v.get(), bits, pos, 1);
    EXPECT_EQ(ZuIntOf(ZuMbr(v.get(), "a")), 7);
    EXPECT_EQ(ZuMbr(v.get(), "later"), nullptr);
    CConsistentStruct strict;
    strict.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    strict.AddMbr(CZuIdentified("later"), &u8, TRUE, nullptr);
    DVPtr w(strict.CreateDV(0, nullptr, -1));
    pos = 0;
    EXPECT_THROW(ZuDecodeSpecific(w.get(), bits, pos, 1), CExceptionEx);
}

TEST(ConsistentTypes, OctetStringLengthIsChecked)
{
    CConsistentOctetStr o;
    CZuBitString bits;
    bits.AppendBits(0x7FFFFFFF, 32, 0); // claims far more than follows
    bits.AppendBits(1, 8, 0);
    DVPtr v(o.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    EXPECT_THROW(ZuDecodeSpecific(v.get(), bits, pos, 1), CExceptionEx);
}

TEST(ConsistentTypes, PrimitiveCodeAndLowercasePrefix)
{
    CIPCtrlPrimitive* dataReq = CZuIPControlTypes::Get().GetPrimitive(ipcDataRequest);
    DVPtr v(dataReq->CreateDV(0, nullptr, -1));
    ZuSetMbrInt(v.get(), "Protocol", 17);
    ZuSetMbrInt(ZuMakeMbr(v.get(), "Local Address"), "Family", 2);
    ZuSetMbrInt(ZuMakeMbr(v.get(), "Remote Address"), "Family", 23);
    ZuSetMbrOctets(v.get(), "Data", reinterpret_cast<const BYTE*>("hi"), 2);
    CZuBitString bits;
    ZuEncodeSpecific(v.get(), bits, 0xFE000001);
    EXPECT_EQ(Hex(bits).substr(0, 10), "0000000d11");
    DVPtr back(dataReq->CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    ZuDecodeSpecific(back.get(), bits, pos, 1);
    EXPECT_TRUE(ZuIsEqual(v.get(), back.get(), 0));

    const BOOL style = ZuIsLowercaseTextStyle();
    ZuSetTextStyle(1);
    CZuBitString prefixed;
    ZuEncodeSpecific(v.get(), prefixed, 0xFE000001);
    ZuSetTextStyle(style);
    EXPECT_EQ(Hex(prefixed).substr(0, 10), "820000000d");
    DVPtr again(dataReq->CreateDV(0, nullptr, -1));
    pos = 0;
    ZuDecodeSpecific(again.get(), prefixed, pos, 1);
    EXPECT_TRUE(ZuIsEqual(v.get(), again.get(), 0));

    // A code of 7 where 13 is expected.
    CZuBitString wrong;
    wrong.AppendBits(7, 32, 0);
    pos = 0;
    try {
        ZuDecodeSpecific(again.get(), wrong, pos, 1);
        ADD_FAILURE() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61313);
        EXPECT_NE(std::string(e.GetPlainMessage()).find("7 (must be 13)"), std::string::npos) << e.GetPlainMessage();
    }
}

TEST(ConsistentTypes, IPv46AddressTexts)
{
    CConsistentIPv46Address* t = CConsistentIPv46Address::GetShared();
    ASSERT_EQ(t, CConsistentIPv46Address::GetShared());
    DVPtr v(t->CreateDV(0, nullptr, -1));
    auto* a = dynamic_cast<CIPAddressVal*>(v.get());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->FromStr("::1"));
    EXPECT_EQ(a->GetSize(), 16);
    EXPECT_EQ(a->GetData()[15], 1);
    EXPECT_TRUE(a->FromStr("192.168.8.15"));
    EXPECT_EQ(a->GetSize(), 4);
    bool above = false;
    EXPECT_FALSE(a->FromStr("1.2.3.256", &above));
    EXPECT_TRUE(above);
    EXPECT_EQ(a->GetSize(), 4); // unchanged
    EXPECT_FALSE(a->FromStr("1.2.3"));
    EXPECT_STREQ(t->GetKindDescr(), "an IPv4 ");
    CConsistentFixedSizesOctetStr<CIPAddressVal> v4only(4, -1, -1);
    DVPtr w(v4only.CreateDV(0, nullptr, -1));
    EXPECT_FALSE(static_cast<CIPAddressVal*>(w.get())->FromStr("::1"));
}

} // namespace
