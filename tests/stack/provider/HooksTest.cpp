#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "stack/stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A PDU {name: characters, port: u16, list: three u16, small: 4 octets, big: 20 octets}.
class Hooks : public ::testing::Test
{
protected:
    Hooks()
    {
        pdu.AddMbr(CZuIdentified("name"), &chars, FALSE, nullptr);
        pdu.AddMbr(CZuIdentified("port"), &u16, FALSE, nullptr);
        pdu.AddMbr(CZuIdentified("list"), &list, FALSE, nullptr);
        pdu.AddMbr(CZuIdentified("small"), &octets, FALSE, nullptr);
        pdu.AddMbr(CZuIdentified("big"), &octets, FALSE, nullptr);
        val = pdu.CreateDV(0, nullptr, -1);
        CZuDVRef r(val.get(), 0);
        dynamic_cast<CZuDVCharStr*>(r.GetSubValByName("name").GetVal())->SetChars(CZuCharString("host-a"));
        r.GetSubValByName("port").SetVal(5060);
        for (int i = 0; i < 3; ++i)
            r.GetSubValByName("list").GetSubValByIdx(i).SetVal(100 + i);
        r.GetSubValByName("small").SetBits(CZuBitString("\x01\x02\x03\x04", 4));
        r.GetSubValByName("big").SetBits(CZuBitString("0123456789abcdefghij", 20));
    }
    CZuDTDCharStr chars;
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDArray list{&u16};
    CZuDTDOctetStr octets;
    CZuDTDStruct pdu;
    std::unique_ptr<CZuDV> val;
};

class CCounting : public CZuPCO::CHook
{
public:
    using CHook::CHook;
    void Catch(CZuDV*, uint64_t, int32_t) const override { ++count; }
    mutable int count = 0;
};

TEST_F(Hooks, FirstMatchOnlyUnlessAllAreWanted)
{
    CCounting first(CZuValPath("list", ".*"), 0), all(CZuValPath("list", ".*"), 1);
    EXPECT_TRUE(first.Apply(val.get(), 0, 0));
    EXPECT_TRUE(all.Apply(val.get(), 0, 0));
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(all.count, 3);
}

// What a hook catches is what the value system's read-only path search reaches (the first value
// unless all are wanted), whether its path is walked directly or searched.
TEST_F(Hooks, CatchWhatThePathSearchReaches)
{
    class CRecording : public CZuPCO::CHook
    {
    public:
        using CHook::CHook;
        void Catch(CZuDV* v, uint64_t, int32_t) const override
        {
            if (v == refused) ZuThrowDispError(DISP_E_TYPEMISMATCH);
            caught.push_back(v);
        }
        mutable std::vector<CZuDV*> caught;
        CZuDV* refused = nullptr;
    };
    CZuDTDStruct inner;
    inner.AddMbr(CZuIdentified("a"), &u16, FALSE, nullptr);
    inner.AddMbr(CZuIdentified("opt"), &u16, TRUE, nullptr);
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("inner"), &inner, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("pdu"), &pdu, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("late"), &inner, TRUE, nullptr);
    std::unique_ptr<CZuDV> o = outer.CreateDV(0, nullptr, -1);
    CZuDVRef(o.get(), 0).GetSubValByName("inner").GetSubValByName("a").SetVal(7);
    CZuDVRef(o.get(), 0).GetSubValByName("pdu").GetSubValByName("port").SetVal(80);
    const std::vector<CZuValPath> paths = {
        CZuValPath("inner", "a"),
        CZuValPath("inner", "opt"),
        CZuValPath("late", "a"),
        CZuValPath("pdu", "port"),
        CZuValPath("pdu", "list"),
        CZuValPath("pdu", "list", "1"),
        CZuValPath("pdu", "list", ".*"),
        CZuValPath("nothing"),
        CZuValPath("inner", "a", "deeper"),
        CZuValPath("pdu", "port", ".."),
        CZuValPath(),
        CZuValPath("inner"),
    };
    for (const CZuValPath& path : paths) {
        for (int32_t all : {0, 1}) {
            for (bool refuse : {false, true}) {
                SCOPED_TRACE(std::string(path.ToStr()) + (all ? " all" : " first") + (refuse ? " refused" : ""));
                std::vector<CZuDV*> expected;
                CZuDVRef(o.get(), 1).FindAllByPath(expected, path, ZU_FIND_NO_COND_CREATE | ZU_FIND_CACHE_PATTERNS);
                if (!all && expected.size() > 1) expected.resize(1);
                CRecording hook(path, all);
                if (refuse && !expected.empty()) hook.refused = expected.front();
                const bool caught = hook.Apply(o.get(), 0, 0);
                if (refuse && !expected.empty()) expected.erase(expected.begin());
                EXPECT_EQ(hook.caught, expected);
                EXPECT_EQ(caught, !expected.empty());
            }
        }
    }
    // Nothing was created by the walks.
    EXPECT_EQ(CZuDVRef(o.get(), 1).GetSubValByName("late").GetVal(), nullptr);
}

