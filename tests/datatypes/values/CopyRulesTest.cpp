// Depths of CZuDV::CopyFrom: what a plain copy and a full copy carry, raw data, stray data,
// sender options, copies of a value onto itself, and the copying form of an any value's content.
#include "datatypes/datatypes.h"
#include "datatypes/paths/ValRef.h"
#include "tests/datatypes/encoding/EncodingTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace enctest;

namespace {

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

class TaggedOpts : public CZuDTD::CXSenderOpts
{
public:
    explicit TaggedOpts(int tag) : nTag(tag) { ++s_live; }
    ~TaggedOpts() override { --s_live; }
    std::unique_ptr<CXSenderOpts> Clone() const override { return std::make_unique<TaggedOpts>(nTag); }
    int nTag;
    static int s_live;
};
int TaggedOpts::s_live = 0;

int TagOf(const CZuDV* v)
{
    const auto* o = dynamic_cast<const TaggedOpts*>(v->GetXSenderOpts());
    return o ? o->nTag : -1;
}

struct CopyFixture : ::testing::Test
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};

    std::unique_ptr<CZuDV> Int(int64_t n)
    {
        auto v = NewDV(u8);
        enctest::Int(v.get())->SetVal(n);
        return v;
    }
    // Raw data made of the octets.
    static CZuDV* AddRaw(CZuDV* v, std::initializer_list<int> octets)
    {
        auto raw = ZuDowncast<CZuDVOctetStr>(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
        for (int o : octets)
            raw->AppendBits(static_cast<ULONGLONG>(o), 8, 0);
        CZuDV* kept = raw.get();
        v->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(raw));
        return kept;
    }
    static std::vector<int> RawOctets(const CZuDV* v)
    {
        const auto* raw = dynamic_cast<const CZuDVOctetStr*>(v->GetRawData());
        return raw ? Octets(*raw) : std::vector<int>{};
    }
    static int64_t Val(const CZuDV* v) { return static_cast<const CZuDVInteger*>(v)->GetVal(); }
};

TEST_F(CopyFixture, FullCopyCarriesPositionCacheStrayDataAndSenderOptions)
{
    CTextStyleScope style(1); // stray data are kept only under this text style
    auto src = Int(5);
    ASSERT_NE(ZuSetStraylerBits(src.get(), FromOctets({0x05, 0xAB}), 8, TRUE, 1, 0), nullptr);
    src->SetEncPos(CZuDV::EncPos(0, 7));
    src->SetEncCache(std::make_unique<CountedCache>());
    src->SetOptFlags(0x5A0);
    src->SetXSenderOpts(std::make_unique<TaggedOpts>(7));

    auto dst = Int(9);
    dst->CopyFrom(src.get(), ZU_COPY_EXACT);
    EXPECT_EQ(Val(dst.get()), 5);
    EXPECT_EQ(dst->GetEncPos().valuePos.first, 0);
    EXPECT_EQ(dst->GetEncPos().valuePos.last, 7);
    ASSERT_NE(dst->GetEncCache(), nullptr);
    EXPECT_NE(dst->GetEncCache(), src->GetEncCache());
    EXPECT_EQ(CountedCache::s_live, 2);
    const CZuDV* stray = dst->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END);
    ASSERT_NE(stray, nullptr);
    EXPECT_NE(stray, src->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END));
    EXPECT_EQ(stray->GetParent(), dst.get());
    EXPECT_TRUE(ZuIsEqual(stray, src->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END), 0));
    EXPECT_EQ(dst->GetSenderFlags(), 0x5Au);
    EXPECT_EQ(TagOf(dst.get()), 7);
    EXPECT_NE(dst->GetXSenderOpts(), src->GetXSenderOpts());

    // A plain copy carries the value alone.
    auto plain = Int(9);
    plain->CopyFrom(src.get(), 0);
    EXPECT_EQ(Val(plain.get()), 5);
    EXPECT_FALSE(plain->HasEncPos());
    EXPECT_EQ(plain->GetEncCache(), nullptr);
    EXPECT_EQ(plain->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END), nullptr);
    EXPECT_EQ(plain->GetSenderFlags(), 0u);
    EXPECT_EQ(plain->GetXSenderOpts(), nullptr);

    // A full copy from a source without them empties the destination's.
    auto bare = Int(1);
    dst->CopyFrom(bare.get(), ZU_COPY_EXACT);
    EXPECT_EQ(dst->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END), nullptr);
    EXPECT_EQ(dst->GetXSenderOpts(), nullptr);
    EXPECT_EQ(dst->GetSenderFlags(), 0u);
    EXPECT_EQ(dst->GetEncCache(), nullptr);
    EXPECT_FALSE(dst->HasEncPos());
    src.reset();
    EXPECT_EQ(CountedCache::s_live, 0);
    EXPECT_EQ(TaggedOpts::s_live, 0);
}

