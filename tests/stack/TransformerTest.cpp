// Transformers: construction rules, the decoding and send-side tests, the SDU collection with
// its used-host list, the host filter, and the transformer between two PDU values.
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>

using namespace stacktest;

namespace {

// Lower {Kind, Items[] of Item {Kind, Data, Extra?}, Tail}.
struct CContainerTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct item;
    CZuDTDArray items{&item};
    CZuDTDStruct lower;
    CContainerTypes()
    {
        item.AddMbr(CZuIdentified("Kind"), &u8, FALSE, nullptr);
        item.AddMbr(CZuIdentified("Data"), &octets, FALSE, nullptr);
        item.AddMbr(CZuIdentified("Extra"), &octets, TRUE, nullptr);
        lower.AddMbr(CZuIdentified("Kind"), &u8, FALSE, nullptr);
        lower.AddMbr(CZuIdentified("Items"), &items, FALSE, nullptr);
        lower.AddMbr(CZuIdentified("Tail"), &octets, FALSE, nullptr);
    }
    // A lower value with n items of kinds 1, 2, ...; items whose index is in withExtra get Extra.
    std::unique_ptr<CZuDV> Make(int n, std::initializer_list<int> withExtra = {}, int kind = 0) const
    {
        std::unique_ptr<CZuDV> v(lower.CreateDV(0, nullptr, -1));
        CZuDVRef(v.get(), 0).GetSubValByName("Kind").SetVal(kind);
        CZuDVRef arr = CZuDVRef(v.get(), 0).GetSubValByName("Items");
        for (int i = 0; i < n; ++i) {
            CZuDVRef it = arr.GetSubValByIdx(i);
            it.GetSubValByName("Kind").SetVal(i + 1);
            it.GetSubValByName("Data");
        }
        for (int i : withExtra)
            arr.GetSubValByIdx(i).GetSubValByName("Extra");
        CZuDVRef(v.get(), 0).GetSubValByName("Tail");
        return v;
    }
};

CZuDV* Item(CZuDV* lower, int i)
{
    return CZuDVRef(lower, 1).GetSubValByName("Items").GetSubValByIdx(i).GetVal();
}

int32_t ItemCount(CZuDV* lower)
{
    return dynamic_cast<CZuDVArray*>(CZuDVRef(lower, 1).GetSubValByName("Items").GetVal())->GetSize();
}

CArrayEx<CZuValPath> Hosts(std::initializer_list<CZuValPath> paths)
{
    CArrayEx<CZuValPath> list;
    for (const CZuValPath& p : paths)
        list.Add(p);
    return list;
}

class Transformers : public ::testing::Test
{
protected:
    CZuDataTypeRegistry reg;
    CContainerTypes t;
    CZuPCO* low = AddTestPCO(reg, "Low");
};

