// Digit arrays, mobile network codes and the PLMN identity.
#include "fieldtypes/telecom/DigitArrays.h"
#include "FieldTestTypes.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/script/VariantConv.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

class CStyleScope
{
public:
    explicit CStyleScope(int32_t style) : m_old(ZuIsLowercaseTextStyle()) { ZuSetTextStyle(style); }
    ~CStyleScope() { ZuSetTextStyle(m_old ? 1 : 0); }
    CStyleScope(const CStyleScope&) = delete;
    CStyleScope& operator=(const CStyleScope&) = delete;

private:
    BOOL m_old;
};

struct CDigits
{
    explicit CDigits(int32_t order = 0, int32_t fillToEnd = 0, int64_t filler = -1, int32_t addFiller = 0,
                     int32_t skipFiller = 0)
        : digit(FALSE, 4, TRUE, order), arr(&digit, fillToEnd, filler, addFiller, skipFiller, 0)
    {
    }
    CZuDTDInteger digit;
    CArrayOfDigits arr;
};

std::vector<int64_t> Digits(const CZuDV* v)
{
    const auto* a = static_cast<const CZuDVArray*>(v);
    std::vector<int64_t> out;
    for (int32_t i = 0; i < a->GetSize(); ++i)
        out.push_back(static_cast<const CZuDVInteger*>(a->GetElement(i))->GetVal());
    return out;
}

void SetDigits(CZuDV* v, const std::vector<int64_t>& digits)
{
    auto* a = static_cast<CZuDVArray*>(v);
    a->SetSize(static_cast<int32_t>(digits.size()));
    for (size_t i = 0; i < digits.size(); ++i)
        static_cast<CZuDVInteger*>(a->GetElement(static_cast<int32_t>(i)))->SetVal(digits[i]);
}

CString DigitText(const CArrayOfDigits& dtd, const std::vector<int64_t>& digits)
{
    auto v = NewDV(dtd);
    SetDigits(v.get(), digits);
    return dtd.GetDigitText(static_cast<CZuDVArray*>(v.get()));
}

} // namespace

TEST(DigitArrays, HexDigitsInBothTextStyles)
{
    CDigits d;
    {
        CStyleScope upper(0);
        EXPECT_EQ(DigitText(d.arr, {0, 5, 10, 15}), "05AF");
        EXPECT_EQ(d.arr.GetSyntaxDescr(), "string of the following characters: '0', '1', '2', '3', '4', '5', '6', '7', "
                                          "'8', '9', 'A', 'B', 'C', 'D', 'E', 'F'");
    }
    {
        CStyleScope lower(1);
        EXPECT_EQ(DigitText(d.arr, {0, 5, 10, 15}), "05af");
    }
    auto v = NewDV(d.arr);
    EXPECT_TRUE(v->FromStr("05af", nullptr));
    EXPECT_EQ(Digits(v.get()), (std::vector<int64_t>{0, 5, 10, 15}));
    // A value above 15 is shown in decimal and cannot be typed back.
    EXPECT_EQ(DigitText(d.arr, {1, 16}), "1{16 dec}");
    EXPECT_FALSE(v->FromStr("12x4", nullptr));
    EXPECT_EQ(Digits(v.get()), (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(v->FromStr("", nullptr));
    EXPECT_TRUE(Digits(v.get()).empty());
}

TEST(DigitArrays, NamedDigitsShowAndParse)
{
    CStyleScope upper(0);
    CDigits d;
    d.digit.AddNamedValStr(10, "sign *");
    d.digit.AddNamedValStr(11, "sign #");
    d.digit.AddNamedValStr(12, "code b");
    d.digit.AddNamedValStr(0, "digit 0 or filler");
    d.digit.AddNamedValStr(15, "end");
    d.digit.AddNamedValStr(14, "code = E or filler");
    EXPECT_EQ(DigitText(d.arr, {10, 11}), "*#");
    EXPECT_EQ(DigitText(d.arr, {12}), "b");
    EXPECT_EQ(DigitText(d.arr, {0, 15, 14}), "0FE");
    auto v = NewDV(d.arr);
    EXPECT_TRUE(v->FromStr("*#", nullptr));
    EXPECT_EQ(Digits(v.get()), (std::vector<int64_t>{10, 11}));
    // "code " is not tried when parsing: b is its hexadecimal value.
    EXPECT_TRUE(v->FromStr("b", nullptr));
    EXPECT_EQ(Digits(v.get()), (std::vector<int64_t>{11}));
}

TEST(DigitArrays, FillerWrittenAndReceivedFillerReproduced)
{
    CDigits lsb(1, 0, 15, 1, 1);
    auto v = NewDV(lsb.arr);
    SetDigits(v.get(), {1, 2, 3});
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{0x21, 0xF3}));
    CDigits msb(0, 0, 15, 1, 1);
    auto w = NewDV(msb.arr);
    SetDigits(w.get(), {1, 2, 3});
    EXPECT_EQ(Octets(Encode(w.get())), (std::vector<int>{0x12, 0x3F}));

    // Three digits (the count a size rule gives), then a filler of 10 received.
    auto r = NewDV(lsb.arr);
    static_cast<CZuDVArray*>(r.get())->SetSize(3);
    const CZuBitString in = FromOctets({0x21, 0xA3});
    int32_t pos = 0;
    r->DecodeSpecific(in, pos, 0x2000);
    EXPECT_EQ(pos, 16);
    EXPECT_EQ(Digits(r.get()), (std::vector<int64_t>{1, 2, 3}));
    const auto* xso = dynamic_cast<const CArrayOfDigits::CXSenderOpts*>(r->GetXSenderOpts());
    ASSERT_NE(xso, nullptr);
    EXPECT_EQ(xso->m_nReceivedFiller, 10);
    EXPECT_EQ(Octets(Encode(r.get(), 0x2000)), (std::vector<int>{0x21, 0xA3}));
    EXPECT_EQ(Octets(Encode(r.get())), (std::vector<int>{0x21, 0xF3}));
    // Without flag 0x2000 nothing is recorded.
    auto q = NewDV(lsb.arr);
    static_cast<CZuDVArray*>(q.get())->SetSize(3);
    pos = 0;
    q->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(q->GetXSenderOpts(), nullptr);
    // A filler that is missing from the data is an error.
    auto s = NewDV(lsb.arr);
    static_cast<CZuDVArray*>(s.get())->SetSize(3);
    CZuBitString shortIn;
    shortIn.AppendBits(0x21, 8, 0);
    shortIn.AppendBits(0x3, 4, 1);
    EXPECT_EQ(Decode(s.get(), shortIn), (std::vector<int32_t>{61265}));
}