TEST_F(Hooks, KindsCatchTheirField)
{
    CString name, text;
    uint16_t port = 0;
    int32_t present = 0, absent = 0;
    std::unique_ptr<CZuDV> whole;
    EXPECT_TRUE(CZuPCO::CHookCharStr(CZuValPath("name"), &name).Apply(val.get(), 0, 0));
    EXPECT_EQ(std::string(name), "host-a");
    EXPECT_TRUE(CZuPCO::CHookInt<uint16_t>(CZuValPath("port"), &port).Apply(val.get(), 0, 0));
    EXPECT_EQ(port, 5060);
    EXPECT_TRUE(CZuPCO::CHookPresence(CZuValPath("small"), &present).Apply(val.get(), 0, 0));
    EXPECT_EQ(present, 1);
    EXPECT_FALSE(CZuPCO::CHookPresence(CZuValPath("nothing"), &absent).Apply(val.get(), 0, 0));
    EXPECT_EQ(absent, 0);
    EXPECT_TRUE(CZuPCO::CHookWholeDV(CZuValPath("port"), &whole).Apply(val.get(), 0, 0));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(CZuDVRef(whole.get(), 1).GetVal64(), 5060);
    EXPECT_EQ(whole->GetParent(), nullptr);
    EXPECT_TRUE(CZuPCO::CHookOctetStrAsStr(CZuValPath("small"), &text).Apply(val.get(), 0, 0));
    EXPECT_FALSE(text.IsEmpty());
    // A value of the wrong kind fails inside Catch; the hook answers false and nothing stops.
    int32_t number = -1;
    EXPECT_FALSE(CZuPCO::CHookInt<int32_t>(CZuValPath("name"), &number).Apply(val.get(), 0, 0));
    EXPECT_EQ(number, -1);
}

TEST_F(Hooks, OctetsCopyAtMostTheBuffer)
{
    struct Row
    {
        const char* field;
        int copied;
    };
    for (const Row& r : {Row{"small", 4}, Row{"big", 16}}) {
        BYTE buf[17];
        std::memset(buf, 0xEE, sizeof buf);
        EXPECT_TRUE(CZuPCO::CHookOctets(CZuValPath(r.field), buf, 16).Apply(val.get(), 0, 0));
        int n = 0;
        while (n < 17 && buf[n] != 0xEE)
            ++n;
        EXPECT_EQ(n, r.copied) << r.field;
    }
}

TEST_F(Hooks, OctetStrPositionMovesByTheOffset)
{
    CZuDV* small = CZuDVRef(val.get(), 0).GetSubValByName("small").GetVal();
    small->SetEncPos(CZuDV::EncPos(40, 71));
    CZuBitString bits;
    CZuHookPos pos;
    EXPECT_TRUE(CZuPCO::CHookOctetStr(CZuValPath("small"), &bits, &pos).Apply(val.get(), 0, 24));
    EXPECT_EQ(bits.GetLengthInBits(), 32u);
    EXPECT_EQ(pos.nStart, 64);
    EXPECT_EQ(pos.nEnd, 95);
}

