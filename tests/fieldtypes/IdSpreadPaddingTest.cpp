// Identifier-wrapped structures, spread types and padded structures.
#include "FieldTestTypes.h"
#include "foundation/bits/TextStyle.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

using CStyleScope = testsupport::CTextStyleScope;

CZuDTDInteger g_u8{FALSE, 8, TRUE, 0};
CZuDTDInteger g_u16{FALSE, 16, TRUE, 0};

// An option: "Type" (8 bits, the identifier), "Length" (8 bits, octets after it), "Value".
std::unique_ptr<CWrapInLenAndId<CZuDTDStruct>> MakeOption(int64_t type, const char* name)
{
    auto t = std::make_unique<CWrapInLenAndId<CZuDTDStruct>>();
    t->AddIdMember(CZuIdentified("Type"), type, 8, CZuIdentified(name));
    t->AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    t->AddMbr(CZuIdentified("Value"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    return t;
}

std::vector<CString> ErrorTexts(CZuDV* v, const CZuBitString& bits, DWORD flags = 0)
{
    CZuExceptions errors;
    Decode(v, bits, flags, &errors);
    std::vector<CString> out;
    for (int64_t i = 0; i < errors.GetSize(); ++i)
        out.push_back(errors[i]->GetDescription());
    return out;
}

} // namespace

TEST(IdWrapper, MatchingIdentifierDecodesOtherRaises61313)
{
    auto opt = MakeOption(7, "Record Route");
    auto v = NewDV(*opt);
    EXPECT_TRUE(Decode(v.get(), FromOctets({7, 2, 0xAA, 0xBB})).empty());
    EXPECT_EQ(GetOctets(v.get(), "Value"), (std::vector<int>{0xAA, 0xBB}));
    EXPECT_EQ(Text(St(v.get())->GetSubValByName("Type")), "Record Route (7)");
    auto w = NewDV(*opt);
    const auto texts = ErrorTexts(w.get(), FromOctets({26, 0}));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].Find("Unrecognized parameter identifier value(s): 26 dec (1A hex)"), -1) << texts[0];
    auto x = NewDV(*opt);
    EXPECT_NE(ErrorTexts(x.get(), FromOctets({255, 0}))[0].Find("255 dec (FF hex)"), -1);
    {
        CStyleScope lower(1);
        auto y = NewDV(*opt);
        EXPECT_NE(ErrorTexts(y.get(), FromOctets({255, 0}))[0].Find("255 dec (ff hex)"), -1);
    }
    // Encoding is the wrapped kind's, with the length computed.
    auto e = std::unique_ptr<CZuDV>(opt->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
    SetOctets(e.get(), "Value", {1, 2, 3});
    St(e.get())->GetOrCreateSubVal(0, ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Octets(Encode(e.get())), (std::vector<int>{7, 3, 1, 2, 3}));
}

TEST(IdWrapper, SetIdMemberOffKeepsOrRemovesTheMember)
{
    auto keep = MakeOption(7, "RR");
    keep->SetIdMember(-1, 0);
    EXPECT_EQ(keep->GetMbrCount(), 3);
    EXPECT_EQ(keep->GetIdValue(), -1);
    auto v = NewDV(*keep);
    EXPECT_TRUE(Decode(v.get(), FromOctets({9, 0})).empty());
    auto drop = MakeOption(7, "RR");
    drop->SetIdMember(-1, 1);
    EXPECT_EQ(drop->GetMbrCount(), 2);
    // The last member with a default as identifier.
    CWrapInId<CZuDTDStruct> plain;
    auto def = std::unique_ptr<CZuDV>(g_u8.CreateDV(0, nullptr, -1));
    static_cast<CZuDVInteger*>(def.get())->SetVal(4);
    plain.AddMbr(CZuIdentified("Type"), &g_u8, FALSE, def.get());
    plain.SetLastMemberAsId();
    EXPECT_EQ(plain.GetIdValue(), 4);
    EXPECT_EQ(plain.GetIdBitOffset(), 0);
    std::unique_ptr<CZuDTD> clone(plain.Clone(TRUE));
    auto c = NewDV(*clone);
    EXPECT_EQ(Decode(c.get(), FromOctets({5})), (std::vector<int32_t>{61313}));
}