TEST_F(Transformers, ConstructionRules)
{
    auto plain = NewTestTransformer(low, CZuValPath("Tail"));
    ASSERT_EQ(plain->GetHostPaths().GetSize(), 1);
    EXPECT_TRUE(plain->GetHostPaths()[0].IsEmpty());
    EXPECT_EQ(plain->GetUpper(), nullptr);
    EXPECT_EQ(plain->GetDirMappedPrefixLength(), -1);
    EXPECT_EQ(plain->GetFlags(), 0u);

    const struct
    {
        CZuValPath host;
        DWORD given;
        DWORD expected;
    } cases[] = {
        {CZuValPath("Items", ".+"), 0, 0x1800}, {CZuValPath("Items", ".*"), 0, 0x1800},
        {CZuValPath("Items", ".*x"), 0, 0},     {CZuValPath("Items", "0"), 0x100, 0x1100},
        {CZuValPath("Items", "0"), 0x80, 0x80},
    };
    for (const auto& c : cases) {
        auto x = NewTestTransformer(low, CZuValPath("Data"), nullptr, c.given, Hosts({c.host}));
        EXPECT_EQ(x->GetFlags(), c.expected) << c.host.ToStr().GetString();
    }
    const CZuPCO::CTransformer::CLengthCallback cb = [](const CZuPCO::CTransformer*, const CZuBitString&, int32_t&) {
        return 0;
    };
    CZuPCO::CTransformer withCallback(low, CZuValPath("Data"), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                                      CArrayEx<CZuPCO::CTransformer::CDirMap>(), cb, nullptr, nullptr, nullptr, nullptr,
                                      CZuBitString(), nullptr);
    EXPECT_EQ(withCallback.GetFlags(), 0x1000u);
    EXPECT_EQ(withCallback.GetSDUCacheKey().pCallback, cb);

    // Four SDU paths: the third empty gives one entry and drops the second.
    CZuPCO::CTransformer one(low, CZuValPath("Data"), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                             CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             CZuBitString(), nullptr, CZuValPath("Source"), CZuValPath(), CZuValPath("Other"));
    ASSERT_EQ(one.GetSDUMaps().GetSize(), 1);
    EXPECT_TRUE(one.GetSDUMaps()[0].sourcePath.IsEmpty());
    CZuPCO::CTransformer two(low, CZuValPath("Data"), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                             CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             CZuBitString(), nullptr, CZuValPath("Source"), CZuValPath("Extra"), CZuValPath("Sub"));
    ASSERT_EQ(two.GetSDUMaps().GetSize(), 2);
    EXPECT_EQ(two.GetSDUMaps()[0].sourcePath.ToStr(), CString("Source"));
    EXPECT_EQ(two.GetSDUMaps()[1].partPath.ToStr(), CString("Extra"));
    EXPECT_EQ(two.GetSDUMaps()[1].sourcePath.ToStr(), CString("Sub"));
    // Reachable PCOs are set after construction.
    two.SetReachablePCOs(ListOf<const CZuPCO*>({low}));
    EXPECT_EQ(two.GetReachablePCOs().GetSize(), 1);
}

TEST_F(Transformers, EmptyHostPathAppliesToTheLowerPduItself)
{
    auto x = NewTestTransformer(low, CZuValPath("Tail"));
    auto v = t.Make(2);
    EXPECT_TRUE(x->AppliesTo(v.get(), nullptr));
    const auto sdus = x->GetSDUs(v.get(), nullptr);
    ASSERT_EQ(sdus.GetSize(), 1);
    ASSERT_EQ(sdus[0].GetSize(), 1);
    EXPECT_EQ(sdus[0][0], Member(v.get(), "Tail"));
}

TEST_F(Transformers, MissingSecondPartSkipsTheHostWithATrace)
{
    CZuTraceTail trace;
    CZuPCO::CTransformer x(low, CZuValPath("Data"), nullptr, 0, Hosts({CZuValPath("Items", ".*")}), CArrayEx<CZuDC*>(),
                           CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr,
                           CZuBitString(), nullptr, CZuValPath(), CZuValPath("Extra"));
    auto v = t.Make(3, {0, 2});
    CZuPCO::CTransformer::CUsedHosts used;
    const auto sdus = x.GetSDUs(v.get(), &used);
    ASSERT_EQ(sdus.GetSize(), 2);
    EXPECT_EQ(sdus[0][0], Member(Item(v.get(), 0), "Data"));
    EXPECT_EQ(sdus[0][1], Member(Item(v.get(), 0), "Extra"));
    EXPECT_EQ(sdus[1][1], Member(Item(v.get(), 2), "Extra"));
    EXPECT_EQ(used, (CZuPCO::CTransformer::CUsedHosts{Item(v.get(), 0), Item(v.get(), 2)}));
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("GetSDUs").size(), 1u) << "one missing part";
        EXPECT_EQ(trace.MessagesWith("WARNING: CTransformer::GetSDUs(), j=1, !dv").size(), 1u);
    }
}

