#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// A small protocol written with the definition-building calls: an IPv4-like header of fields
// at bit offsets, a packet structure with optional, conditional and sized members, a union of
// options and an array of options with a size bound.
struct MiniProtocol
{
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger proto{TRUE, 8, TRUE, 0};
    CZuDTDOctetStr header;
    CZuDTDStruct echo;
    CZuDTDUnion option;
    CZuDTDArray options{&option, TRUE};
    CZuDTDOctetStr payload;
    CZuDTDStruct packet{TRUE};
    CZuDTDMembered::CSizeDepLinear words{4, 1, 0};

    MiniProtocol()
    {
        header.AddFieldAt(CZuIdentified("version"), &u4, 0);
        header.AddFieldAt(CZuIdentified("ihl"), &u4, 4);
        header.AddFieldAt(CZuIdentified("tos"), &u8, 8);
        header.AddField(CZuIdentified("totalLength"), &u16);
        header.AddField(CZuIdentified("protocol"), &proto);

        proto.AddNamedVal(1, CZuIdentified("ICMP"));
        proto.AddNamedVal(6, CZuIdentified("TCP"));
        proto.AddNamedVal(17, CZuIdentified("UDP"));
        proto.AddNamedRange(CZuRangeInt(200, 255), CZuIdentified("reserved"));

        echo.AddMbr(CZuIdentified("id"), &u16, FALSE, nullptr);
        echo.AddMbr(CZuIdentified("seq"), &u16, TRUE, nullptr);

        option.AddAlt(CZuIdentified("nop"), &u8);
        option.AddAlt(CZuIdentified("echo"), &echo);

        options.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0, 4));

        packet.AddMbr(CZuIdentified("header"), &header, FALSE, nullptr);
        packet.AddMbr(CZuIdentified("kind"), &u8, FALSE, nullptr);
        packet.AddCondMbrIfVal(CZuIdentified("echo"), &echo, "kind", 8, nullptr);
        packet.AddMbr(CZuIdentified("options"), &options, TRUE, nullptr);
        packet.AddMbr(CZuIdentified("length"), &u8, FALSE, nullptr);
        packet.AddSizedMbr(CZuIdentified("payload"), &payload, "length", &words);
    }
};

TEST(Definition, FieldsLieAtTheirBitOffsets)
{
    MiniProtocol p;
    EXPECT_EQ(p.header.GetMbrCount(), 5);
    EXPECT_EQ(p.header.GetFieldOffset(0), 0);
    EXPECT_EQ(p.header.GetFieldOffset(1), 4);
    EXPECT_EQ(p.header.GetFieldOffset(2), 8);
    EXPECT_EQ(p.header.GetFieldOffset(3), 16); // first free bit after tos
    EXPECT_EQ(p.header.GetFieldOffset(4), 32);
    int32_t firstFree = 0;
    int32_t lastEnd = 0;
    EXPECT_TRUE(p.header.GetFieldExtent(firstFree, lastEnd));
    EXPECT_EQ(firstFree, 40);
    EXPECT_EQ(lastEnd, 40);
}

TEST(Definition, ConditionalAndSizedMembersAreLinked)
{
    MiniProtocol p;
    const auto& echo = p.packet.GetMbr(2);
    EXPECT_EQ(echo.nKind, 2);
    EXPECT_EQ(echo.GetAttrs().nCtrlMbr, 1);
    ASSERT_NE(echo.GetAttrs().pCond, nullptr);
    EXPECT_EQ(p.packet.GetMbr(1).GetAttrs().linked, std::vector<int32_t>{2});

    const auto& payload = p.packet.GetMbr(5);
    EXPECT_EQ(payload.nKind, 0);
    EXPECT_EQ(payload.GetAttrs().nSizeHolder, 4);
    EXPECT_EQ(payload.GetAttrs().pSizeDep, &p.words);
    EXPECT_EQ(payload.GetAttrs().linked, std::vector<int32_t>{4});
    EXPECT_EQ(p.packet.GetMbr(4).GetAttrs().linked, std::vector<int32_t>{5});
    EXPECT_EQ(p.packet.GetMbr(3).nKind, 1);
    EXPECT_EQ(p.option.GetMbr(1).nKind, 1);
    EXPECT_EQ(p.option.GetMbr(1).pAttrs, nullptr);

    // A member with a default value only: both indexes none.
    CZuDTDStruct s;
    CZuDVInteger def(5);
    s.AddMbr(CZuIdentified("a"), &p.u8, TRUE, &def);
    EXPECT_EQ(s.GetMbr(0).GetAttrs().nCtrlMbr, -1);
    EXPECT_EQ(s.GetMbr(0).GetAttrs().nSizeHolder, -1);
    EXPECT_EQ(s.GetMbr(0).GetAttrs().pDefault, &def);
}

