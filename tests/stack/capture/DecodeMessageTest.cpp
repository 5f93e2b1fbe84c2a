// The entry of captured frames: the choice of the entry transformer between a lower and an upper
// PCO, frames without an entry, frames decoded through the record's own transformer, the decode
// flags made from the capture flags, and fresh per-frame state beside the cross-message cache.
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/stack/support/GraphRegistry.h"
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/StackTestData.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/stack/support/TreeDump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

using namespace stacktest;

namespace {

CZuPCO::CTransformer* Down(CZuPCO* upper, CZuPCO* lower)
{
    for (CZuPCO::CTransformer* t : upper->GetTransformersDown())
        if (t->GetOwner() == lower) return t;
    return nullptr;
}

TEST(FindTransformer, Cases)
{
    CGraphRegistry g(7, {{0, 1, false}, {0, 2, false}, {0, 3, false}, {4, 3, false}, {5, 6, false}});
    auto& p = g.pcos;
    CZuPCO::CTransformer own(nullptr, CZuValPath(), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                             CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             CZuBitString(), nullptr);
    own.SetUpper(p[4]);
    struct CCase
    {
        const char* name;
        CZuPCO* lower;
        CZuPCO* upper;
        bool withOwn;
        CZuPCO::CTransformer* expected;
        CZuPCO* expectedUpper;
    };
    const CCase cases[] = {
        {"neither", nullptr, nullptr, true, nullptr, nullptr},
        {"lower with one way up", p[1], nullptr, true, Down(p[0], p[1]), p[0]},
        {"lower with two ways up", p[3], nullptr, true, nullptr, nullptr},
        {"both", p[2], p[0], true, Down(p[0], p[2]), p[0]},
        {"upper with one way down", nullptr, p[5], true, Down(p[5], p[6]), p[5]},
        {"upper with several, no lower", nullptr, p[0], false, nullptr, p[0]},
        {"no fit: own transformer", p[6], p[4], true, &own, p[4]},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZuPCO* upper = c.upper;
        EXPECT_EQ(CZuProvider::FindTransformer(c.lower, upper, c.withOwn ? &own : nullptr), c.expected);
        EXPECT_EQ(upper, c.expectedUpper);
    }
}

TEST(DecodeFlags, FromCaptureFlags)
{
    EXPECT_EQ(ZuCaptureDecodeFlags(0), 0x7u);
    EXPECT_EQ(ZuCaptureDecodeFlags(0x2), 0xFu);
    EXPECT_EQ(ZuCaptureDecodeFlags(0x20000), 0x17u);
    EXPECT_EQ(ZuCaptureDecodeFlags(0x8000), 0x47u);
    EXPECT_EQ(ZuCaptureDecodeFlags(0x1000), 0x2007u);
    EXPECT_EQ(ZuCaptureDecodeFlags(0x100 | 0x40 | 0x10000), 0x7u);
}

class DecodeMessage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
        frames = iptypes::ReadPcap(StackTestDataDir() + "/stack-frames.pcap");
        ASSERT_FALSE(frames.empty());
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg, CTestProtocolSet::kDnsOverTcp};
    std::vector<iptypes::CFrame> frames;
};

TEST_F(DecodeMessage, WithoutEntryNothingIsDecodedButTheFrameIsDumped)
{
    const CZuBitString bits(frames[0].bytes.data(), static_cast<int>(frames[0].bytes.size()));
    for (CZuPCO* lower : {static_cast<CZuPCO*>(nullptr), set.ipv4}) {
        // IPv4 has several ways up: no entry PCO.
        CZuProvider::CDecodedMessage rec;
        CString summary;
        CZuDumpReceivers r;
        r.pSummary = &summary;
        CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x140, lower, nullptr, CZuCaptureDecodeIn(), r, &rec);
        EXPECT_EQ(rec.nNoPCO, 1);
        EXPECT_EQ(rec.values.GetChildCount(), 0);
        EXPECT_EQ(summary, "[UNRECOGNIZED]");
    }
}

