// The upper-protocol choice on real traffic: several dig queries against dnsmasq and NTP client
// requests to chronyd, each on a non-standard port, captured on loopback. With the two ports in
// the port map, every frame decodes through the hook owner's resolver to decoder code 141 (DNS)
// or 173 (NTP) exactly where tshark, told the same ports, dissects DNS or NTP, and the DNS "ID"
// that the hook data catches equals tshark's dns.id; on the loopback's Ethernet frames and on the
// same traffic captured on the "any" device (Linux cooked capture v2).
#include "capture/readers/PcapFile.h"
#include "capture/resolve/CaptureHookOwner.h"
#include "tests/capture/PortMapSupport.h"
#include "tests/capture/UpperProtocolSet.h"

#include "decoding_settings/portmap/DefaultPorts.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "protocols/dns/dns.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "stack/capture/DecodedMessage.h"
#include "stack/provider/ProviderState.h"
#include "stack/reassembly/ReassCache.h"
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

using CLiveSet = CUpperProtocolSet;

std::string HexOf(const CZuBitString& bits)
{
    std::string out;
    const BYTE* d = bits.GetData();
    for (UINT i = 0; d && i < bits.GetLengthInBytes(); ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", d[i]);
        out += b;
    }
    return out;
}

class CParser : public CCaptureParserHost
{
public:
    explicit CParser(const CPr_IPFamily* ip) : owner(ip) {}
    CCaptureHookOwner* GetHookOwner() override { return &owner; }
    bool IsSequentialPass() const override { return true; }
    void ExpireCalls(double) override {}
    CCaptureHookOwner owner;
};

class CaptureResolveLiveTest : public TempFolderTest
{
protected:
    void CheckCapture(const std::string& pcap, uint32_t fileLinkType, int32_t linkType, int dnsPort, int ntpPort);
};

} // namespace

TEST_F(CaptureResolveLiveTest, DigAndChronydFramesGetTsharksProtocolAndDNSId)
{
    ZU_REQUIRE_TOOL("tshark");
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("dig");
    if (access("/usr/sbin/dnsmasq", X_OK) != 0 || access("/usr/sbin/chronyd", X_OK) != 0)
        GTEST_SKIP() << "dnsmasq or chronyd is not installed";
    const int dnsPort = ZuFreeUdpPortFrom(5340);
    const int ntpPort = ZuFreeUdpPortFrom(12340);
    ASSERT_NE(0, dnsPort);
    ASSERT_NE(0, ntpPort);
    const std::string pcap = P("lo.pcap");

    CPeerProcess capture;
    ASSERT_TRUE(ZuStartLoopbackCapture(
        capture, pcap, {"udp", "and", "(", "port", std::to_string(dnsPort), "or", "port", std::to_string(ntpPort), ")"},
        P("tcpdump.log")))
        << "tcpdump did not start";
    // The same traffic on the "any" device, which tcpdump writes as Linux cooked capture v2.
    const std::string anyPcap = P("any.pcap");
    CPeerProcess anyCapture;
    ASSERT_TRUE(anyCapture.Start({"tcpdump", "--immediate-mode", "-i", "any", "-U", "-w", anyPcap, "udp", "and", "(",
                                  "port", std::to_string(dnsPort), "or", "port", std::to_string(ntpPort), ")"},
                                 P("any.log")) &&
                anyCapture.WaitForOutput("listening on", 5000))
        << "tcpdump did not start on any";
    CDnsNtpPeers peers;
    const std::string why = peers.Start(m_dir, dnsPort, ntpPort);
    ASSERT_EQ("", why);

    std::string out;
    for (const char* name : {"a.marlowin.test", "b.marlowin.test", "c.marlowin.test"})
        ASSERT_EQ(0,
                  ZuTestRunTool("dig", {"@127.0.0.1", "-p", std::to_string(dnsPort), name, "A", "+tries=2", "+time=2"},
                                "", out));
    EXPECT_EQ(48, ZuAskNtpServer(ntpPort)) << peers.chronyd.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    capture.Stop();
    anyCapture.Stop();
    CheckCapture(pcap, 1, kLinkEthernet, dnsPort, ntpPort);
    CheckCapture(anyPcap, 276, kLinkSLL2, dnsPort, ntpPort);
}