TEST_F(Transformers, UsedHostsAreSkippedAndNotAddedAgain)
{
    auto x = NewTestTransformer(low, CZuValPath("Data"), nullptr, 0, Hosts({CZuValPath("Items", ".*")}));
    auto v = t.Make(3);
    CZuPCO::CTransformer::CUsedHosts used{Item(v.get(), 1)};
    const auto sdus = x->GetSDUs(v.get(), &used);
    ASSERT_EQ(sdus.GetSize(), 2);
    EXPECT_EQ(sdus[0][0], Member(Item(v.get(), 0), "Data"));
    EXPECT_EQ(sdus[1][0], Member(Item(v.get(), 2), "Data"));
    EXPECT_EQ(used, (CZuPCO::CTransformer::CUsedHosts{Item(v.get(), 1), Item(v.get(), 0), Item(v.get(), 2)}));
    // All used: nothing applies any more.
    EXPECT_TRUE(x->GetSDUs(v.get(), &used).IsEmpty());
    EXPECT_EQ(used.size(), 3u);
}

TEST_F(Transformers, ValueCheckOnTheHostOrItsAncestor)
{
    CZuDCInnerMultiple kind2("Kind", 2);
    CZuDCInnerMultiple kind7("Kind", 7);
    auto onHost = NewTestTransformer(low, CZuValPath("Data"), &kind2, 0, Hosts({CZuValPath("Items", ".*")}));
    auto onGrandparent = NewTestTransformer(low, CZuValPath("Data"), &kind7, 0, Hosts({CZuValPath("Items", ".*")}), 2);
    auto v = t.Make(3);
    const auto sdus = onHost->GetSDUs(v.get(), nullptr);
    ASSERT_EQ(sdus.GetSize(), 1);
    EXPECT_EQ(sdus[0][0], Member(Item(v.get(), 1), "Data"));
    EXPECT_TRUE(onHost->AppliesTo(v.get(), nullptr));
    // The grandparent of an item is the lower PDU: its Kind decides.
    EXPECT_FALSE(onGrandparent->AppliesTo(v.get(), nullptr));
    auto v7 = t.Make(3, {}, 7);
    EXPECT_TRUE(onGrandparent->AppliesTo(v7.get(), nullptr));
    EXPECT_EQ(onGrandparent->GetSDUs(v7.get(), nullptr).GetSize(), 3);
    EXPECT_EQ(ZuGetAncestor(CZuDVRef(Item(v7.get(), 0), 1), 2).GetVal(), v7.get());
    EXPECT_EQ(ZuGetAncestor(CZuDVRef(Item(v7.get(), 0), 1), 5).GetVal(), nullptr);
    // A type check on the whole lower PDU.
    CZuPCO::CTransformer typed(low, CZuValPath("Tail"), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                               CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, &kind7,
                               CZuBitString(), nullptr);
    EXPECT_FALSE(typed.AppliesTo(v.get(), nullptr));
    EXPECT_TRUE(typed.GetSDUs(v.get(), nullptr).IsEmpty());
    EXPECT_TRUE(typed.AppliesTo(v7.get(), nullptr));
}

