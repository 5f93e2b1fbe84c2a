// The stored decoding state: reassembly results and encoding-context splits as blobs, exact
// bytes of the current records, older versions from hand-built bytes, failures that answer false,
// surplus split members read and dropped, and a replay decode from the stored blobs that gives
// the trees of the live pass.
#include "foundation/containers/BlockPool.h"
#include "stack/stack.h"
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/StackTestData.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

using namespace stacktest;
using zutest::BytesOfHex;
using zutest::HexOf;

namespace {

std::string Text(const std::string& s)
{
    char b[3];
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned>(s.size()));
    return b + HexOf(std::vector<BYTE>(s.begin(), s.end()));
}

std::string I32(int32_t v)
{
    std::vector<BYTE> b(4);
    for (int i = 0; i < 4; ++i)
        b[static_cast<size_t>(i)] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i));
    return HexOf(b);
}

std::map<CZuSDUPosInMsg, UINT> OverlapsOf(const CReassResult& r)
{
    return r.m_overlaps ? *r.m_overlaps : std::map<CZuSDUPosInMsg, UINT>();
}

class StoredState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        group.AddMbr(CZuIdentified("K"), &u8, TRUE, nullptr);
        alpha = AddTestPCO(reg, "Alpha");
        beta = AddTestPCO(reg, "Beta");
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct group;
    CZuPCO* alpha = nullptr;
    CZuPCO* beta = nullptr;
};

TEST_F(StoredState, EmptyObjectsAreNotStored)
{
    std::vector<BYTE> blob = {1, 2, 3};
    CReassResult empty;
    EXPECT_EQ(ZuSaveReassResult(empty, blob), 0u);
    EXPECT_TRUE(blob.empty());
    CZuPCO::CEncocoSplit split;
    EXPECT_EQ(ZuSaveEncocoSplit(split, blob, 8), 0u);
    CReassResult r;
    r.m_prefixes[CZuSDUPosInMsg{{1, 1}, alpha}] = CZuBitString();
    EXPECT_TRUE(ZuLoadReassResult(r, nullptr, 0, FALSE));
    EXPECT_TRUE(r.m_prefixes.empty());
    EXPECT_TRUE(ZuLoadEncocoSplit(split, nullptr, 0, 8));
}

// Prefixes and suffixes of random SDU positions and bits, and overlapping bits of random pieces,
// put into a result in reverse key order with the thread's block lists on and off, store as one
// and the same blob and load back as the entries of a plain ordered map that holds the same, in
// its order.
TEST_F(StoredState, RandomPrefixesAndSuffixesLoadBackAsAPlainMap)
{
    using CModel = std::map<CZuSDUPosInMsg, std::vector<BYTE>>;
    std::mt19937 rng(20261228);
    const auto fill = [](const CModel& model, auto& out) {
        for (auto it = model.rbegin(); it != model.rend(); ++it)
            out[it->first] = it->second.empty() ? CZuBitString()
                                                : CZuBitString(it->second.data(), static_cast<int>(it->second.size()));
    };
    const auto expectSame = [](const CModel& model, const auto& loaded) {
        ASSERT_EQ(loaded.size(), model.size());
        auto m = model.begin();
        for (const auto& [key, bits] : loaded) {
            EXPECT_TRUE(key == m->first);
            EXPECT_EQ(std::vector<BYTE>(bits.GetData(), bits.GetData() + bits.GetLengthInBytes()), m->second);
            ++m;
        }
    };
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        CModel prefixes, suffixes;
        for (CModel* model : {&prefixes, &suffixes}) {
            const int count = static_cast<int>(rng() % 12);
            for (int i = 0; i < count; ++i) {
                const CZuSDUPosInMsg key{{static_cast<int32_t>(rng() % 4), static_cast<int32_t>(rng() % 6)},
                                         rng() % 2 ? alpha : beta};
                std::vector<BYTE> bytes(rng() % 24);
                for (BYTE& b : bytes)
                    b = static_cast<BYTE>(rng());
                (*model)[key] = bytes;
            }
        }
        std::map<CZuSDUPosInMsg, UINT> overlaps;
        for (int i = round % 3 == 0 ? 0 : static_cast<int>(rng() % 5); i > 0; --i)
            overlaps[CZuSDUPosInMsg{{static_cast<int32_t>(rng() % 4), static_cast<int32_t>(rng() % 6)},
                                    rng() % 2 ? alpha : beta}] = 1 + rng() % 100000;
        std::vector<std::vector<BYTE>> blobs;
        for (const bool pooled : {true, false}) {
            const bool was = ZuSetBlockPoolEnabled(pooled);
            {
                CReassResult r;
                fill(prefixes, r.m_prefixes);
                fill(suffixes, r.m_suffixes);
                for (auto it = overlaps.rbegin(); it != overlaps.rend(); ++it)
                    r.SetOverlap(it->first, it->second);
                std::vector<BYTE> blob;
                ZuSaveReassResult(r, blob);
                if (!blob.empty()) {
                    EXPECT_EQ(blob[0], overlaps.empty() ? 7 : 8);
                }
                CReassResult back;
                EXPECT_TRUE(ZuLoadReassResult(back, blob.data(), blob.size(), FALSE));
                expectSame(prefixes, back.m_prefixes);
                expectSame(suffixes, back.m_suffixes);
                EXPECT_EQ(OverlapsOf(back), overlaps);
                blobs.push_back(std::move(blob));
            }
            ZuSetBlockPoolEnabled(was);
        }
        EXPECT_EQ(blobs[0], blobs[1]);
    }
}