// Per frame of the capture: the decoder code that the resolver chose and the DNS "ID" caught
// equal tshark's protocols and dns.id.
void CaptureResolveLiveTest::CheckCapture(const std::string& pcap, uint32_t fileLinkType, int32_t linkType, int dnsPort,
                                          int ntpPort)
{
    SCOPED_TRACE(pcap);
    std::string out;
    // tshark, told the same ports, per frame: its protocols and the DNS id.
    ASSERT_EQ(0, ZuTestRunTool("tshark",
                               {"-r", pcap, "--disable-heuristic", "dns_udp", "-d",
                                "udp.port==" + std::to_string(dnsPort) + ",dns", "-d",
                                "udp.port==" + std::to_string(ntpPort) + ",ntp", "-T", "fields", "-E", "separator=;",
                                "-e", "frame.protocols", "-e", "dns.id"},
                               "", out))
        << out;
    std::vector<std::pair<std::string, std::string>> told;
    {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            const size_t semi = line.find(';');
            if (semi != std::string::npos) told.emplace_back(line.substr(0, semi), line.substr(semi + 1));
        }
    }

    CLiveSet set;
    ZuSetCurrentRegistry(&set.reg);
    IPPortMapSet maps = ZuGetDefaultPortMaps();
    ZuTestMapPorts(maps, IPP_DNS, IPT_UDP, std::to_string(dnsPort));
    ZuTestMapPorts(maps, IPP_NTP, IPT_UDP, std::to_string(ntpPort));
    CParser parser(&set.ip);
    CDecodingSettings settings;
    parser.owner.Configure(settings, maps, nullptr, false, nullptr, 0);
    CIPHookData& data = parser.owner.GetOwnHookData();

    CPcapFile file;
    CString error;
    ASSERT_TRUE(file.Open(pcap.c_str(), error)) << error.GetString();
    ASSERT_EQ(fileLinkType, file.GetLinkType());
    CZuReassCache cache;
    std::vector<uint8_t> buffer(65536);
    uint32_t cap = 0, orig = 0;
    size_t i = 0;
    int dnsFrames = 0, ntpFrames = 0;
    for (; file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer.data(), 65536) >= 0; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_LT(i, told.size());
        int32_t offset = 0;
        CZuPCO* start = GetCaptureStartPCO(linkType, buffer.data(), static_cast<int32_t>(cap), &set.ip, &offset);
        ASSERT_EQ(linkType == kLinkEthernet ? set.ip.m_pEthernet : set.ip.m_pIPv4, start);
        data.Reset();
        CCaptureResolveContext ctx;
        ctx.pParser = &parser;
        ctx.pHookData = &data;
        CZuCaptureDecodeIn in;
        in.pRegistry = &set.reg;
        in.pCache = &cache;
        in.nMsgNum = static_cast<int32_t>(i);
        in.pHooks = &data.GetHooks();
        in.pResolvers = &parser.owner.GetResolvers();
        in.pSelectorContext = &ctx;
        CZuDumpReceivers r;
        CZuProvider::CDecodedMessage rec;
        // The start PCO's data begins after a link header that has no PCO.
        const CZuBitString bits(buffer.data() + offset / 8, static_cast<int>(cap) - offset / 8);
        CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x40, nullptr, start, in, r, &rec);
        const std::string& protocols = told[i].first;
        const bool isDNS = protocols.find(":dns") != std::string::npos;
        const bool isNTP = protocols.find(":ntp") != std::string::npos;
        EXPECT_EQ(isDNS ? 141 : isNTP ? 173 : 255, ctx.nDecoderCode) << protocols;
        EXPECT_EQ(17, data.m_nIPProtocol);
        EXPECT_EQ("7f000001", HexOf(data.m_srcAddress));
        if (isDNS) {
            ++dnsFrames;
            EXPECT_EQ(std::stoi(told[i].second, nullptr, 0), data.m_nIdentifier);
        } else {
            EXPECT_EQ(-1, data.m_nIdentifier);
        }
        ntpFrames += isNTP;
    }
    EXPECT_EQ(told.size(), i);
    // Three queries with their answers and one NTP exchange (the "any" device may show each twice).
    EXPECT_GE(dnsFrames, 6);
    EXPECT_GE(ntpFrames, 2);
    ZuSetCurrentRegistry(nullptr);
}
