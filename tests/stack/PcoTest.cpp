// PCOs and their registered types: creation, the sets of related PCOs, sorted types, the lookups,
// the mask search, qualified names, user visibility, reachability and the type of data.
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <gtest/gtest.h>

using namespace stacktest;

namespace {

class CFakeXcvr : public CZuPCO::CTransceiver
{
};

// A discriminator that answers a fixed index (or raises) and hands out a fixed number of codes.
class CFixedDiscr : public CZuTypeDiscr
{
public:
    CFixedDiscr(int32_t answer, int64_t codes, bool raise = false) : m_answer(answer), m_codes(codes), m_raise(raise) {}
    int32_t Get(const CZuBitString&, CString*) override
    {
        if (m_raise) {
            CExceptionEx e;
            e.SetMessageText("bad data");
            throw e;
        }
        return m_answer;
    }
    void AddAlternative(CZuDTD*, int32_t idx, int64_t* ordinal) override
    {
        bound.push_back(idx);
        if (ordinal) *ordinal = 10 + idx;
    }
    int64_t GetOrdinalCount() override { return m_codes; }
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CFixedDiscr>(*this); }
    std::vector<int32_t> bound;

private:
    int32_t m_answer;
    int64_t m_codes;
    bool m_raise;
};

TEST(Pco, CreationFillsFieldsAndSets)
{
    CZuDataTypeRegistry reg;
    CFakeXcvr x;
    CPcoArgs a;
    a.transceivers = ListOf<CZuPCO::CTransceiver*>({&x});
    CZuPCO* low = AddTestPCO(reg, "Low", a);
    CZuPCO* plain = AddTestPCO(reg, "Plain");
    EXPECT_EQ(x.GetOwnerPCO(), low);
    EXPECT_EQ(low->GetPCOsWithTransceivers().GetSize(), 1);
    EXPECT_EQ(low->GetPCOsWithTransceivers()[0], low);
    EXPECT_TRUE(plain->GetPCOsWithTransceivers().IsEmpty());
    EXPECT_TRUE(plain->GetBottomPCOs().IsEmpty());
    EXPECT_EQ(plain->GetSerialNo(), low->GetSerialNo() + 1);
    EXPECT_EQ(low->GetRegistryIndex(), 0);
    EXPECT_EQ(plain->GetRegistryIndex(), 1);
    EXPECT_EQ(low->GetDomain(), CString("IP"));
    ASSERT_EQ(low->GetEventSets().GetSize(), 1);
    EXPECT_STREQ(low->GetEventSets()[0]->GetIdText(), "Low");

    // A PCO built above, and one attached above that, have the transceiver PCO once.
    CPcoArgs b;
    b.flags = CZuPCO::flagBottom;
    auto t1 = NewTestTransformer(low, CZuValPath("Data"));
    auto t2 = NewTestTransformer(low, CZuValPath("Other"));
    b.down = ListOf<CZuPCO::CTransformer*>({t1.get(), t2.get()});
    CZuPCO* mid = AddTestPCO(reg, "Mid", b);
    EXPECT_EQ(mid->GetPCOsWithTransceivers().GetSize(), 1);
    EXPECT_EQ(mid->GetBottomPCOs().GetSize(), 1);
    EXPECT_EQ(mid->GetBottomPCOs()[0], mid);
    EXPECT_EQ(low->GetTransformersUp().GetSize(), 2);
    EXPECT_EQ(t1->GetUpper(), mid);
    CZuPCO* top = AddTestPCO(reg, "Top");
    auto t3 = NewTestTransformer(mid, CZuValPath("Data"), nullptr, 3);
    reg.AttachTransformer(top, t3.get());
    EXPECT_EQ(top->GetDecodingMode(), 3);
    EXPECT_EQ(top->GetPCOsWithTransceivers().GetSize(), 1);
    EXPECT_EQ(top->GetBottomPCOs().GetSize(), 1);
    EXPECT_EQ(reg.GetPCOsWithTransceivers().GetSize(), 1);

    // Flag 0x80000: the given transformers are not appended to their lower PCO.
    CPcoArgs c;
    c.flags = CZuPCO::flagNoAppendUp;
    auto t4 = NewTestTransformer(plain, CZuValPath("Data"));
    c.down = ListOf<CZuPCO::CTransformer*>({t4.get()});
    CZuPCO* side = AddTestPCO(reg, "Side", c);
    EXPECT_TRUE(plain->GetTransformersUp().IsEmpty());
    EXPECT_EQ(side->GetTransformersDown().GetSize(), 1);
}

