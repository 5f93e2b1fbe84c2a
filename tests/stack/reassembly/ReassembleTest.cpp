#include "tests/stack/support/DecodeSupport.h"
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/ReassFixture.h"
#include "tests/stack/support/TreeDump.h"
#include "tests/support/TraceTail.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "stack/provider/ValueCopies.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <tuple>

using namespace reasstest;

namespace {

std::string Dns(uint16_t id, const std::string& body)
{
    const size_t len = 2 + body.size();
    std::string s;
    s += static_cast<char>(len >> 8);
    s += static_cast<char>(len & 0xFF);
    s += static_cast<char>(id >> 8);
    s += static_cast<char>(id & 0xFF);
    return s + body;
}

std::string Record(char type, const std::string& body)
{
    std::string s{type, 3, 3};
    s += static_cast<char>(body.size() >> 8);
    s += static_cast<char>(body.size() & 0xFF);
    return s + body;
}

// ---- IPv4 fragments: placed by offset, whatever the order ----------------------------------

struct FragCase
{
    const char* name;
    std::vector<int> order;   // indexes into the three fragments
    int completesAt;          // arrival index that yields the datagram
    std::vector<int> retrans; // arrival indexes reported as retransmissions
};

class Fragments : public ::testing::TestWithParam<FragCase>
{
};

TEST_P(Fragments, JoinByOffset)
{
    CFixture fx;
    const std::string parts[3] = {"AAAAAAAA", "BBBBBBBB", "CCC"};
    const FragCase& c = GetParam();
    int retransSeen = 0;
    for (size_t k = 0; k < c.order.size(); ++k) {
        const int i = c.order[k];
        auto frag = fx.Fragment(7, i < 2 ? 1 : 0, i, parts[i]);
        CZuReassembleOut out = fx.Run(fx.ipToUpper.get(), frag.get(), static_cast<int32_t>(k));
        if (static_cast<int>(k) == c.completesAt) {
            ASSERT_EQ(out.sdus.size(), 1u) << k;
            EXPECT_EQ(CFixture::Text(out), "AAAAAAAABBBBBBBBCCC");
            EXPECT_EQ(out.nReassembledOrPartial, 1);
            // Every stretch names the message it came from.
            int32_t bits = 0;
            for (const CZuSegPos& p : out.sdus[0].segPositions) {
                EXPECT_EQ(p.nOffsetInSDU, bits);
                bits += p.nLength;
            }
            EXPECT_EQ(bits, 19 * 8);
        } else {
            EXPECT_TRUE(out.sdus.empty()) << k;
        }
        if (!out.retrans.IsEmpty()) {
            ++retransSeen;
            EXPECT_NE(std::find(c.retrans.begin(), c.retrans.end(), static_cast<int>(k)), c.retrans.end()) << k;
        }
    }
    EXPECT_EQ(retransSeen, static_cast<int>(c.retrans.size()));
    // Kind 1 keeps no state once the datagram is complete.
    EXPECT_EQ(fx.cache.GetStreamCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, Fragments,
                         ::testing::Values(FragCase{"InOrder", {0, 1, 2}, 2, {}},
                                           FragCase{"Reversed", {2, 1, 0}, 2, {}},
                                           FragCase{"MiddleFirst", {1, 0, 2}, 2, {}},
                                           FragCase{"LastInMiddle", {0, 2, 1}, 2, {}},
                                           FragCase{"DuplicateFirst", {0, 0, 1, 2}, 3, {1}},
                                           FragCase{"DuplicateMiddleLate", {1, 0, 1, 2}, 3, {2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FragmentsInterleaved, TwoDatagramsKeptApart)
{
    CFixture fx;
    std::vector<std::unique_ptr<CZuDV>> frags;
    frags.push_back(fx.Fragment(1, 1, 0, "11111111"));
    frags.push_back(fx.Fragment(2, 0, 1, "bb"));
    frags.push_back(fx.Fragment(1, 0, 1, "aa"));
    frags.push_back(fx.Fragment(2, 1, 0, "22222222"));
    std::vector<std::string> got;
    for (size_t k = 0; k < frags.size(); ++k) {
        CZuReassembleOut out = fx.Run(fx.ipToUpper.get(), frags[k].get(), static_cast<int32_t>(k));
        if (!out.sdus.empty()) got.push_back(CFixture::Text(out));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"11111111aa", "22222222bb"}));
}

TEST(FragmentsUnfragmented, GoUpUnchanged)
{
    CFixture fx;
    auto whole = fx.Fragment(3, 0, 0, "whole");
    CZuReassembleOut out = fx.Run(fx.ipToUpper.get(), whole.get(), 0);
    ASSERT_EQ(out.sdus.size(), 1u);
    EXPECT_EQ(CFixture::Text(out), "whole");
    EXPECT_EQ(out.sdus[0].pHost, whole.get());
    EXPECT_EQ(out.nReassembledOrPartial, 0);
}

// An SDU that goes up unchanged looks into its host's bits: the host stays as it was, copies of
// the SDU keep their bits when the host changes later, and SDUs assigned over it leave the host
// alone.
TEST(FragmentsUnfragmented, TheSDULooksIntoItsHostWithoutChangingIt)
{
    CFixture fx;
    auto whole = fx.Fragment(3, 0, 0, "whole");
    CZuBitString encoded;
    whole->Encode(encoded, 0);
    CZuReassembleOut out = fx.Run(fx.ipToUpper.get(), whole.get(), 0);
    ASSERT_EQ(out.sdus.size(), 1u);
    CZuBitString again;
    whole->Encode(again, 0);
    EXPECT_TRUE(again.IsEqual(encoded));
    const CZuReassembleOut kept = out;
    CZuDVRef data = CZuDVRef(whole.get(), 0).GetSubValByName("data");
    data.SetBits(CZuBitString("other", 5));
    EXPECT_EQ(CFixture::Text(kept), "whole");
    out = kept;
    EXPECT_EQ(CFixture::Text(out), "whole");
    EXPECT_EQ(CFixture::Bytes(*data.AsBitString()), "other");
}

// Without segmentation rules at the owner PCO the SDUs go up as they go up past rules that do not
// apply: the same parts, positions, numbers and hosts, on random PDUs (decoded, with positions,
// or made, without) and random requests, for one-part and two-part SDUs.
TEST(FragmentsUnfragmented, WithoutRulesTheSDUsAreThoseThatPassRulesThatDoNotApply)
{
    CFixture fx;
    CZuPCO* plainIp = stacktest::AddTestPCO(fx.reg, "Plain IPv4");
    fx.reg.RegisterType(CZuIdentified("Packet"), &fx.ipv4, 0x30, plainIp);
    auto plainOne = stacktest::NewTestTransformer(plainIp, CZuValPath("data"));
    auto ruledTwo =
        stacktest::NewTestTransformer(fx.ip, CZuValPath("data"), nullptr, 0, {}, 0, CZuValPath(), CZuValPath("src"));
    auto plainTwo =
        stacktest::NewTestTransformer(plainIp, CZuValPath("data"), nullptr, 0, {}, 0, CZuValPath(), CZuValPath("src"));
    for (CZuPCO::CTransformer* t : {plainOne.get(), ruledTwo.get(), plainTwo.get()})
        fx.reg.AttachTransformer(fx.ipUpper, t);
    ASSERT_TRUE(plainIp->GetSegRules().IsEmpty());
    ASSERT_FALSE(fx.ip->GetSegRules().IsEmpty());
    const std::pair<const CZuPCO::CTransformer*, const CZuPCO::CTransformer*> pairs[] = {
        {fx.ipToUpper.get(), plainOne.get()}, {ruledTwo.get(), plainTwo.get()}};
    const auto describe = [](const CZuReassembleOut& out, const CZuPCO::CTransformer::CUsedHosts& used) {
        std::string s = std::to_string(out.nReassembledOrPartial) + " " + std::to_string(out.retrans.GetSize());
        for (const CZuReassembledSDU& sdu : out.sdus) {
            s += " {";
            for (const CZuBitString& part : sdu.parts)
                s += "[" + CFixture::Bytes(part) + "/" + std::to_string(part.GetLengthInBits()) + "]";
            s += " " + std::to_string(sdu.pos.dwFlags) + ":" + std::to_string(sdu.pos.nStart) + "-" +
                 std::to_string(sdu.pos.nEnd) + " #" + std::to_string(sdu.nNumber) + " " +
                 std::to_string(sdu.nAnomaly) + " " + std::to_string(sdu.segPositions.size()) +
                 (sdu.pHost ? " host" : " -") + "}";
        }
        s += " used " + std::to_string(used.size());
        return s;
    };
    std::mt19937 rng(4711);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    CZuDV* const stranger = reinterpret_cast<CZuDV*>(&fx);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        std::string data;
        for (int k = pick(24); k > 0; --k)
            data += static_cast<char>(pick(256));
        std::unique_ptr<CZuDV> made = fx.Fragment(pick(65536), 0, 0, data, pick(1 << 30));
        std::unique_ptr<CZuDV> lower;
        if (pick(2)) {
            CZuBitString bits;
            made->Encode(bits, 0);
            lower = stacktest::DecodeEntire(&fx.ipv4, bits);
        } else {
            lower = std::move(made);
        }
        CZuReassembleIn in;
        in.pLower = lower.get();
        in.dwDecodeFlags = pick(2) ? ZU_DECODE_RECORD_SEGPOS : 0;
        in.pRegistry = &fx.reg;
        in.pCache = pick(2) ? &fx.cache : nullptr;
        in.nMsgNum = round;
        in.nStartOffset = pick(3) ? pick(4000) : 0;
        in.nSDUNumber = pick(3) ? pick(8000) : -1;
        in.bWantSDUNumbers = pick(2) != 0;
        in.bApplicable = pick(2) != 0;
        const bool withUsed = pick(2) != 0;
        for (const auto& [ruled, plain] : pairs) {
            CZuPCO::CTransformer::CUsedHosts usedRuled, usedPlain;
            if (pick(2)) {
                usedRuled.push_back(stranger);
                usedPlain.push_back(stranger);
            }
            CZuReassembleIn inRuled = in, inPlain = in;
            inRuled.pUsed = withUsed ? &usedRuled : nullptr;
            inPlain.pUsed = withUsed ? &usedPlain : nullptr;
            CZuReassembleOut outRuled, outPlain;
            ruled->Reassemble(inRuled, outRuled);
            plain->Reassemble(inPlain, outPlain);
            ASSERT_EQ(outPlain.sdus.size(), 1u);
            EXPECT_EQ(describe(outRuled, usedRuled), describe(outPlain, usedPlain));
            EXPECT_EQ(outRuled.sdus[0].pHost, outPlain.sdus[0].pHost);
            EXPECT_EQ(usedRuled, usedPlain);
        }
    }
}

// The part lists of SDUs: one part in place, more in a list, in order through every change; a
// part that looks into other bits never writes them when it is replaced.
TEST(SDUParts, KeepTheirOrderAndNeverWriteWhatAPartLooksInto)
{
    CZuBitString host("abcdef", 6);
    const auto viewOf = [&host](CZuSDUParts& parts, size_t i, int octet, UINT octets) {
        parts[i].SetView(&host, octet * 8);
        parts[i].SetBitLength(octets * 8);
    };
    const auto text = [](const CZuSDUParts& parts) {
        std::string s;
        for (const CZuBitString& p : parts)
            s += "[" + CFixture::Bytes(p) + "]";
        return s;
    };
    CZuSDUParts parts;
    EXPECT_TRUE(parts.empty());
    parts.resize(1);
    viewOf(parts, 0, 1, 2);
    EXPECT_EQ(text(parts), "[bc]");
    parts.push_back(CZuBitString("X", 1));
    viewOf(parts, 1, 4, 2);
    parts.emplace_back() = CZuBitString("YZ", 2);
    EXPECT_EQ(text(parts), "[bc][ef][YZ]");
    CZuSDUParts copy = parts;
    parts.resize(1);
    EXPECT_EQ(text(parts), "[bc]");
    parts = copy;
    EXPECT_EQ(text(parts), "[bc][ef][YZ]");
    CZuSDUParts one;
    one.resize(1);
    viewOf(one, 0, 0, 3);
    CZuSDUParts other;
    other.push_back(CZuBitString("Q", 1));
    one = other;
    EXPECT_EQ(text(one), "[Q]");
    one.resize(1);
    viewOf(one, 0, 2, 1);
    one = CZuSDUParts(copy);
    EXPECT_EQ(text(one), "[bc][ef][YZ]");
    one.resize(0);
    EXPECT_TRUE(one.empty());
    one.push_back(CZuBitString("R", 1));
    EXPECT_EQ(text(one), "[R]");
    EXPECT_EQ(CFixture::Bytes(host), "abcdef");
    host.SetBits(0, 'z', 8, 0);
    EXPECT_EQ(text(copy), "[bc][ef][YZ]");
}

// ---- TCP streams through a length callback ------------------------------------------------

// One step of a TCP table: a segment (sequence offset from the start, data) and what comes out.
struct TcpStep
{
    int64_t seq;
    std::string data;
    std::string sdus; // SDU bytes joined by "|"
    bool retrans = false;
    bool anomaly = false;
};

void RunSteps(CFixture& fx, int64_t isn, const std::vector<TcpStep>& steps)
{
    for (size_t k = 0; k < steps.size(); ++k) {
        const TcpStep& s = steps[k];
        auto seg = fx.Segment((isn + s.seq) & 0xFFFFFFFF, s.data);
        CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), seg.get(), static_cast<int32_t>(k));
        EXPECT_EQ(CFixture::Text(out), s.sdus) << "step " << k;
        EXPECT_EQ(!out.retrans.IsEmpty(), s.retrans) << "step " << k;
        for (const CZuReassembledSDU& sdu : out.sdus)
            EXPECT_EQ(sdu.nAnomaly != 0, s.anomaly) << "step " << k;
    }
}