TEST_F(Transformers, SharedHostWithRoomIsReused)
{
    auto x = NewTestTransformer(low, CZuValPath("Data"), nullptr, CZuPCO::CTransformer::flagSharedHost,
                                Hosts({CZuValPath("Items", ".*")}));
    auto v = t.Make(3);
    // Item 0's Data was decoded from 10 octets and now holds 4: room for more.
    CZuDV* data0 = Member(Item(v.get(), 0), "Data");
    const uint8_t ten[10] = {};
    const CZuBitString tenBits(ten, 10);
    int32_t pos = 0;
    static_cast<CZuDVOctetStr*>(data0)->SetSize(10);
    ZuDecodeSpecific(data0, tenBits, pos, 0);
    static_cast<CZuDVOctetStr*>(data0)->SetSize(4);
    CZuPCO::CTransformer::CUsedHosts used{Item(v.get(), 0)};
    std::vector<CZuDV*> hosts{Item(v.get(), 1), Item(v.get(), 2)};
    bool reused = false;
    x->FilterSDUHosts(hosts, &used, TRUE, reused);
    EXPECT_EQ(hosts, (std::vector<CZuDV*>{Item(v.get(), 0)}));
    EXPECT_TRUE(reused);
    // Full again: the fresh candidates stay.
    static_cast<CZuDVOctetStr*>(data0)->SetSize(10);
    ZuDecodeSpecific(data0, tenBits, pos = 0, 0);
    hosts = {Item(v.get(), 1), Item(v.get(), 2)};
    reused = false;
    x->FilterSDUHosts(hosts, &used, TRUE, reused);
    EXPECT_EQ(hosts.size(), 2u);
    EXPECT_FALSE(reused);
    // Without choosing only the used hosts leave.
    hosts = {Item(v.get(), 0), Item(v.get(), 1)};
    x->FilterSDUHosts(hosts, &used, FALSE, reused);
    EXPECT_EQ(hosts, (std::vector<CZuDV*>{Item(v.get(), 1)}));
}

TEST_F(Transformers, SendSideCreatesHostsAndParts)
{
    auto x = NewTestTransformer(low, CZuValPath("Data"), nullptr, 0, Hosts({CZuValPath("Items", ".*")}));
    auto v = t.Make(0);
    EXPECT_FALSE(x->AppliesTo(v.get(), nullptr));
    EXPECT_FALSE(x->CanApplyToExisting(v.get(), nullptr));
    EXPECT_TRUE(x->CanApplyTo(v.get(), nullptr, FALSE));
    auto w = t.Make(0);
    CZuPCO::CTransformer::CUsedHosts used;
    const CArrayEx<CZuDV*> parts = x->GetSDUs4TX(w.get(), &used, FALSE);
    ASSERT_EQ(parts.GetSize(), 1);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(parts[0], Member(used[0], "Data"));
    EXPECT_EQ(ItemCount(w.get()), 1);
    // An existing host is taken, then the next one is created.
    const CArrayEx<CZuDV*> again = x->GetSDUs4TX(w.get(), &used, FALSE);
    ASSERT_EQ(again.GetSize(), 1);
    EXPECT_EQ(used.size(), 2u);
    EXPECT_NE(again[0], parts[0]);
    EXPECT_EQ(ItemCount(w.get()), 2);
}

TEST_F(Transformers, GovernedValues)
{
    CZuDCInnerMultiple kind2("Kind", 2);
    auto x = NewTestTransformer(low, CZuValPath("Data"), &kind2, 0, Hosts({CZuValPath("Items", ".*")}));
    auto v = t.Make(2);
    const CArrayEx<CZuDV*> parts = x->CollectGovernedVals(v.get(), TRUE);
    // Hosts first, then each host's SDU parts.
    ASSERT_EQ(parts.GetSize(), 4);
    EXPECT_EQ(parts[0], Item(v.get(), 0));
    EXPECT_EQ(parts[1], Item(v.get(), 1));
    EXPECT_EQ(parts[2], Member(Item(v.get(), 0), "Data"));
    EXPECT_EQ(parts[3], Member(Item(v.get(), 1), "Data"));
    EXPECT_GT(x->CollectGovernedVals(v.get(), FALSE).GetSize(), 4);
}

