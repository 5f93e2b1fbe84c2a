// Captured DNS-over-TCP frames decoded again from what a capture keeps of them: a stream where a
// segment brings octets that the stream already had (k = 1, a few, all but its last octet) gives,
// decoded again by the parser of the pass from the messages' stored records, and decoded by a
// parser of its own from the messages read back from the trace store's file, the rows, codes and
// PDU tree of the sequential pass.
#include "capture/parser/MsgParser.h"
#include "capture/store/TraceStore.h"

#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

using namespace msgparsertest;

namespace {

CUpperSet& Set()
{
    static CUpperSet set;
    return set;
}

void Put16(std::vector<uint8_t>& b, size_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// A DNS query for "<name>.test" A with the ID, framed by its two-octet length as over TCP.
std::vector<uint8_t> FramedQuery(uint16_t id, const std::string& name)
{
    std::vector<uint8_t> q;
    Put16(q, id);
    for (size_t v : {0x0100, 1, 0, 0, 0})
        Put16(q, v);
    q.push_back(static_cast<uint8_t>(name.size()));
    q.insert(q.end(), name.begin(), name.end());
    q.push_back(4);
    for (char c : std::string("test"))
        q.push_back(static_cast<uint8_t>(c));
    q.push_back(0);
    for (size_t v : {1, 1})
        Put16(q, v);
    std::vector<uint8_t> framed;
    Put16(framed, q.size());
    framed.insert(framed.end(), q.begin(), q.end());
    return framed;
}

// Ethernet II, IPv4 (192.0.2.1 to 192.0.2.2) and a TCP segment from port 40000 to 53 with the
// sequence number, data and control bits (ACK and PSH unless told; checksums are not checked by
// the decode).
std::vector<uint8_t> TcpFrame(uint32_t seq, const std::vector<uint8_t>& data, uint16_t ipId, uint8_t bits = 0x18)
{
    std::vector<uint8_t> f = {2, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 1, 0x08, 0x00, 0x45, 0};
    Put16(f, 20 + 20 + data.size());
    Put16(f, ipId);
    Put16(f, 0x4000);
    f.insert(f.end(), {64, 6, 0, 0, 192, 0, 2, 1, 192, 0, 2, 2});
    Put16(f, 40000);
    Put16(f, 53);
    Put32(f, seq);
    Put32(f, 1);
    f.insert(f.end(), {0x50, bits});
    Put16(f, 8192);
    Put32(f, 0);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// The frames as a classic pcap file (Ethernet, microseconds).
void WritePcap(const std::string& path, const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<uint8_t> b = {0xD4, 0xC3, 0xB2, 0xA1, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
    const auto le32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        le32(1000 + static_cast<uint32_t>(i));
        le32(0);
        le32(static_cast<uint32_t>(frames[i].size()));
        le32(static_cast<uint32_t>(frames[i].size()));
        b.insert(b.end(), frames[i].begin(), frames[i].end());
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class StoredReassembly : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZuSetCurrentRegistry(&Set().reg);
        description.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
        description.m_Settings.m_OtherFlags |=
            zu_capture::noChecksumIp | zu_capture::noChecksumTcp | zu_capture::noChecksumUdp;
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(nullptr);
        TempFolderTest::TearDown();
    }

    // One decode of the message with every output asked for, described.
    static std::string Decode(CMsgParser& parser, stock_msg& msg)
    {
        CZuProvider::CDecodedMessage record;
        std::vector<int32_t> codes;
        CMsgDecodeOutput out;
        out.pRecord = &record;
        out.pCodes = &codes;
        parser.DecodeMsg(msg, zu_decode_request::everything, 0, &out);
        return DescribeDecode(msg, codes, record);
    }

    CTraceDescription description;
};

} // namespace

TEST_F(StoredReassembly, SegmentsOverlappingTheStreamsEndDecodeAgainAsInThePass)
{
    std::vector<uint8_t> all;
    std::vector<size_t> recordEnds;
    for (const auto& [id, name] :
         {std::pair<uint16_t, const char*>{0x1111, "first"}, {0x2222, "second-name"}, {0x3333, "third-and-longest"}}) {
        const std::vector<uint8_t> q = FramedQuery(id, name);
        all.insert(all.end(), q.begin(), q.end());
        recordEnds.push_back(all.size());
    }
    const size_t n1 = recordEnds[0], n12 = recordEnds[1];
    struct Case
    {
        size_t first;      // octets of the stream before the overlapping segment
        size_t overlap;    // octets of the stream it brings again
        size_t fresh;      // new octets it brings
        bool split = true; // the octets before come in two segments, else in one
    };
    const Case cases[] = {
        {n1, 1, n12 - n1},
        {n1, 4, n12 - n1 + 3},
        {n1, n1 - 1, 1},
        {9, 1, n1 - 9},
        {9, 6, n1 - 9 + 2},
        {9, 8, 1},
        {n1 + 3, 2, 20},
        {n1 + 3, n1 + 2, n12 - n1 - 3},
        {n12, n12 - 1, 1},
        {3, 1, all.size() - 3},
        // Whole records before and after: the two results differ only in the overlapping bits.
        {n1, 1, n12 - n1, false},
        {n1, n1 - 1, n12 - n1, false},
    };
    int caseNo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("first " + std::to_string(c.first) + " overlap " + std::to_string(c.overlap) + " fresh " +
                     std::to_string(c.fresh));
        ASSERT_LE(c.overlap, c.first);
        ASSERT_LE(c.first + c.fresh, all.size());
        const uint32_t isn = 0xFFFFFF00;
        const size_t head = c.split ? c.first / 2 : 0, end = c.first + c.fresh;
        const std::pair<size_t, size_t> segs[] = {
            {0, head}, {head, c.first}, {c.first - c.overlap, end}, {end, all.size()}};

        CMsgParser parser{&Set().ip};
        parser.Reset(description);
        parser.SetSequentialPass(true);
        CTraceStore store;
        ASSERT_TRUE(store.CreateStore(P("case" + std::to_string(caseNo++) + ".ocap").c_str()));
        std::vector<std::string> pass;
        int32_t number = 0;
        for (const auto& [from, to] : segs) {
            if (from == to) continue;
            const std::vector<uint8_t> data(all.begin() + static_cast<ptrdiff_t>(from),
                                            all.begin() + static_cast<ptrdiff_t>(to));
            MsgPtr msg(MakeFrameMsg(TcpFrame(isn + static_cast<uint32_t>(from), data, static_cast<uint16_t>(number)),
                                    kLinkEthernet, number, kNoWireLength, 1000 + static_cast<uint32_t>(number)));
            pass.push_back(Decode(parser, *msg));
            store.StoreRecord(*msg);
            parser.AddMsg(msg.get());
            ++number;
        }
        // The pass decoded the three queries, each once, with their names.
        std::string passText;
        for (const std::string& p : pass)
            passText += p;
        const auto count = [&passText](const std::string& what) {
            size_t n = 0;
            for (size_t at = passText.find(what); at != std::string::npos; at = passText.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("DNS:  Query (TCP)"), 3u);
        for (const char* name : {"first", "second-name", "third-and-longest"})
            EXPECT_EQ(count(std::string(". ") + name + " [-1,-1]"), 1u) << name;
        ASSERT_EQ(pass.size(), static_cast<size_t>(parser.GetMsgs().GetSize()));

        // Decoded again by the parser of the pass, in a shuffled order.
        std::vector<size_t> order(pass.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::mt19937 random(caseNo);
        std::shuffle(order.begin(), order.end(), random);
        parser.SetSequentialPass(false);
        for (size_t i : order)
            EXPECT_EQ(Decode(parser, *parser.GetMsgs()[static_cast<int64_t>(i)]), pass[i]) << "message " << i;

        // Read back from the store's file and decoded by a parser that has only what it holds.
        store.WriteTail(CDecodingSettings::GetTemplate());
        CMsgParser other{&Set().ip};
        other.Reset(description);
        other.SetSequentialPass(false);
        for (size_t i : order) {
            stock_msg read;
            ASSERT_TRUE(store.ReadMessage(static_cast<int32_t>(i), read)) << i;
            store.RestoreFrameFields(read);
            EXPECT_EQ(Decode(other, read), pass[i]) << "message " << i;
        }
    }
}

// A DNS-over-TCP stream that lost a segment, filled late: the message in progress before the gap
// ends as partial, and the query after it goes up from the segment after the gap with the mark
// " [REASSEMBLED/PARTIAL]" (in the frame that tshark reports after a segment not captured).
// Decoded again by the parser of the pass, and by a parser of its own from the messages read back
// from the trace store's file, every message gives the rows of the pass, marks included.
TEST_F(StoredReassembly, TheSegmentAfterAGapKeepsItsMarkWhenDecodedAgain)
{
    std::vector<uint8_t> all;
    std::vector<size_t> ends;
    for (const auto& [id, name] : {std::pair<uint16_t, const char*>{0x4444, "before-the-gap"},
                                   {0x5555, "across-the-gap-a-longer-name"},
                                   {0x6666, "after-the-gap"}}) {
        const std::vector<uint8_t> q = FramedQuery(id, name);
        all.insert(all.end(), q.begin(), q.end());
        ends.push_back(all.size());
    }
    // The first query and the start of the second; the rest of the second and the third after a
    // lost segment; the lost segment last.
    const uint32_t isn = 0x10000;
    const size_t lostFrom = ends[0] + 6, lostTo = ends[0] + 14;
    const std::pair<size_t, size_t> segs[] = {{0, lostFrom}, {lostTo, all.size()}, {lostFrom, lostTo}};
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& [from, to] : segs)
        frames.push_back(TcpFrame(
            isn + static_cast<uint32_t>(from),
            std::vector<uint8_t>(all.begin() + static_cast<ptrdiff_t>(from), all.begin() + static_cast<ptrdiff_t>(to)),
            static_cast<uint16_t>(frames.size())));

    CMsgParser parser{&Set().ip};
    parser.Reset(description);
    parser.SetSequentialPass(true);
    CTraceStore store;
    ASSERT_TRUE(store.CreateStore(P("gap.ocap").c_str()));
    std::vector<std::string> pass;
    std::set<int> marked; // frame numbers (from 1)
    for (size_t i = 0; i < frames.size(); ++i) {
        MsgPtr msg(MakeFrameMsg(frames[i], kLinkEthernet, static_cast<int32_t>(i), kNoWireLength,
                                1000 + static_cast<uint32_t>(i)));
        pass.push_back(Decode(parser, *msg));
        if (pass.back().find("[REASSEMBLED/PARTIAL]") != std::string::npos) marked.insert(static_cast<int>(i) + 1);
        store.StoreRecord(*msg);
        parser.AddMsg(msg.get());
    }
    // The queries went up, each once: the third from the segment after the gap, the second once
    // the lost segment came.
    for (const char* name : {"before-the-gap", "after-the-gap", "across-the-gap-a-longer-name"}) {
        size_t n = 0;
        for (const std::string& p : pass)
            n += p.find(std::string(". ") + name + " [-1,-1]") != std::string::npos;
        EXPECT_EQ(n, 1u) << name;
    }
    EXPECT_NE(pass[1].find(". after-the-gap [-1,-1]"), std::string::npos);
    EXPECT_EQ(marked.count(2), 1u) << "the query after the gap";

    parser.SetSequentialPass(false);
    for (size_t i : {size_t(1), size_t(2), size_t(0), size_t(1)})
        EXPECT_EQ(Decode(parser, *parser.GetMsgs()[static_cast<int64_t>(i)]), pass[i]) << "message " << i;
    store.WriteTail(CDecodingSettings::GetTemplate());
    CMsgParser other{&Set().ip};
    other.Reset(description);
    other.SetSequentialPass(false);
    for (size_t i : {size_t(1), size_t(0), size_t(2)}) {
        stock_msg read;
        ASSERT_TRUE(store.ReadMessage(static_cast<int32_t>(i), read)) << i;
        store.RestoreFrameFields(read);
        EXPECT_EQ(Decode(other, read), pass[i]) << "message " << i;
    }

    // tshark finds the segment before frame 2 missing.
    if (!ZuTestToolAvailable("tshark")) GTEST_SKIP() << "tshark is not installed";
    WritePcap(P("gap.pcap"), frames);
    std::string out;
    ASSERT_EQ(ZuTestRunTool(
                  "tshark",
                  {"-n", "-r", P("gap.pcap"), "-T", "fields", "-e", "frame.number", "-e", "tcp.analysis.lost_segment"},
                  "", out),
              0);
    std::set<int> lostBefore;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        int frame = 0;
        std::string lost;
        f >> frame >> lost;
        if (!lost.empty()) lostBefore.insert(frame);
    }
    EXPECT_EQ(lostBefore, std::set<int>{2});
}

// A DNS-over-TCP stream ended by FIN: a retransmission of its query half a minute later is told
// as one, as tshark tells it; the stream's state goes once it has seen no segment for a minute of
// capture time, and the same segment after that is decoded as new data.
TEST_F(StoredReassembly, AStreamThatEndedKeepsItsStateForRetransmissionsForAMinute)
{
    const std::vector<uint8_t> query = FramedQuery(0x7777, "ended");
    const uint32_t isn = 5000;
    struct Step
    {
        uint32_t seconds;
        uint32_t seq;
        bool withQuery;
        uint8_t bits;
        bool retransmission;
    };
    const Step steps[] = {
        {1000, isn, true, 0x18, false},
        {1001, isn + static_cast<uint32_t>(query.size()), false, 0x11, false}, // FIN, ACK
        {1030, isn, true, 0x18, true},
        {1100, isn, true, 0x18, false},
    };
    CMsgParser parser{&Set().ip};
    parser.Reset(description);
    parser.SetSequentialPass(true);
    int32_t number = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("at " + std::to_string(s.seconds));
        MsgPtr msg(MakeFrameMsg(
            TcpFrame(s.seq, s.withQuery ? query : std::vector<uint8_t>(), static_cast<uint16_t>(number), s.bits),
            kLinkEthernet, number, kNoWireLength, s.seconds));
        const std::string text = Decode(parser, *msg);
        EXPECT_EQ(text.find("[RETR]") != std::string::npos, s.retransmission);
        if (s.withQuery) {
            EXPECT_EQ(text.find(". ended [-1,-1]") != std::string::npos, !s.retransmission);
        }
        parser.AddMsg(msg.get());
        ++number;
    }
}
