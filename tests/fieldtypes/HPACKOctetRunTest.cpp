// The octet runs of the HPACK encoders (a first octet's low bits, then whole octets) written into
// a bit string in one growth: the same bits, length and change notices as appending them one by
// one, wherever the run starts and whatever string it goes to.
#include "fieldtypes/http2/HPACKPrefixInt.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A string that records the ranges it was told changed.
class CWatchedBits : public CZuBitString
{
public:
    void OnModified(UINT first, UINT end) override { changes.emplace_back(first, end); }
    std::vector<std::pair<UINT, UINT>> changes;
};

// The run appended one piece at a time, the reference.
void AppendOneByOne(CZuBitString& bits, const std::vector<uint8_t>& octets, uint32_t firstBits)
{
    bits.AppendBits(octets[0] & ((1u << firstBits) - 1), firstBits, 0);
    for (size_t i = 1; i < octets.size(); ++i)
        bits.AppendBits(octets[i], 8, 0);
}

std::vector<uint8_t> OctetRun(size_t count, uint8_t seed)
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(seed * 37 + i * 101 + 0x5A);
    return out;
}

// Bits before the run: a pattern of ones and zeros, so that a write over them shows, written in
// the bit order given (the string remembers the order of its latest write).
void Lead(CZuBitString& bits, UINT count, int order = 0)
{
    for (UINT i = 0; i < count; ++i)
        bits.AppendBits((i % 3) != 1 ? 1 : 0, 1, order);
}

TEST(HPACKOctetRun, SameBitsAsOctetByOctetWhereverItStarts)
{
    // (bits before the run, bits of the first octet): the run's first octet ends on an octet
    // boundary (the HPACK case) and, for the last rows, it does not.
    const std::vector<std::pair<UINT, uint32_t>> places = {{0, 8}, {1, 7},  {3, 5}, {4, 4}, {7, 1}, {8, 8},
                                                           {9, 7}, {13, 3}, {2, 5}, {0, 4}, {5, 7}};
    for (const auto& [lead, firstBits] : places) {
        for (size_t count : {1u, 2u, 3u, 4u, 17u, 300u}) {
            for (int order : {0, 1}) {
                SCOPED_TRACE("lead " + std::to_string(lead) + " in order " + std::to_string(order) + ", first " +
                             std::to_string(firstBits) + ", octets " + std::to_string(count));
                const std::vector<uint8_t> octets = OctetRun(count, static_cast<uint8_t>(lead + firstBits));
                CWatchedBits fast, slow;
                Lead(fast, lead, order);
                Lead(slow, lead, order);
                fast.changes.clear();
                slow.changes.clear();
                fieldtypes::AppendHPACKOctets(fast, octets.data(), octets.size(), firstBits);
                AppendOneByOne(slow, octets, firstBits);
                ASSERT_EQ(fast.GetLengthInBits(), slow.GetLengthInBits());
                EXPECT_TRUE(fast.IsEqual(slow));
                EXPECT_EQ(fast.GetLastOrder(), 0);
                // Every appended bit was reported changed, and nothing before the run.
                ASSERT_FALSE(fast.changes.empty());
                UINT covered = lead;
                for (const auto& [first, end] : fast.changes) {
                    EXPECT_GE(first, static_cast<UINT>(lead));
                    EXPECT_LE(first, covered);
                    covered = std::max(covered, end);
                }
                EXPECT_EQ(covered, slow.GetLengthInBits());
            }
        }
    }
}

TEST(HPACKOctetRun, ViewsGrowTheirParentAsAppendsDo)
{
    const std::vector<uint8_t> octets = OctetRun(40, 3);
    for (int offset : {0, 8, 16, 5}) {
        SCOPED_TRACE("view at bit " + std::to_string(offset));
        CZuBitString fastParent, slowParent;
        Lead(fastParent, 24);
        Lead(slowParent, 24);
        CZuBitString fast(&fastParent, offset), slow(&slowParent, offset);
        Lead(fast, 1);
        Lead(slow, 1);
        fieldtypes::AppendHPACKOctets(fast, octets.data(), octets.size(), 7);
        AppendOneByOne(slow, octets, 7);
        EXPECT_TRUE(fast.IsEqual(slow));
        EXPECT_TRUE(fastParent.IsEqual(slowParent));
        EXPECT_EQ(fastParent.GetLengthInBits(), static_cast<UINT>(offset) + 1 + 7 + 39 * 8);
    }
}