TEST(Pco, AliasFlagSwapsTheRegisteredTypesEventSetName)
{
    CZuDataTypeRegistry reg;
    CPcoArgs a;
    a.alias = "Alias";
    a.flags = CZuPCO::flagAliasEventSet;
    CZuPCO* p = AddTestPCO(reg, "Name", a);
    EXPECT_STREQ(p->GetEventSets()[0]->GetIdText(), "Alias");
    EXPECT_STREQ(p->GetEventSets()[0]->GetAliasText(), "Name");
    EXPECT_STREQ(p->GetEventSets()[0]->GetDescriptionRaw(), "described");
    a.flags = 0;
    CZuPCO* q = AddTestPCO(reg, "Other", a);
    EXPECT_STREQ(q->GetEventSets()[0]->GetIdText(), "Other");
}

TEST(Pco, SortedTypesKeepArrayNameIndexAndTypeIndexInStep)
{
    CZuDataTypeRegistry reg;
    CPcoArgs a;
    a.flags = CZuPCO::flagSortedTypes;
    CZuPCO* p = AddTestPCO(reg, "Sorted", a);
    CZuDTDStruct tb, tA, tc;
    reg.RegisterType(CZuIdentified("b"), &tb, 0x30, p);
    reg.RegisterType(CZuIdentified("A"), &tA, 0x30, p);
    reg.RegisterType(CZuIdentified("c"), &tc, 0x30, p);
    ASSERT_EQ(p->GetRegisteredTypeCount(), 3);
    EXPECT_STREQ(p->GetRegisteredType(0)->GetIdText(), "A");
    EXPECT_STREQ(p->GetRegisteredType(1)->GetIdText(), "b");
    EXPECT_STREQ(p->GetRegisteredType(2)->GetIdText(), "c");
    EXPECT_EQ(p->FindRegisteredTypeIndex(&tA), 0);
    EXPECT_EQ(p->FindRegisteredTypeIndex(&tb), 1);
    EXPECT_EQ(p->FindRegisteredTypeIndex(&tc), 2);
    EXPECT_EQ(p->FindRegisteredTypeIndexByName("B"), 1);
    EXPECT_EQ(p->FindRegisteredTypeIndexByName("a"), 0);
    EXPECT_EQ(p->FindRegisteredType("C")->GetType(), &tc);
    // The registry's type map follows the moves.
    EXPECT_EQ(reg.FindRegisteredType(&tb)->GetType(), &tb);
    EXPECT_EQ(reg.FindRegisteredType(&tA)->GetType(), &tA);
    EXPECT_EQ(reg.FindRegisteredType(&tc)->GetType(), &tc);
    // Unsorted: registration order.
    CZuPCO* q = AddTestPCO(reg, "Plain");
    CZuDTDStruct u1, u2;
    reg.RegisterType(CZuIdentified("z"), &u1, 0x30, q);
    reg.RegisterType(CZuIdentified("a"), &u2, 0x30, q);
    EXPECT_STREQ(q->GetRegisteredType(0)->GetIdText(), "z");
    EXPECT_EQ(q->FindRegisteredTypeIndex(&u2), 1);
    EXPECT_EQ(q->FindRegisteredTypeIndex(&tA), -1);
    EXPECT_EQ(q->FindRegisteredTypeOf(&tA), nullptr);
    EXPECT_EQ(q->FindRegisteredType("nothing"), nullptr);
}

