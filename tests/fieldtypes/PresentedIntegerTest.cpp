// Presented integers and times: formula, linear formula, hexadecimal and BCD integers; NTP and
// POSIX time texts, the shared instances and the NTP time-stamp structure.
#include "DecodeDump.h"
#include "FieldTestTypes.h"
#include "datatypes/encoding/PlainIntegerClasses.h"
#include "foundation/bits/TextStyle.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <random>

using namespace ftest;

namespace {

using CStyleScope = testsupport::CTextStyleScope;

std::unique_ptr<CZuDV> IntVal(const CZuDTD& dtd, int64_t n)
{
    auto v = NewDV(dtd);
    static_cast<CZuDVInteger*>(v.get())->SetVal(n);
    return v;
}

CString Line(const CZuDTD& dtd, int64_t n, DWORD flags = 0)
{
    auto v = IntVal(dtd, n);
    return Text(v.get(), flags);
}

// A formula that fails with a foreign exception.
class CThrowingFormula : public CIntegerWithFormula
{
public:
    CThrowingFormula() : CIntegerWithFormula(8, TRUE, 0, FALSE) {}
    CString FormatFormula(int64_t) const override { throw std::runtime_error("boom"); }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};

} // namespace

TEST(PresentedIntegers, LinearFormulaWithoutAndWithCodeRange)
{
    CIntegerWithLinearFormula ihl(4, CZuRangeInt(0, 60), "%.0f octets", TRUE, 0);
    EXPECT_EQ(Line(ihl, 5), "5 (20 octets)");
    EXPECT_EQ(Line(ihl, 15), "15 (60 octets)");
    EXPECT_EQ(Line(ihl, 0), "0 (0 octets)");
    CIntegerWithLinearFormula ranged(4, CZuRangeInt(0, 60), "%.0f octets", TRUE, 0, CZuRangeInt(5, 15));
    EXPECT_EQ(Line(ranged, 4), "4");
    EXPECT_EQ(Line(ranged, 5), "5 (0 octets)");
    EXPECT_EQ(Line(ranged, 15), "15 (60 octets)");
    // The standard text (0x80) and the editable form (0x10) show no decoration.
    EXPECT_EQ(Line(ihl, 5, 0x80), "5");
    EXPECT_EQ(Line(ihl, 5, 0x10), "5");
    // The clone keeps the formula.
    std::unique_ptr<CZuDTD> clone(ihl.Clone(TRUE));
    EXPECT_EQ(Line(*clone, 5), "5 (20 octets)");
}

TEST(PresentedIntegers, NamedOrUndefinedValuesHaveNoFormulaText)
{
    CIntegerWithLinearFormula ihl(4, CZuRangeInt(0, 60), "%.0f octets", TRUE, 0);
    ihl.AddNamedValStr(5, "five");
    EXPECT_EQ(Line(ihl, 5).Find("octets"), -1);
    EXPECT_EQ(Line(ihl, 6), "6 (24 octets)");
    auto undefined = NewDV(ihl);
    EXPECT_NO_THROW(Text(undefined.get()));
    EXPECT_EQ(Text(undefined.get()).Find("octets"), -1);
}

TEST(PresentedIntegers, FailingFormulaIsTracedNotRaised)
{
    CThrowingFormula f;
    CZuTraceTail trace;
    EXPECT_EQ(Line(f, 7), "7");
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: ACCESS VIOLATION in CIntegerWithFormula::CompleteFormatting").size(),
                  1u);
    }
}

TEST(PresentedIntegers, HexDecorationDigitsFollowTheWidth)
{
    const struct
    {
        int32_t width;
        const char* text;
    } cases[] = {{8, "31 (1F hex)"},        {12, "31 (001F hex)"},     {16, "31 (001F hex)"},
                 {20, "31 (0000001F hex)"}, {32, "31 (0000001F hex)"}, {64, "31 (000000000000001F hex)"}};
    for (const auto& c : cases) {
        CIntegerWithHex h(c.width, TRUE, 0);
        EXPECT_EQ(Line(h, 31), c.text) << c.width;
    }
    CIntegerWithHex h(8, TRUE, 0);
    {
        CStyleScope lower(1);
        EXPECT_EQ(Line(h, 31), "31 (1f hex)");
    }
    EXPECT_EQ(Line(h, 31, 0x80), "31");
    CIntegerWithHex s(16, FALSE, 0);
    EXPECT_EQ(Line(s, -1), "-1 (FFFFFFFFFFFFFFFF hex)");
    // A clone is a plain integer without the decoration.
    std::unique_ptr<CZuDTD> clone(h.Clone(FALSE));
    EXPECT_EQ(Line(*clone, 31), "31");
}