const std::string q1 = Dns(0x1111, "first-query");
const std::string q2 = Dns(0x2222, "second");
const std::string q3 = Dns(0x3333, "third-and-longest-query");

TEST(TcpStream, AwkwardChunks)
{
    CFixture fx;
    const std::string all = q1 + q2 + q3;
    RunSteps(fx, 1000,
             {{0, all.substr(0, 1), ""},
              {1, all.substr(1, 10), ""},
              {11, all.substr(11, q1.size() - 11 + 3), q1},
              {static_cast<int64_t>(q1.size()) + 3, all.substr(q1.size() + 3), q2 + "|" + q3}});
    EXPECT_EQ(fx.cache.GetStreamCount(), 1u); // the stream keeps its next sequence number
}

TEST(TcpStream, SequenceWrapStaysInOrder)
{
    CFixture fx;
    const std::string all = q1 + q2 + q3;
    // The stream passes 2^32 inside the second query.
    const int64_t isn = 0x100000000LL - static_cast<int64_t>(q1.size()) - 3;
    RunSteps(fx, isn,
             {{0, all.substr(0, q1.size() + 1), q1},
              {static_cast<int64_t>(q1.size()) + 1, all.substr(q1.size() + 1, 7), ""},
              {static_cast<int64_t>(q1.size()) + 8, all.substr(q1.size() + 8), q2 + "|" + q3}});
}

TEST(TcpStream, RetransmissionKeepAliveAndOldSegment)
{
    CFixture fx;
    const std::string all = q1 + q2;
    const int64_t n1 = static_cast<int64_t>(q1.size());
    RunSteps(fx, 5000,
             {{0, q1, q1},
              {0, q1, "", true},                  // retransmission of the first segment
              {n1 - 1, std::string(1, '\0'), ""}, // keep-alive: its octet never joins the stream
              {n1, q2.substr(0, 4), ""},
              {n1, std::string("XXXX"), ""}, // same number, other data: old, decoded alone
              {n1 + 4, q2.substr(4), q2}});
}

TEST(TcpStream, OldSegmentIsSplitAloneWithAnomalyFlag)
{
    CFixture fx;
    // Eleven delivered segments push the first out of the history: its copy is then an old
    // segment, split alone, its SDUs marked, its left-over bits dropped.
    std::vector<TcpStep> steps;
    int64_t seq = 0;
    for (int i = 0; i < 11; ++i) {
        const std::string q = Dns(static_cast<uint16_t>(i), "q");
        steps.push_back({seq, q, q});
        seq += static_cast<int64_t>(q.size());
    }
    const std::string first = Dns(0, "q");
    steps.push_back({0, first + "\x00", first, false, true});
    steps.push_back({seq, Dns(99, "next"), Dns(99, "next")});
    RunSteps(fx, 77, steps);
}

TEST(TcpStream, GapEndsTheMessageAsPartialAndStartsAfresh)
{
    CFixture fx;
    CZuTraceTail trace;
    const int64_t n1 = static_cast<int64_t>(q1.size());
    auto a = fx.Segment(100, q1.substr(0, 5));
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), a.get(), 0)), "");
    // The segment after it is missing; the next one starts a new query.
    auto b = fx.Segment(100 + n1, q2);
    CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), b.get(), 1);
    EXPECT_EQ(CFixture::Text(out), q2);
    EXPECT_EQ(out.nReassembledOrPartial, 1);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: gap in segment stream").size(), 1u);
    }
}

TEST(TcpStream, OverlapOnlyAddsTheNewData)
{
    CFixture fx;
    RunSteps(fx, 0, {{0, q1.substr(0, 6), ""}, {3, q1.substr(3), q1}});
}

TEST(TcpStream, DirectionsAreSeparateStreams)
{
    CFixture fx;
    auto a = fx.Segment(10, q1.substr(0, 3), 40000, 53);
    auto b = fx.Segment(90, q2, 53, 40000);
    auto c = fx.Segment(13, q1.substr(3), 40000, 53);
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), a.get(), 0)), "");
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), b.get(), 1)), q2);
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), c.get(), 2)), q1);
}

TEST(TcpStream, RecordAndAHalfKeepsTheHalf)
{
    CFixture fx(&FiveOctetRecordLength);
    const std::string r1 = Record(23, "0123456789");
    const std::string r2 = Record(22, "abcdefghijklmnop");
    const std::string half = r2.substr(0, 9);
    RunSteps(fx, 0, {{0, r1 + half, r1}, {static_cast<int64_t>((r1 + half).size()), r2.substr(9), r2}});
}

int32_t MovesPosAndAnswersNothing(const CZuPCO::CTransformer*, const CZuBitString&, int32_t& pos)
{
    pos += 8;
    return 0;
}

TEST(TcpStream, CallbackThatMovesWhileAnsweringNothingIsTraced)
{
    CFixture fx(&MovesPosAndAnswersNothing);
    CZuTraceTail trace;
    auto a = fx.Segment(0, "abc");
    EXPECT_TRUE(fx.Run(fx.tcpToApp.get(), a.get(), 0).sdus.empty());
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: segMangler moved pos while returning smrNOTHING").size(), 1u);
    }
}

int32_t ClaimsTooMuch(const CZuPCO::CTransformer*, const CZuBitString& s, int32_t& pos)
{
    pos = static_cast<int32_t>(s.GetLengthInBits()) + 8;
    return 2;
}

TEST(TcpStream, CallbackPastTheEndIsRefusedAndTheDataKept)
{
    CFixture fx(&ClaimsTooMuch);
    auto a = fx.Segment(0, "abc");
    CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), a.get(), 0);
    EXPECT_TRUE(out.sdus.empty());
    EXPECT_EQ(out.nReassembledOrPartial, 1);
}

// ---- what a length callback keeps of a stream --------------------------------------------

// A DNS-over-TCP length callback that keeps, in the slot of the stream it is given, the octets it
// saw when it needed more: whenever it is given that slot again at the same position with at
// least as many octets, they must begin with the kept ones (the reassembly empties the slot
// whenever the stream's data start anew).
struct CKeptOctets : public CZuSegCallbackState
{
    int32_t pos = 0;
    std::string octets;
};
struct CKeptTally
{
    int slots = 0;    // calls given a slot
    int resumed = 0;  // calls that found their own octets kept
    int violated = 0; // calls that found other octets kept
};
CKeptTally g_kept;

int32_t KeepsWhatItSaw(const CZuPCO::CTransformer* t, const CZuBitString& stream, int32_t& pos)
{
    std::string data;
    for (UINT at = static_cast<UINT>(pos); at + 8 <= stream.GetLengthInBits(); at += 8)
        data += static_cast<char>(stream.GetBits(at, 8, 0));
    CZuSegCallbackSlot* slot = ZuSegCallbackStateSlot();
    if (slot) {
        ++g_kept.slots;
        if (const auto* k = dynamic_cast<const CKeptOctets*>(slot->get());
            k && k->pos == pos && data.size() >= k->octets.size())
            ++(data.compare(0, k->octets.size(), k->octets) == 0 ? g_kept.resumed : g_kept.violated);
    }
    const int32_t at = pos;
    const int32_t r = DnsOverTcpLength(t, stream, pos);
    if (r == 0 && slot) {
        auto k = std::make_unique<CKeptOctets>();
        k->pos = at;
        k->octets = data;
        *slot = std::move(k);
    }
    return r;
}

// Streams that wait, grow, are cut, restart after a gap and interleave with another stream never
// find another stream's or older data kept, and a stream that grows finds its own.
TEST(TcpStream, LengthCallbackKeepsStateOnlyForItsStreamsGrowingData)
{
    g_kept = {};
    CFixture fx(&KeepsWhatItSaw);
    const int64_t n1 = static_cast<int64_t>(q1.size());
    auto run = [&](int64_t seq, const std::string& data, int64_t sport, int32_t msg) {
        auto seg = fx.Segment(seq, data, sport, 53);
        return CFixture::Text(fx.Run(fx.tcpToApp.get(), seg.get(), msg));
    };
    // Grows over three segments, then the rest of the stream follows.
    EXPECT_EQ(run(100, q1.substr(0, 3), 40000, 0), "");
    EXPECT_EQ(run(103, q1.substr(3, 4), 40000, 1), "");
    EXPECT_EQ(run(107, q1.substr(7, 2), 40000, 2), "");
    // Another connection waits with data of its own in between.
    EXPECT_EQ(run(700, q2.substr(0, 5), 40001, 3), "");
    EXPECT_EQ(run(109, q1.substr(9) + q3.substr(0, 6), 40000, 4), q1);
    EXPECT_EQ(run(705, q2.substr(5), 40001, 5), q2);
    // The third query waits cut after its tenth octet; a gap then starts the stream afresh with
    // ten other octets.
    EXPECT_EQ(run(109 + n1 - 9 + 6, q3.substr(6, 4), 40000, 6), "");
    const int64_t after = 109 + n1 - 9 + static_cast<int64_t>(q3.size()) + 50;
    EXPECT_EQ(run(after, q1.substr(0, 10), 40000, 7), "");
    EXPECT_EQ(run(after + 10, q1.substr(10), 40000, 8), q1);
    EXPECT_GT(g_kept.slots, 0);
    EXPECT_GT(g_kept.resumed, 0) << "a growing stream finds its own kept octets";
    EXPECT_EQ(g_kept.violated, 0);
}

// ---- the per-message cache and replay ---------------------------------------------------------

TEST(PerMessage, SecondDecodingGivesTheSameSDUsAndLeavesTheState)
{
    CFixture fx;
    const std::string all = q1 + q2;
    auto a = fx.Segment(0, all.substr(0, q1.size() + 2));
    auto b = fx.Segment(static_cast<int64_t>(q1.size()) + 2, all.substr(q1.size() + 2));
    CZu1MsgReassCache m0, m1;
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), a.get(), 0, nullptr, &m0)), q1);
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), a.get(), 0, nullptr, &m0)), q1);
    const uint64_t bitsAfterFirst = fx.cache.GetPendingBits();
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), a.get(), 0, nullptr, &m0)), q1);
    EXPECT_EQ(fx.cache.GetPendingBits(), bitsAfterFirst);
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), b.get(), 1, nullptr, &m1)), q2);
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), b.get(), 1, nullptr, &m1)), q2);
    EXPECT_EQ(m1.m_nSeqStreamDeliveredComplete, 0); // q2 took data of an earlier piece
}

TEST(Replay, GivesTheLivePassSDUs)
{
    CFixture fx;
    const std::string all = q1 + q2 + q3;
    std::vector<std::pair<int64_t, std::string>> segs = {
        {0, all.substr(0, 3)},
        {3, all.substr(3, q1.size())},
        {0, all.substr(0, 3)},
        {static_cast<int64_t>(q1.size()) + 3, all.substr(q1.size() + 3)}};
    std::vector<CReassResult> results(segs.size());
    std::vector<std::string> live, replay;
    std::vector<bool> liveRetrans, replayRetrans;
    for (size_t k = 0; k < segs.size(); ++k) {
        auto s = fx.Segment(segs[k].first, segs[k].second);
        CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), s.get(), static_cast<int32_t>(k), &results[k]);
        live.push_back(CFixture::Text(out));
        liveRetrans.push_back(!out.retrans.IsEmpty());
    }
    for (size_t k = 0; k < segs.size(); ++k) {
        auto s = fx.Segment(segs[k].first, segs[k].second);
        CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), s.get(), static_cast<int32_t>(k), &results[k], nullptr, false);
        replay.push_back(CFixture::Text(out));
        replayRetrans.push_back(!out.retrans.IsEmpty());
    }
    EXPECT_EQ(live, (std::vector<std::string>{"", q1, "", q2 + "|" + q3}));
    EXPECT_EQ(replay, live);
    EXPECT_EQ(replayRetrans, liveRetrans);
    EXPECT_TRUE(liveRetrans[2]);
}

TEST(Replay, ReversedFragmentsGiveTheDatagram)
{
    CFixture fx;
    auto f2 = fx.Fragment(9, 0, 2, "CC");
    auto f1 = fx.Fragment(9, 1, 1, "BBBBBBBB");
    auto f0 = fx.Fragment(9, 1, 0, "AAAAAAAA");
    const CZuDV* order[] = {f2.get(), f1.get(), f0.get()};
    CReassResult results[3];
    for (int k = 0; k < 3; ++k)
        fx.Run(fx.ipToUpper.get(), order[k], k, &results[k]);
    EXPECT_TRUE(fx.Run(fx.ipToUpper.get(), order[0], 0, &results[0], nullptr, false).sdus.empty());
    EXPECT_EQ(CFixture::Text(fx.Run(fx.ipToUpper.get(), order[2], 2, &results[2], nullptr, false)),
              "AAAAAAAABBBBBBBBCC");
}

// What the SDUs of a reassembly are: their bytes, positions, numbers and anomalies, the
// retransmissions, and the reassembled-or-partial flag of a reassembly that gave SDUs. (The
// stretches an SDU came from are the decoding's to store; the flag of a piece kept for later is
// not looked at.)
std::string DescribeSDUs(const CZuReassembleOut& out)
{
    std::string s = "retrans " + std::to_string(out.retrans.GetSize());
    if (!out.sdus.empty()) s += " partial " + std::to_string(out.nReassembledOrPartial);
    for (const CZuReassembledSDU& sdu : out.sdus) {
        s += " {";
        for (const CZuBitString& part : sdu.parts)
            s += CFixture::Bytes(part) + "/" + std::to_string(part.GetLengthInBits());
        s += " @" + std::to_string(sdu.pos.nStart) + "-" + std::to_string(sdu.pos.nEnd) + " #" +
             std::to_string(sdu.nNumber) + " a" + std::to_string(sdu.nAnomaly) + "}";
    }
    return s;
}

