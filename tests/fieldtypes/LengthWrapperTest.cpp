// The length wrapper: measured and in-place lengths, error texts, stray data, variable-size
// length fields, and the structure kinds below it.
#include "DecodeDump.h"
#include "FieldTestTypes.h"
#include "foundation/bits/TextStyle.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace ftest;

namespace {

using LenStruct = CWrapInLen<CZuDTDStruct>;

using CStyleScope = testsupport::CTextStyleScope;

// A length field of variable size: 8 bits 0vvvvvvv below 128, else 16 bits 1vvvvvvv vvvvvvvv.
class CVarLen : public CAutoCalcInt
{
public:
    CVarLen() : CAutoCalcInt(FALSE, 16, TRUE, 0) {}
    CVarLen(const CVarLen&) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD) const override
    {
        const int64_t n = dynamic_cast<const CZuDVInteger*>(val)->GetVal();
        if (n < 128)
            bits.AppendBits(static_cast<ULONGLONG>(n), 8, 0);
        else
            bits.AppendBits(0x8000 | static_cast<ULONGLONG>(n), 16, 0);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const override
    {
        const bool wide = bits.GetBits(static_cast<UINT>(pos), 1, 0) != 0;
        const UINT w = wide ? 16 : 8;
        const int64_t n = static_cast<int64_t>(bits.GetBits(static_cast<UINT>(pos), w, 0) & (wide ? 0x7FFF : 0x7F));
        pos += static_cast<int32_t>(w);
        dynamic_cast<CZuDVInteger*>(val)->SetVal(n);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};

// A length field that never settles: 16 bits for an even value, 8 bits for an odd one.
class CFlipLen : public CVarLen
{
public:
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD) const override
    {
        const int64_t n = dynamic_cast<const CZuDVInteger*>(val)->GetVal();
        bits.AppendBits(static_cast<ULONGLONG>(n), n % 2 ? 8 : 16, 0);
    }
};

struct CLenTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u12{FALSE, 12, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CRestOctets rest;
    CFixedSizeOctetStr ten{10};
    static void Add(CZuDTDStruct& st, const char* name, CZuDTD& dtd, BOOL optional = FALSE)
    {
        st.AddMbr(CZuIdentified(name), &dtd, optional, nullptr);
    }
};

std::vector<int> Iota(int n, int from = 0)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back((from + i) & 0xFF);
    return v;
}

} // namespace

TEST(LengthWrapper, LengthBeyondTheDataGivesTheReadableText)
{
    CLenTypes t;
    LenStruct top;
    top.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    CLenTypes::Add(top, "Data", t.rest);
    top.SetLenRange(0, -1);
    auto v = NewDV(top);
    CZuExceptions errors;
    std::vector<int> input = {12};
    for (int i = 0; i < 7; ++i)
        input.push_back(i);
    EXPECT_EQ(Decode(v.get(), FromOctets(input), 0, &errors), (std::vector<int32_t>{61265}));
    EXPECT_EQ(errors[0]->GetDescription(),
              "insufficient or illegal binary data: 'Length'=12 octets, but only 8 octets are available");
    EXPECT_EQ(GetOctets(v.get(), "Data"), Iota(7));

    // Nested: the covered range starts after ten octets.
    LenStruct inner;
    inner.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    CLenTypes::Add(inner, "Data", t.rest);
    CZuDTDStruct outer;
    CLenTypes::Add(outer, "Head", t.ten);
    CLenTypes::Add(outer, "Inner", inner);
    auto o = NewDV(outer);
    CZuExceptions errors2;
    auto nested = Iota(10);
    nested.push_back(3);
    nested.push_back(0xAA);
    EXPECT_EQ(Decode(o.get(), FromOctets(nested), 0, &errors2), (std::vector<int32_t>{61265}));
    EXPECT_EQ(errors2[0]->GetDescription(), "Inner: insufficient or illegal binary data: 'Length'=3, which requires 14 "
                                            "octets of data in the appropriate structure, but only 12 octets are "
                                            "available");

    // Cut inside an octet: the code's own text.
    CZuBitString cut = FromOctets({5, 1, 2});
    cut.SetBitLength(20);
    auto w = NewDV(inner);
    CZuExceptions errors3;
    EXPECT_EQ(Decode(w.get(), cut, 0, &errors3), (std::vector<int32_t>{61265}));
    EXPECT_GE(errors3[0]->GetDescription().Find("insufficient or illegal binary data: at least 48 bits required"), 0);
}