TEST(Definition, AddCondMbrIfValNeedsTheControllingMember)
{
    MiniProtocol p;
    CZuDTDStruct s;
    EXPECT_THROW(s.AddCondMbrIfVal(CZuIdentified("x"), &p.u8, "missing", 1, nullptr), COleException);
    EXPECT_EQ(s.GetMbrCount(), 0);
    try {
        s.AddCondMbrIfVal(CZuIdentified("x"), &p.u8, "missing", 1, nullptr);
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
    }
    // Other calls accept an unknown name and leave the index -1.
    s.AddSizedMbr(CZuIdentified("y"), &p.u8, "unknown", nullptr);
    EXPECT_EQ(s.GetMbr(0).GetAttrs().nSizeHolder, -1);
}

TEST(Definition, NameIndexFromTheSeventhMemberFindsTheSamePositions)
{
    CZuDTDStruct s;
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta-x", "theta"};
    for (int i = 0; i < 6; ++i)
        s.AddMbr(CZuIdentified(names[i]), CZuDTDInteger::Default(), FALSE, nullptr);
    EXPECT_FALSE(s.HasMbrNameIndex());
    std::vector<int32_t> before;
    for (int i = 0; i < 6; ++i)
        before.push_back(s.GetMbrIdxByName(names[i]));
    s.AddMbr(CZuIdentified(names[6]), CZuDTDInteger::Default(), FALSE, nullptr);
    EXPECT_TRUE(s.HasMbrNameIndex());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.GetMbrIdxByName(names[i]), before[static_cast<size_t>(i)]);
    EXPECT_EQ(s.GetMbrIdxByName("ETA_X"), 6); // names compare as script identifiers
    EXPECT_EQ(s.GetMbrIdxByName("nothing"), -1);

    s.AddMbrAlias("alpha", "first");
    EXPECT_EQ(s.GetMbrIdxByName("First"), 0);
    EXPECT_THROW(s.GetMbrByName("nothing"), COleException);
}

// An alias names its member while the member stands: it moves with it, goes with it when the
// member is removed, and is kept by a copy of the descriptor. Tables below and above the size
// that makes the name index.
TEST(Definition, AliasesFollowTheirMemberThroughRemovalsAndCopies)
{
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    struct CCase
    {
        int count;   // members made
        int aliased; // the member that gets the alias "other"
        int removed; // the member removed afterwards
    };
    const CCase cases[] = {{3, 1, 1}, {3, 2, 2}, {3, 2, 0}, {3, 0, 2}, {8, 3, 3},
                           {8, 7, 7}, {8, 5, 2}, {8, 2, 6}, {8, 0, 0}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " members, alias of " << c.aliased << ", " << c.removed
                                        << " removed");
        CZuDTDStruct s;
        for (int i = 0; i < c.count; ++i)
            s.AddMbr(CZuIdentified(names[i]), CZuDTDInteger::Default(), FALSE, nullptr);
        s.AddMbrAlias(names[c.aliased], "other");
        ASSERT_EQ(s.GetMbrIdxByName("other"), c.aliased);

        std::unique_ptr<CZuDTD> copy = s.Clone(FALSE);
        auto* cs = dynamic_cast<CZuDTDStruct*>(copy.get());
        ASSERT_NE(cs, nullptr);
        EXPECT_EQ(cs->GetMbrIdxByName("other"), c.aliased);

        s.RemoveMbr(c.removed);
        const int expected = c.aliased == c.removed ? -1 : c.aliased - (c.removed < c.aliased ? 1 : 0);
        int32_t got = -2;
        EXPECT_NO_THROW(got = s.GetMbrIdxByName("other"));
        EXPECT_EQ(got, expected);
        if (expected >= 0) {
            EXPECT_STREQ(s.GetMbr(expected).GetId(), names[c.aliased]);
        }
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(s.GetMbrIdxByName(names[i]), i == c.removed ? -1 : i - (i > c.removed ? 1 : 0)) << names[i];
        EXPECT_EQ(cs->GetMbrIdxByName("other"), c.aliased); // the copy keeps its own table
    }
}