TEST(SpreadTypes, TakeTheRestOfTheData)
{
    CZuBitString in;
    for (int i = 0; i < 12; ++i)
        in.AppendBits(static_cast<uint64_t>(i), 8, 0);
    in.SetBitLength(100);
    auto o = NewDV(*CSpreadOctetStr::GetShared());
    int32_t pos = 16;
    o->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(pos, 96);
    EXPECT_EQ(static_cast<CZuDVOctetStr*>(o.get())->GetSize(), 10);
    CSpreadCharStr seven(7, 0, FALSE);
    auto c = NewDV(seven);
    pos = 50;
    c->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(static_cast<CZuDVCharStr*>(c.get())->GetSize(), 7);
    EXPECT_EQ(pos, 99);
    auto b = NewDV(*CSpreadBitStr::GetShared());
    pos = 90;
    b->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(static_cast<CZuDVBitStr*>(b.get())->GetSize(), 10);
    // At the end (and past it): empty values, nothing consumed.
    for (CZuDTD* t : std::initializer_list<CZuDTD*>{CSpreadOctetStr::GetShared(), CSpreadBitStr::GetShared(),
                                                    CSpreadCharStr::GetShared()}) {
        auto e = NewDV(*t);
        pos = 100;
        e->DecodeSpecific(in, pos, 0);
        EXPECT_EQ(pos, 100);
        pos = 120;
        e->DecodeSpecific(in, pos, 0);
        EXPECT_EQ(pos, 120);
    }
}

TEST(SpreadTypes, GranularOctetStringLengthensItself)
{
    const struct
    {
        uint32_t gran, base;
        int32_t size, encoded;
    } cases[] = {{4, 0, 12, 12}, {4, 0, 13, 16}, {4, 2, 7, 10}, {4, 2, 2, 2}, {4, 2, 1, 1}};
    for (const auto& c : cases) {
        CSpreadGranularOctetStr icv(c.gran, c.base);
        auto v = NewDV(icv);
        auto* ov = static_cast<CZuDVOctetStr*>(v.get());
        ov->SetSize(c.size);
        for (int32_t i = 0; i < c.size; ++i)
            ov->SetBits(static_cast<UINT>(i * 8), 0xEE, 8, 0);
        const CZuBitString out = Encode(v.get());
        EXPECT_EQ(static_cast<int32_t>(out.GetLengthInBytes()), c.encoded) << c.size;
        EXPECT_EQ(ov->GetSize(), c.encoded);
        const auto oct = Octets(out);
        for (int32_t i = c.size; i < c.encoded; ++i)
            EXPECT_EQ(oct[static_cast<size_t>(i)], 0);
    }
}

TEST(SpreadTypes, ArrayOfTwoOctetElements)
{
    CSpreadArray arr(&g_u16);
    auto v = NewDV(arr);
    EXPECT_TRUE(Decode(v.get(), FromOctets({0, 1, 0, 2, 0, 3})).empty());
    EXPECT_EQ(static_cast<CZuDVArray*>(v.get())->GetSize(), 3);
    auto w = NewDV(arr);
    EXPECT_EQ(Decode(w.get(), FromOctets({0, 1, 0, 2, 0})), (std::vector<int32_t>{61265}));
    EXPECT_EQ(static_cast<CZuDVArray*>(w.get())->GetSize(), 3);
    // An element that consumes nothing ends the array instead of looping.
    CZuDTDStruct empty;
    CSpreadArray none(&empty);
    auto z = NewDV(none);
    EXPECT_TRUE(Decode(z.get(), FromOctets({1, 2})).empty());
    EXPECT_EQ(static_cast<CZuDVArray*>(z.get())->GetSize(), 1);
}

namespace {

CFixedSizeOctetStr g_four(4);

// A padded structure of a count octet and four data octets (5 octets).
template <class P> void AddCountedData(P& st)
{
    st.AddMbr(CZuIdentified("Count"), &g_u8, FALSE, nullptr);
    st.AddMbr(CZuIdentified("Data"), &g_four, FALSE, nullptr);
}

std::unique_ptr<CZuDV> Counted(const CZuDTD& t, const std::vector<int>& data)
{
    auto v = NewDV(t);
    SetInt(v.get(), "Count", static_cast<int64_t>(data.size()));
    SetOctets(v.get(), "Data", data);
    return v;
}

} // namespace