TEST_F(DecodeMessage, OwnTransformerTakesTheWholeFrameAndLeavesThePCOAlone)
{
    // The IPv4 packet of the first frame, without its Ethernet header, at the IPv4 PCO: IPv4 has
    // two ways down (Ethernet and 802.1Q) and none without a lower PCO.
    const std::vector<uint8_t> ip(frames[0].bytes.begin() + 14, frames[0].bytes.end());
    const CZuBitString bits(ip.data(), static_cast<int>(ip.size()));
    set.ipv4->SetDecodingMode(2);
    CZuProvider::CDecodedMessage rec;
    CZuTree<CZuPCO::CTransformer*> transformers(nullptr);
    CZuTree<CZuPCO*> pcos(nullptr);
    CZuDumpOutputs o;
    o.pTransformers = &transformers;
    o.pPCOs = &pcos;
    CZuDumpReceivers r;
    r.pOutputs = &o;
    CZuCaptureDecodeIn in;
    in.pRegistry = &reg;
    CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x140, nullptr, set.ipv4, in, r, &rec);
    EXPECT_EQ(rec.nNoPCO, 0);
    ASSERT_EQ(rec.values.GetChildCount(), 1);
    EXPECT_EQ(rec.pcos.GetChild(0)->GetValue(), set.ipv4);
    ASSERT_NE(rec.ownTransformer, nullptr);
    EXPECT_EQ(rec.transformers.GetChild(0)->GetValue(), rec.ownTransformer.get());
    EXPECT_EQ(rec.ownTransformer->GetFlags(), 2u);
    EXPECT_EQ(set.ipv4->GetDecodingMode(), 2);
    // The receivers' copy hides the own transformer.
    ASSERT_EQ(transformers.GetChildCount(), 1);
    EXPECT_EQ(transformers.GetChild(0)->GetValue(), nullptr);
    ASSERT_EQ(pcos.GetChildCount(), 1);
    ASSERT_EQ(rec.values.GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(rec.pcos.GetChild(0)->GetChild(0)->GetValue(), set.udp);
}

TEST_F(DecodeMessage, FramesOfOneDecodingModeShareTheEntryPCOsOwnTransformer)
{
    // Frames decoded at the IPv4 PCO alternating between two decoding modes: each mode keeps one
    // transformer with its own flags, records of earlier frames keep theirs, and the decode of
    // a frame is the same whichever record's transformer it went through.
    const std::vector<uint8_t> ip(frames[0].bytes.begin() + 14, frames[0].bytes.end());
    const CZuBitString bits(ip.data(), static_cast<int>(ip.size()));
    CZuCaptureDecodeIn in;
    in.pRegistry = &reg;
    struct CDecoded
    {
        std::unique_ptr<CZuProvider::CDecodedMessage> rec = std::make_unique<CZuProvider::CDecodedMessage>();
        CString summary;
        int32_t mode = 0;
    };
    std::vector<CDecoded> decoded;
    for (const int32_t mode : {2, 0, 2, 0, 2}) {
        set.ipv4->SetDecodingMode(mode);
        CDecoded& d = decoded.emplace_back();
        d.mode = mode;
        CZuDumpReceivers r;
        r.pSummary = &d.summary;
        CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x140, nullptr, set.ipv4, in, r, d.rec.get());
    }
    set.ipv4->SetDecodingMode(0);
    for (const CDecoded& d : decoded) {
        SCOPED_TRACE(d.mode);
        ASSERT_NE(d.rec->ownTransformer, nullptr);
        EXPECT_EQ(d.rec->ownTransformer->GetFlags(), static_cast<DWORD>(d.mode));
        EXPECT_EQ(d.rec->ownTransformer->GetUpper(), set.ipv4);
        EXPECT_EQ(d.rec->ownTransformer->GetOwner(), nullptr);
        EXPECT_EQ(d.rec->transformers.GetChild(0)->GetValue(), d.rec->ownTransformer.get());
        EXPECT_EQ(d.rec->ownTransformer, decoded[d.mode == 2 ? 0 : 1].rec->ownTransformer);
        EXPECT_EQ(d.summary, decoded[0].summary);
        ASSERT_EQ(d.rec->values.GetChildCount(), 1);
        ASSERT_EQ(d.rec->values.GetChild(0)->GetChildCount(), 1);
        EXPECT_EQ(d.rec->pcos.GetChild(0)->GetChild(0)->GetValue(), set.udp);
    }
    EXPECT_NE(decoded[0].rec->ownTransformer, decoded[1].rec->ownTransformer);
    EXPECT_FALSE(decoded[0].summary.IsEmpty());
}