TEST_F(CopyFixture, StrayDataGoOnlyWhereTheDestinationMayCarryThem)
{
    CTextStyleScope style(1);
    auto src = Int(5);
    ASSERT_NE(ZuSetStraylerBits(src.get(), FromOctets({0x05, 0xAB}), 8, TRUE, 1, 0), nullptr);
    // Stray data past the PDU end belong to a root value only: a member does not get them.
    CZuDTDStruct pair;
    pair.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    auto holder = NewDV(pair);
    CZuDV* member = Mbr(holder.get(), 0);
    member->CopyFrom(src.get(), ZU_COPY_EXACT);
    EXPECT_EQ(Val(member), 5);
    EXPECT_EQ(member->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END), nullptr);
    // Under the other text style no value carries them.
    CTextStyleScope off(0);
    auto root = Int(0);
    root->CopyFrom(src.get(), ZU_COPY_EXACT);
    EXPECT_EQ(root->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END), nullptr);
}

TEST_F(CopyFixture, FullPositionRecordsTravelBothWays)
{
    CZuDV::EncPos full(16, 23);
    full.tagPos.push_back(CZuEncRange{3, 0, 7});
    full.lenPos.push_back(CZuEncRange{3, 8, 15});
    auto src = Int(1);
    src->SetEncPos(full);
    auto dst = Int(2);
    dst->CopyFrom(src.get(), ZU_COPY_EXACT);
    ASSERT_EQ(dst->GetEncPos().tagPos.size(), 1u);
    EXPECT_EQ(dst->GetEncPos().lenPos[0].last, 15);
    EXPECT_EQ(dst->GetEncPos().valuePos.first, 16);
    // A destination with a full record takes a packed position over as well.
    auto packed = Int(3);
    packed->SetEncPos(CZuDV::EncPos(40, 47));
    dst->CopyFrom(packed.get(), ZU_COPY_EXACT);
    EXPECT_TRUE(dst->GetEncPos().tagPos.empty());
    EXPECT_EQ(dst->GetEncPos().valuePos.first, 40);
    EXPECT_EQ(dst->GetEncPos().valuePos.last, 47);
}

