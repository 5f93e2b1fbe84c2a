// The frames of the stack tests' captures decoded three ways give the same trees value for value:
// with fresh decode trees per frame, with one set of trees cleared and reused frame after frame,
// and with the values' per-thread block lists turned off (every value from the heap). A value
// taken out of a decoded tree, together with its script face, outlives the tree while later
// frames reuse the blocks of the tree's values (AddressSanitizer reports any use of a freed
// block).
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/stack/support/StackTestData.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/stack/support/TreeDump.h"

#include <gtest/gtest.h>

using namespace stacktest;

namespace {

// Decodes every frame at the Ethernet PCO, the way the receive path does; answers one dump
// per frame.
class CDecoder
{
public:
    CDecoder() { reg.Finish(0); }
    std::string Decode(const std::vector<uint8_t>& bytes, int32_t k, CZuDecodeTrees& trees)
    {
        const CZuBitString bits(bytes.data(), static_cast<int>(bytes.size()));
        CZuVisitCounters visits;
        CZuExceptions ambiguities;
        CZuDecodeRequest req;
        req.pRegistry = &reg;
        req.pCache = &cache;
        req.nMsgNum = k;
        req.pResult = &result;
        req.pVisits = &visits;
        req.pAmbiguities = &ambiguities;
        CZuDecodeLevel level;
        level.pPCO = set.eth;
        level.pValue = DecodeEntire(&set.ethFrame, bits).release();
        level.nodes = trees.Roots();
        level.dwFlags = 0x7 | ZU_DECODE_RECORD_SEGPOS;
        CZuProvider::DecodeAtPCO(req, level);
        std::string out = "ambiguities " + std::to_string(ambiguities.GetSize()) + "\n";
        DumpTrees(trees, out, CTypeNames{&set, sizeof set});
        return out;
    }
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg, CTestProtocolSet::kDnsOverTcp};
    CZuReassCache cache;
    CReassResult result;
};

class DecodeTreeEquivalence : public ::testing::TestWithParam<const char*>
{
};

TEST_P(DecodeTreeEquivalence, FreshReusedAndHeapTreesAreEqual)
{
    const std::vector<iptypes::CFrame> frames = iptypes::ReadPcap(StackTestDataDir() + "/" + GetParam());
    ASSERT_GT(frames.size(), 2u);
    CDecoder fresh, reused, heap;
    CZuDecodeTrees kept(true);
    size_t layers = 0;
    // Twice over the capture: the second pass decodes into trees and blocks the first one used.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE("pass " + std::to_string(pass) + " frame " + std::to_string(k + 1));
            const int32_t n = static_cast<int32_t>(pass * frames.size() + k);
            std::string a;
            {
                CZuDecodeTrees trees(true);
                a = fresh.Decode(frames[k].bytes, n, trees);
                layers += static_cast<size_t>(trees.values->GetNodeCount());
            }
            kept.Clear();
            const std::string b = reused.Decode(frames[k].bytes, n, kept);
            std::string c;
            {
                const stacktest::CHeapBlocks off;
                CZuDecodeTrees trees(true);
                c = heap.Decode(frames[k].bytes, n, trees);
            }
            EXPECT_EQ(a, b);
            EXPECT_EQ(a, c);
        }
    EXPECT_GT(layers, frames.size() * 2 * 3);
}

INSTANTIATE_TEST_SUITE_P(Captures, DecodeTreeEquivalence, ::testing::Values("stack-frames.pcap", "decode-frames.pcap"));

// The events of a PDU worked out from its PCO's event sets alone: the codes of every set, the
// names of the first set with its id when it found one, the names of the others each with its
// set's id.
void ExpectEventsOfValue(const CZuPCO* pco, const CZuDV* val, const CEventList& codes,
                         const CZuProvider::CEvsAtPCO& evs, size_t& found)
{
    CEventList wantCodes;
    CZuProvider::CEvsAtPCO want;
    const CArrayEx<CZuPCO::CEventSet*>& sets = pco->GetEventSets();
    for (int64_t i = 0; i < sets.GetSize(); ++i) {
        if (i == 0) {
            if (sets[i]->EvaluateValue(val, &wantCodes, &want.firstSetEvents) > 0)
                want.strFirstSetId = sets[i]->GetIdText();
            continue;
        }
        CArrayEx<CString> names;
        sets[i]->EvaluateValue(val, &wantCodes, &names);
        for (const CString& name : names) {
            want.otherSetEvents.Add(name);
            want.otherSetIds.Add(CString(sets[i]->GetIdText()));
        }
    }
    const auto texts = [](const CArrayEx<CString>& list) {
        std::vector<std::string> out;
        for (const CString& s : list)
            out.emplace_back(s.GetString());
        return out;
    };
    EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.end()),
              std::vector<uint32_t>(wantCodes.begin(), wantCodes.end()));
    EXPECT_EQ(std::string(evs.strFirstSetId.GetString()), std::string(want.strFirstSetId.GetString()));
    EXPECT_EQ(texts(evs.firstSetEvents), texts(want.firstSetEvents));
    EXPECT_EQ(texts(evs.otherSetIds), texts(want.otherSetIds));
    EXPECT_EQ(texts(evs.otherSetEvents), texts(want.otherSetEvents));
    found += static_cast<size_t>(codes.GetSize());
}