TEST_F(StoredState, ReassResultBytesInKeyOrder)
{
    CReassResult r;
    const uint8_t ab[] = {0xAB};
    // Inserted Beta first: the blob still lists Alpha first.
    r.m_prefixes[CZuSDUPosInMsg{{2, 0}, beta}] = CZuBitString(ab, 1);
    r.m_prefixes[CZuSDUPosInMsg{{1, 3}, alpha}] = CZuBitString(ab, 1);
    CZuSegPos p;
    p.nMsgNum = 4;
    p.nVisit = 1;
    p.nSDU = 0;
    p.nEndOffset = 8;
    p.nOffsetInSDU = 16;
    p.nLength = 24;
    r.m_segPositions[CZuPDUPosInMsg{alpha, 1}] = {CZuSegPositions{p}};
    r.m_retransSources[CZuSDUPosInMsg{{1, 0}, beta}] = CZuSDUPos{{0, 0}, beta, 2};
    std::vector<BYTE> blob;
    ASSERT_GT(ZuSaveReassResult(r, blob), 0u);
    const std::string sdu = [](int32_t v, int32_t s) { return "01" + I32(v) + I32(s); }(1, 3);
    const std::string expected =
        "07"
        "0200"
        "01" +
        Text("Alpha") + "01" + I32(1) + I32(3) + "0800AB" + "01" + Text("Beta") + "01" + I32(2) + I32(0) + "0800AB" +
        "0100"
        "01" +
        Text("Alpha") + I32(1) +
        "0100"
        "0100" +
        // message number, source index record, offset from the end, length, offset in the SDU
        I32(4) + "01" + I32(1) + I32(0) + I32(8) + I32(24) + I32(16) +
        "0100"
        "01" +
        Text("Beta") + "01" + I32(1) + I32(0) + "01" + I32(2) + "01" + Text("Beta") + "01" + I32(0) + I32(0);
    (void)sdu;
    EXPECT_EQ(HexOf(blob), expected);
    CReassResult back;
    ASSERT_TRUE(ZuLoadReassResult(back, blob.data(), blob.size(), FALSE));
    EXPECT_EQ(back.m_prefixes.size(), 2u);
    ASSERT_EQ(back.m_segPositions.size(), 1u);
    EXPECT_EQ(back.m_segPositions.begin()->second[0][0], p);
    EXPECT_EQ((back.m_retransSources[CZuSDUPosInMsg{{1, 0}, beta}]), (CZuSDUPos{{0, 0}, beta, 2}));
    // The trailing section of data after offset-placed pieces.
    r.m_suffixes[CZuSDUPosInMsg{{0, 0}, alpha}] = CZuBitString(ab, 1);
    ASSERT_GT(ZuSaveReassResult(r, blob), 0u);
    ASSERT_TRUE(ZuLoadReassResult(back, blob.data(), blob.size(), FALSE));
    EXPECT_EQ(back.m_suffixes.size(), 1u);
}