TEST_F(CopyFixture, RawDataRules)
{
    struct Case
    {
        const char* name;
        bool srcRaw;
        bool dstRaw;
        DWORD flags;
        int64_t value;        // the destination's number afterwards
        std::vector<int> raw; // the destination's raw octets afterwards (empty: none)
        bool sameRawObject;   // the destination's raw data object was kept
    };
    const Case cases[] = {
        // A value with raw data stands for its raw data: a plain copy takes the raw data only.
        {"plain from raw", true, false, 0, 9, {0xAA, 0xBB}, false},
        {"plain from raw onto raw", true, true, 0, 9, {0xAA, 0xBB}, false},
        {"plain from bare drops raw", false, true, 0, 5, {}, false},
        // A full copy takes both; compatible raw data are copied in place.
        {"full from raw", true, false, ZU_COPY_EXACT, 5, {0xAA, 0xBB}, false},
        {"full from raw onto raw", true, true, ZU_COPY_EXACT, 5, {0xAA, 0xBB}, true},
        {"full from bare drops raw", false, true, ZU_COPY_EXACT, 5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = Int(5);
        if (c.srcRaw) AddRaw(src.get(), {0xAA, 0xBB});
        auto dst = Int(9);
        const CZuDV* oldRaw = c.dstRaw ? AddRaw(dst.get(), {0x01}) : nullptr;
        dst->CopyFrom(src.get(), c.flags);
        EXPECT_EQ(Val(dst.get()), c.value);
        EXPECT_EQ(RawOctets(dst.get()), c.raw);
        if (!c.raw.empty()) {
            EXPECT_NE(dst->GetRawData(), src->GetRawData());
            EXPECT_EQ(dst->GetRawData()->GetParent(), dst.get());
            EXPECT_EQ(dst->GetRawData()->GetIdxInParent(), ZU_IDX_RAW_DATA);
            EXPECT_EQ(dst->GetRawData() == oldRaw, c.sameRawObject);
        }
    }
}

TEST_F(CopyFixture, CopyOntoItselfMarksChangedAndClonesRawData)
{
    auto v = Int(6);
    v->SetEncCache(std::make_unique<CountedCache>());
    v->CopyFrom(v.get(), 0);
    EXPECT_EQ(Val(v.get()), 6);
    EXPECT_EQ(v->GetEncCache(), nullptr); // marked changed
    EXPECT_EQ(CountedCache::s_live, 0);

    const CZuDV* raw = AddRaw(v.get(), {0x10, 0x20});
    v->CopyFrom(v.get(), 0);
    EXPECT_NE(v->GetRawData(), raw); // a clone of itself replaced it
    EXPECT_EQ(RawOctets(v.get()), (std::vector<int>{0x10, 0x20}));
    EXPECT_EQ(v->GetRawData()->GetParent(), v.get());

    raw = v->GetRawData();
    v->SetXSenderOpts(std::make_unique<TaggedOpts>(3));
    v->CopyFrom(v.get(), ZU_COPY_EXACT);
    EXPECT_EQ(v->GetRawData(), raw);
    EXPECT_EQ(RawOctets(v.get()), (std::vector<int>{0x10, 0x20}));
    EXPECT_EQ(TagOf(v.get()), 3);
    v.reset();
    EXPECT_EQ(TaggedOpts::s_live, 0);
}

TEST_F(CopyFixture, CopySenderOptsClonesOrClears)
{
    auto src = Int(0);
    auto dst = Int(0);
    dst->SetXSenderOpts(std::make_unique<TaggedOpts>(1));
    src->SetXSenderOpts(std::make_unique<TaggedOpts>(2));
    dst->CopySenderOpts(src.get());
    EXPECT_EQ(TagOf(dst.get()), 2);
    EXPECT_NE(dst->GetXSenderOpts(), src->GetXSenderOpts());
    EXPECT_EQ(TaggedOpts::s_live, 2); // the old options were deleted
    src->SetXSenderOpts(nullptr);
    dst->CopySenderOpts(src.get());
    EXPECT_EQ(dst->GetXSenderOpts(), nullptr);
    EXPECT_EQ(TaggedOpts::s_live, 0);
}

TEST_F(CopyFixture, AnyContainsACopy)
{
    std::unique_ptr<CZuDVAny> any = ZuDowncast<CZuDVAny>(CZuDTDAny::Default()->CreateDV(0, nullptr, -1));
    auto src = Int(42);
    any->SetContainedCopy(src.get());
    CZuDV* c = any->GetContained();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, src.get());
    EXPECT_EQ(c->GetDTD(), &u8);
    EXPECT_EQ(c->GetParent(), any.get());
    EXPECT_EQ(Val(c), 42);
    enctest::Int(src.get())->SetVal(1);
    EXPECT_EQ(Val(any->GetContained()), 42);

    // The same type keeps the contained value and assigns it.
    any->SetContainedCopy(src.get());
    EXPECT_EQ(any->GetContained(), c);
    EXPECT_EQ(Val(c), 1);
    any->SetContainedCopy(c);
    EXPECT_EQ(Val(any->GetContained()), 1);

    // A part of the content, of another type, survives the content's replacement.
    CZuDTDStruct pair;
    pair.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    auto p = NewDV(pair);
    enctest::Int(Mbr(p.get(), 0))->SetVal(77);
    any->SetContainedCopy(p.get());
    any->SetContainedCopy(Struct(any->GetContained())->GetSubValAt(0));
    ASSERT_NE(any->GetContained(), nullptr);
    EXPECT_EQ(any->GetContained()->GetDTD(), &u8);
    EXPECT_EQ(Val(any->GetContained()), 77);

    any->SetContainedCopy(nullptr);
    EXPECT_EQ(any->GetContained(), nullptr);
}

} // namespace