// Names are looked up again and again from the same texts: a text rewritten with another name,
// a member inserted in front and members removed and added back keep every answer right.
TEST(Definition, RepeatedLookUpsFollowTheNameTextAndTheMembers)
{
    CZuDTDStruct s;
    const char* names[] = {"alpha", "beta", "gamma"};
    for (const char* n : names)
        s.AddMbr(CZuIdentified(n), CZuDTDInteger::Default(), FALSE, nullptr);
    char text[16];
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 3; ++i) {
            std::snprintf(text, sizeof text, "%s", names[i]);
            EXPECT_EQ(s.GetMbrIdxByName(text), i);
        }
    std::snprintf(text, sizeof text, "%s", "delta");
    EXPECT_EQ(s.GetMbrIdxByName(text), -1);
    std::snprintf(text, sizeof text, "%s", "GAMMA");
    EXPECT_EQ(s.GetMbrIdxByName(text), 2); // the script form
    s.InsertMbr(CZuDTDMembered::CMbr(CZuIdentified("front"), CZuDTDInteger::Default(), ZU_MBR_MANDATORY), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.GetMbrIdxByName(names[i]), i + 1);
    EXPECT_EQ(s.GetMbrIdxByName("front"), 0);
}

TEST(Definition, InsertingAtZeroKeepsEveryLink)
{
    MiniProtocol p;
    CZuDTDStruct& s = p.packet;
    s.InsertMbr(CZuDTDMembered::CMbr(CZuIdentified("prefix"), &p.u8, ZU_MBR_MANDATORY), 0);
    const auto idx = [&](const char* n) { return s.GetMbrIdxByName(n); };
    EXPECT_EQ(s.GetMbr(idx("echo")).GetAttrs().nCtrlMbr, idx("kind"));
    EXPECT_EQ(s.GetMbr(idx("kind")).GetAttrs().linked, std::vector<int32_t>{idx("echo")});
    EXPECT_EQ(s.GetMbr(idx("payload")).GetAttrs().nSizeHolder, idx("length"));
    EXPECT_EQ(s.GetMbr(idx("payload")).GetAttrs().linked, std::vector<int32_t>{idx("length")});
    EXPECT_EQ(s.GetMbr(idx("length")).GetAttrs().linked, std::vector<int32_t>{idx("payload")});

    // Removing it again restores the original places.
    s.RemoveMbr(0);
    EXPECT_EQ(s.GetMbr(2).GetAttrs().nCtrlMbr, 1);
    EXPECT_EQ(s.GetMbr(5).GetAttrs().nSizeHolder, 4);
}

TEST(Definition, CopyMbrsShiftsOrRelinksReferences)
{
    MiniProtocol p;
    CZuDTDStruct dst;
    dst.AddMbr(CZuIdentified("pad"), &p.u8, FALSE, nullptr);
    dst.CopyMbrs(&p.packet, 1, -1, 0); // kind .. payload; shift = 1 - 1 = 0
    ASSERT_EQ(dst.GetMbrCount(), 6);
    EXPECT_EQ(dst.GetMbr(dst.GetMbrIdxByName("echo")).GetAttrs().nCtrlMbr, dst.GetMbrIdxByName("kind"));
    EXPECT_EQ(dst.GetMbr(dst.GetMbrIdxByName("payload")).GetAttrs().nSizeHolder, dst.GetMbrIdxByName("length"));

    CZuDTDStruct byName;
    byName.AddMbr(CZuIdentified("a"), &p.u8, FALSE, nullptr);
    byName.AddMbr(CZuIdentified("b"), &p.u8, FALSE, nullptr);
    byName.CopyMbrs(&p.packet, 1, 2, 0x2);
    EXPECT_EQ(byName.GetMbr(3).GetAttrs().nCtrlMbr, 2);

    CZuDTDStruct nothing;
    nothing.CopyMbrs(&p.packet, 3, 2, 0);
    EXPECT_EQ(nothing.GetMbrCount(), 0);

    CZuDTDStruct plain;
    plain.CopyMbrs(&p.packet, 0, -1, 0x10 | 0x20);
    EXPECT_EQ(plain.GetMbr(2).nKind, 0);
    EXPECT_EQ(plain.GetMbr(2).GetAttrs().nCtrlMbr, -1);
    EXPECT_NE(plain.GetMbr(0).pDTD, &p.header); // deep clones
    EXPECT_TRUE(plain.GetMbr(0).pDTD->AsOctetStr());
}