TEST(DigitArrays, FillToEndCounts)
{
    CDigits d(0, 1);
    const struct
    {
        int bits;
        size_t digits;
    } cases[] = {{24, 6}, {20, 5}, {3, 0}, {0, 0}};
    for (const auto& c : cases) {
        CZuBitString in;
        for (int i = 0; i < c.bits; ++i)
            in.AppendBits(1, 1, 0);
        auto v = NewDV(d.arr);
        int32_t pos = 0;
        v->DecodeSpecific(in, pos, 0);
        EXPECT_EQ(Digits(v.get()).size(), c.digits) << c.bits;
        EXPECT_EQ(pos, static_cast<int32_t>(c.digits * 4));
    }
}

TEST(DigitArrays, DisplayLineAndCloneKeepsSettings)
{
    CStyleScope upper(0);
    CDigits d(1, 0, 15, 1, 1);
    auto v = NewDV(d.arr);
    SetDigits(v.get(), {0, 1});
    const CString line = Text(v.get());
    EXPECT_NE(line.Find(": 01"), -1) << line.GetString();
    EXPECT_EQ(Text(v.get(), 0x1000), "01");
    EXPECT_EQ(Text(v.get(), 0x10).Find("01"), -1);
    VARIANT var;
    VariantInit(&var);
    v->ToVariant(var);
    ASSERT_EQ(var.vt, VT_BSTR);
    CString back;
    ZuBstrToStr(var.bstrVal, back);
    EXPECT_EQ(std::string(back), "01");
    VariantClear(&var);
    CString line2 = "Digits";
    d.arr.FormatValDecorations(v.get(), line2, 0);
    EXPECT_EQ(std::string(line2), "Digits: 01");

    std::unique_ptr<CZuDTD> clone(d.arr.Clone(FALSE));
    auto* c = dynamic_cast<CArrayOfDigits*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nFiller, 15);
    EXPECT_EQ(c->m_nAddFiller, 1);
    EXPECT_EQ(c->m_nSkipFiller, 1);
    EXPECT_EQ(c->m_nDigitWidth, 4);
    auto cv = NewDV(*c);
    SetDigits(cv.get(), {1, 2, 3});
    EXPECT_EQ(Octets(Encode(cv.get())), (std::vector<int>{0x21, 0xF3}));
}

