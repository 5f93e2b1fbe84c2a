// TLV PDUs and one-of-IEs unions: any-order decoding, unrecognized, missing and repeated IEs,
// the generic IE type, the three encoding orders, tolerant decoding and the constraint.
#include "DecodeDump.h"
#include "TLVTestTypes.h"
#include "foundation/bits/TextStyle.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ftest;

namespace {

std::vector<CString> Errors(CZuDV* v, const std::vector<int>& octets, DWORD flags = 0)
{
    CZuExceptions errors;
    Decode(v, FromOctets(octets), flags, &errors);
    std::vector<CString> out;
    for (int64_t i = 0; i < errors.GetSize(); ++i)
        out.push_back(ZuFormat("%d:", errors[i]->GetCode()) + errors[i]->GetDescription());
    return out;
}

std::vector<CString> ListedNames(CZuDV* v)
{
    std::vector<CString> names;
    for (const auto& p : fieldtypes::ListingOrder(static_cast<CZuDVStruct*>(v)))
        names.push_back(p.nElem >= 0 ? ZuFormat("ext[%d]", p.nElem) : v->GetSubValName(p.nMbrIdx, FALSE));
    return names;
}

CZuDVArray* ExtOf(CZuDV* v)
{
    return static_cast<CZuDVArray*>(static_cast<CZuDVStruct*>(v)->GetExtVal());
}

// A PDU of three optional IEs A (1), B (2), C (3).
struct CABC
{
    CTLVKit kit;
    CTLVPDU pdu;
    explicit CABC(DWORD flags) : pdu(flags)
    {
        pdu.AddOptionalIE(CZuIdentified("A"), kit.IE(1, "A"));
        pdu.AddOptionalIE(CZuIdentified("B"), kit.IE(2, "B"));
        pdu.AddOptionalIE(CZuIdentified("C"), kit.IE(3, "C"));
    }
};

} // namespace

TEST(TLVPDU, AnyOrderDecodingListsAndReplaysTheReceivedOrder)
{
    for (DWORD flags : {0xF0000u, 0x70000u}) {
        CABC t(flags);
        const auto input = Cat({IE8(3, {0xC}), IE8(2, {0xB, 0xB}), IE8(1, {})});
        auto v = NewDV(t.pdu);
        EXPECT_TRUE(Errors(v.get(), input).empty()) << flags;
        EXPECT_EQ(GetOctets(St(v.get())->GetSubValByName("B"), "Data"), (std::vector<int>{0xB, 0xB}));
        EXPECT_EQ(ListedNames(v.get()), (std::vector<CString>{"C", "B", "A"}));
        EXPECT_EQ(Octets(Encode(v.get(), ZU_CODE_PRESERVE)), input);
        EXPECT_EQ(Octets(Encode(v.get(), 0)), Cat({IE8(1, {}), IE8(2, {0xB, 0xB}), IE8(3, {0xC})}));
    }
}

TEST(TLVPDU, UnrecognizedIE)
{
    CABC t(0xF0000);
    const auto input = Cat({IE8(2, {7}), IE8(43, {1, 2}), IE8(1, {})});
    auto v = NewDV(t.pdu);
    const auto errors = Errors(v.get(), input);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("61313:"), -1);
    EXPECT_NE(errors[0].Find("Unrecognized parameter identifier value(s): 43 dec (2b hex)"), -1) << errors[0];
    EXPECT_NE(St(v.get())->GetSubValByName("B"), nullptr); // decoded so far

    t.pdu.AllowUnrecognizedIEs();
    ASSERT_NE(t.pdu.GetExtDTD(), nullptr);
    auto w = NewDV(t.pdu);
    EXPECT_TRUE(Errors(w.get(), input).empty());
    CZuDVArray* ext = ExtOf(w.get());
    ASSERT_NE(ext, nullptr);
    ASSERT_EQ(ext->GetSize(), 1);
    const CZuDTDMembered* generic = ext->GetElement(0)->GetDTD()->AsMembered();
    ASSERT_EQ(generic->GetMbrCount(), 3);
    EXPECT_EQ(generic->GetMbr(0).GetId(), "IEI");
    EXPECT_EQ(generic->GetMbr(1).GetId(), "Length");
    EXPECT_EQ(generic->GetMbr(2).GetId(), "Data");
    EXPECT_EQ(GetInt(ext->GetElement(0), "IEI"), 43);
    EXPECT_EQ(GetOctets(ext->GetElement(0), "Data"), (std::vector<int>{1, 2}));
    EXPECT_EQ(ListedNames(w.get()), (std::vector<CString>{"B", "ext[0]", "A"}));
    EXPECT_EQ(Octets(Encode(w.get(), ZU_CODE_PRESERVE)), input);
    EXPECT_EQ(w->GetSubValName(t.pdu.GetMbrCount(), FALSE), "...extensions");
    // The model's member names with 0x2000000.
    CABC named(0x2070000);
    named.pdu.AllowUnrecognizedIEs();
    EXPECT_EQ(named.pdu.GetExtDTD()->GetElementDTD()->AsMembered()->GetMbr(0).GetId(), "Type");
}