TEST(Definition, NamedValuesConsecutiveFlagAndIndex)
{
    CZuDTDInteger i;
    i.AddNamedVal(4, CZuIdentified("four"));
    i.AddNamedVal(5, CZuIdentified("five"));
    i.AddNamedVal(6, CZuIdentified("six"));
    EXPECT_TRUE(i.GetFlags() & 0x4000);
    i.AddNamedVal(9, CZuIdentified("nine"));
    EXPECT_FALSE(i.GetFlags() & 0x4000);
    EXPECT_FALSE(i.HasNamedValIndex());
    i.AddNamedVal(20, CZuIdentified("twenty"));
    i.AddNamedVal(30, CZuIdentified("thirty"));
    i.AddNamedVal(40, CZuIdentified("forty")); // more than 5 and not consecutive
    EXPECT_TRUE(i.HasNamedValIndex());
    CZuDVInteger probe(static_cast<int64_t>(30), &i);
    ASSERT_NE(i.FindNamedVal(&probe), nullptr);
    EXPECT_EQ(i.FindNamedVal(&probe)->ident.GetId(), "thirty");
    EXPECT_EQ(i.GetNamedValIdx(&probe), 5);
    EXPECT_EQ(i.FindNamedValByName("TWENTY")->ident.GetId(), "twenty");
    EXPECT_TRUE(i.GetNamedVal(0).GetVal()->GetFlags() & 0x80); // read-only values

    std::unique_ptr<CZuDTD> copy(i.Clone(FALSE));
    EXPECT_TRUE(copy->HasNamedValIndex());
    EXPECT_EQ(copy->GetNamedValIdx(&probe), 5);

    CZuDTDInteger empty;
    empty.AddNamedVal(0, CZuIdentified("zero"));
    EXPECT_TRUE(empty.GetFlags() & 0x4000);
    CZuDTDInteger copied;
    copied.CopyNamedVals(&i);
    EXPECT_EQ(copied.GetNamedValCount(), 7);
}

TEST(Definition, NamedRanges)
{
    CZuDTDInteger i(TRUE, 8, TRUE, 0);
    i.AddNamedRange(CZuRangeInt(100, 199), CZuIdentified("spare"));
    i.AddNamedRange(CZuRangeInt(200, 255), CZuIdentified("Special"));
    EXPECT_EQ(i.GetNamedRangeCount(), 2);
    ASSERT_NE(i.FindNamedRange(150), nullptr);
    EXPECT_EQ(i.FindNamedRange(150)->GetId(), "spare");
    EXPECT_EQ(i.FindNamedRange(99), nullptr);
}

TEST(Definition, ExtensionMarkers)
{
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("a"), CZuDTDInteger::Default(), FALSE, nullptr);
    CZuDVInteger exc(1);
    s.AddExtMarker(&exc, CZuIdentified("ext"));
    s.AddMbr(CZuIdentified("b"), CZuDTDInteger::Default(), FALSE, nullptr);
    s.AddExtMarker(nullptr, CZuIdentified("ignored"));
    ASSERT_TRUE(s.IsExtensible());
    EXPECT_EQ(s.GetExtRecord()->firstMarker, 1);
    EXPECT_EQ(s.GetExtRecord()->secondMarker, 2);
    std::unique_ptr<CZuDTD> copy(s.Clone(FALSE));
    EXPECT_EQ(copy->AsStruct()->GetExtRecord()->exceptionVal, &exc);
    EXPECT_NE(copy->AsStruct()->GetExtRecord(), s.GetExtRecord());
    EXPECT_EQ(s.GetExtPlaceName(0), "extensions_");
    EXPECT_EQ(CZuDTDUnion().GetExtPlaceName(1), "...extension");
}

TEST(Definition, EncodedSizeRanges)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    s.AddMbr(CZuIdentified("b"), &u16, TRUE, nullptr);
    uint32_t lo = 0;
    uint32_t hi = 0;
    EXPECT_TRUE(s.GetEncSizeRange(lo, hi));
    EXPECT_EQ(lo, 8u);
    EXPECT_EQ(hi, 24u);
    CZuDTDUnion u;
    u.AddAlt(CZuIdentified("a"), &u8);
    u.AddAlt(CZuIdentified("b"), &u16);
    EXPECT_TRUE(u.GetEncSizeRange(lo, hi));
    EXPECT_EQ(lo, 8u);
    EXPECT_EQ(hi, 16u);
    CZuDTDStruct withReal;
    withReal.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    withReal.AddMbr(CZuIdentified("r"), CZuDTDReal::Default(), FALSE, nullptr);
    EXPECT_FALSE(withReal.GetEncSizeRange(lo, hi));
}