TEST_F(StoredState, OlderAndLegacyBlobs)
{
    // Version 6: prefixes in PCO sections, old segment positions.
    const std::string v6 = "06"
                           "0100"
                           "01" +
                           Text("Alpha") + Text("") + "0100" + I32(2) + I32(5) + "0800CD" +
                           "0100"
                           "01" +
                           Text("Alpha") + Text("") + I32(1) +
                           "0100"
                           "0100" +
                           I32(9) + I32(1) + I32(2) + I32(3) + I32(4) + I32(5) + "0000";
    CReassResult r;
    std::vector<BYTE> b = BytesOfHex(v6);
    ASSERT_TRUE(ZuLoadReassResult(r, b.data(), b.size(), FALSE));
    ASSERT_EQ(r.m_prefixes.count(CZuSDUPosInMsg{{2, 5}, alpha}), 1u);
    const CZuSegPos& sp = r.m_segPositions[CZuPDUPosInMsg{alpha, 1}][0][0];
    EXPECT_EQ(sp.nMsgNum, 9);
    EXPECT_EQ(sp.nVisit, 1);
    EXPECT_EQ(sp.nSDU, 2);
    EXPECT_EQ(sp.nEndOffset, 3);
    EXPECT_EQ(sp.nLength, 4);
    EXPECT_EQ(sp.nOffsetInSDU, 5);
    // Versions 1, 3 and 5 differ in their prefix entries.
    const std::string v1 = "01"
                           "0100"
                           "01" +
                           Text("Alpha") + Text("") + "0100" + I32(2) + "0800CD" +
                           "0000"
                           "0000";
    const std::string v3 = "03"
                           "0100"
                           "01" +
                           Text("Alpha") + Text("") + "0100" + I32(2) + I32(5) + "0800CD" + I32(7) +
                           "0000"
                           "0000";
    const std::string v5 = "05"
                           "0100"
                           "01" +
                           Text("Alpha") + Text("") + "0100" + I32(2) + I32(5) + "0800CD" + "0100" +
                           std::string(48, '0') +
                           "0000"
                           "0000";
    for (const std::string& hex : {v1, v3, v5}) {
        b = BytesOfHex(hex);
        ASSERT_TRUE(ZuLoadReassResult(r, b.data(), b.size(), FALSE)) << hex;
        ASSERT_EQ(r.m_prefixes.size(), 1u);
        EXPECT_EQ(r.m_prefixes.begin()->first.idx.nSDU, hex[1] == '1' ? 0 : 5);
    }
    // Legacy: two entries for one PCO keep the second one, under visit 0 and SDU 0.
    const std::string legacy = "0200"
                               "01" +
                               Text("Alpha") + Text("") + "080011" + "01" + Text("Alpha") + Text("") + "080022";
    b = BytesOfHex(legacy);
    ASSERT_TRUE(ZuLoadReassResult(r, b.data(), b.size(), TRUE));
    ASSERT_EQ(r.m_prefixes.size(), 1u);
    EXPECT_EQ((r.m_prefixes[CZuSDUPosInMsg{{0, 0}, alpha}].GetData()[0]), 0x22);
    std::vector<BYTE> converted;
    ASSERT_TRUE(ZuConvertLegacyReassBlob(b.data(), b.size(), converted));
    // A record without overlapping pieces: the current writer's form of version 7.
    EXPECT_EQ(HexOf(converted), "07"
                                "0100"
                                "01" +
                                    Text("Alpha") + "01" + I32(0) + I32(0) + "080022" +
                                    "0000"
                                    "0000");
}