// A TCP segment decoded four ways: live with the result record and the per-message cache, again
// with the per-message cache (a trial decode), replayed from the result record, and replayed from
// the result record loaded back from its stored blob.
struct CFourDecodings
{
    CFourDecodings(CFixture& fx, const CZuDV* seg, int32_t msg)
    {
        CZu1MsgReassCache perMsg;
        live = fx.Run(fx.tcpToApp.get(), seg, msg, &result, &perMsg);
        trial = fx.Run(fx.tcpToApp.get(), seg, msg, &result, &perMsg);
        replay = fx.Run(fx.tcpToApp.get(), seg, msg, &result, nullptr, false);
        ZuSaveReassResult(result, blob);
        CReassResult loaded;
        EXPECT_TRUE(ZuLoadReassResult(loaded, blob.data(), blob.size(), FALSE));
        stored = fx.Run(fx.tcpToApp.get(), seg, msg, &loaded, nullptr, false);
    }
    CReassResult result;
    std::vector<BYTE> blob;
    CZuReassembleOut live, trial, replay, stored;
};

// A segment that overlaps the stream's end by k octets (k = 1, a few, all but the segment's last
// octet; at the start of a record, inside one, and over a record boundary), after two segments
// that leave the stream at `first` octets (the overlapping one never starts where one of them
// does: that one would be a copy with other data). Each segment is decoded live with the result record and
// the per-message cache, decoded again with the per-message cache (a trial decode), and replayed
// from the result record, in memory and loaded from its stored blob: all four give the same
// SDUs, and the live ones are the records that the new data complete.
TEST(Replay, SegmentsOverlappingTheStreamsEndGiveTheLivePassSDUs)
{
    const std::string all = q1 + q2 + q3;
    const size_t n1 = q1.size(), n12 = q1.size() + q2.size();
    struct Case
    {
        size_t first;   // octets of the stream before the overlapping segment (in two segments)
        size_t overlap; // octets of the stream the segment brings again
        size_t fresh;   // new octets it brings
    };
    const Case cases[] = {
        {n1, 1, q2.size()},
        {n1, 3, q2.size() + 2},
        {n1, n1 - 1, 1},
        {5, 1, n1 - 5},
        {5, 4, n1 - 5},
        {5, 4, 1},
        {n1 + 3, 2, n12 - n1 - 3},
        {n1 + 3, n1 + 2, q2.size()},
        {n12 - 1, 7, 1},
        {n12, n12 - 1, q3.size()},
        {3, 1, all.size() - 3},
    };
    CZuDataTypeRegistry* const was = ZuGetCurrentRegistry();
    for (const Case& c : cases) {
        SCOPED_TRACE("first " + std::to_string(c.first) + " overlap " + std::to_string(c.overlap) + " fresh " +
                     std::to_string(c.fresh));
        ASSERT_LE(c.overlap, c.first);
        ASSERT_LE(c.first + c.fresh, all.size());
        CFixture fx;
        ZuSetCurrentRegistry(&fx.reg);
        const int64_t isn = 0xFFFFFFF0;
        const size_t head = c.first / 2;
        const size_t end = c.first + c.fresh;
        const std::vector<std::pair<size_t, size_t>> segs = {
            {0, head}, {head, c.first}, {c.first - c.overlap, end}, {end, all.size()}};
        std::string want;
        size_t delivered = 0;
        for (size_t k = 0; k < segs.size(); ++k) {
            const auto [from, to] = segs[k];
            if (from == to) continue;
            SCOPED_TRACE("segment " + std::to_string(k));
            auto seg = fx.Segment((isn + static_cast<int64_t>(from)) & 0xFFFFFFFF, all.substr(from, to - from));
            const CFourDecodings four(fx, seg.get(), static_cast<int32_t>(k));
            const CReassResult& result = four.result;
            const CZuReassembleOut &live = four.live, &trial = four.trial, &replay = four.replay, &stored = four.stored;
            const std::vector<BYTE>& blob = four.blob;
            EXPECT_EQ(blob.empty() ? 0 : blob[0], !result.HasOverlaps() ? (blob.empty() ? 0 : 7) : 8);
            // The records whose ends the stream has reached.
            std::string records;
            for (const size_t recordEnd : {n1, n12, all.size()})
                if (recordEnd > delivered && recordEnd <= to) {
                    if (!records.empty()) records += "|";
                    records += all.substr(delivered, recordEnd - delivered);
                    delivered = recordEnd;
                }
            EXPECT_EQ(CFixture::Text(live), records);
            EXPECT_EQ(DescribeSDUs(trial), DescribeSDUs(live));
            EXPECT_EQ(DescribeSDUs(replay), DescribeSDUs(live));
            EXPECT_EQ(DescribeSDUs(stored), DescribeSDUs(live));
            EXPECT_EQ(result.m_overlaps ? result.m_overlaps->size() : 0u, k == 2 && !records.empty() ? 1u : 0u);
        }
        EXPECT_EQ(delivered, all.size());
    }
    ZuSetCurrentRegistry(was);
}

// A length callback whose cut depends on state outside the stream: each record is as long as the
// next length of an outside queue says, and a record cut takes its length from the queue (as a
// response takes the oldest unanswered request). Live it notes the length with the piece
// ("pos=n;", by the record's place in the stream); decoding a piece from its records it takes the
// length noted there and leaves the queue alone.
struct COutsideLength
{
    static inline std::vector<int32_t> queue;
    static inline size_t used = 0;
    static inline int32_t kept = 0, recorded = 0;

    static int32_t Cut(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
    {
        int32_t n = used < queue.size() ? queue[used] : 1;
        const std::string at = std::to_string(pos) + "=";
        CZuSegCallbackNotes* notes = ZuSegCallbackNotes();
        if (notes && notes->pKept) {
            ++kept;
            const size_t f = notes->pKept->find(at);
            n = f == std::string::npos ? 1 : std::stoi(notes->pKept->substr(f + at.size()));
        } else if (notes && notes->pRecording && notes->pRecording->find(at) == std::string::npos) {
            ++recorded;
            *notes->pRecording += at + std::to_string(n) + ";";
        }
        if (static_cast<int64_t>(stream.GetLengthInBits()) - pos < n * 8) return 0;
        pos += n * 8;
        if (!notes || !notes->pKept) ++used;
        return 2;
    }
};

// A stream cut live while the outside queue moves on: decoded again from the per-message cache,
// replayed from the result record and from its stored blob, each piece gives the SDUs of its live
// decoding, from what the callback noted then, and the queue stays where the live decoding left
// it.
TEST(Replay, LengthCallbackCutsAsItDidLiveFromItsNotes)
{
    CZuDataTypeRegistry* const was = ZuGetCurrentRegistry();
    CFixture fx(&COutsideLength::Cut);
    ZuSetCurrentRegistry(&fx.reg);
    const std::string all = "aaabbbbccdddddeeef";
    const std::pair<size_t, size_t> segs[] = {{0, 5}, {5, 11}, {11, all.size()}};
    COutsideLength::queue = {3, 4, 2, 5, 3, 1};
    COutsideLength::used = 0;
    std::string live;
    for (size_t k = 0; k < std::size(segs); ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        const auto [from, to] = segs[k];
        auto seg = fx.Segment(static_cast<int64_t>(from), all.substr(from, to - from));
        CReassResult result;
        CZu1MsgReassCache perMsg;
        const int32_t msg = static_cast<int32_t>(k);
        COutsideLength::kept = COutsideLength::recorded = 0;
        const CZuReassembleOut first = fx.Run(fx.tcpToApp.get(), seg.get(), msg, &result, &perMsg);
        live += (live.empty() || first.sdus.empty() ? "" : "|") + CFixture::Text(first);
        EXPECT_GE(COutsideLength::recorded, static_cast<int32_t>(first.sdus.size()));
        EXPECT_EQ(COutsideLength::kept, 0);
        const size_t usedLive = COutsideLength::used;
        std::vector<BYTE> blob;
        ZuSaveReassResult(result, blob);
        CReassResult loaded;
        ASSERT_TRUE(ZuLoadReassResult(loaded, blob.data(), blob.size(), FALSE));
        EXPECT_EQ(loaded.m_callbackNotes, result.m_callbackNotes);
        const CZuReassembleOut trial = fx.Run(fx.tcpToApp.get(), seg.get(), msg, &result, &perMsg);
        const CZuReassembleOut replay = fx.Run(fx.tcpToApp.get(), seg.get(), msg, &result, nullptr, false);
        const CZuReassembleOut stored = fx.Run(fx.tcpToApp.get(), seg.get(), msg, &loaded, nullptr, false);
        EXPECT_EQ(DescribeSDUs(trial), DescribeSDUs(first));
        EXPECT_EQ(DescribeSDUs(replay), DescribeSDUs(first));
        EXPECT_EQ(DescribeSDUs(stored), DescribeSDUs(first));
        EXPECT_GT(COutsideLength::kept, 0);
        EXPECT_EQ(COutsideLength::used, usedLive);
    }
    EXPECT_EQ(live, "aaa|bbbb|cc|ddddd|eee|f");
    ZuSetCurrentRegistry(was);
}

// A TCP stream that loses data: segments missing from the capture (a gap) and segments that come
// later than those after them. Each case lists its segments as octet ranges of the stream and
// the messages each gives. After a gap the message in progress ends as partial, and the stream
// goes on where that message's length says it ends, or with the data after the gap when that
// length is not known; a late segment that fills the gap completes the messages in it (the stream
// joins in order when nothing after the gap went up yet); nothing is joined across a hole. Every
// segment is also decoded again with the per-message cache and replayed from its result record,
// in memory and from its stored blob: all give the live SDUs.
TEST(TcpStreamGaps, ResumeAfterGapsAndPlaceLateSegmentsBySequenceNumber)
{
    const std::string qa = Dns(0xAAAA, "alpha");
    const std::string qb = Dns(0xBBBB, "bravo-a-longer-message-in-the-middle-of-the-stream");
    const std::string qc = Dns(0xCCCC, "charlie");
    const std::string qd = Dns(0xDDDD, "delta");
    const std::string all = qa + qb + qc + qd;
    const size_t A = qa.size(), B = A + qb.size(), C = B + qc.size(), D = C + qd.size();
    struct Step
    {
        size_t from, to;
        std::string sdus;
        bool retrans = false;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"resumes where the message in progress ends, the late piece completes it",
         {{0, A + 4, qa}, {A + 10, C, qc}, {A + 4, A + 10, qb}, {C, D, qd}}},
        {"waits while the data after the gap belong to the message in progress",
         {{0, A + 3, qa}, {A + 6, A + 9, ""}, {A + 9, C, qc}, {A + 3, A + 6, qb}, {C, D, qd}}},
        {"a message end that its one octet does not tell: the data after the gap start afresh",
         {{0, A + 1, qa}, {B, C, qc}, {A + 1, B, qb}, {C, D, qd}}},
        {"a gap at a message boundary", {{0, A, qa}, {B, D, qc + "|" + qd}, {A, B, qb}}},
        {"data after the gap that start inside a message wait; the late piece joins both",
         {{0, A, qa}, {A + 4, C, ""}, {A, A + 4, qb + "|" + qc}, {C, D, qd}}},
        {"the late piece in two parts, the later one first",
         {{0, A, qa}, {A + 4, C, ""}, {A + 2, A + 4, ""}, {A, A + 2, qb + "|" + qc}, {C, D, qd}}},
        {"a late piece that brings data of the message before the gap again",
         {{0, A + 4, qa}, {A + 10, C, qc}, {A + 2, A + 10, qb}, {C, D, qd}}},
        {"the segment after the gap sent again",
         {{0, A + 4, qa}, {A + 10, C, qc}, {A + 10, C, "", true}, {A + 4, A + 10, qb}, {C, D, qd}}},
        {"a second gap gives up the first; the message in progress still tells where the stream goes on",
         {{0, A + 4, qa}, {A + 8, A + 12, ""}, {C, D, qd}, {B, C, qc}}},
        {"a segment inside the message in progress after the second gap",
         {{0, A + 4, qa}, {A + 8, A + 12, ""}, {A + 20, A + 30, ""}, {A + 30, D, qc + "|" + qd}}},
    };
    CZuDataTypeRegistry* const was = ZuGetCurrentRegistry();
    // Segments whose records keep a mark that their SDUs' data do not show.
    int marked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFixture fx;
        ZuSetCurrentRegistry(&fx.reg);
        const int64_t isn = 0xFFFFFFE0; // the stream passes 2^32 on the way
        for (size_t k = 0; k < c.steps.size(); ++k) {
            const Step& s = c.steps[k];
            SCOPED_TRACE("segment " + std::to_string(k) + " [" + std::to_string(s.from) + ", " + std::to_string(s.to) +
                         ")");
            auto seg = fx.Segment((isn + static_cast<int64_t>(s.from)) & 0xFFFFFFFF, all.substr(s.from, s.to - s.from));
            const CFourDecodings four(fx, seg.get(), static_cast<int32_t>(k));
            EXPECT_EQ(CFixture::Text(four.live), s.sdus);
            EXPECT_EQ(!four.live.retrans.IsEmpty(), s.retrans);
            for (const CZuReassembledSDU& sdu : four.live.sdus)
                EXPECT_EQ(sdu.nAnomaly, 0);
            // A decoding that takes a piece's SDUs from its records marks them as the live one
            // did, also where a message in progress ended as partial before a gap.
            EXPECT_EQ(DescribeSDUs(four.trial), DescribeSDUs(four.live));
            EXPECT_EQ(DescribeSDUs(four.replay), DescribeSDUs(four.live));
            EXPECT_EQ(DescribeSDUs(four.stored), DescribeSDUs(four.live));
            if (four.result.HasPartialMarks()) {
                EXPECT_EQ(four.live.nReassembledOrPartial, 1);
                ++marked;
            }
        }
    }
    EXPECT_GE(marked, 4);
    ZuSetCurrentRegistry(was);
}