TEST(PresentedIntegers, BCDEncodingAndDecoding)
{
    const struct
    {
        BOOL isUnsigned;
        int64_t filler;
        int64_t number;
        std::vector<int> nibbles;
    } cases[] = {{TRUE, -1, 123, {1, 2, 3}},
                 {TRUE, 15, 123, {1, 2, 3, 15}},
                 {FALSE, -1, -123, {9, 2, 3}},
                 {FALSE, -1, 456, {4, 5, 6}},
                 {TRUE, -1, 7, {0, 0, 7}}};
    for (const auto& c : cases) {
        CBCDInteger bcd(FALSE, 12, c.isUnsigned, 0, c.filler);
        auto v = IntVal(bcd, c.number);
        const CZuBitString bits = Encode(v.get());
        ASSERT_EQ(bits.GetLengthInBits(), c.nibbles.size() * 4);
        for (size_t i = 0; i < c.nibbles.size(); ++i)
            EXPECT_EQ(static_cast<int>(bits.GetBits(static_cast<UINT>(i * 4), 4, 0)), c.nibbles[i]) << c.number;
        auto back = NewDV(bcd);
        int32_t pos = 0;
        back->DecodeSpecific(bits, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
        EXPECT_EQ(static_cast<CZuDVInteger*>(back.get())->GetVal(), c.number);
    }
}

TEST(PresentedIntegers, BCDNibblesAboveNineAndShortData)
{
    CBCDInteger bcd(FALSE, 12, TRUE, 0);
    auto v = NewDV(bcd);
    CZuBitString fff;
    fff.AppendBits(0xFFF, 12, 0);
    int32_t pos = 0;
    v->DecodeSpecific(fff, pos, 0);
    EXPECT_EQ(static_cast<CZuDVInteger*>(v.get())->GetVal(), 1665);
    CZuBitString shortBits;
    shortBits.AppendBits(0x12, 8, 0);
    shortBits.AppendBits(0x1, 2, 0);
    auto w = NewDV(bcd);
    EXPECT_EQ(Decode(w.get(), shortBits), (std::vector<int32_t>{61265}));
}

TEST(PresentedIntegers, BCDBitOrderOneAndPermittedRange)
{
    // Bit order 1: the first digit in the low nibble of the octet.
    CBCDInteger bcd(FALSE, 8, TRUE, 1);
    auto v = IntVal(bcd, 21);
    const CZuBitString bits = Encode(v.get());
    EXPECT_EQ(Octets(bits), (std::vector<int>{0x12}));
    CBCDInteger u(FALSE, 16, TRUE, 0);
    auto big = IntVal(u, 10000);
    EXPECT_FALSE(u.Check(big.get(), 0, nullptr));
    auto ok = IntVal(u, 9999);
    EXPECT_TRUE(u.Check(ok.get(), 0, nullptr));
    CBCDInteger s(FALSE, 16, FALSE, 0);
    auto s1 = IntVal(s, 7000);
    EXPECT_TRUE(s.Check(s1.get(), 0, nullptr));
    auto s2 = IntVal(s, 7001);
    EXPECT_FALSE(s.Check(s2.get(), 0, nullptr));
}

TEST(Times, NTPSecondsTexts)
{
    CNTPTimeStamp ntp;
    const struct
    {
        int64_t v;
        const char* text;
    } cases[] = {{0, "unknown"},
                 {2208988800LL, "1970.01.01 00:00:00"},
                 {0xFFFFFFFFLL, "2036.02.07 06:28:15"},
                 {1, "2036.02.07 06:28:17"},
                 {2208988800LL - 1, "2106.02.07 06:28:15"},
                 {0x100000000LL, "invalid"},
                 {-1, "invalid"},
                 {3160771200LL, "2000.02.29 00:00:00"},
                 {3160857600LL, "2000.03.01 00:00:00"},
                 {3913056000LL, "2024.01.01 00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(ntp.FormatFormula(c.v), c.text) << c.v;
    EXPECT_EQ(Line(ntp, 3913056000LL), "3913056000 (2024.01.01 00:00:00)");
    EXPECT_EQ(Line(ntp, 3913056000LL, 0x80), "3913056000");
}

TEST(Times, POSIXTimesShowEveryDateTheirWidthHolds)
{
    CPOSIX_Time t32(32);
    EXPECT_EQ(t32.FormatFormula(0), "1970.01.01 00:00:00");
    EXPECT_EQ(t32.FormatFormula(0x7FFFFFFF), "2038.01.19 03:14:07");
    // After 2038: the date, for 32-bit and for 48-bit times.
    EXPECT_EQ(t32.FormatFormula(0x80000000LL), "2038.01.19 03:14:08");
    EXPECT_EQ(t32.FormatFormula(0xFFFFFFFFLL), "2106.02.07 06:28:15");
    EXPECT_EQ(t32.FormatFormula(0x100000000LL), "invalid");
    EXPECT_EQ(t32.FormatFormula(-1), "invalid");
    CPOSIX_Time t48(48);
    EXPECT_EQ(t48.FormatFormula(0x80000000LL), "2038.01.19 03:14:08");
    EXPECT_EQ(t48.FormatFormula(4102444800LL), "2100.01.01 00:00:00");
    EXPECT_EQ(t48.FormatFormula(0xFFFFFFFFFFFFLL), "invalid"); // year 8921556: no calendar date
    EXPECT_EQ(t48.FormatFormula(253402300799LL), "9999.12.31 23:59:59");
    CPOSIX_Time t64(64);
    EXPECT_EQ(t64.FormatFormula(-1), "invalid");
}

TEST(Times, SharedInstancesAndTimeStampStructure)
{
    EXPECT_EQ(CNTPTimeStamp::GetShared(), CNTPTimeStamp::GetShared());
    EXPECT_EQ(CPOSIX_Time::GetShared()->GetBitWidth(), 32);
    CZuDTDStruct* st = CNTPTimeStamp::GetSharedStruct();
    ASSERT_EQ(st, CNTPTimeStamp::GetSharedStruct());
    ASSERT_EQ(st->GetMbrCount(), 2);
    EXPECT_EQ(st->GetMbr(0).GetId(), "Seconds");
    EXPECT_EQ(st->GetMbr(0).pDTD, CNTPTimeStamp::GetShared());
    EXPECT_EQ(st->GetMbr(1).GetId(), "Fraction");
    auto v = std::unique_ptr<CZuDV>(st->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
    CZuDV* secs = St(v.get())->GetOrCreateSubVal(0, ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Text(secs), "2208988800 (1970.01.01 00:00:00)");
    // Clones keep the formula.
    std::unique_ptr<CZuDTD> c1(CNTPTimeStamp::GetShared()->Clone(FALSE));
    EXPECT_EQ(Line(*c1, 2208988800LL), "2208988800 (1970.01.01 00:00:00)");
    std::unique_ptr<CZuDTD> c2(CPOSIX_Time::GetShared()->Clone(FALSE));
    EXPECT_EQ(Line(*c2, 0), "0 (1970.01.01 00:00:00)");
}

namespace {

// The same integer class outside the list of classes that decode as plain integers: its values
// take the general decoding path, the reference for the fast one.
template <class T> class CUnlisted : public T
{
public:
    using T::T;
};

// A structure of a 3-bit integer, the integer under test (at an odd bit offset), another of the
// same class at the next whole octet behind a 5-bit filler, and a closing 8-bit integer.
struct CAround
{
    explicit CAround(CZuDTD* first, CZuDTD* second)
    {
        st.AddMbr(CZuIdentified("lead"), &lead, FALSE, nullptr);
        st.AddMbr(CZuIdentified("first"), first, FALSE, nullptr);
        st.AddMbr(CZuIdentified("filler"), &filler, FALSE, nullptr);
        st.AddMbr(CZuIdentified("second"), second, FALSE, nullptr);
        st.AddMbr(CZuIdentified("tail"), &tail, FALSE, nullptr);
    }
    CZuDTDInteger lead{FALSE, 3, TRUE, 0};
    CZuDTDInteger filler{FALSE, 5, TRUE, 0};
    CZuDTDInteger tail{FALSE, 8, FALSE, 0};
    CZuDTDStruct st;
};

} // namespace

TEST(PresentedIntegers, DisplayOnlyIntegersDecodeAsTheGeneralPathDoes)
{
    CStyleScope lower(1);
    // Listed classes and their unlisted twins, each pair with the same width, sign and order.
    CIntegerWithLinearFormula ihl(4, CZuRangeInt(0, 60), "%.0f octets", TRUE, 0);
    CUnlisted<CIntegerWithLinearFormula> ihlRef(4, CZuRangeInt(0, 60), "%.0f octets", TRUE, 0);
    CIntegerWithLinearFormula wide(13, CZuRangeInt(-10, 10), "%.1f", FALSE, 0);
    CUnlisted<CIntegerWithLinearFormula> wideRef(13, CZuRangeInt(-10, 10), "%.1f", FALSE, 0);
    CIntegerWithLinearFormula lsb(12, CZuRangeInt(0, 100), "%.0f", TRUE, 1);
    CUnlisted<CIntegerWithLinearFormula> lsbRef(12, CZuRangeInt(0, 100), "%.0f", TRUE, 1);
    CNTPTimeStamp ntp;
    CUnlisted<CNTPTimeStamp> ntpRef;
    CPOSIX_Time posix(32);
    CUnlisted<CPOSIX_Time> posixRef(32);
    CPOSIX_Time posix16(16);
    CUnlisted<CPOSIX_Time> posix16Ref(16);
    CDNSExtendedRCODE rcode(FALSE, 12, TRUE, 0);
    CUnlisted<CDNSExtendedRCODE> rcodeRef(FALSE, 12, TRUE, 0);
    CDNSExtendedRCODE signedRcode(FALSE, 7, FALSE, 0);
    CUnlisted<CDNSExtendedRCODE> signedRcodeRef(FALSE, 7, FALSE, 0);
    for (CZuDTDInteger* t : {static_cast<CZuDTDInteger*>(&ihl), static_cast<CZuDTDInteger*>(&ihlRef)}) {
        t->AddNamedValStr(5, "five");
        t->GetLastEntry()->AddNumber(5);
    }
    struct CPair
    {
        CZuDTD* listed;
        CZuDTD* reference;
    };
    const CPair pairs[] = {
        {&ihl, &ihlRef},     {&wide, &wideRef},       {&lsb, &lsbRef},     {&ntp, &ntpRef},
        {&posix, &posixRef}, {&posix16, &posix16Ref}, {&rcode, &rcodeRef}, {&signedRcode, &signedRcodeRef}};
    for (const CPair& p : pairs) {
        EXPECT_TRUE(ZuIsPlainIntegerClass(typeid(*p.listed)));
        EXPECT_FALSE(ZuIsPlainIntegerClass(typeid(*p.reference)));
    }
    std::mt19937 rng(20261228);
    for (const CPair& p : pairs) {
        CAround fast(p.listed, p.listed);
        CAround ref(p.reference, p.reference);
        for (int round = 0; round < 300; ++round) {
            // Whole and cut data, down to nothing, and at times a length that ends inside an octet.
            std::vector<int> bytes(rng() % 16);
            for (int& b : bytes)
                b = static_cast<int>(rng() & 0xFF);
            CZuBitString bits = FromOctets(bytes);
            if (round % 5 == 0 && bits.GetLengthInBits() > 4) bits.SetBitLength(bits.GetLengthInBits() - 1 - rng() % 4);
            const std::string want = DecodeDump(&ref.st, bits);
            EXPECT_EQ(DecodeDump(&fast.st, bits), want) << round;
            // Decoding again into values decoded before (which keep what a failed decoding leaves).
            const CZuBitString before = FromOctets({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
            auto again = NewDV(fast.st);
            auto againRef = NewDV(ref.st);
            EXPECT_EQ(DecodeDumpInto(again.get(), before), DecodeDumpInto(againRef.get(), before));
            EXPECT_EQ(DecodeDumpInto(again.get(), bits), DecodeDumpInto(againRef.get(), bits)) << round;
        }
    }
}
