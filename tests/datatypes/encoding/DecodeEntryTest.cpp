// The decode entry: which decoding errors it keeps in the list, octet offsets and error paths.
#include "EncodingTestUtil.h"
#include "IpHeaderTypes.h"
#include "datatypes/encoding/DecodeErrors.h"

#include <gtest/gtest.h>

using namespace enctest;

namespace {

// An integer type whose decoding fails with a chosen code.
class CFailingInteger : public CZuDTDInteger
{
public:
    explicit CFailingInteger(int32_t code) : CZuDTDInteger(FALSE, 8, TRUE, 0), m_nCode(code) {}
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        CZuDTDInteger::DecodeValSpecific(val, bits, pos, opts);
        switch (m_nCode) {
        case ZuErr::mandatoryMemberMissing: throw CZuExceptionDV(val, ZuErr::mandatoryMemberMissing, "x");
        case ZuErr::emptyArc: throw CZuExceptionDV(val, ZuErr::emptyArc);
        case ZuErr::insufficientOctets: throw CZuExceptionDV(val, ZuErr::insufficientOctets, 1, 2);
        case ZuErr::unrecognizedParameters: throw CZuExceptionDV(val, ZuErr::unrecognizedParameters, "x");
        case ZuErr::altIndexOutOfRange: throw CZuExceptionDV(val, ZuErr::altIndexOutOfRange, 1, 2);
        case ZuErr::enumIndexOutOfRange: throw CZuExceptionDV(val, ZuErr::enumIndexOutOfRange, "x", 2);
        case ZuErr::charIndexOutOfRange: throw CZuExceptionDV(val, ZuErr::charIndexOutOfRange, "x", 2);
        case ZuErr::text: throw CZuExceptionDV(val, ZuErr::text, "x");
        case ZuErr::tooBigSize: throw CZuExceptionDV(val, ZuErr::tooBigSize, 1, 2);
        case ZuErr::badChecksum: throw CZuExceptionDV(val, ZuErr::badChecksum, "x", "y");
        case ZuErr::genericEncoding: throw CZuExceptionDV(val, ZuErr::genericEncoding, "x");
        default: throw CZuExceptionDV(val, ZuErr::undefinedValue);
        }
    }
    int32_t m_nCode;
};

// An integer type whose decoding ends with a chosen code's error that it defers to the entry when
// the entry may keep it (made on the heap and handed over), and throws otherwise: the entry must
// end as with CFailingInteger, which always throws.
class CDeferringInteger : public CZuDTDInteger
{
public:
    explicit CDeferringInteger(int32_t code) : CZuDTDInteger(FALSE, 8, TRUE, 0), m_nCode(code) {}
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        CZuDTDInteger::DecodeValSpecific(val, bits, pos, opts);
        if (m_nCode == ZuErr::badChecksum) {
            if (ZuCanDeferEntryValueError(val, m_nCode)) {
                auto e = std::make_unique<CZuExceptionDV>(val, ZuErr::badChecksum, "x", "y");
                m_pKept = e.get();
                return ZuKeepEntryValueError(val, std::move(e));
            }
            throw CZuExceptionDV(val, ZuErr::badChecksum, "x", "y");
        }
        EXPECT_FALSE(ZuCanDeferEntryValueError(val, m_nCode));
        throw CZuExceptionDV(val, ZuErr::undefinedValue);
    }
    int32_t m_nCode;
    mutable const CExceptionEx* m_pKept = nullptr;
};

struct CPair
{
    CZuDTDInteger word{FALSE, 16, TRUE, 0};
    CZuDTDStruct inner;
    CZuDTDStruct dtd;
    CPair()
    {
        inner.AddMbr(CZuIdentified("a"), &word, FALSE, nullptr);
        inner.AddMbr(CZuIdentified("b"), &word, FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("first"), &word, FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("second"), &inner, FALSE, nullptr);
    }
};

} // namespace

