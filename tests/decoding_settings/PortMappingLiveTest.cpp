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
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The first of the candidate ports that is free on loopback (UDP), or 0. Fixed candidates keep
// the test off the ports that the defaults or tshark know (an ephemeral port may be one of them).
int FreeUdpPort(int first)
{
    for (int port = first; port < first + 50; ++port) {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (free) return port;
    }
    return 0;
}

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
    if (access("/usr/sbin/dnsmasq", X_OK) != 0) GTEST_SKIP() << "dnsmasq is not installed";
    if (access("/usr/sbin/chronyd", X_OK) != 0) GTEST_SKIP() << "chronyd is not installed";
    const int dnsPort = FreeUdpPort(5300);
    const int ntpPort = FreeUdpPort(12300);
    ASSERT_NE(0, dnsPort);
    ASSERT_NE(0, ntpPort);
    const std::string pcap = P("lo.pcap");

    CPeerProcess capture;
    ASSERT_TRUE(ZuStartLoopbackCapture(
        capture, pcap, {"udp", "and", "(", "port", std::to_string(dnsPort), "or", "port", std::to_string(ntpPort), ")"},
        P("tcpdump.log")))
        << "tcpdump did not start";
    CPeerProcess dnsmasq;
    ASSERT_TRUE(dnsmasq.Start({"/usr/sbin/dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--pid-file=",
                               "--port=" + std::to_string(dnsPort), "--listen-address=127.0.0.1", "--bind-interfaces",
                               "--no-resolv", "--no-hosts", "--address=/marlowin.test/192.0.2.7", "--log-queries"},
                              P("dnsmasq.log")));
    chmod(m_dir.c_str(), 01777); // chronyd writes its drift file after dropping its privileges
    std::ofstream(P("chrony.conf")) << "port " << ntpPort
                                    << "\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
                                    << "pidfile " << P("chronyd.pid") << "\ndriftfile " << P("chrony.drift") << "\n";
    CPeerProcess chronyd;
    ASSERT_TRUE(chronyd.Start({"/usr/sbin/chronyd", "-d", "-x", "-f", P("chrony.conf")}, P("chronyd.log")));
    ASSERT_TRUE(dnsmasq.WaitForOutput("started", 5000)) << dnsmasq.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    std::string out;
    ASSERT_EQ(0, ZuTestRunTool("dig",
                               {"@127.0.0.1", "-p", std::to_string(dnsPort), "marlowin.test", "A", "+short", "+tries=2",
                                "+time=2"},
                               "", out));
    EXPECT_EQ("192.0.2.7\n", out);
    ASSERT_EQ(0, ZuTestRunTool("/usr/bin/python3",
                               {"-c",
                                "import socket, sys\n"
                                "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                "s.settimeout(3)\n"
                                "for i in range(3):\n"
                                "    s.sendto(b'\\x23' + bytes(47), ('127.0.0.1', int(sys.argv[1])))\n"
                                "    try:\n"
                                "        print(len(s.recv(512))); break\n"
                                "    except socket.timeout:\n"
                                "        pass\n",
                                std::to_string(ntpPort)},
                               "", out))
        << out;
    EXPECT_EQ("48\n", out) << chronyd.Output();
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