void ExpectEventsOfNodes(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, const CZuTree<CEventList>* codes,
                         const CZuTree<CZuProvider::CEvsAtPCO>* evs, size_t& found)
{
    ASSERT_EQ(p->GetChildCount(), v->GetChildCount());
    ASSERT_EQ(codes->GetChildCount(), v->GetChildCount());
    ASSERT_EQ(evs->GetChildCount(), v->GetChildCount());
    if (v->GetValue() && p->GetValue())
        ExpectEventsOfValue(p->GetValue(), v->GetValue(), codes->GetValue(), evs->GetValue(), found);
    for (int64_t i = 0; i < v->GetChildCount(); ++i)
        ExpectEventsOfNodes(v->GetChild(i), p->GetChild(i), codes->GetChild(i), evs->GetChild(i), found);
}

// Every PDU of the capture trees, the bottom one and those decoded above it, carries the events
// that its PCO's event sets find in it.
TEST_P(DecodeTreeEquivalence, EveryPDUCarriesTheEventsItsPCOsSetsFind)
{
    const std::vector<iptypes::CFrame> frames = iptypes::ReadPcap(StackTestDataDir() + "/" + GetParam());
    ASSERT_GT(frames.size(), 2u);
    CDecoder d;
    CZuDecodeTrees trees(true);
    size_t found = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        trees.Clear();
        d.Decode(frames[k].bytes, static_cast<int32_t>(k), trees);
        ExpectEventsOfNodes(trees.values.get(), &trees.pcos, trees.eventLists.get(), trees.events.get(), found);
    }
    EXPECT_GT(found, frames.size());
}

// A value taken out of a decoded tree and held by a script (through its face, as a script holds
// it; a PDU that the decoder made belongs to its face from then on) outlives the tree.
TEST(DecodeTreeEquivalence, ValueTakenOutOfTheTreeOutlivesIt)
{
    const std::vector<iptypes::CFrame> frames = iptypes::ReadPcap(StackTestDataDir() + "/decode-frames.pcap");
    CDecoder d;
    std::unique_ptr<CZuDV> owned;
    CZuDV* taken = nullptr;
    IDispatch* face = nullptr;
    std::string before;
    std::string text;
    {
        CZuDecodeTrees trees(true);
        for (size_t k = 0; k < frames.size() && !taken; ++k) {
            trees.Clear();
            d.Decode(frames[k].bytes, static_cast<int32_t>(k), trees);
            // The deepest PDU of the frame, taken out of its node.
            CZuPDUNode* node = trees.values.get();
            while (node->GetChildCount() > 0)
                node = node->GetChild(0);
            if (node == trees.values.get() || !node->GetValue()) continue;
            taken = node->GetValue();
            node->SetValue(nullptr);
            owned.reset(taken);
            face = taken->GetIDispatch(true);
            if (taken->GetDispFlags() & CZuIDispatchImplWoTI::flagOwnedByFace) owned.release();
            DumpValue(taken, before, 0);
            text = taken->GetDisplayText(TRUE).GetString();
        }
    }
    ASSERT_NE(taken, nullptr);
    // Later frames make and release their values in the blocks the tree gave back.
    {
        CZuDecodeTrees trees(true);
        for (int round = 0; round < 4; ++round)
            for (size_t k = 0; k < frames.size(); ++k) {
                trees.Clear();
                d.Decode(frames[k].bytes, static_cast<int32_t>(1000 + round * frames.size() + k), trees);
            }
    }
    // The script's face still reaches the same value, unchanged.
    ASSERT_EQ(CZuDV::FromDispatch(face), taken);
    std::string after;
    DumpValue(taken, after, 0);
    EXPECT_EQ(before, after);
    EXPECT_EQ(taken->GetDisplayText(TRUE).GetString(), text);
    face->Release();
    owned.reset();
}

} // namespace