TEST(DecodeEntry, ShortPacketIsKeptWithTheDeepestPath)
{
    CPair t;
    const CZuBitString bits = FromOctets({0x00, 0x01, 0x00, 0x02, 0x00});
    auto v = NewDV(t.dtd);
    CZuExceptions errors;
    int32_t pos = 0;
    ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(errors[0]->GetCode(), 61265);
    EXPECT_EQ(errors[0]->GetPath().GetSize(), 2);
    EXPECT_EQ(errors[0]->GetDescription().Find("second.b: "), 0) << errors[0]->GetDescription().str();
    // What was decoded before the failure stays.
    EXPECT_EQ(Int(Struct(Mbr(v.get(), 1))->GetSubValAt(0))->GetVal(), 2);
    // Without a list the error is raised.
    auto w = NewDV(t.dtd);
    pos = 0;
    EXPECT_THROW(ZuDecodeValue(Ptr(w), bits, pos, nullptr, 0), CExceptionEx);
}

TEST(DecodeEntry, KeptAndRaisedCodes)
{
    const CZuBitString bits = FromOctets({0x01, 0x02});
    for (int32_t code : {61242, 61254, 61266, 61330, 61331, 61332, 62000, 62015, 62017, 62023}) {
        CFailingInteger dtd(code);
        auto v = NewDV(dtd);
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
        ASSERT_EQ(errors.GetSize(), 1) << code;
        EXPECT_EQ(errors[0]->GetCode(), code);
    }
    CFailingInteger undefined(ZU_ERR_UNDEFINED_VALUE);
    auto v = NewDV(undefined);
    CZuExceptions errors;
    int32_t pos = 0;
    EXPECT_THROW(ZuDecodeValue(Ptr(v), bits, pos, &errors, 0), CExceptionEx);
    EXPECT_EQ(errors.GetSize(), 0);
}

TEST(DecodeEntry, UnrecognizedParameterGetsTheOctetOffset)
{
    CFailingInteger dtd(61313);
    CZuBitString bits;
    for (int i = 0; i < 12; ++i)
        bits.AppendBits(0, 8, 0);
    auto v = NewDV(dtd);
    CZuExceptions errors;
    int32_t pos = 75;
    ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(pos, 83);
    EXPECT_EQ(static_cast<CZuExceptionDV*>(errors[0])->GetOctetPos(), 10);
    EXPECT_EQ(errors[0]->GetDescription().Find("octet 10: "), 0);
}

TEST(DecodeEntry, DecodeOrThrowRaisesTheFirstKeptError)
{
    CPair t;
    auto v = NewDV(t.dtd);
    int32_t pos = 0;
    try {
        ZuDecodeOrThrow(Ptr(v), FromOctets({0x00}), pos, 0);
        FAIL();
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62000);
        EXPECT_NE(e.GetDescription().Find("insufficient"), -1);
    }
}

TEST(DecodeEntry, GenericVersionErrorIsKept)
{
    auto v = NewDV(*CZuDTDInteger::Default());
    CZuExceptions errors;
    int32_t pos = 0;
    ZuDecodeValue(Ptr(v), FromOctets({0x03, 0xFF, 0xFF}), pos, &errors, ZU_ENC_GENERIC);
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62023);
}

TEST(DecodeEntry, LengthFieldsBeyondTheDataAreRefusedBeforeSizing)
{
    CZuDTDInteger u32(FALSE, 32, TRUE, 0);
    CZuDTDStruct dtd;
    dtd.AddMbr(CZuIdentified("len"), &u32, FALSE, nullptr);
    dtd.AddSizedMbr(CZuIdentified("data"), CZuDTDOctetStr::Default(), "len", nullptr);
    for (const std::vector<int>& octets :
         std::vector<std::vector<int>>{{0xFF, 0xFF, 0xFF, 0xF0, 0x01, 0x02}, {0x00, 0x00, 0x00, 0x03, 0x01, 0x02}}) {
        auto v = NewDV(dtd);
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(v.get(), FromOctets(octets), pos, &errors, 0);
        ASSERT_EQ(errors.GetSize(), 1);
        EXPECT_EQ(errors[0]->GetCode(), 61265);
    }
    auto v = NewDV(dtd);
    CZuExceptions errors;
    int32_t pos = 0;
    ZuDecodeValue(v.get(), FromOctets({0x00, 0x00, 0x00, 0x02, 0xAB, 0xCD}), pos, &errors, 0);
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(Octets(*dynamic_cast<CZuBitString*>(Mbr(v.get(), 1))), (std::vector<int>{0xAB, 0xCD}));
}