TEST(FinishDef, TrimsOnlyWithOptionOne)
{
    CZuDTDStruct s;
    for (int i = 0; i < 3; ++i)
        s.AddMbr(CZuIdentified(i == 0 ? "a" : i == 1 ? "b" : "c"), CZuDTDInteger::Default(), FALSE, nullptr);
    const int32_t cap = s.GetMbrCapacity();
    ASSERT_GT(cap, 3);
    s.FinishDef(0);
    EXPECT_TRUE(s.IsDefFinished());
    EXPECT_EQ(s.GetMbrCapacity(), cap);
    CZuDTDStruct t;
    for (int i = 0; i < 3; ++i)
        t.AddMbr(CZuIdentified(i == 0 ? "a" : i == 1 ? "b" : "c"), CZuDTDInteger::Default(), FALSE, nullptr);
    t.FinishDef(1);
    EXPECT_EQ(t.GetMbrCapacity(), 3);
    EXPECT_EQ(t.GetMbrIdxByName("c"), 2);

    CZuDTDInteger i;
    i.AddNamedVal(1, CZuIdentified("one"));
    i.AddNamedRange(CZuRangeInt(5, 6), CZuIdentified("r"));
    i.FinishDef(1);
    EXPECT_EQ(i.GetNamedValCapacity(), 1);
    EXPECT_EQ(i.GetNamedRangeCapacity(), 1);
}

TEST(FinishDef, TreeWalkFinishesSharedAndRecursiveTypesOnce)
{
    MiniProtocol p;
    // A recursive definition: a node holds an array of nodes.
    CZuDTDStruct node;
    CZuDTDArray children(&node);
    node.AddMbr(CZuIdentified("value"), &p.u8, FALSE, nullptr);
    node.AddMbr(CZuIdentified("children"), &children, TRUE, nullptr);
    ZuDataTypeOptions() |= 0x10;
    ZuFinishDTDTree(&node);
    ZuFinishDTDTree(&p.packet);
    ZuDataTypeOptions() &= ~0x10u;
    EXPECT_TRUE(node.IsDefFinished());
    EXPECT_TRUE(children.IsDefFinished());
    for (CZuDTD* d :
         std::initializer_list<CZuDTD*>{&p.packet, &p.header, &p.echo, &p.option, &p.options, &p.u16, &p.proto})
        EXPECT_TRUE(d->IsDefFinished());
}

} // namespace