TEST(TransformerBetweenValues, FoundThroughTheRegisteredTypes)
{
    CZuDataTypeRegistry reg;
    CTestProtocolSet set(reg);
    reg.Finish(0);
    ZuSetCurrentRegistry(&reg);
    std::unique_ptr<CZuDV> ip(set.ipv4Packet.CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> udp(set.udpDatagram.CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> eth(set.ethFrame.CreateDV(0, nullptr, -1));
    EXPECT_EQ(ZuFindTransformerTo(udp.get(), ip.get()), set.ipv4ToUdp);
    EXPECT_EQ(ZuFindTransformerTo(ip.get(), eth.get()), set.ethToIpv4);
    EXPECT_EQ(ZuFindTransformerTo(eth.get(), ip.get()), nullptr);
    EXPECT_EQ(ZuFindTransformerTo(ip.get(), udp.get()), set.udpToIpv4);

    // Two transformers between the same PCOs: the first that applies.
    CContainerTypes t;
    CZuPCO* low = AddTestPCO(reg, "Low2");
    reg.RegisterType(CZuIdentified("Lower"), &t.lower, 0x30, low);
    CZuDCInnerMultiple kind1("Kind", 1), kind2("Kind", 2);
    auto a = NewTestTransformer(low, CZuValPath("Tail"), &kind1);
    auto b = NewTestTransformer(low, CZuValPath("Tail"), &kind2);
    CPcoArgs args;
    args.down = ListOf<CZuPCO::CTransformer*>({a.get(), b.get()});
    CZuPCO* up = AddTestPCO(reg, "Up2", args);
    CZuDTDStruct upType;
    reg.RegisterType(CZuIdentified("Upper"), &upType, 0x30, up);
    std::unique_ptr<CZuDV> upVal(upType.CreateDV(0, nullptr, -1));
    auto lowVal = t.Make(0, {}, 2);
    EXPECT_EQ(ZuFindTransformerTo(upVal.get(), lowVal.get()), b.get());
    auto lowVal3 = t.Make(0, {}, 3);
    EXPECT_EQ(ZuFindTransformerTo(upVal.get(), lowVal3.get()), nullptr);
    EXPECT_EQ(ZuFindTransformerTo(upVal.get(), lowVal3.get(), up, low), nullptr);

    // Preparing a frame to carry an IPv4 packet.
    CZuPDUNode node(ip.get());
    EXPECT_TRUE(ZuPrepareSDUs(&node, eth.get(), TRUE));
    CZuPDUNode lone(upVal.get());
    EXPECT_FALSE(ZuPrepareSDUs(&lone, eth.get(), TRUE)); // no transformer from Ethernet to Up2
    ZuSetCurrentRegistry(nullptr);
}

TEST(CurrentPduNode, SetAndRestoreNest)
{
    EXPECT_EQ(GetCurrentPDUNode(), nullptr);
    CZuPDUNode outer(nullptr), inner(nullptr);
    {
        CZuCurrentPDUNodeScope a(&outer);
        EXPECT_EQ(GetCurrentPDUNode(), &outer);
        try {
            CZuCurrentPDUNodeScope b(&inner);
            EXPECT_EQ(GetCurrentPDUNode(), &inner);
            throw std::runtime_error("passes");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(GetCurrentPDUNode(), &outer);
        CZuPDUNode* saved = SetCurrentPDUNode(&inner);
        EXPECT_EQ(saved, &outer);
        RestoreCurrentPDUNode(saved);
        EXPECT_EQ(GetCurrentPDUNode(), &outer);
    }
    EXPECT_EQ(GetCurrentPDUNode(), nullptr);
    // Another thread has its own slot.
    CZuPDUNode* seen = &outer;
    CZuCurrentPDUNodeScope here(&outer);
    std::thread([&] { seen = GetCurrentPDUNode(); }).join();
    EXPECT_EQ(seen, nullptr);
}

} // namespace

namespace {

// The values a transformer reads for the children of a PDU-tree node: the value check's
// values, the SDU part of each child's host, with the node's parent current meanwhile.
TEST(TransformerGovernedValues, OfThePduNodesChildren)
{
    CZuDataTypeRegistry reg;
    CTestProtocolSet set(reg);
    reg.Finish(0);
    ZuSetCurrentRegistry(&reg);
    const uint8_t frame[] = {0,  0,  0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0x08, 0x00, 0x45, 0, 0, 30, 0, 1, 0,   0,
                             64, 17, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2, 0x30, 0x39, 0,    9, 0, 10, 0, 0, 'h', 'i'};
    std::string problem;
    auto layers = WalkFrame(set.eth, frame, sizeof frame, &problem);
    ASSERT_EQ(problem, "");
    ASSERT_EQ(layers.size(), 3u);
    CZuDV* ip = layers[1].val.get();
    CZuPDUNode root(layers[0].val.get());
    auto* ipNode = new CZuPDUNode(ip);
    root.InsertChild(ipNode);
    auto* udpNode = new CZuPDUNode(layers[2].val.get());
    ipNode->InsertChild(udpNode);
    const CArrayEx<CZuDV*> parts = set.ipv4ToUdp->CollectGovernedValsOfNode(ip, ipNode, nullptr, TRUE);
    ASSERT_EQ(parts.GetSize(), 1);
    EXPECT_EQ(parts[0], Member(ip, "Data"));
    const CArrayEx<CZuDV*> all = set.ipv4ToUdp->CollectGovernedValsOfNode(ip, ipNode, udpNode, FALSE);
    EXPECT_GE(all.GetSize(), 2);
    EXPECT_EQ(all[all.GetSize() - 1], Member(ip, "Data"));
    EXPECT_EQ(GetCurrentPDUNode(), nullptr);
    ZuSetCurrentRegistry(nullptr);
}

} // namespace

namespace {

// A constraint that raises a value error when it meets a value whose Kind is 9, else holds.
class CRaisingDC : public CZuDC
{
public:
    BOOL Check(const CZuDV* val, DWORD) const override
    {
        if (MemberInt(val, "Kind") == 9) {
            CExceptionEx e;
            e.SetMessageText("cannot tell");
            throw e;
        }
        return TRUE;
    }
    BOOL Conform(CZuDV*) override { return conformAnswer; }
    void Describe(CZuFormattedList&) const override {}
    BOOL conformAnswer = TRUE;
};

TEST_F(Transformers, ValueErrorsMakeTheTestsAnswerNoAndRestoreTheUsedList)
{
    CRaisingDC raising;
    auto x = NewTestTransformer(low, CZuValPath("Data"), &raising, 0, Hosts({CZuValPath("Items", ".*")}));
    auto v = t.Make(3);
    CZuDVRef(v.get(), 0).GetSubValByName("Items").GetSubValByIdx(2).GetSubValByName("Kind").SetVal(9);
    CZuPCO::CTransformer::CUsedHosts used{Item(v.get(), 1)};
    EXPECT_TRUE(x->AppliesTo(v.get(), nullptr)); // item 0 answers before item 2 raises
    EXPECT_TRUE(x->GetSDUs(v.get(), &used).IsEmpty());
    EXPECT_EQ(used, (CZuPCO::CTransformer::CUsedHosts{Item(v.get(), 1)}));
    auto w = t.Make(1);
    CZuDVRef(w.get(), 0).GetSubValByName("Items").GetSubValByIdx(0).GetSubValByName("Kind").SetVal(9);
    EXPECT_FALSE(x->AppliesTo(w.get(), nullptr));
}

// With the lower PDU as the one host: the value check on it (or on an ancestor it does not
// have), a check that raises, a lower PDU already used, and a second part that is missing; the
// parts come in one run after what the list held.
TEST_F(Transformers, TheLowerPduAsTheOneHostPassesTheSameChecks)
{
    CZuDCInnerMultiple kind7("Kind", 7);
    CRaisingDC raising;
    struct CCase
    {
        const char* name;
        CZuDC* check;
        int32_t ancestors;
        int kind;
        bool used;
        const char* second; // second SDU part path, or null
        bool applies;
    };
    const CCase cases[] = {
        {"no check", nullptr, 0, 0, false, nullptr, true},
        {"check holds", &kind7, 0, 7, false, nullptr, true},
        {"check fails", &kind7, 0, 0, false, nullptr, false},
        {"no ancestor", &kind7, 1, 7, false, nullptr, false},
        {"check raises", &raising, 0, 9, false, nullptr, false},
        {"already used", nullptr, 0, 0, true, nullptr, true},
        {"both parts", nullptr, 0, 0, false, "Kind", true},
        {"second part missing", nullptr, 0, 0, false, "Nothing", true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto x = NewTestTransformer(low, CZuValPath("Tail"), c.check, 0, {}, c.ancestors, CZuValPath(),
                                    c.second ? CZuValPath(c.second) : CZuValPath());
        auto v = t.Make(1, {}, c.kind);
        EXPECT_EQ(x->AppliesTo(v.get(), nullptr), c.applies);
        CZuPCO::CTransformer::CUsedHosts used;
        if (c.used) used.push_back(v.get());
        const size_t usedBefore = used.size();
        std::vector<CZuDV*> parts{nullptr};
        const int32_t hosts = x->GetSDUParts(v.get(), &used, parts);
        const bool missing = c.second && std::string(c.second) == "Nothing";
        const bool taken = c.applies && !c.used && !missing;
        EXPECT_EQ(hosts, taken ? 1 : 0);
        EXPECT_EQ(used.size(), usedBefore + (taken ? 1u : 0u));
        std::vector<CZuDV*> expected{nullptr};
        if (taken) expected.push_back(Member(v.get(), "Tail"));
        if (taken && c.second) expected.push_back(Member(v.get(), c.second));
        EXPECT_EQ(parts, expected);
        // The host-list form gives the same.
        used.resize(usedBefore);
        const auto sdus = x->GetSDUs(v.get(), &used);
        ASSERT_EQ(sdus.GetSize(), taken ? 1 : 0);
        if (taken) {
            EXPECT_EQ(static_cast<size_t>(sdus[0].GetSize()), expected.size() - 1);
        }
    }
}

TEST_F(Transformers, SendChecksDecideWhetherAHostMayBeCreated)
{
    CRaisingDC send;
    CZuPCO::CTransformer x(low, CZuValPath("Data"), nullptr, 0, Hosts({CZuValPath("Items", ".*")}), CArrayEx<CZuDC*>(),
                           CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, &send, &send, nullptr,
                           CZuBitString(), nullptr);
    auto v = t.Make(0);
    EXPECT_TRUE(x.CanApplyTo(v.get(), nullptr, FALSE));
    send.conformAnswer = FALSE;
    auto w = t.Make(0);
    EXPECT_FALSE(x.CanApplyTo(w.get(), nullptr, FALSE));
    CZuPCO::CTransformer::CUsedHosts used;
    EXPECT_FALSE(x.CanApplyTo(w.get(), &used, FALSE));
    EXPECT_EQ(ItemCount(w.get()), 0);
}

// What the general value check answers over the host (a raised error answers no).
bool GeneralCheck(const CZuDC& check, const CZuDV* host)
{
    try {
        return host && check.Check(host, 0);
    } catch (const CExceptionEx&) {
        return false;
    }
}

// Random value checks against random lower PDUs: AppliesTo answers as the general check over the
// lower PDU or its items. The checks vary the numbers of the set (up to five, ranges too), the
// member's presence code and kind (an integer, an octet string, none), the list's mode, a second
// list; the values vary the number (or leave it unset), the descriptor (a second one) and the
// items; a check already used gets another number. Last, the members of a descriptor already
// bound move.
TEST_F(Transformers, AppliesToAnswersAsTheGeneralValueCheck)
{
    std::mt19937 rng(20261228);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    CZuDTDStruct other;
    other.AddMbr(CZuIdentified("Pad"), &t.u8, FALSE, nullptr);
    other.AddMbr(CZuIdentified("Kind"), &t.u8, FALSE, nullptr);
    const char* const names[] = {"Kind", "Kind", "Kind", "Tail", "Nothing"};
    int holds = 0;
    int fails = 0;
    for (int round = 0; round < 400; ++round) {
        auto set = std::make_shared<CZuDCInteger>();
        for (int i = 0, n = pick(6); i < n; ++i)
            set->AddNumber(pick(8));
        if (pick(6) == 0) set->AddRange(CZuRangeInt(pick(8), 8));
        CZuDCInnerMultiple::CComponents comps(pick(6) == 0 ? 0 : 1);
        const int32_t presence = pick(4) == 0 ? pick(4) : CZuDCInnerMultiple::present;
        comps.AddEntry(names[pick(5)], presence, pick(8) == 0 ? std::shared_ptr<CZuDC>() : set);
        CZuDCInnerMultiple check(comps);
        if (pick(8) == 0) check.AddComponents(CZuDCInnerMultiple::CComponents("Tail"));
        const bool items = pick(4) == 0;
        auto x = NewTestTransformer(low, CZuValPath("Tail"), &check, 0,
                                    items ? Hosts({CZuValPath("Items", ".*")}) : CArrayEx<CZuValPath>());
        for (int k = 0; k < 12; ++k) {
            SCOPED_TRACE(testing::Message() << "round " << round << " value " << k);
            if (k == 6 && pick(3) == 0) set->AddNumber(pick(8));
            bool expected = false;
            std::unique_ptr<CZuDV> v;
            if (items) {
                v = t.Make(pick(5));
                for (int i = 0; i < ItemCount(v.get()); ++i)
                    expected = expected || GeneralCheck(check, Item(v.get(), i));
            } else {
                const bool second = pick(4) == 0;
                v = (second ? other : t.lower).CreateDV(0, nullptr, -1);
                const int kind = pick(10);
                if (kind < 9) CZuDVRef(v.get(), 0).GetSubValByName("Kind").SetVal(kind);
                if (kind == 9) CZuDVRef(v.get(), 0).GetSubValByName("Kind");
                if (!second && pick(2) == 0) CZuDVRef(v.get(), 0).GetSubValByName("Tail");
                if (second) CZuDVRef(v.get(), 0).GetSubValByName("Pad").SetVal(pick(8));
                expected = GeneralCheck(check, v.get());
            }
            EXPECT_EQ(x->AppliesTo(v.get(), nullptr), expected);
            ++(expected ? holds : fails);
        }
    }
    EXPECT_GT(holds, 500);
    EXPECT_GT(fails, 500);

    // The members of a descriptor already checked move: the member is found in its new place.
    CZuDCInnerMultiple kind3("Kind", 3);
    auto x = NewTestTransformer(low, CZuValPath("Tail"), &kind3);
    for (int moved = 0; moved < 2; ++moved) {
        SCOPED_TRACE(moved ? "moved" : "before");
        std::unique_ptr<CZuDV> v = other.CreateDV(0, nullptr, -1);
        CZuDVRef(v.get(), 0).GetSubValByName(moved ? "Rest" : "Pad").SetVal(moved ? 5 : 3);
        CZuDVRef(v.get(), 0).GetSubValByName("Kind").SetVal(moved ? 3 : 5);
        EXPECT_EQ(x->AppliesTo(v.get(), nullptr), moved != 0);
        EXPECT_EQ(GeneralCheck(kind3, v.get()), moved != 0);
        if (!moved) { // Kind first, then two other integers
            other.RemoveMbr(0);
            other.AddMbr(CZuIdentified("Rest"), &t.u8, FALSE, nullptr);
            other.AddMbr(CZuIdentified("More"), &t.u8, FALSE, nullptr);
        }
    }
}

} // namespace