TEST(Padding, AlignsToTheUnit)
{
    CPad<CZuDTDStruct> p32(32, 0, 0, 0, 0);
    AddCountedData(p32);
    auto v5 = Counted(p32, {1, 2, 3, 4});
    EXPECT_EQ(Octets(Encode(v5.get())), (std::vector<int>{4, 1, 2, 3, 4, 0, 0, 0}));
    CPad<CZuDTDStruct> p8(32, 0, 0, 0, 0);
    AddCountedData(p8);
    p8.AddMbr(CZuIdentified("More"), &g_u8, FALSE, nullptr);
    p8.AddMbr(CZuIdentified("Last"), &g_u16, FALSE, nullptr);
    auto v8 = Counted(p8, {1, 2, 3, 4});
    SetInt(v8.get(), "More", 5);
    SetInt(v8.get(), "Last", 6);
    EXPECT_EQ(Encode(v8.get()).GetLengthInBits(), 64u);
    // Zero unit: a plain structure (the DNS use).
    CPad<CZuDTDStruct> none;
    AddCountedData(none);
    auto n = Counted(none, {1, 2, 3, 4});
    EXPECT_EQ(Octets(Encode(n.get())), (std::vector<int>{4, 1, 2, 3, 4}));
    // Absolute measuring: the padding follows the position in the whole data.
    CPad<CZuDTDStruct> abs(32, ZU_PAD_ABSOLUTE, 0, 0, 0);
    AddCountedData(abs);
    auto a = Counted(abs, {9, 9, 9, 9});
    CZuBitString out;
    out.AppendBits(0xFF, 8, 0);
    out.AppendBits(0xFF, 8, 0);
    a->EncodeSpecific(out, 0);
    EXPECT_EQ(Octets(out), (std::vector<int>{0xFF, 0xFF, 4, 9, 9, 9, 9, 0}));
}

TEST(Padding, DecodingSkipsPaddingAndReportsShortPadding)
{
    CPad<CWrapInLen<CZuDTDStruct>> opt(32, 0, 0, 0, 0);
    opt.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    opt.AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("Opt"), &opt, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("Next"), &g_u8, FALSE, nullptr);
    auto v = NewDV(outer);
    EXPECT_TRUE(Decode(v.get(), FromOctets({1, 0xAB, 0, 0, 0x77})).empty());
    EXPECT_EQ(GetInt(v.get(), "Next"), 0x77);
    auto w = NewDV(opt);
    CZuExceptions errors;
    EXPECT_EQ(Decode(w.get(), FromOctets({1, 0xAB, 0}), 0, &errors), (std::vector<int32_t>{61265}));
    EXPECT_NE(errors[0]->GetDescription().Find("insufficient data for padding"), -1);
    EXPECT_EQ(errors[0]->GetDescription().Find("(tolerable)"), -1);
}