TEST(DecodeEntry, ErrorInsideAnArrayElementNamesItsIndexInBrackets)
{
    CPair t;
    CZuDTDArray arr{&t.inner};
    CZuDTDStruct dtd;
    dtd.AddMbr(CZuIdentified("arr"), &arr, FALSE, nullptr);
    auto v = NewDV(dtd);
    static_cast<CZuDVArray*>(Mbr(v.get(), 0))->SetSize(2); // two elements of four octets
    CZuExceptions errors;
    int32_t pos = 0;
    ZuDecodeValue(Ptr(v), FromOctets({0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00}), pos, &errors, 0);
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(errors[0]->GetDescription().Find("arr[1].b: "), 0) << errors[0]->GetDescription().str();
}

TEST(DecodeEntry, SizeRuleWithNoSizeIsAKeptDecodingError)
{
    iptypes::CHeaderTypes t;
    struct Case
    {
        const CZuDTD* dtd;
        std::vector<int> octets;
        const char* prefix;
        int32_t octet;
    };
    // An IPv4 header length of 4 words and a TCP data offset of 0 give negative option sizes.
    std::vector<int> tcp(14, 0);
    tcp[12] = 0x00;
    const Case cases[] = {
        {&t.ip, {0x44, 0x00, 0x00}, "ihl: ", 0},
        {&t.ip, {0x40}, "ihl: ", 0},
        {&t.tcp, tcp, "dataOffset: ", 12},
    };
    for (const Case& c : cases) {
        auto v = NewDV(*c.dtd);
        CZuExceptions errors;
        int32_t pos = 0;
        EXPECT_NO_THROW(ZuDecodeValue(Ptr(v), FromOctets(c.octets), pos, &errors, 0));
        ASSERT_EQ(errors.GetSize(), 1);
        EXPECT_EQ(errors[0]->GetCode(), 62000);
        EXPECT_EQ(errors[0]->GetDescription().Find(c.prefix), 0) << errors[0]->GetDescription().str();
        EXPECT_NE(errors[0]->GetDescription().Find("options"), -1);
        const auto* dv = dynamic_cast<const CZuExceptionDV*>(errors[0]);
        ASSERT_NE(dv, nullptr);
        EXPECT_EQ(dv->GetOctetPos(), c.octet);
    }
}

TEST(DecodeEntry, DeferredErrorsEndAsThrownOnes)
{
    const CZuBitString bits = FromOctets({0x01, 0x02});
    for (int32_t code : {static_cast<int32_t>(ZuErr::badChecksum), static_cast<int32_t>(ZU_ERR_UNDEFINED_VALUE)}) {
        for (bool nested : {false, true}) {
            for (bool withList : {true, false}) {
                CFailingInteger thrower(code);
                CDeferringInteger deferrer(code);
                // One run with each type: its outcome as text (kept errors or the raised one).
                auto run = [&](CZuDTD& leaf) {
                    CZuDTDStruct outer;
                    outer.AddMbr(CZuIdentified("inner"), &leaf, FALSE, nullptr);
                    auto v = nested ? NewDV(outer) : NewDV(leaf);
                    CZuExceptions errors;
                    int32_t pos = 0;
                    std::string out;
                    try {
                        ZuDecodeValue(Ptr(v), bits, pos, withList ? &errors : nullptr, 0);
                    } catch (const CExceptionEx& e) {
                        out = "raised " + std::to_string(e.GetCode()) + " " + e.GetDescription().str();
                    }
                    for (int64_t i = 0; i < errors.GetSize(); ++i) {
                        out += " kept " + std::to_string(errors[i]->GetCode()) + " " +
                               errors[i]->GetDescription().str() + " " + std::to_string(errors[i]->GetPath().GetSize());
                        for (const CString& step : errors[i]->GetPath())
                            out += "/" + step.str();
                    }
                    if (&leaf == &deferrer && !nested && withList && code == ZuErr::badChecksum) {
                        // The very error made, not a copy of it.
                        EXPECT_EQ(errors.GetSize(), 1);
                        if (errors.GetSize() == 1) {
                            EXPECT_EQ(errors[0], deferrer.m_pKept);
                        }
                    }
                    return out;
                };
                const std::string expected = run(thrower);
                EXPECT_FALSE(expected.empty());
                EXPECT_EQ(run(deferrer), expected) << code << " nested " << nested << " list " << withList;
            }
        }
    }
}
