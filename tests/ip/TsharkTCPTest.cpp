// Live TCP sessions on 127.0.0.1 and ::1 captured by tcpdump (FIN from both sides, a reset, the
// server speaking first), and the same capture with segments sent again and a keep-alive, decoded frame
// by frame at the Ethernet root with a protocol above TCP that cuts the stream: the "TCP Flags"
// events, their codes and texts, and the retransmission marks against what tshark shows.
#include "tests/ip/IPLayerSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "fieldtypes/sizes/SpreadTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

using namespace iptest;

namespace {

using Strings = std::vector<std::string>;
using CFields = std::map<std::string, Strings>;

// tshark's fields of every frame (sequence analysis and checksum checks on).
std::map<int, CFields> RunTshark(const std::string& pcap)
{
    std::string out;
    std::map<int, CFields> frames;
    if (ZuTestRunTool("/usr/bin/python3", {DataDir() + "/tshark_ip.py", pcap}, "", out) != 0) return frames;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos) continue;
        frames[std::atoi(line.substr(0, t1).c_str())][line.substr(t1 + 1, t2 - t1 - 1)].push_back(line.substr(t2 + 1));
    }
    return frames;
}

bool Has(const CFields& f, const char* name)
{
    return f.count(name) != 0;
}

// The flags tshark finds set, named and ordered as the "TCP Flags" events are (tshark's own
// order in its summary line); the old naming knows the first six only.
Strings TsharkFlags(const CFields& f, bool newNaming)
{
    static const std::pair<const char*, const char*> flags[] = {
        {"tcp.flags.fin", "FIN"},  {"tcp.flags.syn", "SYN"}, {"tcp.flags.reset", "RST"},
        {"tcp.flags.push", "PSH"}, {"tcp.flags.ack", "ACK"}, {"tcp.flags.urg", "URG"},
        {"tcp.flags.ece", "ECE"},  {"tcp.flags.cwr", "CWR"}, {"tcp.flags.ae", "NS"}};
    Strings set;
    for (size_t i = 0; i < (newNaming ? 9u : 6u); ++i) {
        auto it = f.find(flags[i].first);
        if (it != f.end() && !it->second.empty() && it->second.front() == "1") set.push_back(flags[i].second);
    }
    return set;
}

std::string Join(const Strings& s)
{
    std::string out;
    for (const std::string& x : s)
        out += (out.empty() ? "" : ", ") + x;
    return out;
}

// What a protocol above TCP gets: all that has arrived of the stream, as one message.
int32_t TakeAll(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    const int64_t left = static_cast<int64_t>(stream.GetLengthInBits()) - pos;
    if (left < 8) return 0;
    pos += static_cast<int32_t>(left);
    return 2;
}