// A late piece that brings data again that went up after the gap is an old segment, decoded
// alone (nothing is decoded twice); the gap stays open for a piece that fills it.
TEST(TcpStreamGaps, LatePieceIntoDataThatWentUpIsAnOldSegment)
{
    const std::string qa = Dns(0xAAAA, "alpha");
    const std::string qb = Dns(0xBBBB, "bravo-a-longer-message-in-the-middle-of-the-stream");
    const std::string qc = Dns(0xCCCC, "charlie");
    const std::string all = qa + qb + qc;
    const size_t A = qa.size(), B = A + qb.size(), C = B + qc.size();
    CFixture fx;
    RunSteps(fx, 7, {{0, all.substr(0, A + 4), qa}, {static_cast<int64_t>(A + 10), all.substr(A + 10), qc}});
    // The late segment covers the gap and the answer that went up after it: decoded alone from
    // its start (the tail of qb), it gives nothing, and the gap stays open.
    auto late = fx.Segment(7 + A + 4, all.substr(A + 4, C - A - 4));
    const CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), late.get(), 2);
    EXPECT_EQ(CFixture::Text(out), "");
    auto fill = fx.Segment(7 + A + 4, all.substr(A + 4, 6));
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), fill.get(), 3)), qb);
}

// ---- kinds without a data unit ------------------------------------------------------------

TEST(QuicStream, EveryFrameAtOnceWithRetransmissionAndOldFrames)
{
    CFixture fx;
    auto a = fx.Segment(0, "frame-a");
    auto b = fx.Segment(7, "frame-b");
    auto old = fx.Segment(3, "zz");
    CZuReassembleOut out = fx.Run(fx.quicToApp.get(), a.get(), 0);
    EXPECT_EQ(CFixture::Text(out), "frame-a");
    EXPECT_EQ(CFixture::Text(fx.Run(fx.quicToApp.get(), b.get(), 1)), "frame-b");
    EXPECT_EQ(fx.cache.GetStreamCount(), 1u); // kind 131 keeps its state
    out = fx.Run(fx.quicToApp.get(), a.get(), 2);
    EXPECT_TRUE(out.sdus.empty());
    EXPECT_EQ(out.retrans.GetSize(), 1);
    out = fx.Run(fx.quicToApp.get(), old.get(), 3);
    ASSERT_EQ(out.sdus.size(), 1u);
    EXPECT_EQ(out.sdus[0].nAnomaly, 1);
}

TEST(PlainCounters, KeepAliveIsOneBelowTheLast)
{
    // A sequenced rule without a data unit compares plain counters with the last one; its state
    // goes once an SDU completes (kind 9 has no keep-state bit).
    CFixture fx(&DnsOverTcpLength, 9, 0);
    RunSteps(fx, 0,
             {{10, q1.substr(0, 5), ""},
              {9, std::string(1, 'k'), ""}, // keep-alive
              {8, q2, q2, false, true},     // old: alone, marked
              {11, q1.substr(5), q1}});
    EXPECT_EQ(fx.cache.GetStreamCount(), 0u);
}

// ---- bounded memory ---------------------------------------------------------------------------

TEST(Caps, StreamPastItsCapIsDroppedAsPartial)
{
    CFixture fx;
    fx.cache.SetCaps(8 * 100, 8 * 1024, 100); // pending data and history count
    CZuTraceTail trace;
    // A query announcing 60000 octets never completes; its stream passes 100 octets.
    std::string big = Dns(1, std::string(100, 'x'));
    big[0] = static_cast<char>(0xEA);
    auto a = fx.Segment(0, big.substr(0, 40));
    auto b = fx.Segment(40, big.substr(40));
    fx.Run(fx.tcpToApp.get(), a.get(), 0);
    CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), b.get(), 1);
    EXPECT_EQ(out.nReassembledOrPartial, 1);
    EXPECT_EQ(fx.cache.GetStreamCount(), 0u);
    EXPECT_EQ(fx.cache.GetDroppedCount(), 1u);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("more than its cap").size(), 1u);
    }
}

TEST(Caps, LeastRecentlyUsedStreamsGoFirst)
{
    CFixture fx;
    fx.cache.SetCaps(8 * 1024, 8 * 1024, 3);
    std::vector<std::unique_ptr<CZuDV>> segs;
    for (int port = 1; port <= 5; ++port) {
        segs.push_back(fx.Segment(0, q1.substr(0, 4), 1000 + port, 53));
        fx.Run(fx.tcpToApp.get(), segs.back().get(), port);
    }
    EXPECT_EQ(fx.cache.GetStreamCount(), 3u);
    EXPECT_EQ(fx.cache.GetDroppedCount(), 2u);
    // Stream 5 is still there: its rest completes the query.
    auto rest = fx.Segment(4, q1.substr(4), 1005, 53);
    EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), rest.get(), 9)), q1);
}

// ---- stream states that ended or stayed idle -------------------------------------------------

// A segment of a bounds table: when it comes (seconds of capture time), its sequence offset and
// data, and whether it ends its stream.
struct TimedSegment
{
    double at;
    int64_t seq;
    std::string data;
    bool last = false;
};
struct BoundsCase
{
    const char* name;
    std::vector<TimedSegment> segments;
    // Whether the stream still has its state at these times after the segments.
    std::vector<std::pair<double, bool>> kept;
};

class StreamBounds : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P(StreamBounds, EndedAndIdleStreamsGoAfterTheirBounds)
{
    const BoundsCase& c = GetParam();
    CFixture fx;
    std::vector<std::unique_ptr<CZuDV>> segs;
    int32_t msg = 0;
    for (const TimedSegment& s : c.segments) {
        if (s.last) fx.lastSeqs.push_back(s.seq);
        fx.cache.AdvanceClock(s.at);
        segs.push_back(fx.Segment(s.seq, s.data));
        fx.Run(fx.tcpToApp.get(), segs.back().get(), msg++);
    }
    for (const auto& [at, kept] : c.kept) {
        fx.cache.AdvanceClock(at);
        EXPECT_EQ(fx.cache.GetStreamCount(), kept ? 1u : 0u) << "at " << at;
    }
    EXPECT_EQ(fx.cache.GetDroppedCount(), 0u); // let go by their bounds, not dropped by the caps
}

const int64_t n1 = static_cast<int64_t>(q1.size());
const double kEnded = CZuReassCache::kEndedStreamSeconds;
const double kIdle = CZuReassCache::kIdleStreamSeconds;

INSTANTIATE_TEST_SUITE_P(
    Table, StreamBounds,
    ::testing::Values(
        BoundsCase{"Ended", {{0, 0, q1}, {1, n1, "", true}}, {{1 + kEnded - 1, true}, {1 + kEnded + 1, false}}},
        BoundsCase{"EndedByTheirLastData", {{0, 0, q1, true}}, {{kEnded + 1, false}}},
        BoundsCase{"OpenAndIdle", {{0, 0, q1}}, {{kEnded + 2, true}, {kIdle - 1, true}, {kIdle + 1, false}}},
        BoundsCase{"KeptByUse", {{0, 0, q1}, {kIdle - 10, n1, q2}}, {{kIdle + 1, true}, {2 * kIdle, false}}},
        BoundsCase{"WaitingForData", {{0, 0, q1.substr(0, 4)}}, {{10 * kIdle, true}}},
        BoundsCase{"EndedWithDataPending", {{0, 0, q1.substr(0, 4)}, {1, 4, "", true}}, {{kEnded + 2, false}}},
        BoundsCase{"OpenedAgainByNewData",
                   {{0, 0, q1}, {1, n1, q2, true}, {2, n1 + static_cast<int64_t>(q2.size()), q3}},
                   {{kEnded + 3, true}, {kIdle + 3, false}}}),
    [](const ::testing::TestParamInfo<BoundsCase>& i) { return std::string(i.param.name); });

TEST(StreamBounds, RetransmissionAfterTheEndIsToldWhileTheStateLasts)
{
    CFixture fx;
    fx.lastSeqs.push_back(n1);
    auto first = fx.Segment(0, q1);
    auto fin = fx.Segment(n1, "");
    auto again = fx.Segment(0, q1);
    fx.Run(fx.tcpToApp.get(), first.get(), 0);
    fx.cache.AdvanceClock(1);
    fx.Run(fx.tcpToApp.get(), fin.get(), 1);
    fx.cache.AdvanceClock(1 + kEnded - 5);
    CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), again.get(), 2);
    EXPECT_FALSE(out.retrans.IsEmpty());
    EXPECT_EQ(CFixture::Text(out), "");
    // The retransmission used the state: it lasts the bound again from there.
    fx.cache.AdvanceClock(1 + 2 * kEnded - 10);
    EXPECT_EQ(fx.cache.GetStreamCount(), 1u);
    fx.cache.AdvanceClock(1 + 3 * kEnded);
    EXPECT_EQ(fx.cache.GetStreamCount(), 0u);
    EXPECT_EQ(fx.cache.GetExpiredCount(), 1u);
}

TEST(StreamBounds, EndedStreamsGoWhateverTheOpenStreamsBesideThem)
{
    CFixture fx;
    std::vector<std::unique_ptr<CZuDV>> segs;
    int32_t msg = 0;
    const auto run = [&](double at, int64_t seq, const std::string& data, int64_t port) {
        fx.cache.AdvanceClock(at);
        segs.push_back(fx.Segment(seq, data, port));
        fx.Run(fx.tcpToApp.get(), segs.back().get(), msg++);
    };
    fx.lastSeqs.push_back(n1);
    // Open streams used before, between and after the ended ones (ports 1 to 3, 5), ended ones
    // (ports 4 and 6): the ended go a minute after their last use, the open ones stay.
    run(0, 0, q1, 1);
    run(1, 0, q1, 4);
    run(2, 0, q1, 2);
    run(3, n1, "", 4);
    run(4, 0, q1, 6);
    run(5, 0, q1, 3);
    run(6, n1, "", 6);
    run(7, 0, q1, 5);
    fx.cache.AdvanceClock(3 + kEnded - 0.5);
    EXPECT_EQ(fx.cache.GetStreamCount(), 6u);
    fx.cache.AdvanceClock(3 + kEnded + 2);
    EXPECT_EQ(fx.cache.GetStreamCount(), 5u);
    fx.cache.AdvanceClock(6 + kEnded + 2);
    EXPECT_EQ(fx.cache.GetStreamCount(), 4u);
    EXPECT_EQ(fx.cache.GetExpiredCount(), 2u);
    // The open streams still know where they are: their next queries join on.
    for (const int64_t port : {1, 2, 3, 5}) {
        auto next = fx.Segment(n1, q2, port);
        EXPECT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), next.get(), msg++)), q2) << port;
    }
}

TEST(StreamBounds, ACacheWithoutTimeKeepsEveryState)
{
    CFixture fx;
    fx.lastSeqs.push_back(n1);
    auto first = fx.Segment(0, q1);
    auto fin = fx.Segment(n1, "");
    fx.Run(fx.tcpToApp.get(), first.get(), 0);
    fx.Run(fx.tcpToApp.get(), fin.get(), 1);
    fx.cache.AdvanceClock(0);
    fx.cache.AdvanceClock(-1e9);
    EXPECT_EQ(fx.cache.GetStreamCount(), 1u);
}

TEST(SegPositions, ClipTable)
{
    const CZuSegPositions positions = {{0, 0, 1, 0, 0, 80}, {0, 0, 2, 0, 80, 40}, {0, 0, 3, 0, 120, 16}};
    struct Row
    {
        int32_t from, to;
        CZuSegPositions expected;
    };
    const Row rows[] = {{0, -1, positions},
                        {80, 120, {{0, 0, 2, 0, 0, 40}}},
                        {40, 100, {{0, 0, 1, 0, 0, 40}, {0, 0, 2, 20, 40, 20}}},
                        {130, -1, {{0, 0, 3, 0, 0, 6}}},
                        {0, 0, {}}};
    for (const Row& r : rows) {
        CZuSegPositions out;
        ClipSegPositions(positions, r.from, r.to, out);
        EXPECT_EQ(out, r.expected) << r.from << ".." << r.to;
    }
}

} // namespace

// ---- kind bits on a rule without a length callback ------------------------------------------

struct KindStep
{
    int64_t seq;
    int marks; // 1 first segment, 2 last segment
    std::string data;
    std::string sdu;
    bool retrans = false;
};

struct KindCase
{
    const char* name;
    int32_t kind;
    std::vector<KindStep> steps;
};