// Lengths from the wire up to 64 bits wide (a QUIC variable-length integer holds up to 2^62-1)
// are checked against the data before anything is multiplied: a length whose octets or size rule
// would overflow, or that a narrower size rule would see cut, is a length beyond the data.
TEST(LengthWrapper, HugeLengthsAreBeyondTheDataWithoutOverflow)
{
    CLenTypes t;
    CZuDTDMembered::CSizeDepLinear inBits(8, 1, 0);
    struct Case
    {
        uint64_t length;
        bool sizeRule;
        const char* text;
    };
    const Case cases[] = {
        {1ull << 61, false, "'Length'=2305843009213693952 octets, but only 12 octets are available"},
        {(1ull << 62) - 1, false, "'Length'=4611686018427387903 octets, but only 12 octets are available"},
        {(1ull << 63) + 4, false, nullptr},
        {(1ull << 32) + 4, true,
         "'Length'=4294967300, which requires 4294967300 octets of data, but only 12 octets "
         "are available"},
        {(1ull << 62) - 1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        LenStruct top;
        top.AddLenMember(CZuIdentified("Length"), 64, -1, nullptr, nullptr, -1, c.sizeRule ? &inBits : nullptr, 0);
        CLenTypes::Add(top, "Data", t.rest);
        top.SetLenRange(0, -1);
        auto v = NewDV(top);
        std::vector<int> input;
        for (int i = 7; i >= 0; --i)
            input.push_back(static_cast<int>((c.length >> (8 * i)) & 0xFF));
        for (int i = 0; i < 4; ++i)
            input.push_back(i);
        CZuExceptions errors;
        EXPECT_EQ(Decode(v.get(), FromOctets(input), 0, &errors), (std::vector<int32_t>{61265}));
        if (c.text) {
            EXPECT_EQ(std::string(errors[0]->GetDescription().GetString()),
                      std::string("insufficient or illegal binary data: ") + c.text);
        }
        EXPECT_EQ(GetOctets(v.get(), "Data"), Iota(4));
    }
}

TEST(LengthWrapper, BitsLeftInTheRangeBecomeStrayData)
{
    CStyleScope style(1);
    CLenTypes t;
    struct Case
    {
        DWORD flags;
        int32_t endPos;
        bool stray;
    };
    const Case cases[] = {{0, 48, true}, {ZU_LEN_NO_STRAY, 48, false}, {ZU_LEN_POS_AT_MBRS_END, 32, false}};
    for (const Case& c : cases) {
        LenStruct st(c.flags);
        st.AddLenMember(CZuIdentified("Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        CLenTypes::Add(st, "A", t.u16);
        auto v = NewDV(st);
        int32_t pos = 0;
        v->DecodeSpecific(FromOctets({0, 4, 0x11, 0x22, 0x33, 0x44, 0x55}), pos, 0);
        EXPECT_EQ(pos, c.endPos) << c.flags;
        EXPECT_EQ(GetInt(v.get(), "A"), 0x1122);
        const CZuDV* stray = v->GetPseudoSubVal(ZU_IDX_STRAY);
        EXPECT_EQ(stray != nullptr, c.stray) << c.flags;
        if (stray && c.flags == 0) {
            // Encoding appends the stray data again, and the length counts it.
            EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{0, 4, 0x11, 0x22, 0x33, 0x44}));
        }
    }
}

TEST(LengthWrapper, CoveredSizeOfTwelveBitsIsPaddedToTwoOctets)
{
    CLenTypes t;
    LenStruct st;
    st.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    CLenTypes::Add(st, "A", t.u12);
    auto v = NewDV(st);
    SetInt(v.get(), "A", 0xABC);
    const CZuBitString out = Encode(v.get());
    EXPECT_EQ(out.GetLengthInBits(), 24u);
    EXPECT_EQ(Octets(out), (std::vector<int>{2, 0xAB, 0xC0}));
    // A size dependency that maps back to the same size appends nothing.
    CZuDTDMembered::CSizeDepLinear bits(1, 1, 0);
    LenStruct st2;
    st2.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, &bits, 0);
    CLenTypes::Add(st2, "A", t.u12);
    auto v2 = NewDV(st2);
    SetInt(v2.get(), "A", 0xABC);
    const CZuBitString out2 = Encode(v2.get());
    EXPECT_EQ(out2.GetLengthInBits(), 20u);
    EXPECT_EQ(out2.GetBits(0, 8, 0), 12u);
}