namespace {

// A cache that counts its live instances.
class CountedCache : public CZuDV::CEncCache
{
public:
    CountedCache() : CEncCache(1) { ++s_live; }
    ~CountedCache() override { --s_live; }
    const CZuBitString* GetBits() const override { return nullptr; }
    std::unique_ptr<CEncCache> Clone() const override { return std::make_unique<CountedCache>(); }
    static int s_live;
};
int CountedCache::s_live = 0;

TEST(MiniProtocolValues, CreateCloneCopyAndMarkChanges)
{
    MiniProtocol p;
    ZuFinishDTDTree(&p.packet);
    std::unique_ptr<CZuDV> pkt(p.packet.CreateDV(ZU_DV_SAMPLE, nullptr, -1));
    auto* s = static_cast<CZuDVStruct*>(pkt.get());

    // The header is a fielded octet string as long as its fields; the payload is sized.
    auto* header = static_cast<CZuDVOctetStr*>(s->GetSubValByName("header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetSize(), 5);
    auto* length = static_cast<CZuDVInteger*>(s->GetSubValByName("length"));
    auto* payload = static_cast<CZuDVOctetStr*>(s->GetSubValByName("payload"));
    ASSERT_NE(dynamic_cast<CZuDVSize*>(length), nullptr);
    payload->SetSize(5);
    EXPECT_EQ(length->GetVal(), 2); // 5 octets in 4-octet words, rounded up
    length->SetVal(3);
    EXPECT_EQ(payload->GetSize(), 12);

    // Conditional member and union alternatives.
    static_cast<CZuDVInteger*>(s->GetSubValByName("kind"))->SetVal(8);
    auto* echo = static_cast<CZuDVStruct*>(s->GetOrCreateSubVal(s->GetSubValIdxByName("echo"), ZU_DV_SAMPLE));
    static_cast<CZuDVInteger*>(echo->GetSubValByName("id"))->SetVal(0x1234);
    auto* opts = static_cast<CZuDVArray*>(s->GetOrCreateSubVal(s->GetSubValIdxByName("options"), 0));
    opts->SetSize(2);
    static_cast<CZuDVUnion*>(opts->GetElement(1))->SelectAlt(1, ZU_DV_SAMPLE);

    // Changes below drop every cached encoding up to the root and mark the root changed.
    pkt->SetEncCache(std::make_unique<CountedCache>());
    echo->SetEncCache(std::make_unique<CountedCache>());
    pkt->ClearFlags(ZU_DV_CHANGED);
    static_cast<CZuDVInteger*>(echo->GetSubValByName("id"))->SetVal(0x4321);
    EXPECT_EQ(echo->GetEncCache(), nullptr);
    EXPECT_EQ(pkt->GetEncCache(), nullptr);
    EXPECT_TRUE(pkt->IsChanged());
    pkt->SetEncCache(std::make_unique<CountedCache>());
    payload->SetBits(0, 0xAB, 8, 0); // bits written in place
    EXPECT_EQ(pkt->GetEncCache(), nullptr);

    // Clone and copy under the copy flags: the first option's number is still undefined, which a
    // plain copy refuses and a copy that keeps undefined places accepts.
    EXPECT_THROW(std::unique_ptr<CZuDV>(pkt->Clone(0, 0)), CZuExceptionDV);
    std::unique_ptr<CZuDV> copy(pkt->Clone(0, ZU_COPY_KEEP_UNDEFINED));
    auto* c = static_cast<CZuDVStruct*>(copy.get());
    EXPECT_EQ(static_cast<CZuDVOctetStr*>(c->GetSubValByName("payload"))->GetSize(), 12);
    EXPECT_EQ(static_cast<CZuDVOctetStr*>(c->GetSubValByName("payload"))->GetBits(0, 8, 0), 0xABu);
    auto* cecho = static_cast<CZuDVStruct*>(c->GetSubValByName("echo"));
    ASSERT_NE(cecho, nullptr);
    EXPECT_EQ(static_cast<CZuDVInteger*>(cecho->GetSubValByName("id"))->GetVal(), 0x4321);
    auto* copts = static_cast<CZuDVArray*>(c->GetSubValByName("options"));
    EXPECT_EQ(static_cast<CZuDVUnion*>(copts->GetElement(1))->GetChosen(), 1);
    EXPECT_EQ(static_cast<CZuDVUnion*>(copts->GetElement(0))->GetChosen(), 0);
    EXPECT_EQ(CountedCache::s_live, 0);

    // An options array may not be given more elements than its size bound through presence.
    EXPECT_TRUE(opts->_21_SetSubValPresence(2, TRUE));
    EXPECT_TRUE(opts->_21_SetSubValPresence(3, TRUE));
    CString refusal;
    EXPECT_FALSE(opts->_21_SetSubValPresence(4, TRUE, &refusal));
    EXPECT_EQ(refusal.Find("size of this array must be <= "), 0);
}

TEST(MiniProtocolValues, NamedValuesOfOtherKinds)
{
    CZuDTDOctetStr mac;
    for (int i = 0; i < 8; ++i) {
        auto v = ZuDowncast<CZuDVOctetStr>(mac.CreateDV(ZU_DV_READONLY, nullptr, -1));
        v->SetSize(6);
        for (UINT o = 0; o < 6; ++o)
            v->SetBits(o * 8, i == 0 ? 0xFF : static_cast<ULONGLONG>(i), 8, 0);
        mac.AddNamedValDV(std::move(v), CZuIdentified(i == 0 ? "broadcast" : "other"));
    }
    EXPECT_TRUE(mac.HasNamedValIndex());
    std::unique_ptr<CZuDV> probe(mac.GetNamedVal(0).GetVal()->Clone(0, 0));
    ASSERT_NE(mac.FindNamedVal(probe.get()), nullptr);
    EXPECT_EQ(mac.FindNamedVal(probe.get())->ident.GetId(), "broadcast");
}

} // namespace

#include "tests/support/TraceTail.h"

namespace {

TEST(DefinitionTrace, SuspiciousDefinitionsAreTraced)
{
    // A trace of this process's own (test processes running side by side share no trace file).
    CZuTraceTail tail;
    if (!tail.IsAvailable()) GTEST_SKIP() << "tracing is off";
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("Length"), &u8, FALSE, nullptr);
    s.AddMbr(CZuIdentified("Type"), &u8, FALSE, nullptr);
    s.AddCondMbr(CZuIdentified("byLengthQ7"), &u8, "Length", nullptr, nullptr);
    s.AddCondMbr(CZuIdentified("byTypeQ7"), &u8, "Type", nullptr, nullptr);
    CZuDTDInteger confined(TRUE, 8, TRUE, 0);
    confined.AddNamedRange(CZuRangeInt(1, 2), CZuIdentified("spare bits Q7"));
    confined.AddNamedRange(CZuRangeInt(3, 4), CZuIdentified("SpecialQ7"));
    std::string trace;
    for (const std::string& m : tail.Messages())
        trace += m + "\n";
    EXPECT_NE(trace.find("WARNING: suspicious, controlling member id for 'byLengthQ7' contains 'length' substring"),
              std::string::npos);
    EXPECT_EQ(trace.find("'byTypeQ7'"), std::string::npos);
    EXPECT_NE(trace.find("possibly it must be NOT IsConfinedToNamed()? nr.Id=SpecialQ7"), std::string::npos);
    EXPECT_EQ(trace.find("nr.Id=spare bits Q7"), std::string::npos);
}

} // namespace

namespace {

class CountingInteger : public CZuDTDInteger
{
public:
    CountingInteger() : CZuDTDInteger(FALSE, 8, TRUE, 0) {}
    void FinishDef(int32_t opts) override
    {
        ++finished;
        CZuDTDInteger::FinishDef(opts);
    }
    int finished = 0;
};

TEST(FinishDef, ASharedMemberTypeIsFinishedOnce)
{
    CountingInteger shared;
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("a"), &shared, FALSE, nullptr);
    s.AddMbr(CZuIdentified("b"), &shared, FALSE, nullptr);
    CZuDTDArray list(&shared);
    s.AddMbr(CZuIdentified("c"), &list, TRUE, nullptr);
    ZuFinishDTDTree(&s);
    ZuFinishDTDTree(&s);
    EXPECT_EQ(shared.finished, 1);
}

// A kind reaches its behaviour through its own members: a descriptor class of another layer
// overrides the wire encoding, the built-in kind keeps its own.
class ByteInteger : public CZuDTDInteger
{
public:
    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD) const override
    {
        out.AppendBits(static_cast<ULONGLONG>(static_cast<const CZuDVInteger*>(val)->GetVal()), 8, 0);
    }
};