TEST(TLVPDU, MissingMandatoryIEs)
{
    CTLVKit kit;
    CTLVPDU pdu(0xF0000);
    pdu.AddIE(CZuIdentified("M1"), kit.IE(1, "M1"));
    pdu.AddIE(CZuIdentified("M2"), kit.IE(2, "M2"));
    pdu.AddOptionalIE(CZuIdentified("O"), kit.IE(3, "O"));
    auto v = NewDV(pdu);
    auto errors = Errors(v.get(), IE8(3, {}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("mandatory member \"M1\" was not found in the encoding"), -1) << errors[0];
    EXPECT_TRUE(St(v.get())->GetSubValByName("M1")->HoldsRawData());
    EXPECT_TRUE(St(v.get())->GetSubValByName("M2")->HoldsRawData());
    // An empty extent.
    auto e = NewDV(pdu);
    errors = Errors(e.get(), {});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("\"M1\""), -1);
}

TEST(TLVPDU, RepeatedIEs)
{
    const auto input = Cat({IE8(1, {1}), IE8(2, {}), IE8(1, {2})});
    {
        CTLVKit kit;
        CTLVPDU pdu(0xF0000 | ZU_TLV_INTERLEAVED);
        pdu.AddOptionalIE(CZuIdentified("A"), kit.IE(1, "A"), TRUE);
        pdu.AddOptionalIE(CZuIdentified("B"), kit.IE(2, "B"));
        auto v = NewDV(pdu);
        EXPECT_TRUE(Errors(v.get(), input).empty());
        auto* a = static_cast<CZuDVArray*>(St(v.get())->GetSubValByName("A"));
        ASSERT_EQ(a->GetSize(), 2);
        EXPECT_EQ(GetOctets(a->GetElement(1), "Data"), (std::vector<int>{2}));
        // Preserved order places each element separately.
        EXPECT_EQ(Octets(Encode(v.get(), ZU_CODE_PRESERVE)), input);
    }
    {
        CTLVKit kit;
        CTLVPDU pdu(0xB0000);
        pdu.AddOptionalIE(CZuIdentified("A"), kit.IE(1, "A"), TRUE);
        pdu.AddOptionalIE(CZuIdentified("B"), kit.IE(2, "B"));
        pdu.AddOptionalIE(CZuIdentified("C"), kit.IE(3, "C"));
        auto v = NewDV(pdu);
        const auto errors = Errors(v.get(), input);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].Find("1 dec (01 hex)"), -1) << errors[0];
    }
    {
        CTLVKit kit;
        CTLVPDU pdu(0xB0000 | ZU_TLV_REPEAT_ENDS);
        pdu.AddOptionalIE(CZuIdentified("A"), kit.IE(1, "A"), TRUE);
        pdu.AddOptionalIE(CZuIdentified("B"), kit.IE(2, "B"));
        pdu.AddOptionalIE(CZuIdentified("C"), kit.IE(3, "C"));
        auto v = NewDV(pdu);
        int32_t pos = 0;
        CZuExceptions errors;
        v->Decode(FromOctets(input), pos, &errors, 0);
        EXPECT_EQ(errors.GetSize(), 0);
        EXPECT_EQ(pos, 5 * 8); // the section ended before the repeated IE
        EXPECT_EQ(static_cast<CZuDVArray*>(St(v.get())->GetSubValByName("A"))->GetSize(), 1);
    }
}