TEST(Pco, NameLookupsCompareAsScriptIdentifiers)
{
    CZuDataTypeRegistry reg;
    CZuPCO* p = AddTestPCO(reg, "DNS");
    CZuDTDStruct t;
    reg.RegisterType(CZuIdentified("Data Indication"), &t, 0x20, p);
    EXPECT_EQ(p->FindRegisteredTypeIndexByName("data_indication"), 0);
    EXPECT_EQ(p->FindRegisteredTypeIndexByName("DATA INDICATION"), 0);
    EXPECT_EQ(p->GetRegisteredType(0)->GetConstraintSelector(), 0);
    reg.RegisterType(CZuIdentified("Sel"), &t, 0x10, p, 3);
    EXPECT_EQ(p->GetRegisteredType(1)->GetFlags(), 0x30010u);
    EXPECT_EQ(p->GetRegisteredType(1)->GetConstraintSelector(), 3);
}

TEST(Pco, MaskSearchIsCyclic)
{
    CZuDataTypeRegistry reg;
    CZuPCO* p = AddTestPCO(reg, "P");
    EXPECT_EQ(p->FindRegisteredTypeByMask(0x10, 0), nullptr);
    CZuDTDStruct t0, t1, t2;
    reg.RegisterType(CZuIdentified("t0"), &t0, 0x30, p);
    reg.RegisterType(CZuIdentified("t1"), &t1, 0x20, p);
    reg.RegisterType(CZuIdentified("t2"), &t2, 0x20, p);
    EXPECT_EQ(p->FindRegisteredTypeByMask(0x10, 2), &t0);
    EXPECT_EQ(p->FindRegisteredTypeByMask(0x20, 2), &t2);
    EXPECT_EQ(p->FindRegisteredTypeByMask(0x20, 0), &t0);
    EXPECT_EQ(p->FindRegisteredTypeByMask(0x40, 1), nullptr);
}

TEST(Pco, QualifiedNameAndIdentificationComeFromThePcosRecord)
{
    CZuDataTypeRegistry reg;
    CZuPCO* p = AddTestPCO(reg, "DNS");
    CZuDTDStruct t;
    reg.RegisterType(CZuIdentified("Query"), &t, 0x30, p);
    CZuPCO::CRegisteredType* r = p->GetRegisteredType(0);
    EXPECT_EQ(r->GetQualifiedName(), CString("DNS.Query"));
    EXPECT_EQ(r->GetIdentified(), r);
    CZuPCO::CRegisteredType loose(CZuIdentified("Loose"), 0, nullptr, &t);
    EXPECT_EQ(loose.GetQualifiedName(), CString("Loose"));
    EXPECT_EQ(loose.GetIdentified(), &loose);
    CZuDTDStruct unknown;
    CZuPCO::CRegisteredType stale(CZuIdentified("Stale"), 0, p, &unknown);
    EXPECT_EQ(stale.GetIdentified(), nullptr);
}