TEST(KindDispatch, KindsEncodeThroughTheirOwnMembers)
{
    CZuDVInteger builtin(3);
    CZuBitString bits;
    builtin.GetDTD()->EncodeValSpecific(&builtin, bits, 1);
    EXPECT_EQ(bits.GetLengthInBits(), 64u);
    ByteInteger byteKind;
    CZuDVInteger v(int64_t{3}, &byteKind);
    CZuBitString small;
    v.GetDTD()->EncodeValSpecific(&v, small, 1);
    EXPECT_EQ(small.GetLengthInBits(), 8u);
    EXPECT_EQ(small.GetBits(0, 8, 0), 3u);
}

} // namespace

namespace {

TEST(CloneDTD, DeepClonesCopyMemberTypesAndStopAtRecursion)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct pair;
    pair.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    pair.AddMbr(CZuIdentified("b"), &u8, FALSE, nullptr);
    std::unique_ptr<CZuDTD> deep(pair.Clone(TRUE));
    const CZuDTDStruct* d = deep->AsStruct();
    EXPECT_NE(d->GetMbr(0).pDTD, &u8);
    EXPECT_NE(d->GetMbr(0).pDTD, d->GetMbr(1).pDTD); // two distinct member descriptors
    EXPECT_EQ(d->GetMbr(0).pDTD->AsInteger()->GetBitWidth(), 8);
    std::unique_ptr<CZuDTD> shallow(pair.Clone(FALSE));
    EXPECT_EQ(shallow->AsStruct()->GetMbr(0).pDTD, &u8);

    // A structure that holds, through an array, its own type.
    CZuDTDStruct node;
    CZuDTDArray children(&node);
    node.AddMbr(CZuIdentified("value"), &u8, FALSE, nullptr);
    node.AddMbr(CZuIdentified("children"), &children, TRUE, nullptr);
    std::unique_ptr<CZuDTD> tree(node.Clone(TRUE));
    const CZuDTDArray* arr = tree->AsStruct()->GetMbr(1).pDTD->AsArray();
    ASSERT_NE(arr, nullptr);
    EXPECT_NE(arr, &children);
    EXPECT_EQ(arr->GetElementDTD(), tree.get());

    std::unique_ptr<CZuDTDInteger> i(CZuDTDInteger::CloneFrom(&u8, TRUE));
    EXPECT_EQ(i->GetFlags(), u8.GetFlags());
}