TEST_F(DecodeMessage, WithoutARecordOnlyTheDumpIsFed)
{
    const CZuBitString bits(frames[0].bytes.data(), static_cast<int>(frames[0].bytes.size()));
    CString summary, names;
    CZuDumpReceivers r;
    r.pSummary = &summary;
    r.pPCONames = &names;
    CZuDumpOptions opt;
    opt.dwFlags = CZuDumpOptions::flagNamesFirst;
    CZuCaptureDecodeIn in;
    in.pRegistry = &reg;
    CZuProvider::DecodeMessage(nullptr, bits, 0, &opt, 0x140, nullptr, set.eth, in, r, nullptr);
    EXPECT_EQ(summary, "Eth II.IPv4.UDP");
    EXPECT_EQ(names, "Eth II, IPv4, UDP");
}

// The record's trees as text: per PDU its PCO, error flag and text, value, position and number,
// then the record's PDU positions, cache flag and no-PCO flag.
std::string DumpRecord(const CZuProvider::CDecodedMessage& rec)
{
    std::string out;
    DumpNode(&rec.values, &rec.pcos, &rec.errors, &rec.texts, out, CTypeNames());
    const auto walk = [&out](const auto& self, const auto& node, const auto& text) -> void {
        out += text(node.GetValue());
        for (int64_t i = 0; i < node.GetChildCount(); ++i)
            if (node.GetChild(i)) self(self, *node.GetChild(i), text);
    };
    walk(walk, rec.positions, [](const CZuEncPosRec& p) {
        return "pos " + std::to_string(p.dwFlags) + " " + std::to_string(p.nStart) + " " + std::to_string(p.nEnd) +
               "\n";
    });
    walk(walk, rec.numbers, [](uint32_t n) { return "number " + std::to_string(n) + "\n"; });
    out += "positions " + std::to_string(rec.pduPositions.GetSize()) + " cache " + std::to_string(rec.nCacheFlag) +
           " nopco " + std::to_string(rec.nNoPCO) + "\n";
    return out;
}

// The deepest PDU node of the record (through last children), or null when no PDU has a value.
CZuPDUNode* DeepestPDU(CZuProvider::CDecodedMessage& rec)
{
    CZuPDUNode* node = &rec.values;
    while (node->GetChildCount() > 0 && node->GetChild(node->GetChildCount() - 1))
        node = node->GetChild(node->GetChildCount() - 1);
    return node != &rec.values && node->GetValue() ? node : nullptr;
}

// One record cleared and decoded into frame after frame gives, frame by frame, what a fresh record
// gives. Values released from a record (as the dump's values receiver takes them) outlive the
// record's clearing and its destruction while later frames reuse the blocks of the other values
// (AddressSanitizer reports a released value deleted with its record, the leak check a value
// that neither path deleted).
TEST_F(DecodeMessage, ClearedRecordsDecodeAsFreshOnesAndReleasedValuesOutliveTheirRecord)
{
    CZuCaptureDecodeIn in;
    in.pRegistry = &reg;
    const auto decode = [&](const iptypes::CFrame& f, CZuProvider::CDecodedMessage& rec) {
        const CZuBitString bits(f.bytes.data(), static_cast<int>(f.bytes.size()));
        CZuDumpReceivers r;
        CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x140, nullptr, set.eth, in, r, &rec);
    };
    std::vector<std::unique_ptr<CZuDV>> taken;
    std::vector<std::string> takenDumps;
    const auto release = [&](CZuProvider::CDecodedMessage& rec) {
        CZuPDUNode* node = DeepestPDU(rec);
        if (!node) return;
        std::unique_ptr<CZuDV> v = rec.Release(node);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(rec.Release(node), nullptr); // given away once only
        std::string dump;
        DumpValue(v.get(), dump, 0);
        takenDumps.push_back(dump);
        taken.push_back(std::move(v));
    };
    CZuProvider::CDecodedMessage reused;
    const std::string empty = DumpRecord(reused);
    size_t pdus = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE("pass " + std::to_string(pass) + " frame " + std::to_string(k + 1));
            std::string fresh;
            {
                CZuProvider::CDecodedMessage rec;
                decode(frames[k], rec);
                fresh = DumpRecord(rec);
                pdus += static_cast<size_t>(rec.values.GetNodeCount() - 1);
                if (k % 2 == 1) release(rec);
            }
            reused.Clear();
            EXPECT_EQ(DumpRecord(reused), empty);
            decode(frames[k], reused);
            EXPECT_EQ(DumpRecord(reused), fresh);
            if (k % 3 == 0) release(reused);
        }
    reused.Clear();
    EXPECT_GT(pdus, frames.size() * 2);
    ASSERT_FALSE(taken.empty());
    for (size_t i = 0; i < taken.size(); ++i) {
        std::string dump;
        DumpValue(taken[i].get(), dump, 0);
        EXPECT_EQ(dump, takenDumps[i]) << i;
    }
}