class KindBits : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(KindBits, Table)
{
    const KindCase& c = GetParam();
    CFixture fx;
    // Member 1 ("dport") carries the marks.
    CFnDC first{[](const CZuDV* h) { return (FieldAt(h, 1) & 1) != 0; }};
    CFnDC last{[](const CZuDV* h) {
        if (const CZuBitString* data = CZuDVRef(h, 1).AsBitString()) // the collected data (kind 0x40)
            return data->GetLengthInBytes() > 0 && data->GetOctetAt(data->GetLengthInBytes() - 1) == '!';
        return (FieldAt(h, 1) & 2) != 0;
    }};
    CArrayEx<CZuSegRules> rules;
    rules.Add(CZuSegRules(&fx.always, &first, &last, CZuValPath("seq"), c.kind, CZuValPath("sport")));
    CZuPCO* k =
        fx.reg.AddPCO("test", CZuIdentified("K"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, rules, {});
    CZuPCO::CTransformer t(k, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                           CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr,
                           CZuBitString(), nullptr);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const KindStep& s = c.steps[i];
        auto seg = fx.Segment(s.seq, s.data, 7, s.marks);
        CZuReassembleOut out = fx.Run(&t, seg.get(), static_cast<int32_t>(i));
        EXPECT_EQ(CFixture::Text(out), s.sdu) << "step " << i;
        EXPECT_EQ(!out.retrans.IsEmpty(), s.retrans) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindBits,
    ::testing::Values(
        KindCase{"JoinedInArrivalOrder", 0, {{9, 1, "a", ""}, {3, 0, "b", ""}, {7, 2, "c", "abc"}}},
        KindCase{"SequencedSpansAGap", 1, {{1, 1, "a", ""}, {2, 0, "b", ""}, {4, 0, "c", ""}, {5, 2, "d", "abcd"}}},
        KindCase{"GapRestart", 0x21, {{1, 1, "a", ""}, {2, 0, "b", ""}, {4, 0, "c", ""}, {5, 2, "d", "cd"}}},
        KindCase{"FirstSegmentRestarts", 1, {{1, 1, "a", ""}, {2, 1, "b", ""}, {3, 2, "c", "bc"}}},
        KindCase{"LastOnData", 0x40, {{1, 2, "ab", ""}, {2, 0, "c!", "abc!"}}},
        KindCase{"Descending", 0x05, {{10, 1, "a", ""}, {9, 2, "b", "ab"}}},
        KindCase{"Reorder", 0x11, {{3, 2, "c", ""}, {1, 1, "a", ""}, {2, 0, "b", "abc"}}},
        KindCase{"ReorderRetransmission", 0x11, {{1, 1, "a", ""}, {1, 1, "a", "", true}, {2, 2, "b", "ab"}}},
        KindCase{"EmptyInHistory", 0x83, {{1, 3, "a", "a"}, {2, 0, "", ""}, {2, 0, "", "", true}}},
        KindCase{"EmptyNotInHistory", 0x03, {{1, 3, "a", "a"}, {2, 0, "", ""}, {2, 0, "", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Positions, SDUsKeepTheirPlaceInTheMessage)
{
    // The data of each segment lie at bit 160 of its message; the caller adds 8 bits.
    CFixture fx;
    const std::string all = q1 + q2;
    const size_t cut = q1.size() + 3;
    auto a = fx.Segment(0, all.substr(0, cut));
    auto b = fx.Segment(static_cast<int64_t>(cut), all.substr(cut));
    for (CZuDV* seg : {a.get(), b.get()}) {
        CZuDV* data = CZuDVRef(seg, 0).GetSubValByName("data").GetVal();
        data->SetEncPos(
            CZuDV::EncPos(160, 160 + static_cast<int32_t>(CZuDVRef(data, 1).AsBitString()->GetLengthInBits()) - 1));
    }
    auto run = [&](const CZuDV* seg, int32_t msg) {
        CZuReassembleIn in;
        in.pLower = seg;
        in.pCache = &fx.cache;
        in.nMsgNum = msg;
        in.nStartOffset = 8;
        in.dwDecodeFlags = ZU_DECODE_RECORD_SEGPOS;
        CZuReassembleOut out;
        fx.tcpToApp->Reassemble(in, out);
        return out;
    };
    CZuReassembleOut first = run(a.get(), 0);
    ASSERT_EQ(first.sdus.size(), 1u);
    EXPECT_EQ(first.sdus[0].pos.nStart, 168);
    EXPECT_EQ(first.sdus[0].pos.nEnd, 168 + static_cast<int32_t>(q1.size()) * 8 - 1);
    CZuReassembleOut second = run(b.get(), 1);
    ASSERT_EQ(second.sdus.size(), 1u);
    // q2 began 3 octets before the second segment's data.
    EXPECT_EQ(second.sdus[0].pos.nStart, 168 - 24);
    ASSERT_EQ(second.sdus[0].segPositions.size(), 2u);
    EXPECT_EQ(second.sdus[0].segPositions[0].nMsgNum, 0);
    EXPECT_EQ(second.sdus[0].segPositions[0].nLength, 24);
    EXPECT_EQ(second.sdus[0].segPositions[1].nMsgNum, 1);
    EXPECT_EQ(second.sdus[0].segPositions[1].nOffsetInSDU, 24);
    EXPECT_EQ(second.nReassembledOrPartial, 1);
}

// ---- many streams and many records per message, against the records sent -----------------

// Random DNS-over-TCP streams cut at random places; each message carries the next segment of
// one to three streams (one per-message cache for all of them) and is decoded twice. Every
// decoding must give exactly the records that the segment completes, in order, and the second
// decoding must leave the stream states alone.
TEST(PerMessage, RandomStreamsGiveTheirRecordsOnEveryDecoding)
{
    std::mt19937 rng(20261228);
    for (int round = 0; round < 40; ++round) {
        CFixture fx;
        const int streams = 1 + static_cast<int>(rng() % 4);
        struct CStream
        {
            std::string bytes;
            std::vector<size_t> recordEnds; // where each record ends in bytes
            std::vector<size_t> cuts;       // segment ends
            size_t next = 0;                // next segment
            size_t delivered = 0;           // records given so far
        };
        std::vector<CStream> all(static_cast<size_t>(streams));
        for (CStream& s : all) {
            const int records = 1 + static_cast<int>(rng() % 12);
            for (int r = 0; r < records; ++r) {
                std::string body(static_cast<size_t>(rng() % 40), '\0');
                for (char& c : body)
                    c = static_cast<char>(rng());
                s.bytes += Dns(static_cast<uint16_t>(rng()), body);
                s.recordEnds.push_back(s.bytes.size());
            }
            for (size_t at = 0; at < s.bytes.size();) {
                at = std::min(s.bytes.size(), at + 1 + rng() % 60);
                s.cuts.push_back(at);
            }
        }
        const int64_t isn = static_cast<int64_t>(rng() & 0xFFFFFFFF);
        for (int32_t msg = 0;; ++msg) {
            std::vector<size_t> these;
            for (size_t k = 0; k < all.size(); ++k)
                if (all[k].next < all[k].cuts.size() && (these.empty() || rng() % 2)) these.push_back(k);
            if (these.empty()) break;
            CZu1MsgReassCache perMsg;
            for (size_t k : these) {
                CStream& s = all[k];
                const size_t from = s.next ? s.cuts[s.next - 1] : 0;
                const size_t to = s.cuts[s.next++];
                auto seg = fx.Segment((isn + static_cast<int64_t>(from)) & 0xFFFFFFFF, s.bytes.substr(from, to - from),
                                      40000 + static_cast<int64_t>(k));
                std::string want;
                while (s.delivered < s.recordEnds.size() && s.recordEnds[s.delivered] <= to) {
                    const size_t start = s.delivered ? s.recordEnds[s.delivered - 1] : 0;
                    if (!want.empty()) want += "|";
                    want += s.bytes.substr(start, s.recordEnds[s.delivered] - start);
                    ++s.delivered;
                }
                const std::string first = CFixture::Text(fx.Run(fx.tcpToApp.get(), seg.get(), msg, nullptr, &perMsg));
                ASSERT_EQ(first, want) << "round " << round << " message " << msg << " stream " << k;
                const uint64_t bits = fx.cache.GetPendingBits();
                ASSERT_EQ(CFixture::Text(fx.Run(fx.tcpToApp.get(), seg.get(), msg, nullptr, &perMsg)), want)
                    << "round " << round << " message " << msg << " stream " << k << " (again)";
                ASSERT_EQ(fx.cache.GetPendingBits(), bits);
            }
        }
        for (const CStream& s : all)
            EXPECT_EQ(s.delivered, s.recordEnds.size());
    }
}

// Random DNS-over-TCP streams against a model of what the receiver has: each message is the next
// segment, a copy of one of the last segments kept (a retransmission: no SDUs) or a segment that
// starts inside the last one and runs past the stream's end (only its new data join). Every
// message is decoded twice with one per-message cache; both decodings give exactly the records
// that the new data complete. The kept pieces are what the copies are compared with, so bits that
// did not stay as they were would show as anomalies or lost records.
TEST(TcpStream, RandomCopiesAndOverlapsGiveTheModelsRecords)
{
    std::mt19937 rng(1228);
    for (int round = 0; round < 60; ++round) {
        CFixture fx;
        std::string bytes;
        std::vector<size_t> recordEnds;
        const int records = 1 + static_cast<int>(rng() % 10);
        for (int r = 0; r < records; ++r) {
            std::string body(static_cast<size_t>(rng() % 50), '\0');
            for (char& c : body)
                c = static_cast<char>(rng());
            bytes += Dns(static_cast<uint16_t>(rng()), body);
            recordEnds.push_back(bytes.size());
        }
        const int64_t isn = static_cast<int64_t>(rng() & 0xFFFFFFFF);
        // The model: the pieces the stream keeps (start, data), the end of the data received and
        // the records given so far.
        std::vector<std::pair<size_t, std::string>> kept;
        size_t end = 0;
        size_t delivered = 0;
        for (int32_t msg = 0; end < bytes.size(); ++msg) {
            const unsigned what = kept.empty() ? 0 : rng() % 4;
            size_t from = end;
            size_t to = std::min(bytes.size(), end + 1 + rng() % 45);
            bool copy = false;
            if (what == 1) {
                const auto& [at, data] = kept[kept.size() - 1 - rng() % std::min<size_t>(kept.size(), 3)];
                from = at;
                to = at + data.size();
                copy = true;
            } else if (what == 2 && kept.back().second.size() > 1) {
                from = kept.back().first + 1 + rng() % (kept.back().second.size() - 1);
            }
            auto seg = fx.Segment((isn + static_cast<int64_t>(from)) & 0xFFFFFFFF, bytes.substr(from, to - from));
            std::string want;
            if (!copy) {
                kept.emplace_back(end, bytes.substr(end, to - end));
                end = to;
                while (delivered < recordEnds.size() && recordEnds[delivered] <= end) {
                    const size_t start = delivered ? recordEnds[delivered - 1] : 0;
                    if (!want.empty()) want += "|";
                    want += bytes.substr(start, recordEnds[delivered] - start);
                    ++delivered;
                }
            }
            CZu1MsgReassCache perMsg;
            for (int pass = 0; pass < 2; ++pass) {
                const CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), seg.get(), msg, nullptr, &perMsg);
                ASSERT_EQ(CFixture::Text(out), want) << "round " << round << " message " << msg << " pass " << pass;
                EXPECT_EQ(!out.retrans.IsEmpty(), copy) << "round " << round << " message " << msg;
                for (const CZuReassembledSDU& sdu : out.sdus)
                    EXPECT_EQ(sdu.nAnomaly, 0) << "round " << round << " message " << msg;
            }
        }
        EXPECT_EQ(delivered, recordEnds.size()) << "round " << round;
    }
}

// Many DNS-over-TCP streams at once, their segments in a random interleaving, through one cache:
// every segment gives exactly the records it completes in its own stream, and every stream
// keeps its state (its next sequence number) to the end. The same run with the thread's block
// lists off (every state, key and list from the heap) gives the same transcript.
TEST(TcpStream, ManyInterleavedStreamsKeepTheirStatesApart)
{
    auto run = [](uint32_t seed) {
        std::mt19937 rng(seed);
        CFixture fx;
        struct CStream
        {
            std::string bytes;
            std::vector<size_t> recordEnds;
            size_t end = 0;
            size_t delivered = 0;
        };
        std::vector<CStream> all(48);
        for (CStream& s : all)
            for (int r = 1 + static_cast<int>(rng() % 6); r > 0; --r) {
                std::string body(static_cast<size_t>(rng() % 30), static_cast<char>(rng()));
                s.bytes += Dns(static_cast<uint16_t>(rng()), body);
                s.recordEnds.push_back(s.bytes.size());
            }
        std::string transcript;
        size_t started = 0;
        for (int32_t msg = 0;; ++msg) {
            std::vector<size_t> open;
            for (size_t k = 0; k < all.size(); ++k)
                if (all[k].end < all[k].bytes.size()) open.push_back(k);
            if (open.empty()) break;
            const size_t k = open[rng() % open.size()];
            CStream& s = all[k];
            started += s.end == 0;
            const size_t to = std::min(s.bytes.size(), s.end + 1 + rng() % 25);
            auto seg = fx.Segment(static_cast<int64_t>(k) << 20 | static_cast<int64_t>(s.end),
                                  s.bytes.substr(s.end, to - s.end), 1000 + static_cast<int64_t>(k));
            std::string want;
            for (s.end = to; s.delivered < s.recordEnds.size() && s.recordEnds[s.delivered] <= to; ++s.delivered) {
                const size_t start = s.delivered ? s.recordEnds[s.delivered - 1] : 0;
                if (!want.empty()) want += "|";
                want += s.bytes.substr(start, s.recordEnds[s.delivered] - start);
            }
            const std::string got = CFixture::Text(fx.Run(fx.tcpToApp.get(), seg.get(), msg));
            EXPECT_EQ(got, want) << "seed " << seed << " message " << msg << " stream " << k;
            EXPECT_EQ(fx.cache.GetStreamCount(), started) << "seed " << seed << " message " << msg;
            transcript += std::to_string(k) + ":" + got + "\n";
        }
        return transcript;
    };
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const std::string pooled = run(seed);
        const stacktest::CHeapBlocks off;
        EXPECT_EQ(run(seed), pooled) << "seed " << seed;
    }
}

// The per-message cache against a plain model on random keys: the same stream (equal keys made
// anew) always finds the same records, other streams (another integer, another owner, other
// components, another count) never do, and stored records read back as stored.
TEST(PerMessage, CacheFindsWhatAModelFinds)
{
    CFixture fx;
    std::mt19937 rng(7);
    std::vector<std::unique_ptr<CZuDV>> values;
    for (int i = 0; i < 6; ++i) {
        values.push_back(ZuNewDV(&fx.u16, 0));
        CZuDVRef(values.back().get(), 1).SetVal(i % 3); // equal numbers in distinct values
        values.push_back(ZuNewDV(&fx.octets, 0));
        *CZuDVRef(values.back().get(), 1).AsBitString() = CZuBitString(i % 2 ? "ab" : "cd", 2);
    }
    const CZuPCO::CTransformer::CSDUCacheKey keys[] = {fx.tcpToApp->GetSDUCacheKey(), fx.ipToUpper->GetSDUCacheKey()};
    for (int round = 0; round < 200; ++round) {
        CZu1MsgReassCache cache;
        // Model: (owner, integer, component texts) -> the record's text.
        std::map<std::tuple<int, int32_t, std::vector<std::string>>, std::string> model;
        for (int step = 0; step < 12; ++step) {
            const int k = static_cast<int>(rng() % 2);
            const int32_t key = static_cast<int32_t>(rng() % 2);
            CZuSegStream stream;
            stream.Reset(key);
            std::vector<std::string> shape;
            const size_t count = rng() % 3;
            for (size_t c = 0; c < count; ++c) {
                const CZuDV* v = values[rng() % values.size()].get();
                stream.AddComponent(v);
                shape.push_back(v->GetDTD() == &fx.u16 ? std::to_string(CZuDVRef(v, 1).GetVal64())
                                                       : "s" + CFixture::Bytes(*CZuDVRef(v, 1).AsBitString()));
            }
            const auto m = model.find({k, key, shape});
            CZu1MsgReassCache::CPerSegSDUCache* found = cache.Find(keys[k], stream);
            ASSERT_EQ(found != nullptr, m != model.end()) << round << "/" << step;
            const CZuSDUIdxInMsg idx{static_cast<int32_t>(rng() % 3), 0};
            if (found) {
                CZu1MsgReassCache::CPerSegSDUCache1* rec = found->data.Find(CZuSDUIdxInMsg{-5, -5});
                EXPECT_EQ(rec, nullptr);
                rec = found->data.Find(CZuSDUIdxInMsg{0, 0});
                ASSERT_NE(rec, nullptr);
                EXPECT_EQ(CFixture::Bytes(rec->prefix), m->second);
                EXPECT_EQ(&cache.FindOrAdd(keys[k], stream), found);
            }
            const std::string text = std::to_string(round) + "-" + std::to_string(step);
            cache.Store(keys[k], stream, CZuSDUIdxInMsg{0, 0},
                        CZu1MsgReassCache::CPerSegSDUCache1{
                            CZuBitString(text.data(), static_cast<int>(text.size())), CZuBitString(), {}});
            cache.FindOrAdd(keys[k], stream).retransFlags[idx] = step;
            model[{k, key, shape}] = text;
            CZu1MsgReassCache::CPerSegSDUCache* now = cache.Find(keys[k], stream);
            ASSERT_NE(now, nullptr);
            ASSERT_NE(now->retransFlags.Find(idx), nullptr);
            EXPECT_EQ(*now->retransFlags.Find(idx), step);
            EXPECT_EQ(CFixture::Bytes(now->data.Find(CZuSDUIdxInMsg{0, 0})->prefix), text);
        }
        // Every stream of the model still finds its last record.
        for (const auto& [id, text] : model) {
            CZuSegStream stream;
            stream.Reset(std::get<1>(id));
            for (const std::string& s : std::get<2>(id))
                for (const auto& v : values) {
                    const std::string t = v->GetDTD() == &fx.u16
                                              ? std::to_string(CZuDVRef(v.get(), 1).GetVal64())
                                              : "s" + CFixture::Bytes(*CZuDVRef(v.get(), 1).AsBitString());
                    if (t == s) {
                        stream.AddComponent(v.get());
                        break;
                    }
                }
            CZu1MsgReassCache::CPerSegSDUCache* found = cache.Find(keys[std::get<0>(id)], stream);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(CFixture::Bytes(found->data.Find(CZuSDUIdxInMsg{0, 0})->prefix), text);
        }
    }
}

namespace {

// A state that a piece makes for a stream without one joins the cache only when the stream
// keeps it; when the cache has no room, the state joins at once and the least recently used
// stream goes. The two ways must leave the same states: the same random pieces run through a
// cache with room and through one that is kept full of idle streams (one of which goes for each
// state added) give the same SDUs, flags, pending bits and live streams, step by step, for rules
// of every kind and for a length callback with and without sequence numbers.
TEST(TcpStream, StatesMadeApartMatchStatesAddedAtOnce)
{
    struct CSetUp
    {
        int32_t kind;
        bool callback;
    };
    const CSetUp setUps[] = {{0, false},    {0x01, false}, {0x02, false}, {0x03, false}, {0x21, false},
                             {0x40, false}, {0x11, false}, {0x83, false}, {0x09, true},  {0x00, true}};
    for (const CSetUp& setUp : setUps)
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            std::mt19937 rng(seed * 7919 + static_cast<uint32_t>(setUp.kind));
            CFixture roomy(&DnsOverTcpLength, setUp.kind, 8), full(&DnsOverTcpLength, setUp.kind, 8);
            CFnDC first{[](const CZuDV* h) { return (FieldAt(h, 1) & 1) != 0; }};
            CFnDC last{[](const CZuDV* h) {
                if (const CZuBitString* data = CZuDVRef(h, 1).AsBitString())
                    return data->GetLengthInBytes() > 0 && data->GetOctetAt(data->GetLengthInBytes() - 1) == '!';
                return (FieldAt(h, 1) & 2) != 0;
            }};
            auto transformerOf = [&](CFixture& fx) -> std::unique_ptr<CZuPCO::CTransformer> {
                if (setUp.callback) return nullptr;
                CArrayEx<CZuSegRules> rules;
                rules.Add(CZuSegRules(&fx.always, &first, &last, CZuValPath("seq"), setUp.kind, CZuValPath("sport")));
                CZuPCO* k = fx.reg.AddPCO("test", CZuIdentified("K"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {},
                                          nullptr, rules, {});
                return std::make_unique<CZuPCO::CTransformer>(
                    k, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                    CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr,
                    CZuBitString(), nullptr);
            };
            std::unique_ptr<CZuPCO::CTransformer> ownA = transformerOf(roomy), ownB = transformerOf(full);
            const CZuPCO::CTransformer* a = ownA ? ownA.get() : roomy.tcpToApp.get();
            const CZuPCO::CTransformer* b = ownB ? ownB.get() : full.tcpToApp.get();
            // The idle streams: their own stream integers, older than every stream of the pieces.
            constexpr size_t kIdle = 300;
            for (int32_t i = 0; i < static_cast<int32_t>(kIdle); ++i) {
                CZuSegStream idle;
                idle.Reset(5000 + i);
                full.cache.FindOrAdd(b->GetSDUCacheKey(), idle);
            }
            std::vector<int64_t> next(4, 0);
            for (int32_t msg = 0; msg < 120; ++msg) {
                const size_t s = rng() % next.size();
                std::string data(static_cast<size_t>(rng() % 6), '\0');
                for (char& c : data)
                    c = "ab!\x01\x02"[rng() % 5];
                if (setUp.callback && rng() % 2)
                    data = Dns(static_cast<uint16_t>(rng()), data).substr(0, 2 + rng() % 6);
                // Mostly the next number; sometimes an old, repeated or later one.
                const unsigned jump = rng() % 8;
                const int64_t seq = jump == 0 ? next[s] - 1 - rng() % 3 : jump == 1 ? next[s] + 1 + rng() % 3 : next[s];
                next[s] = std::max<int64_t>(next[s], seq + (setUp.callback ? static_cast<int64_t>(data.size()) : 1));
                const int64_t marks = rng() % 4;
                auto segA = roomy.Segment(seq & 0xFFFFFFFF, data, 40000 + static_cast<int64_t>(s), marks);
                auto segB = full.Segment(seq & 0xFFFFFFFF, data, 40000 + static_cast<int64_t>(s), marks);
                full.cache.SetCaps(CZuReassCache::kMaxPendingBitsPerStream, CZuReassCache::kMaxPendingBitsPerCache,
                                   full.cache.GetStreamCount());
                const CZuReassembleOut outA = roomy.Run(a, segA.get(), msg);
                const CZuReassembleOut outB = full.Run(b, segB.get(), msg);
                const std::string where = "kind " + std::to_string(setUp.kind) + (setUp.callback ? " callback" : "") +
                                          " seed " + std::to_string(seed) + " message " + std::to_string(msg);
                ASSERT_EQ(CFixture::Text(outA), CFixture::Text(outB)) << where;
                ASSERT_EQ(outA.retrans.GetSize(), outB.retrans.GetSize()) << where;
                ASSERT_EQ(outA.nReassembledOrPartial, outB.nReassembledOrPartial) << where;
                for (size_t i = 0; i < outA.sdus.size(); ++i) {
                    EXPECT_EQ(outA.sdus[i].nAnomaly, outB.sdus[i].nAnomaly) << where;
                    EXPECT_EQ(outA.sdus[i].segPositions, outB.sdus[i].segPositions) << where;
                }
                ASSERT_EQ(roomy.cache.GetPendingBits(), full.cache.GetPendingBits()) << where;
                ASSERT_LE(full.cache.GetDroppedCount(), kIdle) << where;
                ASSERT_EQ(roomy.cache.GetStreamCount() + kIdle - full.cache.GetDroppedCount(),
                          full.cache.GetStreamCount())
                    << where;
                EXPECT_EQ(roomy.cache.GetDroppedCount(), 0u) << where;
            }
            EXPECT_GT(full.cache.GetDroppedCount(), 0u) << "kind " << setUp.kind << " seed " << seed;
        }
}

// Copies of a key that owns its components share its clones: they equal the look-up key, hash
// as it does and stay whole when the key they were copied from is gone; records stored in a
// per-message cache under such a copy are found by look-up keys made anew.
TEST(PerMessage, RecordsStoredUnderASharedKeyOutliveItsSource)
{
    CFixture fx;
    std::mt19937 rng(4242);
    const CZuPCO::CTransformer::CSDUCacheKey key = fx.tcpToApp->GetSDUCacheKey();
    for (int round = 0; round < 100; ++round) {
        std::vector<std::unique_ptr<CZuDV>> values;
        CZuSegStream lookUp;
        lookUp.Reset(static_cast<int32_t>(rng() % 3));
        for (size_t c = rng() % 5; c > 0; --c) {
            if (rng() % 2) {
                values.push_back(ZuNewDV(&fx.u16, 0));
                CZuDVRef(values.back().get(), 1).SetVal(static_cast<int64_t>(rng() % 4));
            } else {
                values.push_back(ZuNewDV(&fx.octets, 0));
                const std::string bytes(1 + rng() % 4, static_cast<char>('a' + rng() % 3));
                *CZuDVRef(values.back().get(), 1).AsBitString() =
                    CZuBitString(bytes.data(), static_cast<int>(bytes.size()));
            }
            lookUp.AddComponent(values.back().get());
        }
        CZu1MsgReassCache perMsg;
        {
            auto source = std::make_unique<CZuSegStream>(CZuSegStream::OwnedCopy(lookUp));
            // A key kept in a map has its hash worked out; a copy takes it.
            if (round % 2) {
                EXPECT_EQ(source->GetHash(), lookUp.GetHash());
            }
            const CZuSegStream copy(*source);
            EXPECT_TRUE(copy.OwnsComponents());
            const std::string text = "r" + std::to_string(round);
            perMsg.Store(key, lookUp, CZuSDUIdxInMsg{0, 0},
                         CZu1MsgReassCache::CPerSegSDUCache1{
                             CZuBitString(text.data(), static_cast<int>(text.size())), CZuBitString(), {}},
                         source.get());
            perMsg.FindOrAdd(key, lookUp, source.get()).retransFlags[CZuSDUIdxInMsg{1, 0}] = round;
            source.reset();
            EXPECT_TRUE(copy == lookUp);
            EXPECT_EQ(copy.GetHash(), lookUp.GetHash());
        }
        // A second stream, stored under a copy of its own owned key, goes to the maps.
        CZuSegStream other;
        other.Reset(7);
        perMsg.Store(key, other, CZuSDUIdxInMsg{0, 0}, CZu1MsgReassCache::CPerSegSDUCache1{},
                     std::make_unique<CZuSegStream>(CZuSegStream::OwnedCopy(other)).get());
        // Found with keys made anew from equal values (the originals gone too).
        std::vector<std::unique_ptr<CZuDV>> again;
        CZuSegStream fresh;
        fresh.Reset(lookUp.GetKey());
        for (const auto& v : values) {
            again.push_back(ZuCloneDV(v.get(), 0));
            fresh.AddComponent(again.back().get());
        }
        values.clear();
        CZu1MsgReassCache::CPerSegSDUCache* found = perMsg.Find(key, fresh);
        ASSERT_NE(found, nullptr) << round;
        ASSERT_NE(found->data.Find(CZuSDUIdxInMsg{0, 0}), nullptr) << round;
        EXPECT_EQ(CFixture::Bytes(found->data.Find(CZuSDUIdxInMsg{0, 0})->prefix), "r" + std::to_string(round));
        ASSERT_NE(found->retransFlags.Find(CZuSDUIdxInMsg{1, 0}), nullptr) << round;
        EXPECT_EQ(*found->retransFlags.Find(CZuSDUIdxInMsg{1, 0}), round);
        EXPECT_NE(perMsg.Find(key, other), nullptr) << round;
    }
}

} // namespace

namespace {

// The components of a stream key against the general rule: a host whose identity members are of
// several kinds (numbers, octet, bit and character strings, a structure, a boolean), in several
// member orders, each set or left
// undefined at random, gives a key exactly when comparing every member with itself raises no
// undefined-value error, and then the key holds those members (those present), in order.
TEST(SegStream, ComponentsOfEveryKindAreRefusedExactlyWhenUndefined)
{
    CFixture fx;
    CZuDTDBitStr bits;
    CZuDTDCharStr chars;
    CZuDTDStruct pair;
    pair.AddMbr(CZuIdentified("x"), &fx.u16, FALSE, nullptr);
    pair.AddMbr(CZuIdentified("y"), &fx.u8, FALSE, nullptr);
    CZuDTDStruct host;
    host.AddMbr(CZuIdentified("n"), &fx.u16, FALSE, nullptr);
    host.AddMbr(CZuIdentified("o"), &fx.octets, FALSE, nullptr);
    host.AddMbr(CZuIdentified("b"), &bits, FALSE, nullptr);
    host.AddMbr(CZuIdentified("c"), &chars, FALSE, nullptr);
    host.AddMbr(CZuIdentified("p"), &pair, FALSE, nullptr);
    host.AddMbr(CZuIdentified("t"), CZuDTDBoolean::Default(), FALSE, nullptr);
    host.AddMbr(CZuIdentified("data"), &fx.octets, FALSE, nullptr);
    const char* names[] = {"n", "o", "b", "c", "p", "t"};
    std::mt19937 rng(31);
    // The same members in other orders: the rule's paths reach them at other places.
    std::vector<std::unique_ptr<CZuDTDStruct>> orders;
    for (int o = 0; o < 16; ++o) {
        std::vector<int32_t> at(static_cast<size_t>(host.GetMbrCount()));
        for (size_t i = 0; i < at.size(); ++i)
            at[i] = static_cast<int32_t>(i);
        if (o) std::shuffle(at.begin(), at.end(), rng);
        auto dtd = std::make_unique<CZuDTDStruct>();
        for (int32_t i : at)
            dtd->AddMbr(CZuIdentified(host.GetMbr(i).ident.GetIdText()), host.GetMbr(i).pDTD, FALSE, nullptr);
        orders.push_back(std::move(dtd));
    }
    int outcomes[2] = {0, 0};
    size_t components = 0;
    for (int round = 0; round < 200; ++round) {
        // Four of the six members identify the stream, in a random order.
        std::vector<int> order{0, 1, 2, 3, 4, 5};
        std::shuffle(order.begin(), order.end(), rng);
        CArrayEx<CZuSegRules> rules;
        rules.Add(CZuSegRules(&fx.always, nullptr, nullptr, CZuValPath(), 0, CZuValPath(names[order[0]]),
                              CZuValPath(names[order[1]]), CZuValPath(names[order[2]]), CZuValPath(names[order[3]])));
        CZuPCO* k = fx.reg.AddPCO("test", CZuIdentified(("K" + std::to_string(round)).c_str()), 0, CZuEventCodeRange(),
                                  {}, {}, {}, {}, {}, nullptr, rules, {});
        const CZuPCO::CTransformer t(k, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                                     CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, CZuBitString(), nullptr);
        // The rule's paths on hosts of several orders, one after the other.
        for (int pass = 0; pass < 6; ++pass) {
            std::unique_ptr<CZuDV> v = ZuNewDV(orders[rng() % orders.size()].get(), 0);
            CZuDVRef r(v.get(), 0);
            // Each member absent, made but left undefined, or set.
            for (const char* name : names)
                if (rng() % 3) r.GetSubValByName(name);
            if (rng() % 4) r.GetSubValByName("n").SetVal(static_cast<int64_t>(rng() % 5));
            if (rng() % 4) r.GetSubValByName("o").SetBits(CZuBitString("ab", 1 + static_cast<int>(rng() % 2)));
            if (rng() % 4) r.GetSubValByName("b").SetBits(CZuBitString("c", 1));
            if (rng() % 4)
                static_cast<CZuDVCharStr*>(r.GetSubValByName("c").GetVal())
                    ->SetChars(CZuCharString(rng() % 2 ? "text" : ""));
            if (rng() % 3) r.GetSubValByName("p").GetSubValByName("x").SetVal(static_cast<int64_t>(rng() % 3));
            if (rng() % 3) r.GetSubValByName("p").GetSubValByName("y").SetVal(1);
            if (rng() % 3) r.GetSubValByName("t").SetVal(1);
            // The general rule, member by member.
            CZuSegStream want;
            want.Reset(3);
            bool defined = true;
            for (int i = 0; i < 4 && defined; ++i) {
                const CZuDV* m = CZuDVRef(v.get(), 1).GetSubValByName(names[order[i]]).GetVal();
                if (!m) continue; // an absent member adds nothing
                try {
                    if (m->GetDTD()->AsInteger() && !(m->GetFlags() & ZU_DV_DEFINED))
                        throw CZuExceptionDV(m, ZU_ERR_UNDEFINED_VALUE);
                    ZuIsEqual(m, m, 0);
                    want.AddComponent(m);
                } catch (const CZuExceptionDV& e) {
                    ASSERT_EQ(e.GetCode(), ZU_ERR_UNDEFINED_VALUE);
                    defined = false;
                }
            }
            CZuSegStream got;
            int64_t seq = 0;
            int32_t width = 0;
            const bool made = t.ComputeSegStream(0, 3, v.get(), v.get(), nullptr, got, seq, width);
            ASSERT_EQ(made, defined) << "round " << round << " pass " << pass;
            ++outcomes[made ? 1 : 0];
            components += got.GetComponentCount();
            EXPECT_EQ(seq, -1);
            if (made) {
                EXPECT_EQ(got.GetComponentCount(), want.GetComponentCount());
                EXPECT_TRUE(got == want) << "round " << round << " pass " << pass;
                EXPECT_EQ(got.GetHash(), want.GetHash());
            }
        }
    }
    // Both outcomes, and keys of several components, were met.
    EXPECT_GT(outcomes[0], 100);
    EXPECT_GT(outcomes[1], 100);
    EXPECT_GT(components, 1000u);
}

// An octet string type whose values compare only with values of the same type.
class CStrictOctets : public CZuDTDOctetStr
{
public:
    BOOL IsCompatibleWith(const CZuDTD* other) const override { return other == this; }
};

// Keys whose octet string components are compared on their octets (as the rule's identity values
// are) against the same keys compared by the value model, on random components: octet strings of
// three types (one compatible only with itself), held or viewed at an offset of a longer string,
// of lengths that sample only some of their octets for the hash, or ending inside an octet (a
// view cut by the string it looks into), with bit strings and numbers
// among them. Every pair of keys, borrowed or owning, is equal on both ways or on neither, in
// both orders, and every key hashes as the value model hashes it.
TEST(SegStream, OctetComponentsCompareAndHashAsTheValueModelDoes)
{
    CFixture fx;
    CZuDTDOctetStr other;
    CStrictOctets strict;
    CZuDTDBitStr bits;
    // Strings of 12 octets differing only at octet 3 hash alike (octets 0, 2, 4, ... and the last).
    const std::string texts[] = {"",
                                 "a",
                                 "ab",
                                 "ba",
                                 "abababababab",
                                 "abaaabababab",
                                 "abcdefghijklmnopqrstuvw",
                                 "abcdefghijklmnopqrstuvp",
                                 "abcdefghijklmnopqrstuvX"};
    // The longer strings end inside the last octet of a view at their end, 5 bits of it: 'w' and
    // 'p' agree there, 'X' does not.
    CZuBitString backings[] = {CZuBitString("..abababababab..abaaabababab..abcdefghijklmnopqrstuvw", 53),
                               CZuBitString("..abababababab..abaaabababab..abcdefghijklmnopqrstuvp", 53),
                               CZuBitString("..abababababab..abaaabababab..abcdefghijklmnopqrstuvX", 53)};
    std::mt19937 rng(2718);
    size_t equalPairs = 0, unequalPairs = 0, sameHashUnequal = 0;
    for (int round = 0; round < 100; ++round) {
        std::vector<std::unique_ptr<CZuDV>> values;
        for (int i = 0; i < 10; ++i) {
            const std::string& text = texts[rng() % std::size(texts)];
            const unsigned kind = rng() % 6;
            if (kind == 4) {
                values.push_back(ZuNewDV(&fx.u16, 0));
                CZuDVRef(values.back().get(), 1).SetVal(static_cast<int64_t>(rng() % 2));
                continue;
            }
            if (kind == 5) {
                values.push_back(ZuNewDV(&bits, 0));
                *CZuDVRef(values.back().get(), 1).AsBitString() =
                    CZuBitString(text.data(), static_cast<int>(text.size()));
                continue;
            }
            CZuDTDOctetStr* dtd = kind == 0 ? &fx.octets : kind == 1 ? &other : &strict;
            // A longer string that holds the text, from a random one on.
            const size_t from = rng();
            CZuBitString* backing = nullptr;
            size_t at = std::string::npos;
            for (size_t b = 0; b < std::size(backings) && at == std::string::npos && !text.empty(); ++b) {
                backing = &backings[(from + b) % std::size(backings)];
                at = std::string(reinterpret_cast<const char*>(backing->GetData()), backing->GetLengthInBytes())
                         .find(text);
            }
            if (rng() % 2 && at != std::string::npos) {
                // A view into the longer string.
                auto* view = new CZuDVOctetStr(dtd, 0, nullptr, -1, backing, static_cast<int32_t>(at * 8));
                values.emplace_back(view);
                view->SetBitLength(static_cast<UINT>(text.size() * 8));
            } else {
                values.push_back(ZuNewDV(dtd, 0));
                *CZuDVRef(values.back().get(), 1).AsBitString() =
                    CZuBitString(text.data(), static_cast<int>(text.size()));
            }
        }
        // A view at the end grew its string to its own length: cut them again.
        for (CZuBitString& backing : backings)
            backing.SetBitLength(53 * 8 - 3);
        struct CKeys
        {
            CZuSegStream fast, general;
            std::optional<CZuSegStream> fastOwned, generalOwned;
        };
        // A key of each value alone, then keys of a few values.
        std::vector<CKeys> keys(values.size() + 12);
        for (size_t i = 0; i < keys.size(); ++i) {
            CKeys& k = keys[i];
            k.fast.Reset(3);
            k.general.Reset(3);
            for (size_t c = i < values.size() ? 1 : 1 + rng() % 3; c > 0; --c) {
                const CZuDV* v = values[i < values.size() ? i : rng() % values.size()].get();
                const bool plain = !v->GetDTD()->AsInteger() && v->IsFieldedKind() && !v->HoldsRawData() &&
                                   v->GetDTD()->IsCompatibleWith(v->GetDTD());
                k.fast.AddComponent(v, plain);
                k.general.AddComponent(v);
            }
            k.fastOwned.emplace(CZuSegStream::OwnedCopy(k.fast));
            k.generalOwned.emplace(CZuSegStream::OwnedCopy(k.general));
            ASSERT_EQ(k.fast.GetHash(), k.general.GetHash()) << round;
            ASSERT_EQ(k.fastOwned->GetHash(), k.general.GetHash()) << round;
        }
        for (const CKeys& a : keys)
            for (const CKeys& b : keys) {
                const bool equal = a.general == b.general;
                ASSERT_EQ(a.fast == b.fast, equal) << round;
                ASSERT_EQ(a.fast == *b.fastOwned, a.general == *b.generalOwned) << round;
                ASSERT_EQ(*b.fastOwned == a.fast, *b.generalOwned == a.general) << round;
                ASSERT_EQ(*a.fastOwned == *b.fastOwned, *a.generalOwned == *b.generalOwned) << round;
                if (&a != &b) ++(equal ? equalPairs : unequalPairs);
                if (!equal && a.general.GetHash() == b.general.GetHash()) ++sameHashUnequal;
            }
    }
    EXPECT_GT(equalPairs, 100u);
    EXPECT_GT(unequalPairs, 1000u);
    EXPECT_GT(sameHashUnequal, 15u);
}

} // namespace

namespace {

// Visit counts against a plain map on random visits of up to 16 PCOs (past the room kept in
// place): a visit counts 0 the first time and one more each time after, copies keep the counts,
// and reading a count never changes another.
TEST(VisitCounts, CountVisitsAsAMapCountsThem)
{
    CFixture fx;
    std::vector<const CZuPCO*> pcos;
    for (int i = 0; i < 16; ++i)
        pcos.push_back(fx.reg.AddPCO("test", CZuIdentified(("V" + std::to_string(i)).c_str()), 0, CZuEventCodeRange(),
                                     {}, {}, {}, {}, {}, nullptr, {}, {}));
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        CZuVisitCounts counts;
        std::map<const CZuPCO*, int32_t> model;
        // Rounds of few and of many PCOs.
        const size_t used = 1 + rng() % (round % 2 ? 16 : 6);
        for (int step = 0; step < 60; ++step) {
            const CZuPCO* p = pcos[rng() % used];
            if (rng() % 4) {
                const auto m = model.find(p);
                const int32_t want = m == model.end() ? 0 : m->second + 1;
                model[p] = want;
                ASSERT_EQ(counts.CountVisit(p), want) << round << "/" << step;
            } else {
                ASSERT_EQ(counts.find(p) != counts.end(), model.count(p) != 0) << round << "/" << step;
            }
            ASSERT_EQ(counts.size(), model.size());
            for (const auto& [pco, n] : model)
                ASSERT_EQ(counts.at(pco), n) << round << "/" << step;
        }
        const CZuVisitCounts copy(counts);
        for (const auto& [pco, n] : model)
            EXPECT_EQ(copy.at(pco), n);
        EXPECT_EQ(copy.size(), model.size());
    }
}

} // namespace

namespace {

// Copies of visit counts against a plain map: counts of few PCOs (in place) and of many (past the
// room kept in place) copied into targets that are empty, in place or past their room; the copy
// reads as its source and counts on alone, as a list made visit by visit would.
TEST(VisitCounts, CopiesOfEveryFormCountOnAsTheirSource)
{
    CFixture fx;
    std::vector<const CZuPCO*> pcos;
    for (int i = 0; i < 20; ++i)
        pcos.push_back(fx.reg.AddPCO("test", CZuIdentified(("C" + std::to_string(i)).c_str()), 0, CZuEventCodeRange(),
                                     {}, {}, {}, {}, {}, nullptr, {}, {}));
    using CModel = std::map<const CZuPCO*, int32_t>;
    auto fill = [&](CZuVisitCounts& counts, CModel& model, size_t distinct, std::mt19937& rng) {
        for (int step = 0; step < 40; ++step) {
            const CZuPCO* p = pcos[rng() % distinct];
            const auto m = model.find(p);
            const int32_t want = m == model.end() ? 0 : m->second + 1;
            model[p] = want;
            ASSERT_EQ(counts.CountVisit(p), want);
        }
    };
    auto same = [&](const CZuVisitCounts& counts, const CModel& model) {
        ASSERT_EQ(counts.size(), model.size());
        ASSERT_EQ(counts.empty(), model.empty());
        for (const auto& [pco, n] : model)
            ASSERT_EQ(counts.at(pco), n);
        for (const auto& [pco, n] : counts)
            ASSERT_EQ(model.at(pco), n);
    };
    std::mt19937 rng(4711);
    const size_t kinds[] = {0, 1, 5, 12, 13, 20};
    for (int round = 0; round < 300; ++round) {
        const size_t from = kinds[rng() % std::size(kinds)], to = kinds[rng() % std::size(kinds)];
        CZuVisitCounts source, target;
        CModel sourceModel, targetModel;
        if (from) fill(source, sourceModel, from, rng);
        if (to) fill(target, targetModel, to, rng);
        target = source;
        same(target, sourceModel);
        same(source, sourceModel);
        // Counting on the copy leaves the source alone.
        CModel copyModel = sourceModel;
        fill(target, copyModel, std::size(pcos), rng);
        same(target, copyModel);
        same(source, sourceModel);
        CZuVisitCounts& self = source;
        source = self;
        same(source, sourceModel);
    }
}

// The retransmission list of a PDU against a plain list on random adds, copies and moves: the
// same entries in the same order, an empty list reads as empty, and an index outside the list is
// an invalid argument.
TEST(RetransList, AddsCopiesAndMovesAsAPlainList)
{
    using CList = CZuReassInfo::CRetransList;
    auto entry = [](int64_t n) {
        CZuReassInfo::CRetrans r;
        r.path = CZuValPath(("step" + std::to_string(n % 7)).c_str());
        r.n1 = n;
        r.n2 = n * 3;
        r.n3 = static_cast<int32_t>(n % 11);
        return r;
    };
    auto same = [](const CList& list, const std::vector<int64_t>& model) {
        ASSERT_EQ(list.GetSize(), static_cast<int64_t>(model.size()));
        ASSERT_EQ(list.GetCount(), list.GetSize());
        ASSERT_EQ(list.IsEmpty(), model.empty());
        ASSERT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(model.size()));
        size_t k = 0;
        for (const CZuReassInfo::CRetrans& r : list) {
            ASSERT_EQ(r.n1, model[k]);
            ASSERT_EQ(r.n2, model[k] * 3);
            ASSERT_EQ(r.n3, static_cast<int32_t>(model[k] % 11));
            ASSERT_EQ(CString(r.path.ToStr()), CString(("step" + std::to_string(model[k] % 7)).c_str()));
            ASSERT_EQ(list[static_cast<int64_t>(k)].n1, model[k]);
            ++k;
        }
        EXPECT_THROW(list[-1], CException);
        EXPECT_THROW(list[static_cast<int64_t>(model.size())], CException);
    };
    std::mt19937 rng(2024);
    for (int round = 0; round < 200; ++round) {
        CList list;
        std::vector<int64_t> model;
        for (int step = 0; step < 12; ++step) {
            const int64_t n = static_cast<int64_t>(rng() % 1000);
            switch (rng() % 6) {
            case 0: {
                const CZuReassInfo::CRetrans r = entry(n);
                ASSERT_EQ(list.Add(r), static_cast<int64_t>(model.size()));
                model.push_back(n);
                break;
            }
            case 1:
                ASSERT_EQ(list.Add(entry(n)), static_cast<int64_t>(model.size()));
                model.push_back(n);
                break;
            case 2: {
                const CList copy(list);
                same(copy, model);
                CList assigned;
                if (rng() % 2) assigned.Add(entry(n));
                assigned = copy;
                same(assigned, model);
                break;
            }
            case 3: {
                CList moved(std::move(list));
                same(moved, model);
                list = std::move(moved);
                break;
            }
            case 4: {
                // A record moved into a tree keeps its list; the one it came from is left empty.
                CZuReassInfo info(1);
                info.m_retrans = list;
                CZuReassInfo taken(std::move(info));
                same(taken.m_retrans, model);
                EXPECT_EQ(taken.m_nReassembledOrPartial, 1);
                break;
            }
            default:
                if (rng() % 3 == 0) {
                    list = CList();
                    model.clear();
                }
                break;
            }
            same(list, model);
        }
    }
}

} // namespace