TEST(Definition, NamedValueFromAStringResource)
{
    static const ZuStringResource table[] = {{64999, "FromResource"}};
    static ZuStringTableRegistrar registrar(table);
    CZuDTDInteger i;
    i.AddNamedValStr(3, reinterpret_cast<const char*>(static_cast<uintptr_t>(64999)));
    i.AddNamedValStr(4, "plain");
    i.AddNamedValStr(5, "");
    EXPECT_EQ(i.GetNamedVal(0).ident.GetId(), "FromResource");
    EXPECT_EQ(i.GetNamedVal(1).ident.GetId(), "plain");
    EXPECT_EQ(i.GetNamedVal(2).ident.GetId(), "");
}

} // namespace

namespace {

TEST(MiniProtocolValues, HeaderFieldsReadAndWriteTheBits)
{
    MiniProtocol p;
    CZuDTDInteger s4(FALSE, 4, FALSE, 0);
    CZuDTDBoolean flag;
    p.header.AddFieldAt(CZuIdentified("signedNibble"), &s4, 40);
    p.header.AddField(CZuIdentified("flag"), &flag);
    std::unique_ptr<CZuDV> v(p.header.CreateDV(ZU_DV_SAMPLE, nullptr, -1));
    auto* h = static_cast<CZuDVOctetStr*>(v.get());
    ASSERT_EQ(h->GetSize(), 6); // 45 bits of fields
    auto* version = static_cast<CZuDVInteger*>(h->GetOrCreateSubVal(0, 0));
    auto* ihl = static_cast<CZuDVInteger*>(h->GetOrCreateSubVal(1, 0));
    auto* total = static_cast<CZuDVInteger*>(h->GetOrCreateSubVal(3, 0));
    version->SetVal(4);
    ihl->SetVal(5);
    total->SetVal(0x1234);
    EXPECT_EQ(h->GetBits(0, 8, 0), 0x45u);
    EXPECT_EQ(h->GetBits(16, 16, 0), 0x1234u);
    h->SetBits(8, 0xB8, 8, 0); // bits written directly are what the fields read
    EXPECT_EQ(static_cast<CZuDVInteger*>(h->GetOrCreateSubVal(2, 0))->GetVal(), 0xB8);
    h->SetBits(40, 0xF, 4, 0);
    EXPECT_EQ(static_cast<CZuDVInteger*>(h->GetOrCreateSubVal(5, 0))->GetVal(), -1); // sign-extended
    auto* f = static_cast<CZuDVBoolean*>(h->GetOrCreateSubVal(6, 0));
    f->SetVal(1);
    EXPECT_EQ(h->GetBits(44, 1, 0), 1u);
    EXPECT_TRUE(f->GetVal());
}

} // namespace

namespace {

// Objects a definition made for itself (conditions, values) stay alive as long as a copy of the
// descriptor refers to them.
TEST(Ownership, CopiesKeepTheObjectsTheirMembersReferTo)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    std::unique_ptr<CZuDTD> copy;
    {
        CZuDTDStruct s;
        s.AddMbr(CZuIdentified("kind"), &u8, FALSE, nullptr);
        s.AddCondMbrIfVal(CZuIdentified("body"), &u8, "kind", 3, nullptr);
        copy = s.Clone(FALSE);
    }
    const CZuMbrAttrs& a = copy->AsStruct()->GetMbr(1).GetAttrs();
    auto* cond = dynamic_cast<CZuDCSingleVal*>(a.pCond);
    ASSERT_NE(cond, nullptr);
    ASSERT_EQ(cond->GetValCount(), 1);
    EXPECT_EQ(static_cast<CZuDVInteger*>(cond->GetValAt(0))->GetVal(), 3);
}

} // namespace

namespace {

TEST(Definition, ConstrainedMembersGetASetEach)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDCInteger small(1, 2);
    CZuDCInteger big(200);
    CZuDTDStruct s;
    s.AddConstrainedMbr(CZuIdentified("a"), &u8, &small, FALSE);
    s.AddConstrainedMbr(CZuIdentified("b"), &u8, &big, TRUE);
    EXPECT_EQ(s.GetMbr(0).nKind, 0);
    EXPECT_EQ(s.GetMbr(1).nKind, 1);
    EXPECT_EQ(s.GetMbr(1).GetAttrs().pCond, &big);
    ASSERT_EQ(s.GetSetCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        auto* set = s.GetSetAt(i);
        ASSERT_EQ(set->GetListCount(), 1);
        const auto& entries = set->GetListAt(0).Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].strName, i == 0 ? "a" : "b");
        EXPECT_EQ(entries[0].nPresence, CZuDCInnerMultiple::optional);
        EXPECT_EQ(entries[0].pConstraint.get(), i == 0 ? static_cast<CZuDC*>(&small) : static_cast<CZuDC*>(&big));
    }
}

} // namespace
