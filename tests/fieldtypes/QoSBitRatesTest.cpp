// The 3GPP QoS bit-rate, extended bit-rate, extended-2 bit-rate and transfer-delay codes.
#include "fieldtypes/telecom/QoSBitRates.h"
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

#include <string>

using namespace ftest;

namespace {

CString Line(const CZuDTD& dtd, int64_t n, DWORD flags = 0)
{
    auto v = NewDV(dtd);
    static_cast<CZuDVInteger*>(v.get())->SetVal(n);
    return Text(v.get(), flags);
}

struct CCase
{
    int64_t code;
    const char* text; // null: no formula text
};

void ExpectFormulas(const CIntegerWithFormula& dtd, const std::vector<CCase>& cases)
{
    for (const auto& c : cases) {
        const CString line = Line(dtd, c.code);
        if (c.text) {
            EXPECT_EQ(dtd.FormatFormula(c.code), c.text) << c.code;
            EXPECT_NE(line.Find(CString(" (") + c.text + ")"), -1) << c.code << ": " << line.GetString();
        } else {
            EXPECT_TRUE(line.Find(" (") == -1 || line.Find("bps)") == -1) << c.code << ": " << line.GetString();
            EXPECT_EQ(line.Find(" ms)"), -1) << c.code << ": " << line.GetString();
        }
    }
}

} // namespace

TEST(QoSBitRates, BitRateFormulas)
{
    const C3GPPBitRate& br = *C3GPPBitRate::GetShared();
    ExpectFormulas(br, {{1, "1 kbps"},
                        {63, "63 kbps"},
                        {64, "64 kbps"},
                        {127, "568 kbps"},
                        {128, "576 kbps"},
                        {254, "8640 kbps"},
                        {255, "0 kbps"},
                        {0, nullptr}});
    EXPECT_NE(Line(br, 0).Find("Subscribed bit rate"), -1);
    EXPECT_TRUE(br.FormatFormula(0).IsEmpty());
}

TEST(QoSBitRates, ExtendedFormulas)
{
    ExpectFormulas(*C3GPPBitRateEx::GetShared(), {{1, "8700 kbps"},
                                                  {74, "16000 kbps"},
                                                  {75, "17 Mbps"},
                                                  {186, "128 Mbps"},
                                                  {187, "130 Mbps"},
                                                  {250, "256 Mbps"},
                                                  {251, nullptr},
                                                  {0, nullptr}});
    ExpectFormulas(*C3GPPBitRateEx2::GetShared(), {{1, "260 Mbps"},
                                                   {61, "500 Mbps"},
                                                   {62, "510 Mbps"},
                                                   {161, "1500 Mbps"},
                                                   {162, "1600 Mbps"},
                                                   {246, "10000 Mbps"},
                                                   {247, nullptr},
                                                   {0, nullptr}});
}

TEST(QoSBitRates, TransferDelayFormulasAndWidth)
{
    const C3GPPTransferDelay& td = *C3GPPTransferDelay::GetShared();
    ExpectFormulas(td, {{1, "10 ms"},
                        {15, "150 ms"},
                        {16, "200 ms"},
                        {31, "950 ms"},
                        {32, "1000 ms"},
                        {62, "4000 ms"},
                        {63, nullptr},
                        {0, nullptr}});
    EXPECT_NE(Line(td, 63).Find("Reserved"), -1);
    EXPECT_EQ(td.GetBitWidth(), 6);
    // Six bits on the wire, most significant first.
    auto v = NewDV(td);
    static_cast<CZuDVInteger*>(v.get())->SetVal(33);
    const CZuBitString bits = Encode(v.get());
    ASSERT_EQ(bits.GetLengthInBits(), 6u);
    EXPECT_EQ(bits.GetBits(0, 6, 0), 33u);
    CZuBitString shortIn;
    shortIn.AppendBits(1, 5, 0);
    auto s = NewDV(td);
    EXPECT_EQ(Decode(s.get(), shortIn), (std::vector<int32_t>{61265}));
}

TEST(QoSBitRates, FlagsUnsetValuesAndClones)
{
    const C3GPPBitRate& br = *C3GPPBitRate::GetShared();
    EXPECT_EQ(Line(br, 64, 0x80).Find("kbps"), -1);
    EXPECT_EQ(Line(br, 64, 0x10).Find("kbps"), -1);
    auto unset = NewDV(br);
    EXPECT_NO_THROW(Text(unset.get()));
    EXPECT_EQ(Text(unset.get()).Find("kbps"), -1);
    // The named ranges describe the coding.
    ASSERT_EQ(br.GetNamedRangeCount(), 3);
    const CZuIdentified* r = br.FindNamedRange(100);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->GetIdText()), "64 kbps + ((value - 64) * 8 kbps)");
    std::unique_ptr<CZuDTD> clone(C3GPPBitRateEx2::GetShared()->Clone(TRUE));
    auto* c = dynamic_cast<C3GPPBitRateEx2*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FormatFormula(246), "10000 Mbps");
    EXPECT_EQ(c->GetNamedRangeCount(), 3);
}