class TsharkTCP : public TempFolderTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZU_REQUIRE_TOOL("tshark");
        std::string out;
        const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/tcp_sessions.py", m_dir}, "", out);
        if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here" << ZuTestToolSaid();
        ASSERT_EQ(rc, 0) << out;
        m_v6 = out.find("v6") != std::string::npos;
        const size_t at = out.find("port ");
        if (at != std::string::npos) m_port = std::atoi(out.c_str() + at + 5);
    }

    // The session over ::1 ran; the server's port.
    bool m_v6 = false;
    int64_t m_port = -1;

    struct CCounts
    {
        int retransmissions = 0, keepAlives = 0, resets = 0, fins = 0, overIPv6 = 0;
        // The octets of new data (neither sent again nor a keep-alive), by the TCP port they came from.
        std::map<int64_t, size_t> newData;
    };

    // Decodes every frame and compares it with tshark; answers what tshark marked.
    CCounts Compare(const std::string& name)
    {
        SCOPED_TRACE(name);
        const bool newNaming = GetParam();
        CCounts seen;
        CFamily f(newNaming);
        CZuPCO* chunks = f.reg.AddPCO("test", CZuIdentified("Chunks"), 0, ZuSingleValueRange(-1), {}, {}, {}, {}, {},
                                      nullptr, {}, {});
        f.reg.RegisterType(CZuIdentified("Chunk"), CSpreadOctetStr::GetShared(), 0x30, chunks);
        CZuPCO::CTransformer overTCP(f.ip.m_pTCP, CZuValPath("Data"), nullptr, 0, CArrayEx<CZuValPath>(),
                                     CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), &TakeAll, nullptr,
                                     nullptr, nullptr, nullptr, CZuBitString(), nullptr);
        f.reg.AttachTransformer(chunks, &overTCP);
        CStackDecoder decoder(f);
        uint32_t linkType = 0;
        const std::vector<Bytes> frames = ReadPcapRecords(P(name), linkType);
        const std::map<int, CFields> tshark = RunTshark(P(name));
        EXPECT_EQ(linkType, 1u);
        EXPECT_EQ(tshark.size(), frames.size());
        for (size_t k = 0; k < frames.size() && k < tshark.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k + 1));
            const CFields& theirs = tshark.at(static_cast<int>(k + 1));
            const CDecodedFrame& d = decoder.Decode(f.ip.m_pEthernet, frames[k]);
            const CPdu* tcp = d.FindPdu("TCP");
            EXPECT_NE(tcp, nullptr);
            if (!tcp) continue;
            // The events, their codes (FIN first) and the PCO row that names them.
            const Strings flags = TsharkFlags(theirs, newNaming);
            EXPECT_EQ(tcp->otherEvents, flags);
            std::vector<uint32_t> codes, expectedCodes;
            for (uint32_t c : tcp->eventCodes)
                if (c >= 8257 && c <= 8269) codes.push_back(c);
            static const char* order[] = {"FIN", "SYN", "RST", "PSH", "ACK", "URG", "ECE", "CWR", "NS"};
            for (const std::string& fl : flags)
                for (uint32_t i = 0; i < 9; ++i)
                    if (fl == order[i]) expectedCodes.push_back(8257 + i);
            EXPECT_EQ(codes, expectedCodes);
            // Retransmissions, fast or spurious ones too, are marked; a keep-alive is not one.
            const bool retransmission = Has(theirs, "tcp.analysis.retransmission") ||
                                        Has(theirs, "tcp.analysis.fast_retransmission") ||
                                        Has(theirs, "tcp.analysis.spurious_retransmission");
            const bool keepAlive = Has(theirs, "tcp.analysis.keep_alive");
            EXPECT_EQ(tcp->retransmissions > 0, retransmission);
            std::string row;
            for (const std::string& r : d.pcoRows)
                if (r.rfind("TCP", 0) == 0) row = r;
            const std::string head = "TCP:  [" + Join(flags) + "]";
            EXPECT_EQ(row.substr(0, head.size()), head);
            EXPECT_EQ(row.size() >= 7 && row.compare(row.size() - 7, 7, " [RETR]") == 0, retransmission) << row;
            // Data that is neither sent again nor a keep-alive goes up, and only such data.
            const bool data = !Octets(tcp->val, "Data").empty();
            EXPECT_EQ(d.FindPdu("Chunks") != nullptr, data && !retransmission && !keepAlive);
            seen.retransmissions += retransmission;
            seen.keepAlives += keepAlive;
            seen.resets += !flags.empty() && row.find("RST") != std::string::npos;
            seen.fins += row.find("FIN") != std::string::npos;
            seen.overIPv6 += d.FindPdu("IPv6") != nullptr;
            if (data && !retransmission && !keepAlive)
                seen.newData[Num(tcp->val, "Source Port")] += Octets(tcp->val, "Data").size();
        }
        return seen;
    }
};

} // namespace

// Every captured segment agrees with tshark (Compare). How many segments the kernel makes (FINs
// alone or with data, acknowledgements, a retransmission on a loaded machine) is its own affair:
// fixed are only what the sessions themselves send, the octets of each side's data.
TEST_P(TsharkTCP, LiveSessionsFlagEvents)
{
    const CCounts c = Compare("tcp_live.pcap");
    EXPECT_GE(c.resets, 1);
    EXPECT_GE(c.fins, 1);
    EXPECT_EQ(c.overIPv6 > 0, m_v6);
    // The sessions' data, written by the capture script: the client's requests (930 + 11 octets,
    // 8 over ::1) and the server's answers (33 + 10 + 345 octets, 11 over ::1); the server
    // keeps its port, every client connection has one of its own.
    size_t fromServer = 0, fromClients = 0;
    for (const auto& [port, octets] : c.newData)
        (port == m_port ? fromServer : fromClients) += octets;
    EXPECT_EQ(fromServer, m_v6 ? 399u : 388u);
    EXPECT_EQ(fromClients, m_v6 ? 949u : 941u);
}

TEST_P(TsharkTCP, SegmentsSentAgainAndKeepAlive)
{
    const CCounts c = Compare("tcp_retx.pcap");
    // The script's own copies beside what the live capture holds already: an immediate copy, a
    // copy after the peer's acknowledgement, a copy from the server, and one keep-alive.
    const CCounts live = Compare("tcp_live.pcap");
    EXPECT_EQ(c.retransmissions, live.retransmissions + 3);
    EXPECT_EQ(c.keepAlives, live.keepAlives + 1);
    EXPECT_EQ(c.newData, live.newData);
}

INSTANTIATE_TEST_SUITE_P(BothNamings, TsharkTCP, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Flags" : "ControlBits"; });