TEST(LengthWrapper, EmptyCoveredRangeAndWholeDataLength)
{
    CLenTypes t;
    LenStruct st;
    st.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, 0xFF, nullptr, 0);
    auto v = NewDV(st);
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{0}));
    LenStruct whole;
    whole.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, 0xFF, nullptr, 0);
    CLenTypes::Add(whole, "Data", t.rest);
    auto w = NewDV(whole);
    EXPECT_TRUE(Decode(w.get(), FromOctets({0xFF, 1, 2, 3})).empty());
    EXPECT_EQ(GetOctets(w.get(), "Data"), (std::vector<int>{1, 2, 3}));
}

TEST(LengthWrapper, VariableSizeLengthIsEncodedAgainUntilItKeepsItsSize)
{
    CLenTypes t;
    CVarLen varLen;
    LenStruct st;
    CLenTypes::Add(st, "Length", varLen);
    st.SetLastMemberAsLen(nullptr);
    CLenTypes::Add(st, "Data", t.rest);
    st.SetLenRange(0, -1);
    auto v = NewDV(st);
    SetOctets(v.get(), "Data", Iota(127));
    const auto out = Octets(Encode(v.get()));
    ASSERT_EQ(out.size(), 129u);
    EXPECT_EQ(out[0] << 8 | out[1], 0x8000 | 129);
    auto back = NewDV(st);
    EXPECT_TRUE(Decode(back.get(), FromOctets(out)).empty());
    EXPECT_EQ(GetOctets(back.get(), "Data"), Iota(127));
}

TEST(LengthWrapper, LengthThatNeverSettlesEndsWithAWarning)
{
    CZuTraceTail trace;
    CLenTypes t;
    CFlipLen flip;
    LenStruct st;
    CLenTypes::Add(st, "Length", flip);
    st.SetLastMemberAsLen(nullptr);
    CLenTypes::Add(st, "Data", t.rest);
    st.SetLenRange(0, -1);
    auto v = NewDV(st);
    SetOctets(v.get(), "Data", Iota(5));
    const auto out = Octets(Encode(v.get()));
    // The last computed length stays, encoded with its own size, followed by the data.
    ASSERT_FALSE(out.empty());
    const int64_t last = GetInt(v.get(), "Length");
    EXPECT_EQ(out.size(), 5u + (last % 2 ? 1u : 2u));
    EXPECT_EQ(std::vector<int>(out.end() - 5, out.end()), Iota(5));
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("CWrappedInLen::EncodeValSpecific(), the length field kept changing").size(), 1u);
    }
}