// Version 8: the overlapping bits of pieces follow as a second trailing section, after the one of
// the data after offset-placed pieces (empty or not); a record without them stays of version 7.
// Every form loads back to what was stored, and older forms load with no overlapping bits.
TEST_F(StoredState, OverlappingBitsMakeARecordOfVersion8)
{
    const uint8_t ab[] = {0xAB};
    const std::string key = "01" + Text("Alpha") + "01" + I32(1) + I32(3);
    const std::string keyBeta = "01" + Text("Beta") + "01" + I32(0) + I32(2);
    const std::string maps = "0100" + key + "0800AB" +
                             "0000"
                             "0000";
    struct Case
    {
        const char* name;
        bool suffix;
        std::vector<std::pair<bool, UINT>> overlaps; // (Beta's piece, bits), stored in this order
        std::string expected;
    };
    const Case cases[] = {
        {"none", false, {}, "07" + maps},
        {"suffix only", true, {}, "07" + maps + "0100" + key + "0800AB"},
        {"overlap only", false, {{false, 24}}, "08" + maps + "0000" + "0100" + key + I32(24)},
        {"both", true, {{false, 8}}, "08" + maps + "0100" + key + "0800AB" + "0100" + key + I32(8)},
        {"two in key order",
         false,
         {{true, 16}, {false, 1}},
         "08" + maps + "0000" + "0200" + key + I32(1) + keyBeta + I32(16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReassResult r;
        r.m_prefixes[CZuSDUPosInMsg{{1, 3}, alpha}] = CZuBitString(ab, 1);
        if (c.suffix) r.m_suffixes[CZuSDUPosInMsg{{1, 3}, alpha}] = CZuBitString(ab, 1);
        for (const auto& [isBeta, bits] : c.overlaps)
            r.SetOverlap(isBeta ? CZuSDUPosInMsg{{0, 2}, beta} : CZuSDUPosInMsg{{1, 3}, alpha}, bits);
        std::vector<BYTE> blob;
        ASSERT_GT(ZuSaveReassResult(r, blob), 0u);
        EXPECT_EQ(HexOf(blob), c.expected);
        CReassResult back;
        back.SetOverlap(CZuSDUPosInMsg{{9, 9}, beta}, 5);
        ASSERT_TRUE(ZuLoadReassResult(back, blob.data(), blob.size(), FALSE));
        EXPECT_EQ(back.m_prefixes.size(), 1u);
        EXPECT_EQ(back.m_suffixes.size(), c.suffix ? 1u : 0u);
        EXPECT_EQ(OverlapsOf(back), OverlapsOf(r));
        // A cut overlap section does not load.
        if (!c.overlaps.empty()) {
            const std::vector<BYTE> cut(blob.begin(), blob.end() - 1);
            EXPECT_FALSE(ZuLoadReassResult(back, cut.data(), cut.size(), FALSE));
        }
    }
    // A record of only overlapping bits is stored.
    CReassResult only;
    only.SetOverlap(CZuSDUPosInMsg{{1, 3}, alpha}, 8);
    std::vector<BYTE> blob;
    EXPECT_GT(ZuSaveReassResult(only, blob), 0u);
    // Older versions (7 with its trailing section, 6) leave a result without overlapping bits.
    const std::string older[] = {"07" + maps + "0100" + key + "0800AB", "06" + std::string(12, '0')};
    for (const std::string& hex : older) {
        const std::vector<BYTE> b = BytesOfHex(hex);
        CReassResult back;
        back.SetOverlap(CZuSDUPosInMsg{{1, 3}, alpha}, 8);
        ASSERT_TRUE(ZuLoadReassResult(back, b.data(), b.size(), FALSE)) << hex;
        EXPECT_FALSE(back.m_overlaps) << hex;
    }
}

// Version 9: the pieces whose SDUs are marked reassembled or partial for a reason their data do
// not show (a gap before them) follow as a third trailing section, after the other two (empty or
// not), in key order; a record without them keeps its older form. Every form loads back to what
// was stored, and older forms load with no marks.
TEST_F(StoredState, PartialMarksMakeARecordOfVersion9)
{
    const uint8_t ab[] = {0xAB};
    const CZuSDUPosInMsg alphaPiece{{1, 3}, alpha}, betaPiece{{0, 2}, beta};
    const std::string key = "01" + Text("Alpha") + "01" + I32(1) + I32(3);
    const std::string keyBeta = "01" + Text("Beta") + "01" + I32(0) + I32(2);
    const std::string maps = "0100" + key + "0800AB" +
                             "0000"
                             "0000";
    struct Case
    {
        const char* name;
        bool overlap;
        std::vector<CZuSDUPosInMsg> marks; // in the order they are made
        std::string expected;
    };
    const Case cases[] = {
        {"none", false, {}, "07" + maps},
        {"mark only", false, {alphaPiece}, "09" + maps + "0000" + "0000" + "0100" + key},
        {"with an overlap", true, {alphaPiece}, "09" + maps + "0000" + "0100" + key + I32(8) + "0100" + key},
        {"two in key order", false, {betaPiece, alphaPiece}, "09" + maps + "0000" + "0000" + "0200" + key + keyBeta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReassResult r;
        r.m_prefixes[alphaPiece] = CZuBitString(ab, 1);
        if (c.overlap) r.SetOverlap(alphaPiece, 8);
        for (const CZuSDUPosInMsg& m : c.marks)
            r.MarkPartial(m);
        std::vector<BYTE> blob;
        ASSERT_GT(ZuSaveReassResult(r, blob), 0u);
        EXPECT_EQ(HexOf(blob), c.expected);
        CReassResult back;
        back.MarkPartial(CZuSDUPosInMsg{{9, 9}, beta});
        ASSERT_TRUE(ZuLoadReassResult(back, blob.data(), blob.size(), FALSE));
        EXPECT_EQ(back.m_prefixes.size(), 1u);
        EXPECT_EQ(OverlapsOf(back), OverlapsOf(r));
        EXPECT_EQ(back.HasPartialMarks(), !c.marks.empty());
        for (const CZuSDUPosInMsg& m : c.marks)
            EXPECT_TRUE(back.IsMarkedPartial(m));
        EXPECT_FALSE(back.IsMarkedPartial(CZuSDUPosInMsg{{9, 9}, beta}));
        // A cut section of marks does not load.
        if (!c.marks.empty()) {
            const std::vector<BYTE> cut(blob.begin(), blob.end() - 1);
            EXPECT_FALSE(ZuLoadReassResult(back, cut.data(), cut.size(), FALSE));
        }
    }
    // A record of only a mark is stored.
    CReassResult only;
    only.MarkPartial(alphaPiece);
    std::vector<BYTE> blob;
    EXPECT_GT(ZuSaveReassResult(only, blob), 0u);
    // Older versions (8 with both trailing sections, 7) leave a result without marks.
    const std::string older[] = {"08" + maps + "0000" + "0100" + key + I32(8), "07" + maps};
    for (const std::string& hex : older) {
        const std::vector<BYTE> b = BytesOfHex(hex);
        CReassResult back;
        back.MarkPartial(alphaPiece);
        ASSERT_TRUE(ZuLoadReassResult(back, b.data(), b.size(), FALSE)) << hex;
        EXPECT_FALSE(back.HasPartialMarks()) << hex;
    }
}

// Version 10: what the length callback noted with pieces follows, per piece as octets, as a
// fourth trailing section after the other three (empty or not), in key order; a record without
// notes keeps its older form, and older forms load with no notes.
TEST_F(StoredState, CallbackNotesMakeARecordOfVersion10)
{
    const uint8_t ab[] = {0xAB};
    const CZuSDUPosInMsg alphaPiece{{1, 3}, alpha}, betaPiece{{0, 2}, beta};
    const std::string key = "01" + Text("Alpha") + "01" + I32(1) + I32(3);
    const std::string keyBeta = "01" + Text("Beta") + "01" + I32(0) + I32(2);
    const std::string maps = "0100" + key + "0800AB" +
                             "0000"
                             "0000";
    CReassResult r;
    r.m_prefixes[alphaPiece] = CZuBitString(ab, 1);
    r.m_callbackNotes[betaPiece] = std::string("\0\xFFz", 3);
    r.m_callbackNotes[alphaPiece] = "xy";
    r.MarkPartial(alphaPiece);
    std::vector<BYTE> blob;
    ASSERT_GT(ZuSaveReassResult(r, blob), 0u);
    EXPECT_EQ(HexOf(blob), "0A" + maps + "0000" + "0000" + "0100" + key + "0200" + key + "1000" + "7879" + keyBeta +
                               "1800" + "00FF7A");
    CReassResult back;
    back.m_callbackNotes[CZuSDUPosInMsg{{9, 9}, beta}] = "old";
    ASSERT_TRUE(ZuLoadReassResult(back, blob.data(), blob.size(), FALSE));
    EXPECT_EQ(back.m_callbackNotes, r.m_callbackNotes);
    EXPECT_TRUE(back.IsMarkedPartial(alphaPiece));
    // A cut section of notes does not load.
    const std::vector<BYTE> cut(blob.begin(), blob.end() - 1);
    EXPECT_FALSE(ZuLoadReassResult(back, cut.data(), cut.size(), FALSE));
    // Notes alone are stored; without them the record keeps its older form.
    CReassResult only;
    only.m_callbackNotes[alphaPiece] = "n";
    EXPECT_GT(ZuSaveReassResult(only, blob), 0u);
    EXPECT_EQ(blob[0], 10);
    r.m_callbackNotes.clear();
    ASSERT_GT(ZuSaveReassResult(r, blob), 0u);
    EXPECT_EQ(blob[0], 9);
    ASSERT_TRUE(ZuLoadReassResult(back, blob.data(), blob.size(), FALSE));
    EXPECT_TRUE(back.m_callbackNotes.empty());
}

TEST_F(StoredState, FailuresAreTracedAndAnswerFalse)
{
    CZuTraceTail trace;
    CReassResult r;
    std::vector<BYTE> b =
        BytesOfHex(HexOf(std::vector<BYTE>{static_cast<BYTE>(kZuReassResultVersion + 1)}) + "000000000000");
    EXPECT_FALSE(ZuLoadReassResult(r, b.data(), b.size(), FALSE));
    b = BytesOfHex("07"
                   "0100"
                   "01" +
                   Text("Nowhere") + "01" + I32(0) + I32(0) + "0000");
    EXPECT_FALSE(ZuLoadReassResult(r, b.data(), b.size(), FALSE));
    // Huge counts fail without allocating.
    b = BytesOfHex("07"
                   "FFFFFFFFFF");
    EXPECT_FALSE(ZuLoadReassResult(r, b.data(), b.size(), FALSE));
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("CReassResult::Load(), exc=").size(), 3u);
        EXPECT_EQ(trace.MessagesWith("lack of support for 'Nowhere'").size(), 1u);
    }
}

// A PCO with an encoding-context group of three members.
class StoredSplit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CArrayEx<CZuPCO::CEncocoGroupDescr::CElem> elems;
        for (const char* n : {"A", "B", "Keys"})
            elems.Add(CZuPCO::CEncocoGroupDescr::CElem{CZuIdentified(n), &u8});
        desc = std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("G"), 0x3, elems, nullptr, nullptr);
        CPcoArgs args;
        args.group = desc.get();
        pco = AddTestPCO(reg, "Grouped", args);
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    std::unique_ptr<CZuDV> Group(std::initializer_list<std::pair<int32_t, int>> members)
    {
        auto v = desc->GetGroupType()->CreateDV(0, nullptr, -1);
        for (auto [i, n] : members) {
            v->_21_SetSubValPresence(i, TRUE);
            v->GetSubValAt(i)->SetValueFromText(std::to_string(n).c_str(), nullptr, 0);
        }
        return v;
    }
    static int Member(const CZuDV* v, int32_t i)
    {
        CZuDV* m = v ? v->GetSubValAt(i) : nullptr;
        return m ? static_cast<int>(CZuDVRef(m, 1).GetVal64()) : -1;
    }

    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    std::unique_ptr<CZuPCO::CEncocoGroupDescr> desc;
    CZuPCO* pco = nullptr;
};

