// The port map against tshark on real traffic: dig against dnsmasq on a non-standard port and an
// NTP client request to chronyd on a free port, captured on loopback. After "Port Mapping" lines
// name the two ports, the map gives "DNS" and "NTP" for exactly the frames that tshark decodes as
// DNS and NTP when told the same ports with -d; with the defaults alone neither port is mapped,
// and tshark without -d agrees (both decide by ports: tshark's DNS content heuristic is off).
#include "decoding_settings/decoding_settings.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "tests/transport/LivePeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

struct Frame
{
    int src = 0;
    int dst = 0;
    std::string protocols;
};

std::vector<Frame> TsharkFrames(const std::string& pcap, const std::vector<std::string>& decodeAs)
{
    // tshark's DNS heuristic guesses DNS from the content on any port; the port map decides by
    // ports alone, so tshark is asked to do the same.
    std::vector<std::string> args = {"-r", pcap, "--disable-heuristic", "dns_udp"};
    for (const std::string& d : decodeAs) {
        args.push_back("-d");
        args.push_back(d);
    }
    for (const char* a : {"-T", "fields", "-e", "udp.srcport", "-e", "udp.dstport", "-e", "frame.protocols"})
        args.push_back(a);
    std::string out;
    EXPECT_EQ(0, ZuTestRunTool("tshark", args, "", out)) << out;
    std::vector<Frame> frames;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Frame f;
        std::istringstream fields(line);
        fields >> f.src >> f.dst >> f.protocols;
        if (f.src > 0) frames.push_back(f);
    }
    return frames;
}

bool Says(const std::string& protocols, const std::string& name)
{
    return (":" + protocols + ":").find(":" + name + ":") != std::string::npos;
}

class PortMappingLiveTest : public TempFolderTest
{
};

} // namespace

TEST_F(PortMappingLiveTest, MappedPortsDecodeAsTsharkDecodesThem)
{
    ZU_REQUIRE_TOOL("tshark");
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("dig");
    if (access("/usr/sbin/dnsmasq", X_OK) != 0 || access("/usr/sbin/chronyd", X_OK) != 0)
        GTEST_SKIP() << "dnsmasq or chronyd is not installed";
    const int dnsPort = ZuFreeUdpPortFrom(5300);
    const int ntpPort = ZuFreeUdpPortFrom(12300);
    ASSERT_NE(0, dnsPort);
    ASSERT_NE(0, ntpPort);
    const std::string pcap = P("lo.pcap");

    CPeerProcess capture;
    ASSERT_TRUE(ZuStartLoopbackCapture(
        capture, pcap, {"udp", "and", "(", "port", std::to_string(dnsPort), "or", "port", std::to_string(ntpPort), ")"},
        P("tcpdump.log")))
        << "tcpdump did not start";
    CDnsNtpPeers peers;
    const std::string why = peers.Start(m_dir, dnsPort, ntpPort);
    ASSERT_EQ("", why);

    std::string out;
    ASSERT_EQ(0, ZuTestRunTool("dig",
                               {"@127.0.0.1", "-p", std::to_string(dnsPort), "marlowin.test", "A", "+short", "+tries=2",
                                "+time=2"},
                               "", out));
    EXPECT_EQ("192.0.2.7\n", out);
    EXPECT_EQ(48, ZuAskNtpServer(ntpPort)) << peers.chronyd.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    capture.Stop();

    // The settings: the defaults, and the same defaults with the two ports named.
    Write("decoding.conf", "format_version: 82\nport_mapping:\n  dns/udp: " + std::to_string(dnsPort) +
                               "\n  ntp/udp: " + std::to_string(ntpPort) + "\n");
    IPPortMapSet mapped;
    {
        CZuBlockTextFile f;
        f.Open(P("decoding.conf").c_str(), 0);
        ZuSerializePortMapping(f, mapped);
    }
    const IPPortMapSet& defaults = ZuGetDefaultPortMaps();

    const std::vector<Frame> told = TsharkFrames(
        pcap, {"udp.port==" + std::to_string(dnsPort) + ",dns", "udp.port==" + std::to_string(ntpPort) + ",ntp"});
    const std::vector<Frame> plain = TsharkFrames(pcap, {});
    ASSERT_EQ(told.size(), plain.size());
    int dnsFrames = 0, ntpFrames = 0;
    for (size_t i = 0; i < told.size(); ++i) {
        int transport = IPT_UDP;
        const CString ours = ZuGetIPProtocolName(ZuFindIPProtocol(mapped, transport, told[i].src, told[i].dst));
        EXPECT_EQ(Says(told[i].protocols, "dns"), ours == "DNS") << told[i].protocols;
        EXPECT_EQ(Says(told[i].protocols, "ntp"), ours == "NTP") << told[i].protocols;
        dnsFrames += ours == "DNS";
        ntpFrames += ours == "NTP";
        transport = IPT_UDP;
        const CString unmapped = ZuGetIPProtocolName(ZuFindIPProtocol(defaults, transport, plain[i].src, plain[i].dst));
        EXPECT_EQ(CString("All Packets"), unmapped)
            << plain[i].src << " > " << plain[i].dst << " (DNS on " << dnsPort << ", NTP on " << ntpPort << ")";
        EXPECT_FALSE(Says(plain[i].protocols, "dns")) << plain[i].protocols;
        EXPECT_FALSE(Says(plain[i].protocols, "ntp")) << plain[i].protocols;
    }
    EXPECT_GE(dnsFrames, 2) << "query and answer";
    EXPECT_GE(ntpFrames, 2) << "request and answer";
}