// The caught position is the value range of the value's full encoding position moved by the
// offset, for positions kept packed and in full records alike (random positions, some with tag
// ranges, other kinds or bounds past the packed word; a value keeps a full record once it has one).
TEST_F(Hooks, OctetStrPositionIsTheValueRangeOfTheEncodingPosition)
{
    std::mt19937 rng(20261228);
    const auto bound = [&rng]() -> int32_t {
        switch (rng() % 6) {
        case 0: return -1;
        case 1: return 0;
        case 2: return static_cast<int32_t>(0xFFFE - rng() % 2);
        case 3: return static_cast<int32_t>(0xFFFF + rng() % 3);
        default: return static_cast<int32_t>(rng() % 2000);
        }
    };
    for (int round = 0; round < 40; ++round) {
        std::unique_ptr<CZuDV> v = pdu.CreateDV(0, nullptr, -1);
        CZuDV* small = CZuDVRef(v.get(), 0).GetSubValByName("small").GetVal();
        CZuDVRef(small, 0).SetBits(CZuBitString("\x0a\x0b\x0c", 3));
        for (int step = 0; step < 12; ++step) {
            if (step > 0) {
                CZuDV::EncPos ep(bound(), bound());
                if (rng() % 5 == 0) ep.valuePos.kind = 1 + rng() % 4;
                if (rng() % 7 == 0) ep.tagPos.push_back(CZuEncRange{3, 0, 7});
                if (rng() % 9 == 0) ep.extraOffset = 8;
                small->SetEncPos(ep);
            }
            const int32_t offset = static_cast<int32_t>(rng() % 100) - 10;
            const CZuEncRange expected = small->GetEncPos().valuePos;
            CZuBitString bits;
            CZuHookPos pos;
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
            EXPECT_TRUE(CZuPCO::CHookOctetStr(CZuValPath("small"), &bits, &pos).Apply(v.get(), 0, offset));
            EXPECT_EQ(pos.dwFlags, expected.kind);
            EXPECT_EQ(pos.nStart, expected.first + offset);
            EXPECT_EQ(pos.nEnd, expected.last + offset);
            EXPECT_EQ(bits.GetLengthInBits(), 24u);
            EXPECT_EQ(bits.GetOctetAt(2), 0x0c);
        }
    }
}

TEST_F(Hooks, MapKindsKeepOneEntryPerKeyAndUndo)
{
    CZuPCO::CHookNewInt<uint16_t>::CMap ports;
    CZuPCO::CHookNewInt<uint16_t> h(CZuValPath("port"), &ports);
    EXPECT_TRUE(h.Apply(val.get(), CZuSubPDUIdx{3, -1}.Pack(), 0));
    EXPECT_TRUE(h.Apply(val.get(), CZuSubPDUIdx{7, -1}.Pack(), 0));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ((ports[CZuSubPDUIdx{7, -1}]), 5060);
    h.Undo(CZuSubPDUIdx{7, -1}.Pack());
    EXPECT_EQ(ports.size(), 1u);
    CZuPCO::CHookNew<CZuPCO::CHookCharStr>::CMap names;
    CZuPCO::CHookNew<CZuPCO::CHookCharStr>(CZuValPath("name"), &names).Apply(val.get(), CZuSubPDUIdx{2, -1}.Pack(), 0);
    EXPECT_EQ(std::string(names[CZuSubPDUIdx{2, -1}]), "host-a");
    CHookAligner::CRows rows;
    CArrayEx<CZuValPath> sub;
    sub.Add(CZuValPath("name"));
    sub.Add(CZuValPath("missing"));
    EXPECT_TRUE(CHookAligner(CZuValPath(), &rows, sub).Apply(val.get(), 0, 0));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0][0]), "host-a");
    EXPECT_TRUE(rows[0][1].IsEmpty());
}