TEST_F(StoredSplit, RoundTripAndSurplusMembers)
{
    CZuPCO::CEncocoSplit split;
    split.Set(pco, 7, Group({{0, 1}, {2, 9}}));
    split.Set(pco, 3, Group({{1, 5}}));
    std::vector<BYTE> blob;
    ASSERT_GT(ZuSaveEncocoSplit(split, blob, 8), 0u);
    CZuPCO::CEncocoSplit back;
    ASSERT_TRUE(ZuLoadEncocoSplit(back, blob.data(), blob.size(), 8));
    EXPECT_EQ(Member(back.Find(pco, 7), 0), 1);
    EXPECT_EQ(Member(back.Find(pco, 7), 1), -1);
    EXPECT_EQ(Member(back.Find(pco, 7), 2), 9);
    EXPECT_EQ(Member(back.Find(pco, 3), 1), 5);

    // A generic-form member record: version 8, no process id or reference, 8 bits of the
    // generic encoding of the value.
    std::vector<BYTE> member;
    {
        auto v = Group({{0, 4}});
        member = zutest::StoreToBytes([&](CArchive& ar) {
            std::unique_ptr<CZuDV> slot(v->GetSubValAt(0));
            SerializeDV(slot, ar, 0, 8, &u8, 16);
            (void)slot.release();
        });
    }
    const std::string rec = HexOf(member);
    const std::string head = "01"
                             "0100"
                             "01" +
                             Text("Grouped") + Text("") + "0200";
    // Entry 1: K = 2 (fewer than the three members: the third keeps its made value); entry 2:
    // K = 5, two surplus members that are read and dropped, so entry 2 is read whole.
    const std::string entry1 = I32(1) +
                               "0200"
                               "01" +
                               rec + "00";
    const std::string entry2 = I32(2) +
                               "0500"
                               "00"
                               "01" +
                               rec +
                               "00"
                               "01" +
                               rec + "01" + rec;
    std::vector<BYTE> b = BytesOfHex(head + entry1 + entry2);
    ASSERT_TRUE(ZuLoadEncocoSplit(back, b.data(), b.size(), 8));
    EXPECT_EQ(Member(back.Find(pco, 1), 0), 4);
    EXPECT_EQ(Member(back.Find(pco, 1), 2), -1);
    EXPECT_EQ(Member(back.Find(pco, 2), 1), 4);
    ASSERT_NE(back.Find(pco, 2), nullptr);
    // Newer version.
    b = BytesOfHex("020000");
    EXPECT_FALSE(ZuLoadEncocoSplit(back, b.data(), b.size(), 8));
}