// Values that record their death, by number.
std::vector<int> g_died;

class CNumberedVal : public CZuDVInteger
{
public:
    explicit CNumberedVal(int number) : CZuDVInteger(CZuDTDInteger::Default(), 0, nullptr, -1), m_nNumber(number) {}
    ~CNumberedVal() override { g_died.push_back(m_nNumber); }

private:
    int m_nNumber;
};

// A record's release against a plain model: random value trees (some nodes without a value),
// random values taken out (some asked twice), then the record cleared or deleted. Each value is
// given away once, the record deletes the others in pre-order, and the given ones live on.
TEST(DecodedMessageRelease, GivesEachValueOnceAndDeletesTheOthersInPreOrder)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        auto rec = std::make_unique<CZuProvider::CDecodedMessage>();
        std::vector<CZuPDUNode*> nodes{&rec->values};
        const int count = static_cast<int>(rng() % 40);
        std::vector<std::pair<CZuPDUNode*, int>> made;
        for (int i = 0; i < count; ++i) {
            CZuPDUNode* parent = nodes[rng() % nodes.size()];
            CZuDV* v = rng() % 6 == 0 ? nullptr : new CNumberedVal(i);
            auto* node = new CZuPDUNode(v);
            parent->InsertChild(node);
            nodes.push_back(node);
            if (v) made.emplace_back(node, i);
        }
        std::set<int> takenNumbers;
        std::vector<std::unique_ptr<CZuDV>> taken;
        for (const auto& [node, number] : made) {
            if (rng() % 3 != 0) continue;
            std::unique_ptr<CZuDV> v = rec->Release(node);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v.get(), node->GetValue());
            taken.push_back(std::move(v));
            takenNumbers.insert(number);
            if (rng() % 2) {
                EXPECT_EQ(rec->Release(node), nullptr); // given away once only
            }
        }
        EXPECT_EQ(rec->Release(nodes[0]), nullptr); // the root has no value
        // The model: the numbers of the values kept, in pre-order of their nodes.
        std::vector<int> expected;
        const auto order = [&](auto&& self, const CZuPDUNode& n) -> void {
            if (n.GetValue()) {
                int number = -1;
                for (const auto& [node, num] : made)
                    if (node == &n) number = num;
                if (!takenNumbers.count(number)) expected.push_back(number);
            }
            for (int64_t i = 0; i < n.GetChildCount(); ++i)
                self(self, *n.GetChild(i));
        };
        order(order, rec->values);
        g_died.clear();
        if (round % 2) {
            rec->Clear();
            EXPECT_EQ(rec->values.GetChildCount(), 0);
            EXPECT_EQ(g_died, expected);
            // A cleared record gives away anew and deletes what it was given afresh.
            auto* node = new CZuPDUNode(new CNumberedVal(1000));
            rec->values.InsertChild(node);
            g_died.clear();
            std::unique_ptr<CZuDV> kept = rec->Release(node);
            EXPECT_NE(kept, nullptr);
            rec.reset();
            EXPECT_TRUE(g_died.empty());
            kept.reset();
            EXPECT_EQ(g_died, std::vector<int>{1000});
            continue;
        }
        rec.reset();
        EXPECT_EQ(g_died, expected);
        g_died.clear();
        taken.clear();
        EXPECT_EQ(g_died.size(), takenNumbers.size());
    }
}

} // namespace
