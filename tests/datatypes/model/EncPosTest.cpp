// Encoding positions: a value answers the position it was given whether it keeps it packed in
// one word or in a full record; only plain ranges whose bounds fit (-1 to 0xFFFE) are packed,
// and a value that keeps a full record goes on keeping one.
#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace {

bool SameRange(const CZuEncRange& a, const CZuEncRange& b)
{
    return a.kind == b.kind && a.first == b.first && a.last == b.last;
}

bool SamePos(const CZuDV::EncPos& a, const CZuDV::EncPos& b)
{
    if (!SameRange(a.valuePos, b.valuePos) || a.extraOffset != b.extraOffset || a.tagPos.size() != b.tagPos.size() ||
        a.lenPos.size() != b.lenPos.size())
        return false;
    for (size_t i = 0; i < a.tagPos.size(); ++i)
        if (!SameRange(a.tagPos[i], b.tagPos[i])) return false;
    for (size_t i = 0; i < a.lenPos.size(); ++i)
        if (!SameRange(a.lenPos[i], b.lenPos[i])) return false;
    return true;
}

// Whether a position is a plain range with bounds that the packed word holds.
bool Packable(const CZuDV::EncPos& p)
{
    return p.valuePos.kind == 3 && p.tagPos.empty() && p.lenPos.empty() && p.extraOffset == -1 &&
           p.valuePos.first >= -1 && p.valuePos.first <= 0xFFFE && p.valuePos.last >= -1 && p.valuePos.last <= 0xFFFE;
}

TEST(EncPos, ValuesAnswerThePositionTheyWereGiven)
{
    const int32_t bounds[] = {-2, -1, 0, 1, 7, 0x7FFF, 0x8000, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x7FFFFFFF, INT32_MIN};
    std::vector<CZuDV::EncPos> cases;
    for (int32_t first : bounds)
        for (int32_t last : bounds)
            cases.emplace_back(first, last);
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        const auto pick = [&] {
            switch (rng() % 4) {
            case 0: return bounds[rng() % std::size(bounds)];
            case 1: return static_cast<int32_t>(rng() % 0x10001) - 1;
            case 2: return static_cast<int32_t>(rng());
            default: return static_cast<int32_t>(rng() % 64) - 1;
            }
        };
        CZuDV::EncPos p(pick(), pick());
        switch (rng() % 8) {
        case 0: p.valuePos.kind = rng() % 5; break;
        case 1: p.tagPos.push_back(CZuEncRange{3, pick(), pick()}); break;
        case 2: p.lenPos.push_back(CZuEncRange{1, pick(), pick()}); break;
        case 3: p.extraOffset = pick(); break;
        default: break;
        }
        cases.push_back(p);
    }
    for (const CZuDV::EncPos& p : cases) {
        SCOPED_TRACE(testing::Message() << p.valuePos.kind << " " << p.valuePos.first << " " << p.valuePos.last);
        // A fresh value: packed exactly when the position fits the word.
        CZuDVInteger v(int32_t{1});
        v.SetEncPos(p);
        EXPECT_TRUE(SamePos(p, v.GetEncPos()));
        EXPECT_EQ(!Packable(p), (v.GetFlags() & ZU_DV_FULL_ENCPOS) != 0);
        int32_t first = 0;
        int32_t last = 0;
        EXPECT_EQ(Packable(p), v.GetPackedEncPos(first, last));
        if (Packable(p)) {
            EXPECT_EQ(p.valuePos.first, first);
            EXPECT_EQ(p.valuePos.last, last);
            EXPECT_EQ(p.valuePos.first != -1 || p.valuePos.last != -1, v.HasEncPos() != 0);
        }
        // A value that keeps a full record keeps it, holding the new position.
        CZuDVInteger full(int32_t{2});
        CZuDV::EncPos tagged(3, 4);
        tagged.tagPos.push_back(CZuEncRange{3, 0, 2});
        full.SetEncPos(tagged);
        ASSERT_NE(0u, full.GetFlags() & ZU_DV_FULL_ENCPOS);
        full.SetEncPos(p);
        EXPECT_TRUE(SamePos(p, full.GetEncPos()));
        EXPECT_NE(0u, full.GetFlags() & ZU_DV_FULL_ENCPOS);
        // Stored through the const entry alike.
        CZuDVInteger stored(int32_t{3});
        stored.StoreEncPos(p);
        EXPECT_TRUE(SamePos(p, stored.GetEncPos()));
        EXPECT_EQ(v.GetFlags(), stored.GetFlags());
    }
}

} // namespace