TEST(LengthWrapper, LeadingErrorKeptUnderFlagCompletesMembersAsEmpty)
{
    CLenTypes t;
    LenStruct st(ZU_LEN_KEEP_LEADING_ERROR);
    CLenTypes::Add(st, "A", t.u16);
    CLenTypes::Add(st, "Opt", t.u8, TRUE);
    st.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    auto v = NewDV(st);
    St(v.get())->GetOrCreateSubVal(1, 0);
    EXPECT_EQ(Decode(v.get(), FromOctets({1})), (std::vector<int32_t>{61265}));
    EXPECT_EQ(St(v.get())->GetSubVal(1), nullptr);
    ASSERT_NE(St(v.get())->GetSubVal(2), nullptr);
    EXPECT_TRUE(St(v.get())->GetSubVal(2)->HoldsRawData());
}

TEST(LengthWrapper, AutoCalcIntegerPassesItsCheckWhileUnset)
{
    CAutoCalcInt type(FALSE, 8, TRUE, 0);
    auto v = NewDV(type);
    int32_t failIdx = -1;
    EXPECT_TRUE(type.Check(v.get(), 0, &failIdx));
    dynamic_cast<CZuDVInteger*>(v.get())->SetVal(300);
    EXPECT_FALSE(type.Check(v.get(), 0, &failIdx));
    std::unique_ptr<CZuDTD> copy(type.Clone(TRUE));
    EXPECT_NE(dynamic_cast<CAutoCalcInt*>(copy.get()), nullptr);
}

TEST(LengthWrapper, CloneKeepsTheLengthDefinition)
{
    CIPFamilyTypes t;
    std::unique_ptr<CZuDTD> copy(t.ipv4.Clone(FALSE));
    auto* ip = dynamic_cast<IPv4Type*>(copy.get());
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->GetLenMbrIdx(), 1);
    int32_t first = 0;
    int32_t last = 0;
    ip->GetCoveredRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 13);
    EXPECT_EQ(ip->GetTotalLenMbrIdx(), 3);
    auto v = t.NewIPv4("1.1.1.1", "2.2.2.2", 6, {9});
    auto w = NewDV(*ip);
    EXPECT_TRUE(Decode(w.get(), Encode(v.get())).empty());
}

TEST(StructKinds, TrailingOptionalsFollowTheData)
{
    CLenTypes t;
    CStructWithTrailingOpts st;
    CLenTypes::Add(st, "A", t.u8);
    CLenTypes::Add(st, "B", t.u8, TRUE);
    CLenTypes::Add(st, "C", t.u8, TRUE);
    auto v = NewDV(st);
    EXPECT_TRUE(Decode(v.get(), FromOctets({1, 2})).empty());
    EXPECT_NE(St(v.get())->GetSubVal(1), nullptr);
    EXPECT_EQ(St(v.get())->GetSubVal(2), nullptr);
    // With the flag off, optional members decode only when present.
    st.m_nTrailingOpts = 0;
    auto w = NewDV(st);
    St(w.get())->DeleteSubVal(1);
    St(w.get())->DeleteSubVal(2);
    int32_t pos = 0;
    w->DecodeSpecific(FromOctets({1, 2}), pos, 0);
    EXPECT_EQ(pos, 8);
}

TEST(StructKinds, FittingOptionalsDropWhatDoesNotFit)
{
    CLenTypes t;
    for (int32_t stop : {0, 1}) {
        CStructWithTrailingFittingOpts st(stop);
        CLenTypes::Add(st, "A", t.u8);
        CLenTypes::Add(st, "B", t.u16, TRUE);
        CLenTypes::Add(st, "C", t.u8, TRUE);
        auto v = NewDV(st);
        int32_t pos = 0;
        v->DecodeSpecific(FromOctets({1, 2}), pos, 0);
        EXPECT_EQ(St(v.get())->GetSubVal(1), nullptr) << stop;
        EXPECT_EQ(St(v.get())->GetSubVal(2) != nullptr, stop == 0) << stop;
        EXPECT_EQ(pos, stop ? 8 : 16);
    }
}