TEST(MobileNetworkCode, TwelveBitLayout)
{
    CGSMMNC mnc(0);
    const struct
    {
        std::vector<int64_t> digits;
        uint64_t nibbles;
        std::vector<int64_t> after;
    } cases[] = {{{0, 1}, 0xF01, {0, 1}},
                 {{1, 2, 3}, 0x312, {1, 2, 3}},
                 {{1, 2, 3, 4, 5}, 0x312, {1, 2, 3}},
                 {{}, 0xF00, {0, 0}},
                 {{7}, 0xF70, {7, 0}}};
    for (const auto& c : cases) {
        auto v = NewDV(mnc);
        SetDigits(v.get(), c.digits);
        const CZuBitString bits = Encode(v.get());
        ASSERT_EQ(bits.GetLengthInBits(), 12u);
        EXPECT_EQ(bits.GetBits(0, 12, 0), c.nibbles);
        EXPECT_EQ(Digits(v.get()), c.after);
        auto back = NewDV(mnc);
        EXPECT_TRUE(Decode(back.get(), bits).empty());
        EXPECT_EQ(Digits(back.get()), c.after);
    }
    CZuBitString fff;
    fff.AppendBits(0xFFF, 12, 0);
    auto unset = NewDV(mnc);
    EXPECT_TRUE(Decode(unset.get(), fff).empty());
    EXPECT_EQ(Digits(unset.get()), (std::vector<int64_t>{15, 15}));
    EXPECT_NE(mnc.FindNamedVal(unset.get()), nullptr);
    EXPECT_NE(Text(unset.get()).Find("Unset"), -1) << Text(unset.get()).GetString();
    // Too short for the digits.
    CZuBitString shortIn;
    shortIn.AppendBits(0x31, 8, 0);
    auto s = NewDV(mnc);
    EXPECT_EQ(Decode(s.get(), shortIn), (std::vector<int32_t>{61265}));
    std::unique_ptr<CZuDTD> clone(mnc.Clone(TRUE));
    EXPECT_NE(dynamic_cast<CGSMMNC*>(clone.get()), nullptr);
}

TEST(PLMNIdentity, GermanyAndAllOnesRoundTrip)
{
    CGSM_MCC_MNC* plmn = CGSM_MCC_MNC::GetShared();
    auto v = NewDV(*plmn);
    SetInt(v.get(), "MCC", 262);
    SetDigits(Sub(v.get(), "MNC"), {0, 1});
    const CZuBitString bits = Encode(v.get());
    EXPECT_EQ(Octets(bits), (std::vector<int>{0x62, 0xF2, 0x10}));
    auto back = NewDV(*plmn);
    EXPECT_TRUE(Decode(back.get(), bits).empty());
    EXPECT_EQ(GetInt(back.get(), "MCC"), 262);
    EXPECT_EQ(Digits(St(back.get())->GetSubValByName("MNC")), (std::vector<int64_t>{0, 1}));
    EXPECT_TRUE(back->IsEqualTo(v.get(), 0));

    const CZuBitString ones = FromOctets({0xFF, 0xFF, 0xFF});
    auto u = NewDV(*plmn);
    EXPECT_TRUE(Decode(u.get(), ones).empty());
    EXPECT_EQ(GetInt(u.get(), "MCC"), CGSMMCC::unsetCode);
    EXPECT_EQ(Digits(St(u.get())->GetSubValByName("MNC")), (std::vector<int64_t>{15, 15}));
    EXPECT_EQ(Octets(Encode(u.get())), (std::vector<int>{0xFF, 0xFF, 0xFF}));

    // A three-digit MNC: 310 260 (United States).
    auto us = NewDV(*plmn);
    SetInt(us.get(), "MCC", 310);
    SetDigits(Sub(us.get(), "MNC"), {2, 6, 0});
    EXPECT_EQ(Octets(Encode(us.get())), (std::vector<int>{0x13, 0x00, 0x62}));
}

TEST(DigitArrays, ElementCountLineInBothTextStyles)
{
    CDigits d;
    auto v = NewDV(d.arr);
    SetDigits(v.get(), {0, 1, 10});
    for (int32_t style : {0, 1}) {
        CStyleScope scope(style);
        const std::string line(Text(v.get()));
        const std::string digits = style ? "01a" : "01A";
        EXPECT_NE(line.find(": " + digits), std::string::npos) << line;
        EXPECT_NE(line.find("3"), std::string::npos) << line;
        EXPECT_EQ(std::string(Text(v.get(), 0x1000)), digits);
    }
}