TEST(Pco, UserVisibility)
{
    const struct
    {
        const char* id;
        bool visible;
    } cases[] = {
        {"NetBIOS Session Service", true},
        {"IPv4", true},
        {"CAPWAP Control", true},
        {"DNS Service", false},
        {"TCP/IP Control", false},
        {"MTP-HAL ITU", false},
        {"Generic", false},
        {"VSCC", false},
        {"Common", false},
        {"ASLI", false},
        {"SIM-ME", false},
        {"common", true},
        {"Service", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CZuPCO::IsUserVisibleId(c.id), c.visible) << c.id;
}

TEST(Pco, CollectReachableFollowsTransformersUpWithinALimit)
{
    CZuDataTypeRegistry reg;
    CTestProtocolSet set(reg);
    reg.Finish(0);
    CArrayEx<CZuPCO*> out, visited;
    CZuPCO::CollectReachable(nullptr, set.udp, out, visited);
    // UDP, DNS above it, IPv4 through the tunnel, then ICMP, TCP above IPv4.
    std::set<std::string> names;
    for (CZuPCO* p : out)
        names.insert(p->GetIdText());
    EXPECT_EQ(names, (std::set<std::string>{"UDP", "DNS", "IPv4", "ICMP", "TCP"}));
    EXPECT_EQ(out[0], set.udp);
    // Limited to the PCOs at or below DNS.
    const CArrayEx<CZuPCO*> limit = ListOf<CZuPCO*>({set.dns});
    CArrayEx<CZuPCO*> out2, visited2;
    CZuPCO::CollectReachable(&limit, set.ipv6, out2, visited2);
    names.clear();
    for (CZuPCO* p : out2)
        names.insert(p->GetIdText());
    EXPECT_EQ(names, (std::set<std::string>{"IPv6", "UDP", "TCP", "DNS", "IPv4"}));
    EXPECT_FALSE(names.count("ICMP"));
    const CArrayEx<CZuPCO*> all = CZuPCO::CollectReachableAll(ListOf<CZuPCO*>({set.control}), nullptr);
    ASSERT_EQ(all.GetSize(), 1);
    EXPECT_EQ(all[0], set.dns);
}

TEST(Pco, ChooseTypeOfData)
{
    CZuDataTypeRegistry reg;
    CZuDTDStruct t0, t1;
    CZuPCO* plain = AddTestPCO(reg, "Plain");
    const CZuBitString data("\x01\x02", 2);
    EXPECT_EQ(plain->ChooseTypeOfData(data), nullptr);
    reg.RegisterType(CZuIdentified("t0"), &t0, 0x30, plain);
    reg.RegisterType(CZuIdentified("t1"), &t1, 0x30, plain);
    EXPECT_EQ(plain->ChooseTypeOfData(data), &t0);

    CFixedDiscr none(-1, 0), one(1, 0), raising(0, 0, true), out(7, 0);
    const struct
    {
        std::vector<CZuTypeDiscr*> discrs;
        CZuDTD* expected;
    } cases[] = {
        {{&none, &one}, &t1},
        {{&none}, nullptr},
        {{&raising, &one}, nullptr}, // an error ends the search
        {{&out}, nullptr},
    };
    int k = 0;
    for (const auto& c : cases) {
        CPcoArgs a;
        for (CZuTypeDiscr* d : c.discrs)
            a.discrs.Add(d);
        CZuPCO* p = AddTestPCO(reg, CString(ZuFormat("D%d", k++)), a);
        reg.RegisterType(CZuIdentified("t0"), &t0, 0x30, p);
        reg.RegisterType(CZuIdentified("t1"), &t1, 0x30, p);
        EXPECT_EQ(p->ChooseTypeOfData(data), c.expected) << k;
    }
}

// Binding of the type discriminators and the type codes of the finishing pass.
TEST(Pco, FinishBindsDiscriminatorsAndComputesTypeCodes)
{
    CZuDataTypeRegistry reg;
    CFixedDiscr d0(-1, 4), d1(-1, 3);
    CPcoArgs a;
    a.discrs = ListOf<CZuTypeDiscr*>({&d0, &d1});
    CZuPCO* p = AddTestPCO(reg, "P", a);
    CZuDTDStruct t[5];
    reg.RegisterType(CZuIdentified("a"), &t[0], 0x30, p, 0);
    reg.RegisterType(CZuIdentified("b"), &t[1], 0x30, p, 1);
    reg.RegisterType(CZuIdentified("c"), &t[2], 0x30, p, 5); // beyond the discriminators
    reg.RegisterType(CZuIdentified("d"), &t[3], 0x30, p, 0);
    reg.RegisterType(CZuIdentified("e"), &t[4], 0x30, p, 9); // beyond, past the end of the codes
    reg.Finish(0);
    EXPECT_EQ(d0.bound, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(d1.bound, (std::vector<int32_t>{1}));
    const CArrayEx<int64_t>& codes = p->GetTypeCodes();
    ASSERT_EQ(codes.GetSize(), 4);
    EXPECT_EQ(codes[0], 10);
    EXPECT_EQ(codes[1], 11 + 4); // offset by the codes of discriminator 0
    EXPECT_EQ(codes[2], 0);
    EXPECT_EQ(codes[3], 13);
    // The local event codes of the registered-types set follow.
    const CZuPCO::CEventSet* s = p->GetEventSets()[0];
    EXPECT_EQ(s->GetEventCode(1), 15);
    EXPECT_EQ(s->GetEventCode(2), 0);
    EXPECT_EQ(s->GetEventCode(4), 4); // past the end of the codes: its index
}

} // namespace

namespace {

// Two transformers from one lower PCO: the lower PCO may carry several upper PDUs when their
// SDU places differ (host path joined with the SDU path, letter case aside) or one of them
// finds several hosts.
TEST(Pco, SeveralSdusFlagOfTheLowerPco)
{
    const struct
    {
        const char* name;
        CZuValPath host1, sdu1, host2, sdu2;
        DWORD flags2;
        bool expected;
    } cases[] = {
        {"SamePlace", CZuValPath(), CZuValPath("Data"), CZuValPath(), CZuValPath("Data"), 0, false},
        {"CaseOnly", CZuValPath("Body"), CZuValPath("Data"), CZuValPath("body"), CZuValPath("DATA"), 0, false},
        {"OtherMember", CZuValPath(), CZuValPath("Data"), CZuValPath(), CZuValPath("Payload"), 0, true},
        {"OtherHost", CZuValPath("A"), CZuValPath("Data"), CZuValPath("B"), CZuValPath("Data"), 0, true},
        {"SharedHostFlag", CZuValPath(), CZuValPath("Data"), CZuValPath(), CZuValPath("Data"), 0x100, true},
    };
    for (const auto& c : cases) {
        CZuDataTypeRegistry reg;
        CZuPCO* low = AddTestPCO(reg, "Low");
        CArrayEx<CZuValPath> h1, h2;
        h1.Add(c.host1);
        h2.Add(c.host2);
        auto t1 = NewTestTransformer(low, c.sdu1, nullptr, 2, h1);
        auto t2 = NewTestTransformer(low, c.sdu2, nullptr, c.flags2 | 5, h2);
        CPcoArgs a;
        a.down = ListOf<CZuPCO::CTransformer*>({t1.get()});
        CZuPCO* up1 = AddTestPCO(reg, "Up1", a);
        a.down = ListOf<CZuPCO::CTransformer*>({t2.get()});
        CZuPCO* up2 = AddTestPCO(reg, "Up2", a);
        reg.Finish(0);
        EXPECT_EQ((low->GetFlags() & CZuPCO::flagSeveralSDUs) != 0, c.expected) << c.name;
        // The kind of each upper PCO: the mode of its first transformer down.
        EXPECT_EQ(up1->GetDecodingMode(), 2) << c.name;
        EXPECT_EQ(up2->GetDecodingMode(), 5) << c.name;
    }
}

TEST(Pco, SegmentationRulesAndFinishedRegistry)
{
    CZuDataTypeRegistry reg;
    CTestProtocolSet set(reg);
    reg.Finish(0);
    ASSERT_EQ(reg.GetPCOsWithSegRules().GetSize(), 1);
    EXPECT_EQ(reg.GetPCOsWithSegRules()[0], set.tcp);
    const CZuSegRules& r = set.tcp->GetSegRules()[0];
    EXPECT_EQ(r.m_nKind, 9);
    EXPECT_EQ(r.m_hostIdPaths.GetSize(), 2);
    EXPECT_TRUE(r.m_pduIdPaths.IsEmpty());
    EXPECT_EQ(r.m_seqPath.ToStr(), CString("Sequence Number"));
    const CZuSegStreamIdExtender x(set.vlan, CZuValPath(), CZuValPath("VID"), CZuValPath());
    EXPECT_EQ(x.GetPaths().GetSize(), 2);
    EXPECT_TRUE(x.GetPaths()[0].IsEmpty());
    // Every transformer above IPv4 takes the same place ("Data"): one upper PDU per packet.
    EXPECT_EQ(set.ipv4->GetFlags() & CZuPCO::flagSeveralSDUs, 0u);
    EXPECT_EQ(set.dns->GetRelation(set.eth), CZuPCO::relBelow);
    EXPECT_EQ(set.ipv4->GetRelation(set.udp), CZuPCO::relBelowWeak);
    EXPECT_EQ(set.ipv4->GetRelation(set.ipv4), CZuPCO::relBelowWeak); // through the tunnel
    EXPECT_EQ(set.tcp->GetRelation(set.udp), CZuPCO::relBelowWeak);
    EXPECT_EQ(set.eth->GetRelation(set.ipv4), CZuPCO::relNotBelow);
    EXPECT_EQ(set.control->GetRelation(set.control), CZuPCO::relNotBelow);
}

} // namespace