TEST(StructKinds, UnencodedTrailingMembersStayOffTheWire)
{
    CLenTypes t;
    CStructWithUnencodedTrailingMbrs st;
    CLenTypes::Add(st, "Ciphered", t.u8);
    st.SetEncodedMbrCount(st.GetMbrCount());
    CLenTypes::Add(st, "Clear", t.u8);
    auto v = NewDV(st);
    SetInt(v.get(), "Ciphered", 7);
    SetInt(v.get(), "Clear", 9);
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{7}));
    auto w = NewDV(st);
    int32_t pos = 0;
    w->DecodeSpecific(FromOctets({5, 6}), pos, 0);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(GetInt(w.get(), "Ciphered"), 5);
    // Under a length wrapper the length counts the encoded members only.
    CWrapInLen<CStructWithUnencodedTrailingMbrs> rec;
    rec.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    CLenTypes::Add(rec, "Ciphered", t.rest);
    rec.SetEncodedMbrCount(rec.GetMbrCount());
    CLenTypes::Add(rec, "Clear", t.rest);
    auto r = NewDV(rec);
    SetOctets(r.get(), "Ciphered", {1, 2, 3});
    SetOctets(r.get(), "Clear", {4});
    EXPECT_EQ(Octets(Encode(r.get())), (std::vector<int>{3, 1, 2, 3}));
}

TEST(StructKinds, TrailingOptionalsEndWhereTheLengthEnds)
{
    CLenTypes t;
    CWrapInLen<CStructWithTrailingOpts> msg;
    CLenTypes::Add(msg, "Type", t.u8);
    msg.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    CLenTypes::Add(msg, "Version", t.u16);
    CLenTypes::Add(msg, "Extensions", t.u16, TRUE);
    CLenTypes::Add(msg, "More", t.u8, TRUE);
    struct Case
    {
        std::vector<int> wire;
        bool extensions;
        bool more;
    };
    const Case cases[] = {
        {{1, 2, 3, 3}, false, false}, {{1, 4, 3, 3, 0, 9}, true, false}, {{1, 5, 3, 3, 0, 9, 7}, true, true}};
    for (const Case& c : cases) {
        auto v = NewDV(msg);
        auto bits = FromOctets(c.wire);
        bits.AppendBits(0xEE, 8, 0); // the next message starts here
        int32_t pos = 0;
        v->DecodeSpecific(bits, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(c.wire.size() * 8));
        EXPECT_EQ(St(v.get())->GetSubVal(3) != nullptr, c.extensions);
        EXPECT_EQ(St(v.get())->GetSubVal(4) != nullptr, c.more);
        EXPECT_EQ(Octets(Encode(v.get())), c.wire);
    }
}

TEST(StructKinds, NewTrailingOptionalsValueHasNoGap)
{
    CLenTypes t;
    CStructWithTrailingOpts st;
    CLenTypes::Add(st, "A", t.u8, TRUE);
    CLenTypes::Add(st, "B", t.u8, TRUE);
    CLenTypes::Add(st, "C", t.u8, TRUE);
    st.GetMbr(0).GetOrMakeAttrs().dwAttrs |= ZU_MBR_SAMPLE_OPTIONAL;
    st.GetMbr(2).GetOrMakeAttrs().dwAttrs |= ZU_MBR_SAMPLE_OPTIONAL;
    std::unique_ptr<CZuDV> v(st.CreateDV(ZU_DV_SAMPLE, nullptr, -1));
    EXPECT_NE(St(v.get())->GetSubVal(0), nullptr);
    EXPECT_EQ(St(v.get())->GetSubVal(1), nullptr);
    EXPECT_EQ(St(v.get())->GetSubVal(2), nullptr);
    // The fitting kind fills every optional member of a sample.
    CStructWithTrailingFittingOpts fit(0);
    CLenTypes::Add(fit, "A", t.u8, TRUE);
    CLenTypes::Add(fit, "B", t.u8, TRUE);
    std::unique_ptr<CZuDV> w(fit.CreateDV(ZU_DV_SAMPLE, nullptr, -1));
    EXPECT_NE(St(w.get())->GetSubVal(1), nullptr);
}