TEST(HPACKOctetRun, LongPrefixIntegersContinueInSevenBitGroups)
{
    // RFC 7541 C.1.2 (1337 with a 5-bit prefix) and values around the prefix limits.
    struct CCase
    {
        uint64_t value;
        int32_t prefix;
        std::vector<int> octets; // the prefix octet's low bits first
    };
    const std::vector<CCase> cases = {{1337, 5, {0x1f, 0x9a, 0x0a}},
                                      {30, 5, {0x1e}},
                                      {31, 5, {0x1f, 0x00}},
                                      {127, 7, {0x7f, 0x00}},
                                      {126, 7, {0x7e}},
                                      {128, 7, {0x7f, 0x01}},
                                      {255, 8, {0xff, 0x00}},
                                      {16383 + 15, 4, {0x0f, 0xff, 0x7f}},
                                      {1ull << 40, 7, {0x7f, 0x81, 0xff, 0xff, 0xff, 0xff, 0x1f}}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " with a " + std::to_string(c.prefix) + "-bit prefix");
        CZuBitString bits;
        bits.AppendBits(0, static_cast<UINT>(8 - c.prefix), 0);
        fieldtypes::WriteHPACKPrefixInt(c.value, c.prefix, bits);
        ASSERT_EQ(bits.GetLengthInBits(), 8 * c.octets.size());
        for (size_t i = 0; i < c.octets.size(); ++i)
            EXPECT_EQ(static_cast<int>(bits.GetBits(static_cast<UINT>(8 * i), 8, 0)), c.octets[i]) << i;
        uint64_t back = 0;
        EXPECT_TRUE(fieldtypes::PeekHPACKPrefixInt(c.prefix, bits, 0, back));
        EXPECT_EQ(back, c.value);
    }
}

} // namespace

// Prefix integers read from a string whose bit 0 lies inside an octet of its data (a view at a
// bit offset, directly or through a view of such a view) read as from a string of the same octets.
TEST(HPACKOctetRun, PrefixIntegersInViewsInsideAnOctetReadAsTheirOctets)
{
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> octets(1 + next() % 12);
        for (uint8_t& o : octets)
            o = static_cast<uint8_t>(next() % 4 == 0 ? 0xFF : next());
        const CZuBitString plain(octets.data(), static_cast<int>(octets.size()));
        const UINT shift = 1 + next() % 7;
        const bool chained = next() % 2 == 0;
        CZuBitString root;
        Lead(root, shift + (chained ? 8 : 0));
        for (uint8_t o : octets)
            root.AppendBits(o, 8, 0);
        const UINT bits = static_cast<UINT>(octets.size()) * 8;
        CZuBitString outer(&root, static_cast<int>(shift));
        outer.SetBitLength(bits + (chained ? 8 : 0));
        CZuBitString inner(&outer, 8);
        if (chained) inner.SetBitLength(bits);
        const CZuBitString& view = chained ? inner : outer;
        ASSERT_EQ(bits, view.GetLengthInBits());
        for (int32_t prefix = 1; prefix <= 8; ++prefix)
            for (int32_t pos = 0; pos < static_cast<int32_t>(bits); pos += 8) {
                SCOPED_TRACE(::testing::Message() << "round " << round << " prefix " << prefix << " at " << pos);
                uint64_t a = 0, b = 0;
                int32_t endA = -1, endB = -1;
                const bool okA = fieldtypes::PeekHPACKPrefixInt(prefix, plain, pos, a, &endA);
                const bool okB = fieldtypes::PeekHPACKPrefixInt(prefix, view, pos, b, &endB);
                ASSERT_EQ(okA, okB);
                if (okA) {
                    EXPECT_EQ(a, b);
                    EXPECT_EQ(endA, endB);
                }
                int32_t posB = pos;
                if (fieldtypes::ReadHPACKShortPrefixInt(prefix, view, posB, b)) {
                    int32_t posA = pos;
                    ASSERT_TRUE(fieldtypes::ReadHPACKShortPrefixInt(prefix, plain, posA, a));
                    EXPECT_EQ(a, b);
                    EXPECT_EQ(posA, posB);
                }
            }
    }
}
