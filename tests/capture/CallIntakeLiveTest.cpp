// The call intake on real DNS traffic: dnsmasq with a local zone on loopback, queried by dig over
// UDP and TCP, by a dig batch file, by several queries in flight on one socket (one address pair,
// distinct DNS IDs) and by dig at a port where nobody answers, with an NTP exchange with chronyd
// beside them. Every DNS query and its answer share one call exactly where tshark pairs them
// (dns.response_in / dns.response_to); unanswered queries stay open and end by flush or by
// time-out with an end marker.
#include "capture/parser/MsgParser.h"

#include "capture/readers/PcapFile.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/capture/PortMapSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "tests/transport/LivePeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using namespace msgparsertest;

namespace {

CUpperSet& Set()
{
    static CUpperSet set;
    return set;
}

// A DNS query for the name (A record) with the id.
std::vector<uint8_t> Query(uint16_t id, const std::string& name)
{
    std::vector<uint8_t> q = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    std::istringstream labels(name);
    for (std::string label; std::getline(labels, label, '.');) {
        q.push_back(static_cast<uint8_t>(label.size()));
        q.insert(q.end(), label.begin(), label.end());
    }
    for (uint8_t b : {0, 0, 1, 0, 1})
        q.push_back(b);
    return q;
}

// Several queries sent from one socket before any answer is read.
int QueriesInFlight(int port, int count)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return 0;
    timeval wait{2, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    for (int i = 0; i < count; ++i) {
        const auto q = Query(static_cast<uint16_t>(0x4100 + i), "q" + std::to_string(i) + ".marlowin.test");
        sendto(s, q.data(), q.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    int answers = 0;
    unsigned char buffer[512];
    for (int i = 0; i < count; ++i)
        answers += recv(s, buffer, sizeof buffer, 0) > 0;
    close(s);
    return answers;
}

struct CFrameInfo
{
    std::vector<uint8_t> data;
    uint32_t seconds = 0, nanoseconds = 0;
};

std::vector<CFrameInfo> ReadFrames(const std::string& path)
{
    std::vector<CFrameInfo> frames;
    std::vector<uint8_t> buffer(262144);
    CPcapFile file;
    CString error;
    if (!file.Open(path.c_str(), error)) return frames;
    uint32_t cap = 0, orig = 0;
    PcapRecordTime time;
    while (file.ReadRecord(&time, nullptr, &cap, &orig, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0)
        frames.push_back(
            {{buffer.begin(), buffer.begin() + cap}, static_cast<uint32_t>(time.seconds), time.nanoseconds});
    return frames;
}

// What the intake did with one capture.
struct CIntakeRun
{
    std::map<int32_t, int32_t> callOfFrame; // frame number -> call id of a written frame
    std::map<int32_t, int> endMarkers;      // call id -> end markers written
    std::map<int32_t, int> startMarkers;
    std::map<int32_t, int> endedByFlushOrTimeout;
};

class CallIntakeLiveTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "capturing on the loopback needs root";
        ZuSetCurrentRegistry(&Set().reg);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }
    CIntakeRun Run(const std::vector<CFrameInfo>& frames, bool byTimeout)
    {
        CTraceDescription d;
        d.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
        ZuTestMapPorts(d.m_Settings.m_IPPortMaps, IPP_DNS, IPT_UDP,
                       std::to_string(m_dnsPort) + "," + std::to_string(m_silentPort));
        ZuTestMapPorts(d.m_Settings.m_IPPortMaps, IPP_DNS, IPT_TCP, std::to_string(m_dnsPort));
        ZuTestMapPorts(d.m_Settings.m_IPPortMaps, IPP_NTP, IPT_UDP, std::to_string(m_ntpPort));
        d.m_Settings.m_OtherFlags |= zu_capture::noChecksumUdp;
        if (byTimeout) d.m_Settings.m_Limits[8] = 30;
        CMsgParser parser(&Set().ip);
        parser.Reset(d);
        parser.SetSequentialPass(true);
        CCallIntake& intake = parser.GetIntake();
        CIntakeRun run;
        const auto collect = [&](bool closing) {
            for (size_t i = 0; i < intake.GetMsgCount(); ++i) {
                const stock_msg* m = intake.GetMsg(i);
                const int32_t id = m->GetFirstCall() ? m->GetFirstCall()->GetId() : -1;
                if (m->GetKind() == zu_msg_kind::callMarker) {
                    ++(m->FindCode(1) ? run.endMarkers : run.startMarkers)[id];
                    if (m->FindCode(1) && closing) ++run.endedByFlushOrTimeout[id];
                } else {
                    run.callOfFrame[static_cast<int32_t>(zu_msg_header::U32(*m, zu_msg_header::frameNumber))] = id;
                }
            }
            intake.ReleaseMsgs();
        };
        for (size_t i = 0; i < frames.size(); ++i) {
            stock_msg* msg =
                MakeFrameMsg(frames[i].data, kLinkEthernet, static_cast<int32_t>(i), kNoWireLength, frames[i].seconds);
            msg->Set32(zu_msg_header::timeNanoseconds, static_cast<int32_t>(frames[i].nanoseconds));
            parser.DecodeMsg(*msg, zu_decode_request::noRows, 0);
            intake.TakeMsg(msg);
            stock_msg::Release(msg); // MakeFrameMsg's count; the intake holds its own
            collect(false);
        }
        if (byTimeout)
            intake.ExpireCalls(frames.back().seconds + 31, frames.back().nanoseconds);
        else
            intake.FlushCalls();
        collect(true);
        return run;
    }
    int m_dnsPort = 0, m_silentPort = 0, m_ntpPort = 0;
};

} // namespace

TEST_F(CallIntakeLiveTest, DnsCallsPairAsTsharkPairsThem)
{
    ZU_REQUIRE_TOOL("tshark");
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("dig");
    if (access("/usr/sbin/dnsmasq", X_OK) != 0 || access("/usr/sbin/chronyd", X_OK) != 0)
        GTEST_SKIP() << "dnsmasq or chronyd is not installed";
    m_dnsPort = ZuFreeUdpPortFrom(5440);
    m_silentPort = ZuFreeUdpPortFrom(m_dnsPort + 1);
    m_ntpPort = ZuFreeUdpPortFrom(12440);
    ASSERT_TRUE(m_dnsPort && m_silentPort && m_ntpPort);
    const std::string pcap = P("dns.pcap");
    const std::string dns = std::to_string(m_dnsPort), silent = std::to_string(m_silentPort);
    CPeerProcess capture;
    ASSERT_TRUE(ZuStartLoopbackCapture(
        capture, pcap,
        {"port", dns, "or", "(", "udp", "and", "(", "port", silent, "or", "port", std::to_string(m_ntpPort), ")", ")"},
        P("tcpdump.log")));
    CDnsNtpPeers peers;
    ASSERT_EQ("", peers.Start(m_dir, m_dnsPort, m_ntpPort));
    std::string out;
    for (const char* name : {"a.marlowin.test", "b.marlowin.test"})
        ASSERT_EQ(0, ZuTestRunTool("dig", {"@127.0.0.1", "-p", dns, name, "A", "+tries=1", "+time=2"}, "", out));
    ASSERT_EQ(0, ZuTestRunTool("dig", {"@127.0.0.1", "-p", dns, "t.marlowin.test", "A", "+tcp", "+time=2"}, "", out))
        << out;
    std::ofstream(P("batch.txt")) << "c.marlowin.test A\nd.marlowin.test A\ne.marlowin.test AAAA\n";
    ASSERT_EQ(0, ZuTestRunTool("dig", {"@127.0.0.1", "-p", dns, "-f", P("batch.txt"), "+tries=1", "+time=2"}, "", out));
    EXPECT_EQ(4, QueriesInFlight(m_dnsPort, 4));
    ZuTestRunTool("dig", {"@127.0.0.1", "-p", silent, "s.marlowin.test", "A", "+tries=1", "+time=1"}, "", out);
    EXPECT_EQ(48, ZuAskNtpServer(m_ntpPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    capture.Stop();

    const auto told = [&] {
        std::string text;
        EXPECT_EQ(0, ZuTestRunTool("tshark",
                                   {"-r",
                                    pcap,
                                    "--disable-heuristic",
                                    "dns_udp",
                                    "-d",
                                    "udp.port==" + dns + ",dns",
                                    "-d",
                                    "udp.port==" + silent + ",dns",
                                    "-d",
                                    "tcp.port==" + dns + ",dns",
                                    "-T",
                                    "fields",
                                    "-E",
                                    "separator=;",
                                    "-E",
                                    "occurrence=f",
                                    "-e",
                                    "frame.number",
                                    "-e",
                                    "dns.id",
                                    "-e",
                                    "dns.response_in",
                                    "-e",
                                    "dns.response_to"},
                                   "", text));
        return text;
    }();
    // tshark's pairs: every answer names its query (dns.response_to); a query no answer names
    // stays unanswered.
    std::vector<std::pair<int, int>> pairs; // query frame, answer frame
    std::vector<int> queries, unanswered;
    {
        std::istringstream in(told);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::istringstream cells(line);
            for (std::string c; std::getline(cells, c, ';');)
                f.push_back(c);
            f.resize(4);
            if (f[1].empty()) continue;
            if (f[3].empty())
                queries.push_back(std::stoi(f[0]));
            else
                pairs.emplace_back(std::stoi(f[3]), std::stoi(f[0]));
        }
        for (int q : queries)
            if (std::none_of(pairs.begin(), pairs.end(), [q](const auto& p) { return p.first == q; }))
                unanswered.push_back(q);
    }
    ASSERT_GE(pairs.size(), 9u) << told;
    ASSERT_GE(unanswered.size(), 1u) << told;
    const std::vector<CFrameInfo> frames = ReadFrames(pcap);
    ASSERT_FALSE(frames.empty());

    for (const bool byTimeout : {false, true}) {
        SCOPED_TRACE(byTimeout ? "time-out" : "flush");
        const CIntakeRun run = Run(frames, byTimeout);
        std::set<int32_t> calls;
        for (const auto& [query, answer] : pairs) {
            ASSERT_TRUE(run.callOfFrame.count(query)) << "query frame " << query;
            ASSERT_TRUE(run.callOfFrame.count(answer)) << "answer frame " << answer;
            const int32_t call = run.callOfFrame.at(query);
            EXPECT_NE(-1, call) << "query frame " << query;
            EXPECT_EQ(call, run.callOfFrame.at(answer)) << "query " << query << " answer " << answer;
            EXPECT_TRUE(calls.insert(call).second) << "one call per query: frame " << query;
            EXPECT_EQ(1, run.startMarkers.count(call) ? run.startMarkers.at(call) : 0);
            EXPECT_EQ(1, run.endMarkers.count(call) ? run.endMarkers.at(call) : 0);
            EXPECT_EQ(0u, run.endedByFlushOrTimeout.count(call)) << "answered calls end by their answer";
        }
        for (int query : unanswered) {
            ASSERT_TRUE(run.callOfFrame.count(query));
            const int32_t call = run.callOfFrame.at(query);
            EXPECT_NE(-1, call);
            EXPECT_EQ(1, run.endedByFlushOrTimeout.count(call) ? run.endedByFlushOrTimeout.at(call) : 0)
                << "unanswered query frame " << query;
        }
    }
}