// A member that holds an optional value present but never set (as a connection record's address
// without a scope) loads back as it was stored, so the rest of the split is not lost.
TEST(StoredSplitValues, PresentUndefinedMemberLoadsBack)
{
    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct address;
    address.AddMbr(CZuIdentified("Port"), &u8, FALSE, nullptr);
    address.AddMbr(CZuIdentified("Scope"), &u8, TRUE, nullptr);
    CArrayEx<CZuPCO::CEncocoGroupDescr::CElem> elems;
    elems.Add(CZuPCO::CEncocoGroupDescr::CElem{CZuIdentified("Address"), &address});
    elems.Add(CZuPCO::CEncocoGroupDescr::CElem{CZuIdentified("Count"), &u8});
    CZuPCO::CEncocoGroupDescr desc(CZuIdentified("G"), 0x3, elems, nullptr, nullptr);
    CPcoArgs args;
    args.group = &desc;
    CZuPCO* pco = AddTestPCO(reg, "Grouped", args);
    reg.Finish(0);
    ZuSetCurrentRegistry(&reg);
    {
        auto group = desc.GetGroupType()->CreateDV(0, nullptr, -1);
        group->_21_SetSubValPresence(0, TRUE);
        CZuDVStructured* a = ZuAsStructuredDV(group->GetSubValAt(0));
        ASSERT_NE(nullptr, a);
        a->CreateSubValByName("Port", 0)->SetValueFromText("7", nullptr, 0);
        const CZuDV* scope = a->CreateSubValByName("Scope", 0);
        ASSERT_NE(nullptr, scope);
        ASSERT_EQ(0u, scope->GetFlags() & ZU_DV_DEFINED);
        group->_21_SetSubValPresence(1, TRUE);
        group->GetSubValAt(1)->SetValueFromText("9", nullptr, 0);
        CZuPCO::CEncocoSplit split;
        split.Set(pco, 0, std::move(group));
        std::vector<BYTE> blob;
        ASSERT_GT(ZuSaveEncocoSplit(split, blob, 8), 0u);
        CZuPCO::CEncocoSplit back;
        ASSERT_TRUE(ZuLoadEncocoSplit(back, blob.data(), blob.size(), 8));
        const CZuDV* g = back.Find(pco, 0);
        ASSERT_NE(nullptr, g);
        const CZuDV* b = g->GetSubValAt(0);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(7, CZuDVRef(b->GetSubValAt(0), 1).GetVal64());
        ASSERT_NE(nullptr, b->GetSubValAt(1));
        EXPECT_EQ(0u, b->GetSubValAt(1)->GetFlags() & ZU_DV_DEFINED);
        EXPECT_EQ(9, CZuDVRef(g->GetSubValAt(1), 1).GetVal64());
    }
    ZuSetCurrentRegistry(nullptr);
}