TEST(HookSets, ListsAndMaps)
{
    CZuDataTypeRegistry reg;
    CZuPCO* a = reg.AddPCO("t", CZuIdentified("A"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, {}, {});
    int32_t x = 0;
    CZuPCO::CHookPresence h1(CZuValPath("x"), &x), h2(CZuValPath("y"), &x);
    CZuPCO::CHooks list(&h1, nullptr, &h2);
    EXPECT_EQ(list.GetSize(), 2);
    CZuProvider::CHooks map{{a, CZuPCO::CHooks(&h1)}, {nullptr, list}, {a, list}};
    EXPECT_EQ(map.size(), 1u);
    ASSERT_NE(map.Find(a), nullptr);
    EXPECT_EQ(map.Find(a)->GetSize(), 2); // the later pair replaced the first
}

// The pre-order index agrees with a walk of the whole tree from its root, for every node of
// random trees, null child slots (insertions past the end) and detached subtrees included.
TEST(SubPDUIdx, PreorderIndexIsTheWalksCount)
{
    const auto walked = [](const CZuPDUNode* node) {
        CZuPDUNode* root = const_cast<CZuPDUNode*>(node)->GetRoot();
        int32_t index = 0;
        for (CZuPDUNode* pos = root; pos; ++index)
            if (CZuPDUNode::GetNext(pos, 0) == node) return index;
        return -1;
    };
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        CZuPDUNode root;
        std::vector<CZuPDUNode*> nodes{&root};
        const int count = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < count; ++i) {
            CZuPDUNode* parent = nodes[rng() % nodes.size()];
            auto* child = new CZuPDUNode(nullptr);
            const uint32_t how = rng() % 6;
            if (how == 0)
                parent->InsertChild(child, parent->GetChildCount() + 1 + static_cast<int64_t>(rng() % 3)); // null slots
            else if (how == 1 && parent->GetChildCount() > 0)
                parent->InsertChild(child, static_cast<int64_t>(rng() % parent->GetChildCount()));
            else
                parent->InsertChild(child);
            nodes.push_back(child);
        }
        for (const CZuPDUNode* n : nodes)
            ASSERT_EQ(ZuGetPreorderIndex(n), walked(n)) << "round " << round;
        // A subtree taken out is a tree of its own.
        CZuPDUNode* sub = nodes[1 + rng() % (nodes.size() - 1)];
        CZuPDUNode* parent = sub->GetParent();
        for (int64_t i = 0; i < parent->GetChildCount(); ++i)
            if (parent->GetChild(i) == sub) {
                parent->RemoveChildAt(i);
                break;
            }
        std::unique_ptr<CZuPDUNode> owned(sub);
        EXPECT_EQ(ZuGetPreorderIndex(sub), 0);
        for (const CZuPDUNode* n : nodes)
            ASSERT_EQ(ZuGetPreorderIndex(n), walked(n)) << "round " << round << " after the removal";
    }
    EXPECT_EQ(ZuGetPreorderIndex(nullptr), -1);
}

TEST(SubPDUIdx, PackingAndChains)
{
    const CZuSubPDUIdx k{5, -1};
    EXPECT_EQ(k.Pack(), 0xFFFFFFFF00000005ull);
    EXPECT_EQ(CZuSubPDUIdx::Unpack(k.Pack()), k);
    CZuDTDOctetStr t;
    std::unique_ptr<CZuDV> v1(t.CreateDV(0, nullptr, -1)), v2(t.CreateDV(0, nullptr, -1)),
        v3(t.CreateDV(0, nullptr, -1));
    // root (no value) - eth - {ip - udp, arp}
    CZuPDUNode root;
    auto* eth = new CZuPDUNode(v1.get());
    root.InsertChild(eth);
    auto* ip = new CZuPDUNode(v2.get());
    eth->InsertChild(ip);
    auto* udp = new CZuPDUNode(v3.get());
    ip->InsertChild(udp);
    eth->InsertChild(new CZuPDUNode(v3.get()));
    EXPECT_EQ(ZuGetPreorderIndex(udp), 3);
    CArrayEx<CZuSubPDUIdx> chain;
    ZuGetSubPDUIdxChain(chain, udp, TRUE, nullptr);
    ASSERT_EQ(chain.GetSize(), 3);
    EXPECT_EQ(chain[0].nIdx, 3);
    EXPECT_EQ(chain[1].nIdx, 2);
    EXPECT_EQ(chain[2].nIdx, 1);
    ZuGetSubPDUIdxChain(chain, udp, FALSE, nullptr);
    EXPECT_EQ(chain.GetSize(), 1);
    ZuGetSubPDUIdxChain(chain, nullptr, TRUE, ip);
    ASSERT_EQ(chain.GetSize(), 3);
    EXPECT_EQ(chain[0].nIdx, 5); // the place of a node not yet in the tree
    EXPECT_EQ(chain[1].nIdx, 2);
}

} // namespace