namespace {

// A piece met again in its message gives the SDUs of its first decoding: their bytes, positions
// and numbers, and its retransmissions, for rules of several kinds with and without a length
// callback, on random pieces (in order, repeated, old, late) that carry their encoding positions.
TEST(PerMessage, EveryDecodingGivesTheFirstDecodingsSDUsWhole)
{
    struct CSetUp
    {
        int32_t kind;
        bool callback;
    };
    const CSetUp setUps[] = {{0x09, true}, {0x00, true}, {0x01, false}, {0x03, false}, {0x21, false}, {0x40, false}};
    for (const CSetUp& setUp : setUps)
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            std::mt19937 rng(seed * 104729 + static_cast<uint32_t>(setUp.kind));
            CFixture fx(&DnsOverTcpLength, setUp.kind, 8);
            CFnDC first{[](const CZuDV* h) { return (FieldAt(h, 1) & 1) != 0; }};
            CFnDC last{[](const CZuDV* h) {
                if (const CZuBitString* data = CZuDVRef(h, 1).AsBitString())
                    return data->GetLengthInBytes() > 0 && data->GetOctetAt(data->GetLengthInBytes() - 1) == '!';
                return (FieldAt(h, 1) & 2) != 0;
            }};
            CArrayEx<CZuSegRules> rules;
            rules.Add(CZuSegRules(&fx.always, &first, &last, CZuValPath("seq"), setUp.kind, CZuValPath("sport")));
            CZuPCO* k = fx.reg.AddPCO("test", CZuIdentified("K"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr,
                                      rules, {});
            const CZuPCO::CTransformer plain(k, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(),
                                             CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr,
                                             nullptr, nullptr, nullptr, nullptr, CZuBitString(), nullptr);
            const CZuPCO::CTransformer* t = setUp.callback ? fx.tcpToApp.get() : &plain;
            // The SDUs' bytes, positions and numbers, and the retransmissions.
            auto describe = [](const CZuReassembleOut& out) {
                std::string s = std::to_string(out.retrans.GetSize());
                for (const CZuReassembledSDU& sdu : out.sdus) {
                    s += " [";
                    for (const CZuBitString& p : sdu.parts)
                        s += CFixture::Bytes(p) + "/" + std::to_string(p.GetLengthInBits());
                    s += " " + std::to_string(sdu.pos.dwFlags) + ":" + std::to_string(sdu.pos.nStart) + "-" +
                         std::to_string(sdu.pos.nEnd) + " #" + std::to_string(sdu.nNumber) + "]";
                }
                return s;
            };
            std::vector<int64_t> next(3, 0);
            size_t emitted = 0, positioned = 0;
            for (int32_t msg = 0; msg < 80; ++msg) {
                const size_t s = rng() % next.size();
                std::string data(static_cast<size_t>(rng() % 6), '\0');
                for (char& c : data)
                    c = "ab!\x01\x02"[rng() % 5];
                if (setUp.callback && rng() % 2) {
                    const std::string record = Dns(static_cast<uint16_t>(rng()), data);
                    data = rng() % 2 ? record : record.substr(0, 2 + rng() % 6);
                }
                const unsigned jump = rng() % 8;
                const int64_t seq = jump == 0 ? next[s] - 1 - rng() % 3 : jump == 1 ? next[s] + 1 + rng() % 3 : next[s];
                next[s] = std::max<int64_t>(next[s], seq + (setUp.callback ? static_cast<int64_t>(data.size()) : 1));
                // The segment's data lie at bit 64 of their message.
                auto seg = fx.Segment(seq & 0xFFFFFFFF, data, 40000 + static_cast<int64_t>(s), rng() % 4);
                CZuDV* dataVal = CZuDVRef(seg.get(), 0).GetSubValByName("data").GetVal();
                dataVal->SetEncPos(CZuDV::EncPos(
                    64, 64 + static_cast<int32_t>(CZuDVRef(dataVal, 1).AsBitString()->GetLengthInBits()) - 1));
                CZu1MsgReassCache perMsg;
                auto run = [&] {
                    CZuReassembleIn in;
                    in.pLower = seg.get();
                    in.dwDecodeFlags = ZU_DECODE_RECORD_SEGPOS;
                    in.pRegistry = &fx.reg;
                    in.pCache = &fx.cache;
                    in.nMsgNum = msg;
                    in.p1MsgCache = &perMsg;
                    in.nStartOffset = 48;
                    in.nSDUNumber = 1000 + msg;
                    in.bWantSDUNumbers = true;
                    CZuReassembleOut out;
                    t->Reassemble(in, out);
                    return out;
                };
                const CZuReassembleOut once = run();
                const uint64_t pending = fx.cache.GetPendingBits();
                const std::string want = describe(once);
                const std::string where = "kind " + std::to_string(setUp.kind) + " seed " + std::to_string(seed) +
                                          " message " + std::to_string(msg);
                ASSERT_EQ(describe(run()), want) << where;
                ASSERT_EQ(describe(run()), want) << where << " (third)";
                ASSERT_EQ(fx.cache.GetPendingBits(), pending) << where;
                emitted += once.sdus.size();
                for (const CZuReassembledSDU& sdu : once.sdus)
                    if (sdu.pos.nStart >= 0 && sdu.nNumber >= 0) ++positioned;
            }
            EXPECT_GT(emitted, 5u) << "kind " << setUp.kind << " seed " << seed;
            EXPECT_GT(positioned, 4u) << "kind " << setUp.kind << " seed " << seed;
        }
}

} // namespace

