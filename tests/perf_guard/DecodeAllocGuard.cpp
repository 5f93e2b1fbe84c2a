// The allocation guard of the decode path: an Ethernet/IPv4/UDP/DNS frame decoded again and
// again through DecodeAtPCO with reused decode trees and a reused reassembly cache must stay
// within a fixed number of heap allocations per frame. The figure counts calls of operator new
// (the replacement in bench/support/AllocCounter.cpp), not time, so it holds on any machine and
// under the sanitizers; raising it needs a reason.
#include "bench/support/AllocCounter.h"
#include "datatypes/encoding/FixedLayout.h"
#include "foundation/containers/BlockPool.h"
#include "tests/stack/support/DnsFrames.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <gtest/gtest.h>

namespace {

using namespace stacktest;

// The most heap allocations one reused decode of the frame may make: 9 per frame were reached
// with values, tree nodes and the containers' arrays in the per-thread block lists (110 before
// any of them, 55 with values and nodes alone), 3 once the discrimination and reassembly result
// lists, visit counts and path-search lists came from per-thread scratch lists, none once SDUs
// looked into their hosts' bits with their one part in place (one left as a margin).
constexpr double kMaxAllocsPerFrame = 1;
// The most blocks of the thread's lists (values, tree nodes, arrays, deferrals) one reused decode
// of the frame may take: 64 taken with the fixed-layout records off, 57 with them on (the
// fixed-layout structures kept as records, never reached here).
constexpr double kMaxBlocksPerFrame = 57;

struct CGuardStack
{
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg, CTestProtocolSet::kDnsOverTcp};
    CArrayEx<CZuPCO*> targets;
    CArrayEx<CZuPCO*> allowed;
    CGuardStack()
    {
        reg.Finish(0);
        targets.Add(set.dns);
    }
};

// Decodes the frames count times over, the trees cleared between frames; answers the PCO names
// of the last decode, bottom first.
std::vector<std::string> DecodeRepeatedly(CGuardStack& s, const std::vector<CZuBitString>& frames, int count,
                                          CZuDecodeTrees& trees, CZuReassCache& cache)
{
    CZuDecodeRequest req;
    req.pRegistry = &s.reg;
    req.pTargets = &s.targets;
    req.pAllowed = &s.allowed;
    req.pCache = &cache;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const CZuBitString& bits = frames[static_cast<size_t>(i) % frames.size()];
        trees.Clear();
        CZuDecodeLevel level;
        level.pPCO = s.set.eth;
        level.pValue = DecodeEntire(&s.set.ethFrame, bits).release();
        level.nodes = trees.Roots();
        req.nMsgNum = i;
        CZuProvider::DecodeAtPCO(req, level);
    }
    for (CZuTree<CZuPCO*>* n = &trees.pcos; n; n = n->GetChildCount() ? n->GetChild(0) : nullptr)
        names.push_back(n->GetValue() ? Str(n->GetValue()->GetId()) : "");
    return names;
}

TEST(DecodeAllocGuard, ReusedDecodeOfUdpDnsFrameStaysWithinItsAllocations)
{
    CGuardStack s;
    std::vector<CZuBitString> frames;
    for (uint32_t n = 0; n < 16; ++n) {
        const CFrameBytes b = UdpDnsFrameBytes(n);
        frames.emplace_back(b.data(), static_cast<int>(b.size()));
    }
    CZuDecodeTrees trees(false);
    CZuReassCache cache;
    // Warm-up: per-thread working lists, compiled paths and member indexes are made once.
    DecodeRepeatedly(s, frames, 64, trees, cache);
    constexpr int kCount = 256;
    const uint64_t before = BenchAllocCount();
    const std::vector<std::string> names = DecodeRepeatedly(s, frames, kCount, trees, cache);
    const double perFrame = static_cast<double>(BenchAllocCount() - before) / kCount;
    // The frame climbed to the DNS layer.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.back(), Str(s.set.dns->GetId()));
    RecordProperty("allocs_per_frame", std::to_string(perFrame));
    std::printf("allocations per reused decode: %.2f (limit %.0f)\n", perFrame, kMaxAllocsPerFrame);
    EXPECT_LE(perFrame, kMaxAllocsPerFrame);
}

// The blocks the frame's values and nodes take from the thread's lists, per reused decode.
double BlocksPerFrame(bool fixedLayouts)
{
    const bool was = ZuAreFixedLayoutRecordsOn();
    ZuSetFixedLayoutRecords(fixedLayouts);
    CGuardStack s;
    std::vector<CZuBitString> frames;
    for (uint32_t n = 0; n < 16; ++n) {
        const CFrameBytes b = UdpDnsFrameBytes(n);
        frames.emplace_back(b.data(), static_cast<int>(b.size()));
    }
    CZuDecodeTrees trees(false);
    CZuReassCache cache;
    DecodeRepeatedly(s, frames, 64, trees, cache);
    constexpr int kCount = 256;
    const CZuBlockPoolStats before = ZuGetBlockPoolStats();
    DecodeRepeatedly(s, frames, kCount, trees, cache);
    const CZuBlockPoolStats after = ZuGetBlockPoolStats();
    ZuSetFixedLayoutRecords(was);
    return static_cast<double>((after.reused + after.fromHeap) - (before.reused + before.fromHeap)) / kCount;
}

TEST(DecodeAllocGuard, ReusedDecodeOfUdpDnsFrameStaysWithinItsBlocks)
{
    const double off = BlocksPerFrame(false);
    const double on = BlocksPerFrame(true);
    RecordProperty("blocks_per_frame", std::to_string(on));
    std::printf("blocks per reused decode: %.2f with fixed-layout records, %.2f without (limit %.0f)\n", on, off,
                kMaxBlocksPerFrame);
    EXPECT_LT(on, off);
    EXPECT_LE(on, kMaxBlocksPerFrame);
}

} // namespace