TEST(TLVPDU, GenericIEWithoutIEIMember)
{
    CABC t(0x4F0000);
    t.pdu.AllowUnrecognizedIEs();
    auto v = NewDV(t.pdu);
    EXPECT_TRUE(Errors(v.get(), Cat({{200}, IE8(5, {9, 9}), IE8(1, {})})).empty());
    CZuDVArray* ext = ExtOf(v.get());
    ASSERT_EQ(ext->GetSize(), 2);
    EXPECT_EQ(GetInt(ext->GetElement(0), "IEI"), 200);
    EXPECT_EQ(St(ext->GetElement(0))->GetSubValByName("LV"), nullptr);
    CZuDV* lv = St(ext->GetElement(1))->GetSubValByName("LV");
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(GetInt(lv, "Length"), 2);
    EXPECT_EQ(GetOctets(lv, "Data"), (std::vector<int>{9, 9}));
    EXPECT_NE(St(v.get())->GetSubValByName("A"), nullptr);
}

TEST(TLVPDU, RandomOrderIsStableForOneValue)
{
    CTLVKit kit;
    CTLVPDU pdu(0x60000);
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i)
        pdu.AddOptionalIE(CZuIdentified(names[i]), kit.IE(i + 1, names[i]), i == 0);
    int differing = 0;
    for (int round = 0; round < 8; ++round) {
        auto v = std::unique_ptr<CZuDV>(pdu.CreateDV(ZU_DV_RANDOM | ZU_DV_MBR_DEFAULTS, nullptr, -1));
        for (int i = 1; i < 6; ++i) {
            CZuDV* ie = St(v.get())->GetOrCreateSubVal(i, ZU_DV_MBR_DEFAULTS);
            St(ie)->GetOrCreateSubVal(0, ZU_DV_MBR_DEFAULTS);
            SetOctets(ie, "Data", {round, i});
        }
        auto* arr = static_cast<CZuDVArray*>(St(v.get())->GetOrCreateSubVal(0, ZU_DV_MBR_DEFAULTS));
        arr->SetSize(3);
        for (int k = 0; k < 3; ++k) {
            static_cast<CZuDVStructured*>(arr->GetElement(k))->GetOrCreateSubVal(0, ZU_DV_MBR_DEFAULTS);
            SetOctets(arr->GetElement(k), "Data", {0xA0 + k});
        }
        const auto first = Octets(Encode(v.get()));
        EXPECT_EQ(Octets(Encode(v.get())), first);
        // The elements of the repeated IE keep their relative order.
        std::vector<int> order;
        for (size_t p = 0; p + 1 < first.size(); p += 2 + static_cast<size_t>(first[p + 1]))
            if (first[p] == 1) order.push_back(first[p + 2]);
        EXPECT_EQ(order, (std::vector<int>{0xA0, 0xA1, 0xA2})) << testing::PrintToString(first);
        if (first[0] != 1) ++differing;
        auto back = NewDV(pdu);
        EXPECT_TRUE(Decode(back.get(), FromOctets(first)).empty());
    }
    EXPECT_GT(differing, 0);
}