namespace {

// Random cuts of a stream of queries, each segment decoded at TCP into the capture trees: the
// reassembly node of every PDU holds the flag that the reassembly of the same segment answers on
// its own (a twin fixture that is fed the same segments).
TEST(TcpStream, CaptureTreesKeepTheReassemblyFlagOfEverySegmentOnRandomCuts)
{
    std::mt19937 rng(5150);
    const std::string all = q1 + q2 + q3 + q1;
    int64_t flagged = 0, pdus = 0;
    for (int round = 0; round < 40; ++round) {
        CFixture decoded;
        CFixture plain;
        CZuDecodeRequest req;
        req.pRegistry = &decoded.reg;
        req.pCache = &decoded.cache;
        size_t at = 0;
        for (int32_t k = 0; at < all.size(); ++k) {
            const size_t n = std::min(all.size() - at, static_cast<size_t>(1 + rng() % 30));
            const std::string data = all.substr(at, n);
            const int64_t seq = 1000 + static_cast<int64_t>(at);
            at += n;
            const CZuReassembleOut want = plain.Run(plain.tcpToApp.get(), plain.Segment(seq, data).get(), k);
            CZuDecodeTrees trees(true);
            req.nMsgNum = k;
            CZuDecodeLevel level;
            level.pPCO = decoded.tcp;
            level.pValue = decoded.Segment(seq, data).release();
            level.pGiven = decoded.tcpToApp.get();
            level.nodes = trees.Roots();
            level.dwFlags = ZU_DECODE_RECORD_SEGPOS;
            CZuProvider::DecodeAtPCO(req, level);
            ASSERT_EQ(trees.reass->GetChildCount(), static_cast<int64_t>(want.sdus.size())) << "round " << round;
            for (int64_t i = 0; i < trees.reass->GetChildCount(); ++i) {
                EXPECT_EQ(trees.reass->GetChild(i)->GetValue().m_nReassembledOrPartial, want.nReassembledOrPartial)
                    << "round " << round << " segment " << k;
                flagged += want.nReassembledOrPartial != 0;
                ++pdus;
            }
        }
    }
    EXPECT_GT(flagged, 40);
    EXPECT_GT(pdus, 100);
}

} // namespace
