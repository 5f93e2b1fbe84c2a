// A message of a trace decoded again on its own: one read back from the trace store decodes with
// its upper layers whatever pass the parser was left in, without moving the pass's state; a
// message whose reassembly count is all ones is reassembled through the cache and keeps the
// result as its snapshot; the start argument reaches the provider as its target list.
#include "capture/store/TraceCreator.h"
#include "tests/capture/CaptureFileWriter.h"
#include "tests/capture/ExportFrames.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace msgparsertest;
using namespace exportframes;

namespace {

std::string Be32(uint32_t v)
{
    return Be16(static_cast<int>(v >> 16)) + Be16(static_cast<int>(v & 0xFFFF));
}

// A TCP segment (checksum left 0: the tests' settings do not check it).
std::string Tcp(int sport, int dport, uint32_t seq, uint32_t ack, int flags, const std::string& payload = "")
{
    return Be16(sport) + Be16(dport) + Be32(seq) + Be32(ack) + std::string{char(0x50), char(flags)} + Be16(8192) +
           Be16(0) + Be16(0) + payload;
}

std::string TcpFrame(const BYTE (&src)[4], int sport, const BYTE (&dst)[4], int dport, uint32_t seq, uint32_t ack,
                     int flags, const std::string& payload = "")
{
    return Ethernet(Ipv4(src, dst, 6, Tcp(sport, dport, seq, ack, flags, payload)));
}

// A DNS query in its stream form: the 2-octet length first.
std::string StreamQuery(int id)
{
    const std::string q = DnsQuery(id);
    return Be16(static_cast<int>(q.size())) + q;
}

CTraceDescription Settings()
{
    CTraceDescription d;
    d.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
    d.m_Settings.m_OtherFlags |= zu_capture::noChecksumTcp | zu_capture::noChecksumIp;
    return d;
}

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The PCOs of the decoded values, depth first.
std::string Chain(const CZuProvider::CDecodedMessage& record)
{
    std::ostringstream os;
    DescribeValues(record.values, record.pcos, os, 0);
    std::string chain;
    std::istringstream lines(os.str());
    for (std::string line; std::getline(lines, line);) {
        const size_t from = line.find_first_not_of(' ');
        chain += (chain.empty() ? "" : ":") + line.substr(from, line.find(':', from) - from);
    }
    return chain;
}

std::string DecodeChain(CMsgParser& parser, stock_msg& msg, const CArrayEx<CZuPCO*>* start = nullptr)
{
    CZuProvider::CDecodedMessage record;
    CMsgDecodeOutput out;
    out.pRecord = &record;
    parser.DecodeMsg(msg, zu_decode_request::everything, 0, &out, nullptr, nullptr, start);
    return Chain(record);
}

class StoredMessageDecodeTest : public CUpperSetTest
{
};

} // namespace

// A DNS query and its answer over TCP, imported: read back from the store, each segment that
// carried DNS gives its DNS again, also while the parser's sequential flag is set, and a second
// decode gives the same; the stored codes stay as the pass left them.
TEST_F(StoredMessageDecodeTest, StoredMessageDecodesFullyWhateverPassTheParserIsIn)
{
    CTestPcap pcap(0xA1B2C3D4, 1);
    const std::string query = StreamQuery(9);
    pcap.Record(100, 0, TcpFrame(kA, 40000, kB, 53, 1000, 0, 0x02));
    pcap.Record(100, 10, TcpFrame(kB, 53, kA, 40000, 5000, 1001, 0x12));
    pcap.Record(100, 20, TcpFrame(kA, 40000, kB, 53, 1001, 5001, 0x10));
    pcap.Record(100, 30, TcpFrame(kA, 40000, kB, 53, 1001, 5001, 0x18, query));
    pcap.Record(100, 40, TcpFrame(kB, 53, kA, 40000, 5001, 1001 + static_cast<uint32_t>(query.size()), 0x18, query));
    std::ofstream(P("tcp.pcap"), std::ios::binary) << pcap.Bytes();
    CCaptureFile file;
    ASSERT_EQ("", std::string(file.Open(P("tcp.pcap").c_str())));
    CCaptureImportSettings settings;
    settings.m_Decoding = Settings().m_Settings;
    CTraceCreator trace(file, settings, &SharedUpperSet().ip);
    ASSERT_EQ("", std::string(trace.Create(P("s").c_str(), false, nullptr)));
    CMsgParser& parser = trace.GetOnlineManager().GetParser();
    // The import's pass is over when the import is.
    EXPECT_FALSE(parser.IsSequentialPass());
    for (const bool sequential : {true, false}) {
        parser.SetSequentialPass(sequential);
        for (int32_t n : {3, 4, 3}) {
            SCOPED_TRACE(std::to_string(n) + (sequential ? " in the pass" : " after it"));
            stock_msg msg;
            ASSERT_TRUE(trace.GetStore().ReadMessage(n, msg));
            const int codes = msg.CodeCount();
            EXPECT_EQ("Ethernet II:IPv4:TCP:DNS", DecodeChain(parser, msg));
            EXPECT_EQ(codes, msg.CodeCount());
            EXPECT_EQ(sequential, parser.IsSequentialPass());
        }
    }
}

// A DNS query cut over two TCP segments, in messages without a reassembly snapshot of their own
// (count all ones): decoded again one after the other, the second completes the query through
// the reassembly cache; each keeps its result as its snapshot, so that the second decodes again
// alone, by a parser of its own.
TEST_F(StoredMessageDecodeTest, MessageWithoutSnapshotIsReassembledThroughTheCache)
{
    const std::string query = StreamQuery(11);
    const size_t half = query.size() / 2;
    MsgPtr first(MakeFrameMsg(Bytes(TcpFrame(kA, 40000, kB, 53, 1001, 5001, 0x10, query.substr(0, half))), 0, 0));
    MsgPtr second(MakeFrameMsg(
        Bytes(TcpFrame(kA, 40000, kB, 53, 1001 + static_cast<uint32_t>(half), 5001, 0x18, query.substr(half))), 0, 1));
    first->m_bReassUnset = second->m_bReassUnset = true;
    CMsgParser parser(&SharedUpperSet().ip);
    parser.Reset(Settings());
    EXPECT_EQ("Ethernet II:IPv4:TCP", DecodeChain(parser, *first));
    EXPECT_EQ("Ethernet II:IPv4:TCP:DNS", DecodeChain(parser, *second));
    EXPECT_FALSE(first->m_bReassUnset);
    EXPECT_FALSE(second->m_bReassUnset);
    EXPECT_FALSE(second->m_Reass.empty());
    CMsgParser alone(&SharedUpperSet().ip);
    alone.Reset(Settings());
    EXPECT_EQ("Ethernet II:IPv4:TCP:DNS", DecodeChain(alone, *second));
}

// The start argument is the provider's target list: with TCP as the only target, nothing above
// UDP leads there and the DNS of a UDP frame is not decoded; without one it is.
TEST_F(StoredMessageDecodeTest, StartArgumentIsTheProvidersTargetList)
{
    CMsgParser parser(&SharedUpperSet().ip);
    parser.Reset(Settings());
    MsgPtr msg(MakeFrameMsg(Bytes(DnsFrame(kA, 5000, kB, 53)), 0, 0));
    EXPECT_EQ("Ethernet II:IPv4:UDP:DNS", DecodeChain(parser, *msg));
    CArrayEx<CZuPCO*> targets;
    targets.Add(SharedUpperSet().ip.m_pTCP);
    EXPECT_EQ("Ethernet II:IPv4:UDP", DecodeChain(parser, *msg, &targets));
}