TEST_F(StoredSplit, TracesNeverShowMemberValues)
{
    CZuTraceTail trace;
    if (!trace.IsAvailable()) GTEST_SKIP();
    // A member whose bits do not decode (a 16-bit record for an 8-bit member: trailing bits).
    const std::string bad = "08"
                            "00000000"
                            "0000000000000000"
                            "1000"
                            "5EC2";
    const std::string head = "01"
                             "0100"
                             "01" +
                             Text("Grouped") + Text("") + "0100";
    std::vector<BYTE> b = BytesOfHex(head + I32(1) +
                                     "0300"
                                     "00"
                                     "00"
                                     "01" +
                                     bad);
    CZuPCO::CEncocoSplit back;
    ZuLoadEncocoSplit(back, b.data(), b.size(), 1);
    for (const std::string& line : trace.Messages()) {
        EXPECT_EQ(line.find("5E"), std::string::npos) << line;
        EXPECT_EQ(line.find("94"), std::string::npos) << line; // 0x5E as a number
    }
}

// Random splits saved by ZuSaveEncocoSplit and by the archive writer of the record: the same
// bytes. PCOs are added out of name order, one has no group type, one has a member of a kind the
// direct octet writer leaves to the general encoder, and octet strings now and then take the long
// bit-count form.
class RandomSplits : public ::testing::Test
{
protected:
    using CElem = CZuPCO::CEncocoGroupDescr::CElem;

    void SetUp() override
    {
        CArrayEx<CElem> wide;
        wide.Add(CElem{CZuIdentified("A"), &u8});
        wide.Add(CElem{CZuIdentified("B"), &u64});
        wide.Add(CElem{CZuIdentified("O"), CZuDTDOctetStr::Default()});
        wide.Add(CElem{CZuIdentified("F"), CZuDTDBoolean::Default()});
        CArrayEx<CElem> bits;
        bits.Add(CElem{CZuIdentified("N"), &u8});
        bits.Add(CElem{CZuIdentified("J"), CZuDTDBitStr::Default()});
        wideDesc = std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("W"), 0x3, wide, nullptr, nullptr);
        bitsDesc = std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("J"), 0x3, bits, nullptr, nullptr);
        CPcoArgs a;
        a.group = wideDesc.get();
        pcos.push_back(AddTestPCO(reg, "Zeta", a));
        pcos.push_back(AddTestPCO(reg, "Plain"));
        a.group = bitsDesc.get();
        pcos.push_back(AddTestPCO(reg, "Alpha", a));
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    uint64_t Next() { return rng(); }
    bool Chance(int percent) { return static_cast<int>(Next() % 100) < percent; }

    std::unique_ptr<CZuDV> Group(const CZuPCO* pco)
    {
        const CZuPCO::CEncocoGroupDescr* g = pco->GetEncocoGroupDescr();
        if (!g) return Chance(50) ? u8.CreateDV(0, nullptr, -1) : nullptr;
        if (Chance(5)) return nullptr;
        auto v = g->GetGroupType()->CreateDV(0, nullptr, -1);
        for (int32_t i = 0; i < g->GetGroupType()->GetMbrCount(); ++i) {
            if (Chance(40)) continue;
            v->_21_SetSubValPresence(i, TRUE);
            CZuDV* m = v->GetSubValAt(i);
            switch (m->GetDTD()->Kind()) {
            case ZuDTDKind::integer:
                if (Chance(10))
                    m->ClearFlags(ZU_DV_DEFINED);
                else
                    static_cast<CZuDVInteger*>(m)->SetVal(
                        static_cast<int64_t>(m->GetDTD() == &u8 ? Next() % 256 : Next() >> (Next() % 64)));
                break;
            case ZuDTDKind::boolean: static_cast<CZuDVBoolean*>(m)->SetVal(static_cast<int64_t>(Next() % 2)); break;
            case ZuDTDKind::octetStr: {
                auto* os = static_cast<CZuDVOctetStr*>(m);
                const int32_t n = Chance(3) ? 9000 : static_cast<int32_t>(Next() % 30);
                os->SetSize(n);
                for (int32_t k = 0; k < n; ++k)
                    os->SetBits(static_cast<UINT>(k) * 8, Next() & 0xFF, 8, 0);
                break;
            }
            case ZuDTDKind::bitStr:
                if (Chance(50)) dynamic_cast<CZuBitString*>(m)->FromBinaryText("101");
                break;
            default: break;
            }
        }
        return v;
    }

    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u64{FALSE, 64, TRUE, 0};
    std::unique_ptr<CZuPCO::CEncocoGroupDescr> wideDesc, bitsDesc;
    std::vector<CZuPCO*> pcos;
    std::mt19937_64 rng{20261228};
};