TEST(TLVPDU, MalformedIEIsReportedOnceAtTheEnd)
{
    CTLVKit kit;
    auto* bad = kit.Keep(new IEType());
    bad->AddIdMember(CZuIdentified("Type"), 9, 8, CZuIdentified("Bad"));
    bad->AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    bad->AddMbr(CZuIdentified("X"), &kit.Keep(new CZuDTDInteger(FALSE, 16, TRUE, 0))[0], FALSE, nullptr);
    CTLVPDU pdu(0xF0000);
    pdu.AddOptionalIE(CZuIdentified("Bad"), bad);
    pdu.AddOptionalIE(CZuIdentified("B"), kit.IE(2, "B"));
    auto v = NewDV(pdu);
    const auto errors = Errors(v.get(), Cat({{9, 1, 0xFF}, IE8(2, {5})}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("61265:"), -1);
    EXPECT_EQ(GetOctets(St(v.get())->GetSubValByName("B"), "Data"), (std::vector<int>{5}));
}

TEST(TLVPDU, LengthWrappedTLVPDU)
{
    CTLVKit kit;
    CWrapInLen<CTLVPDU> list;
    list.AddLenMember(CZuIdentified("Extensions Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    list.AddNonIEMbr(CZuIdentified("Dummy"), CZuDTDOctetStr::Default(), TRUE);
    CWrapInLen<CTLVPDU> pdu;
    pdu.SetFlags(pdu.GetFlags() | 0xF0000);
    pdu.AddLenMember(CZuIdentified("Extensions Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    pdu.AddOptionalIE(CZuIdentified("A"), kit.IE(1, "A", 16, 16));
    pdu.AddOptionalIE(CZuIdentified("B"), kit.IE(2, "B", 16, 16));
    pdu.AllowUnrecognizedIEs();
    // Length 13: B, an unknown IE 0x0A0A, A; then an octet after the list.
    const std::vector<int> input{0, 13, 0, 2, 0, 1, 7, 0x0A, 0x0A, 0, 0, 0, 1, 0, 0, 0xEE};
    auto v = NewDV(pdu);
    int32_t pos = 0;
    CZuExceptions errors;
    v->Decode(FromOctets(input), pos, &errors, 0);
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(pos, 15 * 8);
    ASSERT_NE(ExtOf(v.get()), nullptr);
    EXPECT_EQ(GetInt(ExtOf(v.get())->GetElement(0), "IEI"), 0x0A0A);
    const auto encoded = Octets(Encode(v.get(), ZU_CODE_PRESERVE));
    EXPECT_EQ(encoded, std::vector<int>(input.begin(), input.begin() + 15));
    // The clone is a TLV PDU with a length too.
    std::unique_ptr<CZuDTD> clone(pdu.Clone(TRUE));
    auto c = NewDV(*clone);
    EXPECT_TRUE(Decode(c.get(), FromOctets(std::vector<int>(input.begin(), input.begin() + 15))).empty());
}

TEST(TLVPDU, SameIEIConstraint)
{
    CTLVKit kit;
    CTLVPDU pdu(0x10F0000);
    IEType* ie = kit.IE(4, "Opt");
    pdu.AddOptionalIE(CZuIdentified("First"), ie);
    pdu.AddOptionalIE(CZuIdentified("Second"), ie);
    ASSERT_GE(pdu.GetCount(), 1);
    CZuDC* dc = pdu.GetAt(0);
    ASSERT_EQ(dc, CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI::GetShared());
    CZuFormattedList text;
    dc->Describe(text);
    EXPECT_EQ(text[0].GetText(), "no optional IEs are present after absent optional IE with the same IEI");
    auto v = NewDV(pdu);
    St(v.get())->GetOrCreateSubVal(1, 0);
    EXPECT_FALSE(dc->Check(v.get(), 0));
    St(v.get())->GetOrCreateSubVal(0, 0);
    EXPECT_TRUE(dc->Check(v.get(), 0));
}

TEST(TLVPDU, GenericTypeIsBuiltOnceAcrossThreads)
{
    for (int round = 0; round < 4; ++round) {
        CABC t(0xF0000);
        std::vector<CZuDTD*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { seen[static_cast<size_t>(i)] = t.pdu.GetExtDTD(); });
        for (auto& th : threads)
            th.join();
        for (CZuDTD* s : seen)
            EXPECT_EQ(s, seen[0]);
        ASSERT_NE(seen[0], nullptr);
    }
}

namespace {

// IPv6-style options: Pad1 (type 0 alone), PadN (1), Router Alert (5), in IEI-map mode.
struct COptions
{
    CTLVKit kit;
    CTLVOneOfIEs opts{ZU_TLV_IEI_MAP};
    CWrapInLen<CZuDTDStruct>* generic;
    COptions()
    {
        auto* pad1 = kit.Keep(new CWrapInId<CZuDTDStruct>());
        pad1->AddIdMember(CZuIdentified("Type"), 0, 8, CZuIdentified("Pad1"));
        opts.AddIEAlt(CZuIdentified("Pad1"), pad1);
        opts.AddIEAlt(CZuIdentified("PadN"), kit.IE(1, "PadN"));
        opts.AddIEAlt(CZuIdentified("Router Alert"), kit.IE(5, "Router Alert"));
        generic = kit.Keep(new CWrapInLen<CZuDTDStruct>());
        generic->AddMbr(CZuIdentified("Type"), kit.Keep(new CZuDTDInteger(FALSE, 8, TRUE, 0)), FALSE, nullptr);
        generic->AddLenMember(CZuIdentified("Opt Data Len"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        generic->AddMbr(CZuIdentified("Opt Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    }
};

} // namespace

TEST(TLVOneOfIEs, ChoosesByIdentifier)
{
    COptions o;
    CSpreadArray list(&o.opts);
    auto v = NewDV(list);
    const auto input = Cat({{0}, IE8(1, {0, 0}), IE8(5, {0, 0})});
    EXPECT_TRUE(Errors(v.get(), input).empty());
    auto* av = static_cast<CZuDVArray*>(v.get());
    ASSERT_EQ(av->GetSize(), 3);
    EXPECT_EQ(av->GetElement(0)->GetChosenAltIdx(), 0);
    EXPECT_EQ(av->GetElement(1)->GetChosenAltIdx(), 1);
    EXPECT_EQ(av->GetElement(2)->GetChosenAltIdx(), 2);
    EXPECT_EQ(Octets(Encode(v.get())), input);
    // An unknown type without permission: 61313 with the type.
    auto w = NewDV(list);
    const auto errors = Errors(w.get(), IE8(0x3E, {1}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("62 dec (3e hex)"), -1) << errors[0];
    // With the definition's generic type: the extension alternative.
    o.opts.AllowUnrecognizedIEs(o.generic);
    auto x = NewDV(list);
    EXPECT_TRUE(Errors(x.get(), IE8(0x3E, {1})).empty());
    auto* u = static_cast<CZuDVUnion*>(static_cast<CZuDVArray*>(x.get())->GetElement(0));
    ASSERT_NE(u->GetChosenVal(), nullptr);
    EXPECT_EQ(u->GetChosenVal()->GetDTD(), o.generic);
    EXPECT_EQ(GetOctets(u->GetChosenVal(), "Opt Data"), (std::vector<int>{1}));
    EXPECT_EQ(Octets(Encode(x.get())), IE8(0x3E, {1}));
}

TEST(TLVOneOfIEs, IdentifiersOfDifferentWidthsWithoutMap)
{
    CTLVKit kit;
    CTLVOneOfIEs u(0);
    auto* a = kit.Keep(new CWrapInId<CZuDTDStruct>());
    a->AddIdMember(CZuIdentified("Code"), 0xA, 4, CZuIdentified("A"));
    a->AddMbr(CZuIdentified("Rest"), kit.Keep(new CZuDTDInteger(FALSE, 4, TRUE, 0)), FALSE, nullptr);
    auto* b = kit.Keep(new CWrapInId<CZuDTDStruct>());
    b->AddIdMember(CZuIdentified("Code"), 0x55, 8, CZuIdentified("B"));
    u.AddIEAlt(CZuIdentified("A"), a);
    u.AddIEAlt(CZuIdentified("B"), b);
    auto v = NewDV(u);
    EXPECT_TRUE(Errors(v.get(), {0x55}).empty());
    EXPECT_EQ(v->GetChosenAltIdx(), 1);
    auto w = NewDV(u);
    EXPECT_TRUE(Errors(w.get(), {0xA3}).empty());
    EXPECT_EQ(w->GetChosenAltIdx(), 0);
    auto x = NewDV(u);
    const auto errors = Errors(x.get(), {0x77});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("identifier length is variable, cannot show its exact value"), -1);
    // As an optional IE of a TLV PDU: present exactly when an alternative matches.
    CTLVPDU pdu(0);
    pdu.AddOptionalIE(CZuIdentified("U"), &u);
    pdu.AddNonIEMbr(CZuIdentified("Tail"), kit.Keep(new CZuDTDInteger(FALSE, 8, TRUE, 0)));
    auto p = NewDV(pdu);
    EXPECT_TRUE(Errors(p.get(), {0x55, 0x01}).empty());
    EXPECT_NE(St(p.get())->GetSubValByName("U"), nullptr);
    auto q = NewDV(pdu);
    EXPECT_TRUE(Errors(q.get(), {0x01}).empty());
    EXPECT_EQ(St(q.get())->GetSubValByName("U"), nullptr);
    EXPECT_EQ(GetInt(q.get(), "Tail"), 1);
}

TEST(TLVOneOfIEs, BuildsTheGenericTypeFromItsAlternatives)
{
    COptions o;
    o.opts.AllowUnrecognizedIEs();
    ASSERT_NE(o.opts.GetExtDTD(), nullptr);
    auto v = NewDV(o.opts);
    EXPECT_TRUE(Errors(v.get(), IE8(0x3E, {1, 2})).empty());
    CZuDV* ext = static_cast<CZuDVUnion*>(v.get())->GetChosenVal();
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(GetInt(ext, "IEI"), 0x3E);
    EXPECT_EQ(GetOctets(ext, "Data"), (std::vector<int>{1, 2}));
    EXPECT_EQ(v->GetSubValName(o.opts.GetMbrCount(), FALSE), "...extension");
    std::unique_ptr<CZuDTD> clone(o.opts.Clone(TRUE));
    auto c = NewDV(*clone);
    EXPECT_TRUE(Errors(c.get(), IE8(1, {})).empty());
    EXPECT_EQ(c->GetChosenAltIdx(), 1);
}

TEST(TLVPDU, RandomBytesNeverCrashOrHang)
{
    CTLVKit kit;
    CWrapInLen<CTLVPDU> list;
    list.SetFlags(list.GetFlags() | 0xF0000);
    list.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    list.AddIE(CZuIdentified("M"), kit.IE(1, "M"));
    list.AddOptionalIE(CZuIdentified("R"), kit.IE(2, "R"), TRUE);
    list.AddOptionalIE(CZuIdentified("O"), kit.IE(3, "O"));
    list.AllowUnrecognizedIEs();
    CTLVPDU strict(0x4F0000);
    strict.AddOptionalIE(CZuIdentified("A"), kit.IE(1, "A"));
    strict.AllowUnrecognizedIEs();
    COptions o;
    o.opts.AllowUnrecognizedIEs();
    CSpreadArray options(&o.opts);
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0xFF);
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<int> bytes(static_cast<size_t>(next() % 40));
        for (int& b : bytes)
            b = next() % 8 == 0 ? next() : next() % 6;
        for (const CZuDTD* t : std::initializer_list<const CZuDTD*>{&list, &strict, &options}) {
            auto v = NewDV(*t);
            Decode(v.get(), FromOctets(bytes));
            Encode(v.get(), ZU_CODE_PRESERVE);
            Encode(v.get(), 0);
        }
    }
}

TEST(IdWrapperKinds, LengthAndIdOverTrailingOptionals)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CWrapInLenAndId<CStructWithTrailingOpts> t;
    t.AddIdMember(CZuIdentified("Kind"), 30, 8, CZuIdentified("Experimental"));
    t.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    t.AddMbr(CZuIdentified("A"), &u8, TRUE, nullptr);
    t.AddMbr(CZuIdentified("B"), &u8, TRUE, nullptr);
    auto v = NewDV(t);
    EXPECT_TRUE(Decode(v.get(), FromOctets({30, 1, 9})).empty());
    EXPECT_EQ(GetInt(v.get(), "A"), 9);
    EXPECT_EQ(St(v.get())->GetSubValByName("B"), nullptr);
    EXPECT_TRUE(t.HasLengthWrapper());
    auto w = NewDV(t);
    EXPECT_EQ(Decode(w.get(), FromOctets({31, 0})), (std::vector<int32_t>{61313}));
    std::unique_ptr<CZuDTD> clone(t.Clone(TRUE));
    EXPECT_NE(dynamic_cast<CWrapInLenAndId<CStructWithTrailingOpts>*>(clone.get()), nullptr);
}

TEST(TLVPDU, DeepCloneOutlivesItsOriginal)
{
    std::unique_ptr<CZuDTD> clone;
    std::unique_ptr<CZuDTD> unionClone;
    {
        CTLVKit kit; // the original's member types go with it
        CWrapInLen<CTLVPDU> pdu;
        pdu.SetFlags(pdu.GetFlags() | 0xF0000);
        pdu.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        for (int i = 1; i <= 2; ++i) {
            auto* ie = kit.Keep(new IEType());
            ie->AddIdMember(CZuIdentified("Type"), i, 8, CZuIdentified(i == 1 ? "A" : "B"));
            ie->AddLenMember(CZuIdentified("Len"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
            ie->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
            pdu.AddOptionalIE(CZuIdentified(i == 1 ? "A" : "B"), ie);
        }
        pdu.AllowUnrecognizedIEs();
        clone = pdu.Clone(TRUE);
        CTLVOneOfIEs u(ZU_TLV_IEI_MAP);
        auto* alt = kit.Keep(new IEType());
        alt->AddIdMember(CZuIdentified("Type"), 7, 8, CZuIdentified("Seven"));
        alt->AddLenMember(CZuIdentified("Len"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        alt->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        u.AddIEAlt(CZuIdentified("Seven"), alt);
        u.AllowUnrecognizedIEs();
        unionClone = u.Clone(TRUE);
    }
    auto v = NewDV(*clone);
    EXPECT_TRUE(Decode(v.get(), FromOctets(Cat({{7}, IE8(2, {1}), IE8(9, {}), IE8(1, {})}))).empty());
    EXPECT_NE(St(v.get())->GetSubValByName("A"), nullptr);
    EXPECT_EQ(ExtOf(v.get())->GetSize(), 1);
    auto w = NewDV(*unionClone);
    EXPECT_TRUE(Decode(w.get(), FromOctets(IE8(7, {1}))).empty());
    EXPECT_EQ(w->GetChosenAltIdx(), 0);
    auto x = NewDV(*unionClone);
    EXPECT_TRUE(Decode(x.get(), FromOctets(IE8(8, {1}))).empty());
    EXPECT_EQ(static_cast<CZuDVUnion*>(x.get())->GetChosen(), -1);
}

// In IEI-map decoding, a member whose identifier has the peeked value but is read otherwise than
// the map reads identifiers (here 16 bits against 8) is present only when its own reading says so.
TEST(TLVPDU, MapMembersWithOtherIdentifierWidthsAreReadTheirOwnWay)
{
    CTLVKit kit;
    CTLVPDU pdu(0xF0000);
    pdu.AddOptionalIE(CZuIdentified("X"), kit.IE(5, "X"));
    pdu.AddOptionalIE(CZuIdentified("W"), kit.IE(1, "W", 16));
    pdu.AddOptionalIE(CZuIdentified("N"), kit.IE(1, "N"));
    struct Case
    {
        std::vector<int> input;
        std::vector<CString> listed;
    };
    const Case cases[] = {
        {Cat({IE8(1, {0xAA}), IE8(5, {})}), {"N", "X"}},
        {Cat({IE8(5, {0xBB}), IE8(1, {0x01, 0x02})}), {"X", "N"}},
        {IE8(1, {}), {"N"}},
    };
    for (const Case& c : cases) {
        auto v = NewDV(pdu);
        EXPECT_TRUE(Errors(v.get(), c.input).empty());
        EXPECT_EQ(ListedNames(v.get()), c.listed);
        EXPECT_EQ(St(v.get())->GetSubValByName("W"), nullptr);
        EXPECT_EQ(Octets(Encode(v.get(), ZU_CODE_PRESERVE)), c.input);
    }
}

namespace {

} // namespace

// A value decoded again holds what a fresh value of the same data holds: optional IEs of the
// earlier data are gone, mandatory lists start empty, unrecognized IEs are those of the new data,
// for whole, cut and garbled data after every input that decodes cleanly. Where the new data
// has errors, the errors and the end agree (members made raw data keep the places of their earlier
// decoding, which a fresh value never had).
TEST(TLVPDU, ValuesDecodedAgainEqualFreshValues)
{
    testsupport::CTextStyleScope style(1);
    CMixedPDU t;
    const std::vector<int> all =
        Cat({IE8(4, {9}), IE8(2, {7, 7}), IE8(3, {1}), IE8(3, {2}), IE8(5, {}), IE8(1, {}), IE8(5, {3}), IE8(43, {4})});
    std::vector<std::vector<int>> inputs = {all, IE8(2, {}),      Cat({IE8(1, {}), IE8(4, {})}),
                                            {},  IE8(43, {1, 2}), Cat({IE8(4, {}), IE8(1, {1}), IE8(5, {1, 2})})};
    for (size_t cut = 1; cut < all.size(); cut += 3)
        inputs.emplace_back(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
    for (size_t k = 0; k < all.size(); k += 2) {
        std::vector<int> g = all;
        g[k] = (g[k] + 1) & 0xFF;
        inputs.push_back(g);
    }
    int compared = 0;
    int whole = 0;
    for (const std::vector<int>& before : inputs) {
        auto probe = NewDV(t.pdu);
        if (!Errors(probe.get(), before).empty()) continue;
        for (const std::vector<int>& in : inputs) {
            SCOPED_TRACE(testing::Message() << before.size() << " octets, then " << in.size());
            auto reused = NewDV(t.pdu);
            DecodeDumpInto(reused.get(), FromOctets(before));
            const std::string again = DecodeDumpInto(reused.get(), FromOctets(in));
            const std::string fresh = DecodeDump(&t.pdu, FromOctets(in));
            if (fresh.find("\nerror ") == std::string::npos) {
                EXPECT_EQ(again, fresh);
                ++whole;
            } else {
                auto head = [](const std::string& d) { return d.substr(0, d.find("\n14 ")); };
                EXPECT_EQ(head(again), head(fresh));
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 80);
    EXPECT_GT(whole, 20);
}

// A mandatory IE added after the type has decoded is missed by the next decoding.
TEST(TLVPDU, MandatoryIEsAddedAfterADecodingAreLookedFor)
{
    CTLVKit kit;
    CTLVPDU pdu(0xF0000);
    pdu.AddOptionalIE(CZuIdentified("O"), kit.IE(1, "O"));
    auto v = NewDV(pdu);
    EXPECT_TRUE(Errors(v.get(), IE8(1, {})).empty());
    pdu.AddIE(CZuIdentified("M"), kit.IE(2, "M"));
    auto w = NewDV(pdu);
    const auto errors = Errors(w.get(), IE8(1, {}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].Find("\"M\""), -1) << errors[0];
    EXPECT_TRUE(St(w.get())->GetSubValByName("M")->HoldsRawData());
}

// The member places read directly answer as GetSubVal does, for every index (the extension
// place at the member count, errors past it) and for present and absent members.
TEST(TLVPDU, MemberPlacesAnswerAsGetSubVal)
{
    CMixedPDU t;
    auto v = NewDV(t.pdu);
    Decode(v.get(), FromOctets(Cat({IE8(2, {}), IE8(43, {1})})));
    const auto* sv = St(v.get());
    ASSERT_NE(static_cast<const CZuDVStruct*>(sv)->GetExtVal(), nullptr);
    auto read = [](auto&& f) -> std::pair<bool, const CZuDV*> {
        try {
            return {false, f()};
        } catch (...) {
            return {true, nullptr};
        }
    };
    const int32_t count = t.pdu.GetMbrCount();
    for (int32_t i = -2; i <= count + 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read([&] { return fieldtypes::MbrVal(sv, i); }), read([&] { return sv->GetSubVal(i); }));
    }
    EXPECT_EQ(fieldtypes::MbrVal(sv, count), static_cast<const CZuDVStruct*>(sv)->GetExtVal());
}

// Identifiers peeked at any bit, in any width and order, signed or not, from a string of its own
// and from views at any bit offset, read as GetBits reads them; past the end the read fails as
// GetBits fails.
TEST(TLVPDU, PeekedIdentifiersReadAsGetBits)
{
    std::vector<int> octets;
    for (int k = 0; k < 12; ++k)
        octets.push_back((k * 0x5B + 0xA7) & 0xFF);
    CZuBitString root = FromOctets(octets);
    int compared = 0;
    for (int offset : {0, 3, 8, 13}) {
        CZuBitString view(&root, offset);
        view.SetBitLength(root.GetLengthInBits() - static_cast<UINT>(offset) - 5);
        const CZuBitString& in = offset == 0 ? root : view;
        for (int32_t w : {1, 3, 8, 12, 16, 24, 31, 56, 57, 64})
            for (int order : {0, 1})
                for (BOOL isUnsigned : {TRUE, FALSE}) {
                    CZuDTDInteger type(FALSE, w, isUnsigned, order);
                    for (int64_t pos = 0; pos <= static_cast<int64_t>(in.GetLengthInBits()); ++pos) {
                        SCOPED_TRACE(testing::Message() << "offset " << offset << ", width " << w << ", order " << order
                                                        << ", pos " << pos);
                        if (pos + w > static_cast<int64_t>(in.GetLengthInBits())) {
                            EXPECT_ANY_THROW(CTLVIEContainer::PeekInt(&type, in, pos));
                            continue;
                        }
                        uint64_t raw = in.GetBits(static_cast<UINT>(pos), static_cast<UINT>(w), order);
                        if (!isUnsigned && w < 64 && ((raw >> (w - 1)) & 1)) raw |= ~uint64_t{0} << w;
                        EXPECT_EQ(CTLVIEContainer::PeekInt(&type, in, pos), static_cast<int64_t>(raw));
                        ++compared;
                    }
                }
    }
    EXPECT_GT(compared, 9000);
}
