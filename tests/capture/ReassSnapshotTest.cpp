#include "capture/parser/ReassSnapshot.h"

#include "stack/capture/StoredState.h"
#include "tests/ip/IPTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

class ReassSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_family.reg.Finish();
        ZuSetCurrentRegistry(&m_family.reg);
        m_pcos = {m_family.ip.m_pTCP, m_family.ip.m_pUDP, m_family.ip.m_pIPv4};
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    iptest::CFamily m_family;
    std::vector<const CZuPCO*> m_pcos;
};

CZuBitString RandomBits(std::mt19937& rng, int maxOctets)
{
    std::vector<BYTE> octets(rng() % (maxOctets + 1));
    for (BYTE& b : octets)
        b = static_cast<BYTE>(rng() % 4); // few values: equal strings come often
    CZuBitString bits(octets.data(), static_cast<int>(octets.size()));
    // Sometimes a length that ends inside the last octet (its other bits are still stored).
    if (!octets.empty() && rng() % 4 == 0) bits.SetBitLength(8 * static_cast<UINT>(octets.size()) - 1 - rng() % 7);
    return bits;
}

CReassResult RandomResult(std::mt19937& rng, const std::vector<const CZuPCO*>& pcos)
{
    CReassResult r;
    const auto pco = [&] { return pcos[rng() % pcos.size()]; };
    const auto sdu = [&] { return CZuSDUPosInMsg{CZuSDUIdxInMsg{static_cast<int32_t>(rng() % 2), 0}, pco()}; };
    for (unsigned n = rng() % 3; n > 0; --n)
        r.m_prefixes[sdu()] = RandomBits(rng, 3);
    if (rng() % 4 == 0) r.m_suffixes[sdu()] = RandomBits(rng, 2);
    for (unsigned n = rng() % 2; n > 0; --n) {
        auto& arrays = r.m_segPositions[CZuPDUPosInMsg{pco(), static_cast<int32_t>(rng() % 2)}];
        arrays.resize(1 + rng() % 2);
        for (CZuSegPositions& positions : arrays) {
            positions.resize(rng() % 2);
            for (CZuSegPos& p : positions)
                p = CZuSegPos{0, 0, static_cast<int32_t>(rng() % 2), 10, 0, static_cast<int32_t>(rng() % 2)};
        }
    }
    if (rng() % 4 == 0)
        r.m_retransSources[sdu()] = CZuSDUPos{CZuSDUIdxInMsg{0, 0}, pco(), static_cast<int32_t>(rng() % 2)};
    if (rng() % 4 == 0) r.SetOverlap(sdu(), 8 * (1 + static_cast<UINT>(rng() % 2)));
    return r;
}

// A random pass of results, each often the one before, an almost equal one or an empty one: every
// snapshot reads as the result's own, written alone.
TEST_F(ReassSnapshotTest, EverySnapshotIsTheOneItsResultWritesAlone)
{
    std::mt19937 rng(20261228);
    CReassSnapshots snapshots;
    CReassResult previous;
    int equalResults = 0;
    for (int i = 0; i < 4000; ++i) {
        CReassResult r;
        switch (rng() % 5) {
        case 0: r = CReassResult(); break;
        case 1:
        case 2: r = previous; break;
        case 3:
            r = previous;
            if (!r.m_prefixes.empty()) {
                // The same bits with one more bit, or one octet changed.
                CZuBitString& bits = r.m_prefixes.begin()->second;
                if (bits.GetLengthInBits() > 0 && rng() % 2)
                    bits.SetBits(0, bits.GetBits(0, 1, 0) ^ 1, 1, 0);
                else
                    bits.AppendBits(0, 1, 0);
            }
            break;
        default: r = RandomResult(rng, m_pcos); break;
        }
        previous = r;
        CReassResult alone = r;
        std::vector<BYTE> expected;
        ZuSaveReassResult(alone, expected);
        std::vector<BYTE> blob{1, 2, 3};
        if (CReassSnapshots::SameStoredForm(r, alone)) ++equalResults;
        snapshots.Save(r, blob);
        ASSERT_EQ(expected, blob) << "result " << i;
    }
    EXPECT_EQ(4000, equalResults);
}

// The parts of a result that its stored form reads, one at a time: a result that differs in one
// of them is written anew, one that differs only in what the stored form leaves out is not.
TEST_F(ReassSnapshotTest, ResultsThatDifferInOnePart)
{
    const BYTE octets[] = {1, 2, 3, 4};
    CReassResult base;
    const CZuSDUPosInMsg key{CZuSDUIdxInMsg{0, 0}, m_pcos[0]};
    base.m_prefixes[key] = CZuBitString(octets, 3);
    base.m_segPositions[CZuPDUPosInMsg{m_pcos[0], 0}] = {{CZuSegPos{0, 0, 1, 24, 0, 24}}};
    CZuBitString parent(octets, 4);
    struct CCase
    {
        const char* name;
        std::function<void(CReassResult&)> change;
        bool same;
    };
    const std::vector<CCase> cases = {
        {"unchanged", [](CReassResult&) {}, true},
        {"another octet", [&](CReassResult& r) { r.m_prefixes[key] = CZuBitString(octets + 1, 3); }, false},
        {"a shorter bit length", [&](CReassResult& r) { r.m_prefixes[key].SetBitLength(23); }, false},
        {"another owner",
         [&](CReassResult& r) {
             r.m_prefixes.clear();
             r.m_prefixes[CZuSDUPosInMsg{CZuSDUIdxInMsg{0, 0}, m_pcos[1]}] = CZuBitString(octets, 3);
         },
         false},
        {"another visit",
         [&](CReassResult& r) {
             r.m_prefixes.clear();
             r.m_prefixes[CZuSDUPosInMsg{CZuSDUIdxInMsg{1, 0}, m_pcos[0]}] = CZuBitString(octets, 3);
         },
         false},
        {"a view of the same octets",
         [&](CReassResult& r) {
             r.m_prefixes[key] = CZuBitString();
             r.m_prefixes[key].SetView(&parent, 0);
             r.m_prefixes[key].SetBitLength(24);
         },
         false},
        {"a suffix", [&](CReassResult& r) { r.m_suffixes[key] = CZuBitString(octets, 1); }, false},
        {"a segment position", [&](CReassResult& r) { r.m_segPositions.begin()->second[0][0].nLength = 16; }, false},
        {"a retransmission", [&](CReassResult& r) { r.m_retransSources[key] = CZuSDUPos{}; }, false},
        {"an overlap", [&](CReassResult& r) { r.SetOverlap(key, 8); }, false},
        {"an empty overlap map", [&](CReassResult& r) { r.m_overlaps.emplace(); }, true},
        {"a partial mark", [&](CReassResult& r) { r.MarkPartial(key); }, false},
        {"an empty set of partial marks", [&](CReassResult& r) { r.m_partialMarks.emplace(); }, true},
        {"notes of the length callback", [&](CReassResult& r) { r.m_callbackNotes[key] = "n"; }, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CReassResult changed = base;
        c.change(changed);
        EXPECT_EQ(c.same, CReassSnapshots::SameStoredForm(base, changed));
        // Through the snapshots: the kept one first, then the changed result.
        CReassSnapshots snapshots;
        CReassResult first = base;
        std::vector<BYTE> blob;
        snapshots.Save(first, blob);
        CReassResult alone = changed;
        std::vector<BYTE> expected;
        ZuSaveReassResult(alone, expected);
        snapshots.Save(changed, blob);
        EXPECT_EQ(expected, blob);
    }
}

} // namespace