TEST(Padding, TolerantShortPaddingIsReplayedWithPreserve)
{
    CPad<CZuDTDStruct> t(32, ZU_PAD_TOLERANT, 0, 0, 0);
    AddCountedData(t);
    // A 5-octet structure with 2 of its 3 padding octets.
    const auto input = FromOctets({4, 1, 2, 3, 4, 0, 0});
    auto v = NewDV(t);
    CZuExceptions errors;
    EXPECT_EQ(Decode(v.get(), input, ZU_CODE_PRESERVE, &errors), (std::vector<int32_t>{61265}));
    EXPECT_EQ(errors[0]->GetDescription().Find("insufficient data for padding (tolerable)"), 0)
        << errors[0]->GetDescription();
    EXPECT_EQ(GetOctets(v.get(), "Data"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Octets(Encode(v.get(), ZU_CODE_PRESERVE)), Octets(input));
    EXPECT_EQ(Encode(v.get(), 0).GetLengthInBits(), 64u);
    // The options travel in the generic encoding.
    CZuBitString generic;
    v->EncodeGeneric(generic, ZU_ENC_WITH_SENDER_OPTS);
    auto back = NewDV(t);
    int32_t pos = 0;
    back->DecodeGeneric(generic, pos, ZU_ENC_WITH_SENDER_OPTS);
    EXPECT_EQ(Octets(Encode(back.get(), ZU_CODE_PRESERVE)), Octets(input));
}

TEST(Padding, ReceivedContentIsReplayedWithPreserve)
{
    CPad<CZuDTDStruct> t(16, 0, 0, 0, 0);
    t.AddMbr(CZuIdentified("Count"), &g_u8, FALSE, nullptr);
    const auto input = FromOctets({0, 0xA5});
    auto v = NewDV(t);
    EXPECT_TRUE(Decode(v.get(), input, ZU_CODE_PRESERVE).empty());
    EXPECT_EQ(Octets(Encode(v.get(), ZU_CODE_PRESERVE)), (std::vector<int>{0, 0xA5}));
    EXPECT_EQ(Octets(Encode(v.get(), 0)), (std::vector<int>{0, 0}));
    auto w = NewDV(t);
    EXPECT_TRUE(Decode(w.get(), input, 0).empty());
    EXPECT_EQ(Octets(Encode(w.get(), ZU_CODE_PRESERVE)), (std::vector<int>{0, 0}));
}

TEST(Padding, SenderOptionsOfGenericVersionOne)
{
    CPadded::CXSenderOpts opts;
    CZuBitString bits;
    bits.AppendBits(16, 64, 1);
    bits.AppendBits(0xA5, 64, 1);
    int32_t pos = 0;
    opts.DecodeGeneric(bits, pos, 1);
    EXPECT_EQ(opts.m_nRecordedSize, 16);
    EXPECT_EQ(opts.m_nRecordedContent, 0xA5u);
    EXPECT_EQ(pos, 128);
    // The current form: generic lengths; -1 takes the long form.
    CPadded::CXSenderOpts none;
    CZuBitString cur;
    none.EncodeGeneric(cur);
    EXPECT_EQ(cur.GetLengthInBits(), 16u + 64u + 16u);
    CPadded::CXSenderOpts readBack;
    pos = 0;
    readBack.DecodeGeneric(cur, pos, 2);
    EXPECT_EQ(readBack.m_nRecordedSize, -1);
}

TEST(Padding, PaddingHeldByTheLastMember)
{
    CPad<CZuDTDStruct> m(32, ZU_PAD_IN_LAST_MBR, 0, 0, 0);
    AddCountedData(m);
    m.AddMbr(CZuIdentified("Padding"), CZuDTDOctetStr::Default(), TRUE, nullptr);
    auto v = Counted(m, {1, 2, 3, 4});
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{4, 1, 2, 3, 4, 0, 0, 0}));
    EXPECT_EQ(m.GetPadFlags() & (ZU_PAD_MBR_IN_OCTETS | ZU_PAD_MBR_IN_BITS), ZU_PAD_MBR_IN_OCTETS);
    // Nothing to pad: the optional member is absent when decoded and omitted when encoded.
    CPad<CZuDTDStruct> m8(32, ZU_PAD_IN_LAST_MBR, 0, 0, 0);
    m8.AddMbr(CZuIdentified("Data"), &g_four, FALSE, nullptr);
    m8.AddMbr(CZuIdentified("Padding"), CZuDTDOctetStr::Default(), TRUE, nullptr);
    auto aligned = NewDV(m8);
    SetOctets(aligned.get(), "Data", {1, 2, 3, 4});
    EXPECT_EQ(Octets(Encode(aligned.get())), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(St(aligned.get())->GetSubValByName("Padding"), nullptr);
    auto back = NewDV(m8);
    EXPECT_TRUE(Decode(back.get(), FromOctets({1, 2, 3, 4})).empty());
    EXPECT_EQ(St(back.get())->GetSubValByName("Padding"), nullptr);
    // Data octets here are taken by the spread member: a count-sized member decodes padding.
    CPad<CZuDTDStruct> d(32, ZU_PAD_IN_LAST_MBR, 0, 0, 0);
    d.AddMbr(CZuIdentified("A"), &g_u16, FALSE, nullptr);
    d.AddMbr(CZuIdentified("Padding"), CZuDTDOctetStr::Default(), TRUE, nullptr);
    auto dv = NewDV(d);
    EXPECT_TRUE(Decode(dv.get(), FromOctets({1, 2, 0xEE, 0xFF})).empty());
    EXPECT_EQ(GetOctets(dv.get(), "Padding"), (std::vector<int>{0xEE, 0xFF}));
    // The tester's own size is kept under 0x100000.
    auto own = NewDV(d);
    SetInt(own.get(), "A", 1);
    SetOctets(own.get(), "Padding", {9});
    EXPECT_EQ(Octets(Encode(own.get(), ZU_CODE_AS_IS)), (std::vector<int>{0, 1, 9}));
    EXPECT_EQ(Octets(Encode(own.get(), 0)), (std::vector<int>{0, 1, 9, 0}));
}