TEST_F(RandomSplits, SavedBlobIsTheArchiveRecord)
{
    static const int32_t keys[] = {0, 1, -1, 7, 0x7FFFFFFF, INT32_MIN, 256};
    std::vector<BYTE> blob{0xEE, 0xEE};
    size_t longCounts = 0;
    for (int round = 0; round < 600; ++round) {
        CZuPCO::CEncocoSplit split;
        for (CZuPCO* pco : pcos) {
            if (Chance(30)) continue;
            for (uint64_t n = 1 + Next() % 4; n > 0; --n) {
                const int32_t key = Chance(50) ? keys[Next() % std::size(keys)] : static_cast<int32_t>(Next());
                split.Set(pco, key, Group(pco));
            }
        }
        // The capture's generic form, and the wire form (left to the archive writer).
        const DWORD encFlags = round % 5 == 4 ? 1 : 8;
        const std::vector<BYTE> wanted =
            split.IsEmpty() ? std::vector<BYTE>()
                            : zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeEncocoSplit(ar, split, encFlags); });
        ASSERT_EQ(ZuSaveEncocoSplit(split, blob, encFlags), wanted.size()) << round;
        ASSERT_EQ(HexOf(blob), HexOf(wanted)) << round;
        // The long bit count of a member record: FFFF and 32 bits.
        if (HexOf(blob).find("FFFF40190100") != std::string::npos) ++longCounts;
    }
    EXPECT_GT(longCounts, 3u);
}

// Every node's PCO and the encoding of its value, in pre-order.
void Shape(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, std::vector<std::string>& out)
{
    if (v->GetValue()) {
        CZuBitString bits;
        v->GetValue()->Encode(bits, 0);
        out.push_back(std::string(p->GetValue()->GetIdText()) + " " + bits.FormatOctets(false).GetString());
    }
    for (int64_t i = 0; i < v->GetChildCount(); ++i)
        Shape(v->GetChild(i), p->GetChild(i), out);
}

TEST(StoredReplay, ReplayFromBlobsGivesTheLiveTrees)
{
    const std::vector<iptypes::CFrame> frames = iptypes::ReadPcap(StackTestDataDir() + "/decode-frames.pcap");
    ASSERT_FALSE(frames.empty());
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set(reg, CTestProtocolSet::kDnsOverTcp);
    reg.Finish(0);
    ZuSetCurrentRegistry(&reg);
    CZuReassCache cache;
    int stored = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const CZuBitString bits(frames[k].bytes.data(), static_cast<int>(frames[k].bytes.size()));
        auto decode = [&](CZuReassCache* c, CReassResult* result, std::vector<std::string>& shape) {
            CZuProvider::CDecodedMessage rec;
            CZuCaptureDecodeIn in;
            in.pRegistry = &reg;
            in.pCache = c;
            in.nMsgNum = static_cast<int32_t>(k);
            in.pResult = result;
            CZuDumpReceivers none;
            CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x140, nullptr, set.eth, in, none, &rec);
            Shape(&rec.values, &rec.pcos, shape);
        };
        CReassResult live;
        std::vector<std::string> liveShape, replayShape;
        decode(&cache, &live, liveShape);
        std::vector<BYTE> blob;
        stored += ZuSaveReassResult(live, blob) > 0;
        CReassResult loaded;
        ASSERT_TRUE(ZuLoadReassResult(loaded, blob.data(), blob.size(), FALSE));
        decode(nullptr, &loaded, replayShape);
        EXPECT_EQ(replayShape, liveShape);
    }
    EXPECT_GT(stored, 0);
    ZuSetCurrentRegistry(nullptr);
}

} // namespace
