// The walk that drops cached encodings up to the root, and the scopes of the marking decodings
// that it ends below: checked against plain models on random trees and random nestings.
#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

class CTestCache : public CZuDV::CEncCache
{
public:
    CTestCache() : CEncCache(1) {}
    const CZuBitString* GetBits() const override { return nullptr; }
    std::unique_ptr<CEncCache> Clone() const override { return std::make_unique<CTestCache>(); }
};

// Opens scopes at random (of a value or null, as a nested decoding that does not mark opens them)
// and checks the innermost value and whether a marking decoding runs against the open scopes.
void NestScopes(std::mt19937& rng, const std::vector<std::unique_ptr<CZuDV>>& vals, std::vector<const CZuDV*>& open,
                int depth)
{
    const int children = depth < 6 ? static_cast<int>(rng() % 3) : 0;
    for (int i = 0; i < children; ++i) {
        const CZuDV* val = rng() % 3 == 0 ? nullptr : vals[rng() % vals.size()].get();
        {
            const CZuMarkedDecodeScope scope(val);
            open.push_back(val);
            EXPECT_EQ(CZuMarkedDecodeScope::Innermost(), val);
            bool running = false;
            for (const CZuDV* v : open)
                running = running || v != nullptr;
            EXPECT_EQ(CZuMarkedDecodeScope::AnyRunning(), running);
            NestScopes(rng, vals, open, depth + 1);
            open.pop_back();
        }
        EXPECT_EQ(CZuMarkedDecodeScope::Innermost(), open.empty() ? nullptr : open.back());
    }
}

} // namespace

TEST(EncCacheWalk, MarkedDecodeScopesTellTheInnermostAndWhetherOneRuns)
{
    std::mt19937 rng(4242);
    std::vector<std::unique_ptr<CZuDV>> vals;
    for (int i = 0; i < 3; ++i)
        vals.push_back(std::make_unique<CZuDVInteger>(i));
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<const CZuDV*> open;
        NestScopes(rng, vals, open, 0);
        EXPECT_EQ(CZuMarkedDecodeScope::Innermost(), nullptr);
        EXPECT_FALSE(CZuMarkedDecodeScope::AnyRunning());
        if (testing::Test::HasFailure()) break;
    }
}

// On random forests whose values hold cache objects or encoding counts: the walk from a value
// leaves no cache and no count on the value itself and on each ancestor below the value of the
// innermost marking decoding (all of them when none runs, or when that value is not an
// ancestor), and touches nothing else. The value of the marking decoding and its ancestors hold
// no cache objects, as while a decoding runs.
TEST(EncCacheWalk, DropsEveryCacheOnThePathBelowTheInnermostMarkingDecoding)
{
    std::mt19937 rng(9173);
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        const int n = 1 + static_cast<int>(rng() % 10);
        std::vector<std::unique_ptr<CZuDV>> vals;
        for (int i = 0; i < n; ++i) {
            vals.push_back(std::make_unique<CZuDVInteger>(i));
            if (i > 0 && rng() % 5 != 0) vals.back()->SetParent(vals[rng() % static_cast<size_t>(i)].get(), i);
        }
        CZuDV* from = vals[rng() % vals.size()].get();
        std::vector<const CZuDV*> path;
        for (const CZuDV* v = from; v; v = v->GetParent())
            path.push_back(v);
        // The value of the marking decoding: none, one on the path, or any value of the forest.
        const int kind = static_cast<int>(rng() % 3);
        const CZuDV* stop = kind == 0   ? nullptr
                            : kind == 1 ? path[rng() % path.size()]
                                        : vals[rng() % vals.size()].get();
        for (auto& v : vals) {
            const uint32_t what = rng() % 3;
            if (what == 1) v->SetEncCache(std::make_unique<CTestCache>());
            if (what == 2) v->SetEncCount(1 + rng() % 200);
        }
        if (stop)
            for (const CZuDV* v = stop; v; v = v->GetParent())
                if (v->GetEncCache()) v->SetEncCount(1 + rng() % 200);
        // What the walk must leave: the values it drops, the rest as they were.
        std::vector<bool> dropped(vals.size());
        bool stopAbove = false; // the walk ends at the value of the marking decoding
        std::vector<const CZuDV::CEncCache*> caches;
        std::vector<uint32_t> counts;
        for (size_t i = 0; i < vals.size(); ++i) {
            caches.push_back(vals[i]->GetEncCache());
            counts.push_back(vals[i]->GetEncCount());
        }
        // The value itself always; its ancestors up to the one of the marking decoding.
        for (size_t k = 0; k < path.size(); ++k) {
            if (k > 0 && path[k] == stop) {
                stopAbove = true;
                break;
            }
            for (size_t i = 0; i < vals.size(); ++i)
                if (vals[i].get() == path[k]) dropped[i] = true;
            if (path[k] == stop) {
                stopAbove = true;
                break;
            }
        }
        {
            const CZuMarkedDecodeScope scope(stop);
            from->DropEncCachesToRoot();
        }
        for (size_t i = 0; i < vals.size(); ++i) {
            SCOPED_TRACE(i);
            if (dropped[i]) {
                EXPECT_EQ(vals[i]->GetEncCache(), nullptr);
                EXPECT_EQ(vals[i]->GetEncCount(), 0u);
            } else {
                EXPECT_EQ(vals[i]->GetEncCache(), caches[i]);
                EXPECT_EQ(vals[i]->GetEncCount(), counts[i]);
            }
        }
        // Without a marking decoding, or one outside the path, everything up to the root goes.
        if (!stopAbove) {
            for (const CZuDV* v : path) {
                EXPECT_EQ(v->GetEncCache(), nullptr);
            }
        }
        if (testing::Test::HasFailure()) break;
    }
}