namespace {

// The length wrapper's decoding that starts the structure again at its first member after the
// leading members (the reference for the decoding that goes on after them).
class CRestartingLen : public CWrapInLen<CStructWithTrailingOpts>
{
public:
    bool DecodeInnerMbrsFrom(CZuDV*, const CZuBitString&, int32_t&, DWORD, int32_t, CInnerTag) const override
    {
        return false;
    }
};

// Length-wrapped structures of one wrapper class W: a leading "Type" that governs a conditional
// member behind the length, a member that governs another, a nested length-wrapped structure,
// a trailing optional; a leading octet string (not an integer); a length that covers the member
// before it.
template <class W> struct CLeadShapes
{
    CLenTypes t;
    CFixedSizeOctetStr tag{2};
    W inner;
    W outer;
    W tagged;
    W covering;
    CLeadShapes()
    {
        inner.AddLenMember(CZuIdentified("length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        CLenTypes::Add(inner, "Kind", t.u8);
        CLenTypes::Add(inner, "Data", t.u8);

        CLenTypes::Add(outer, "Type", t.u8);
        outer.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        CLenTypes::Add(outer, "Flags", t.u8);
        outer.AddCondMbrIfVal(CZuIdentified("Extra"), &t.u16, "Type", 1, nullptr);
        outer.AddCondMbrIfVal(CZuIdentified("Flagged"), &t.u8, "Flags", 7, nullptr);
        CLenTypes::Add(outer, "Inner", inner);
        CLenTypes::Add(outer, "Tail", t.u8, TRUE);

        CLenTypes::Add(tagged, "Tag", tag);
        tagged.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        CLenTypes::Add(tagged, "Value", t.u16);
        CLenTypes::Add(tagged, "More", t.u8, TRUE);

        CLenTypes::Add(covering, "Type", t.u8);
        covering.AddLenMember(CZuIdentified("Length"), 8, -1, "Type", nullptr, -1, nullptr, 0);
        CLenTypes::Add(covering, "Value", t.u16);
        CLenTypes::Add(covering, "More", t.u8, TRUE);
    }
    const CZuDTD* Shape(int k) const
    {
        const CZuDTD* shapes[] = {&outer, &tagged, &covering};
        return shapes[k];
    }
};

} // namespace

// Going on after the leading integers gives the tree of decoding the structure again from its
// start (conditional members that they govern included), for whole, cut and garbled data, read
// from a string of its own, from a view inside a longer string and from a view of such a view.
TEST(LengthWrapper, DecodingOnAfterTheLeadingMembersEqualsDecodingFromTheStart)
{
    CStyleScope style(1);
    const CLeadShapes<CWrapInLen<CStructWithTrailingOpts>> going;
    const CLeadShapes<CRestartingLen> restarting;
    const std::vector<int> wires[] = {
        {1, 9, 7, 0xAB, 0xCD, 5, 3, 0x11, 0x22, 0x33, 0x44, 0xEE}, // Extra, Flagged, stray octet in Inner, Tail
        {0, 6, 2, 3, 9, 1, 2, 3},                                  // neither conditional member, no Tail
        {0xA0, 0xA1, 3, 0x12, 0x34, 0x56, 0x99},                   // tagged: Value and More
        {5, 4, 0x12, 0x34, 0x56},                                  // covering: the length counts Type too
    };
    const int shapeOf[] = {0, 0, 1, 2};
    int compared = 0;
    for (size_t w = 0; w < std::size(wires); ++w) {
        std::vector<std::vector<int>> inputs;
        for (size_t cut = 0; cut <= wires[w].size(); ++cut)
            inputs.emplace_back(wires[w].begin(), wires[w].begin() + static_cast<std::ptrdiff_t>(cut));
        for (size_t k = 0; k < wires[w].size(); ++k)
            for (int garble : {0x00, 0xFF, wires[w][k] + 1, wires[w][k] - 1}) {
                std::vector<int> g = wires[w];
                g[k] = garble & 0xFF;
                inputs.push_back(g);
            }
        for (const std::vector<int>& in : inputs) {
            const CZuBitString own = FromOctets(in);
            const std::string expected = DecodeDump(restarting.Shape(shapeOf[w]), own);
            SCOPED_TRACE(testing::Message() << "wire " << w << ", " << in.size() << " octets");
            EXPECT_EQ(DecodeDump(going.Shape(shapeOf[w]), own), expected);
            // The same octets inside longer strings.
            std::vector<int> padded = {0x5A, 0x5B, 0x5C};
            padded.insert(padded.end(), in.begin(), in.end());
            padded.push_back(0x5D);
            CZuBitString outer = FromOctets(padded);
            CZuBitString view(&outer, 16);
            view.SetBitLength(static_cast<UINT>(in.size() * 8 + 8));
            CZuBitString inView(&view, 8);
            inView.SetBitLength(static_cast<UINT>(in.size() * 8));
            EXPECT_EQ(DecodeDump(going.Shape(shapeOf[w]), inView), expected);
            EXPECT_EQ(DecodeDump(restarting.Shape(shapeOf[w]), inView), expected);
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

// A length-wrapped structure decodes to the same tree whether its covered range ends where the
// input ends (its members then read the input itself) or more data follows (they read through a
// view that ends with the range): whole and garbled data (the outer length kept), from a string
// of its own and from views at whole octets inside a longer string; nested lengths that end with
// the outer one or before a trailing optional member.
TEST(LengthWrapper, CoveredRangeDecodesAlikeWhetherOrNotDataFollows)
{
    CStyleScope style(1);
    const CLeadShapes<CWrapInLen<CStructWithTrailingOpts>> shapes;
    const std::vector<int> wires[] = {
        {1, 9, 7, 0xAB, 0xCD, 5, 3, 0x11, 0x22, 0x33, 0x44, 0xEE}, // Extra, Flagged, stray octet in Inner, Tail
        {0, 6, 2, 3, 9, 1, 2, 3},                                  // neither conditional member, no Tail
        {0, 5, 2, 2, 9, 1, 0x77},                                  // Inner ends before Tail
        {0xA0, 0xA1, 3, 0x12, 0x34, 0x56},                         // tagged: Value and More
        {5, 4, 0x12, 0x34, 0x56},                                  // covering: the length counts Type too
    };
    const int shapeOf[] = {0, 0, 0, 1, 2};
    const size_t lengthAt[] = {1, 1, 1, 2, 1};
    const std::vector<int> after = {0x01, 0x02, 0xFF};
    int compared = 0;
    for (size_t w = 0; w < std::size(wires); ++w) {
        std::vector<std::vector<int>> inputs = {wires[w]};
        for (size_t k = 0; k < wires[w].size(); ++k)
            for (int garble : {0x00, 0xFF, wires[w][k] + 1, wires[w][k] - 1}) {
                std::vector<int> g = wires[w];
                g[k] = garble & 0xFF;
                if (k != lengthAt[w] && g != wires[w]) inputs.push_back(g);
            }
        for (const std::vector<int>& in : inputs) {
            const std::string expected = DecodeDump(shapes.Shape(shapeOf[w]), FromOctets(in));
            SCOPED_TRACE(testing::Message() << "wire " << w << ", input " << compared);
            std::vector<int> followed = in;
            followed.insert(followed.end(), after.begin(), after.end());
            EXPECT_EQ(DecodeDump(shapes.Shape(shapeOf[w]), FromOctets(followed)), expected);
            std::vector<int> padded = {0x5A, 0x5B};
            padded.insert(padded.end(), followed.begin(), followed.end());
            CZuBitString outer = FromOctets(padded);
            CZuBitString view(&outer, 8);
            view.SetBitLength(static_cast<UINT>(followed.size() * 8 + 8));
            CZuBitString exact(&view, 8);
            exact.SetBitLength(static_cast<UINT>(in.size() * 8));
            CZuBitString longer(&view, 8);
            longer.SetBitLength(static_cast<UINT>(followed.size() * 8));
            EXPECT_EQ(DecodeDump(shapes.Shape(shapeOf[w]), exact), expected);
            EXPECT_EQ(DecodeDump(shapes.Shape(shapeOf[w]), longer), expected);
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

namespace {

// Length-wrapped lists of one array class A over 16-bit integers, pairs of integers, structures
// with an optional member and computed integers (the last two made one by one by both).
template <class A> struct CListShapes
{
    CLenTypes t;
    CAutoCalcInt computed{FALSE, 16, TRUE, 0};
    CZuDTDStruct pair;
    CZuDTDStruct withOptional;
    A u16s{&t.u16};
    A pairs{&pair};
    A optionals{&withOptional};
    A computeds{&computed};
    CWrapInLen<CStructWithTrailingOpts> lists[4];
    CListShapes()
    {
        CLenTypes::Add(pair, "A", t.u8);
        CLenTypes::Add(pair, "B", t.u16);
        CLenTypes::Add(withOptional, "A", t.u8);
        CLenTypes::Add(withOptional, "B", t.u8, TRUE);
        A* arrays[] = {&u16s, &pairs, &optionals, &computeds};
        for (int k = 0; k < 4; ++k) {
            lists[k].AddLenMember(CZuIdentified("length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
            CLenTypes::Add(lists[k], "Items", *arrays[k]);
        }
    }
};

} // namespace

// Elements of a fixed size made in one step decode as when appended one at a time: whole lists,
// lists whose last element is cut by the length or by the end of the data, empty lists.
TEST(SpreadTypes, ElementsMadeInOneStepEqualElementsAppendedOneByOne)
{
    CStyleScope style(1);
    const CListShapes<CSpreadArray> made;
    const CListShapes<COneByOneArray> appended;
    const std::vector<int> wire = {9, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xAA};
    int compared = 0;
    for (int k = 0; k < 4; ++k)
        for (size_t cut = 0; cut <= wire.size(); ++cut)
            for (int length : {wire[0], 0, 1, 2, 3, 6, 8, 10}) {
                std::vector<int> in(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(cut));
                if (!in.empty()) in[0] = length;
                SCOPED_TRACE(testing::Message() << "list " << k << ", " << cut << " octets, length " << length);
                const CZuBitString bits = FromOctets(in);
                EXPECT_EQ(DecodeDump(&made.lists[k], bits), DecodeDump(&appended.lists[k], bits));
                ++compared;
            }
    EXPECT_GT(compared, 300);
}

// A value decoded again from data that differs only in its length (and the stray octets that the
// length takes in) encodes the new octets, never those cached from the earlier decoding.
TEST(LengthWrapper, ReusedValueEncodesTheLengthsOfItsLatestDecoding)
{
    CStyleScope style(1);
    CLenTypes t;
    CWrapInLen<CStructWithTrailingOpts> st;
    st.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    CLenTypes::Add(st, "A", t.u8);
    auto v = NewDV(st);
    const std::vector<int> wires[] = {{1, 5}, {2, 5, 9}, {1, 5}, {3, 5, 9, 8}, {3, 5, 9, 8}, {2, 5, 7}, {1, 5}};
    for (const std::vector<int>& w : wires) {
        EXPECT_TRUE(Decode(v.get(), FromOctets(w)).empty());
        EXPECT_EQ(Octets(Encode(v.get())), w);
        EXPECT_EQ(GetInt(v.get(), "Length"), w[0]);
    }
}
