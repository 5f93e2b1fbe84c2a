// Captures made here, imported headless with the program's own protocol set: dig against dnsmasq
// on a port the port map does not know, DNS under an Authentication Header (scapy), an NTP poll of
// chronyd, a TLS session of openssl with its key log and an HTTP exchange of curl with python3's
// server, all on the loopback. Each stored frame, decoded again from the store, passes through
// the protocols that tshark -T json names in its "frame.protocols", up to the first one these
// decoders leave undecoded (HTTP, SSDP and QUIC above TCP and UDP, the "data" of a port nobody
// maps); the HTTP frames stop at TCP. A filter set in the "Decoding Settings" sheet keeps just
// the frames tshark selects by the same port.
#include "capture/export/ImportUI.h"
#include "capture/file/CaptureFile.h"
#include "capture/store/TraceCreator.h"
#include "tests/capture/AppProtocolSet.h"
#include "tests/capture/PortMapSupport.h"
#include "tests/capture/TLSSessionCapture.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "tests/transport/LivePeers.h"

#include "protocols/ip/IPFamily.h"
#include "stack/registry/DataTypeRegistry.h"
#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#ifdef ZU_MARLOWIN_EXE

namespace {

using Chain = std::vector<std::string>;

// The protocols these decoders decode, by tshark's names.
const std::set<std::string>& Decodable()
{
    static const std::set<std::string> names = {"eth", "sll", "ip",   "ipv6",  "ah",  "esp", "udp",
                                                "tcp", "dns", "mdns", "llmnr", "ntp", "tls"};
    return names;
}

// tshark's protocols of a frame up to the first one not decoded here (EtherType and the IPv6
// extension headers are no protocols of their own; an AH in an IPv6 header chain is one of the
// IPv6 PDU's extension headers here).
Chain TsharkChain(const std::string& protocols)
{
    Chain chain;
    std::istringstream in(protocols);
    for (std::string p; std::getline(in, p, ':');) {
        if (p == "ethertype" || p.rfind("ipv6.", 0) == 0) continue;
        if (p == "ah" && !chain.empty() && chain.back() == "ipv6") continue;
        if (!Decodable().count(p)) break;
        if (chain.empty() || chain.back() != p) chain.push_back(p);
    }
    return chain;
}

// The tshark name of a PCO; a PCO without one keeps its own id, so that it shows.
std::string TsharkName(const std::string& pco)
{
    static const std::map<std::string, std::string> names = {
        {"Ethernet II", "eth"}, {"SLL", "sll"}, {"IPv4", "ip"},        {"IPv6", "ipv6"}, {"AH", "ah"},
        {"ESP", "esp"},         {"UDP", "udp"}, {"TCP", "tcp"},        {"DNS", "dns"},   {"mDNS", "mdns"},
        {"LLMNR", "llmnr"},     {"NTP", "ntp"}, {"StatefulDNS", "dns"}};
    const auto it = names.find(pco);
    if (it != names.end()) return it->second;
    return pco.rfind("TLS", 0) == 0 ? "tls" : pco;
}

// The chain of a decode by tshark's names, and the PCOs it passed through by their own.
void Walk(const CZuDataTypeRegistry& registry, const CZuPDUNode& node, Chain& chain, std::set<std::string>& pcos)
{
    if (const CZuDV* v = node.GetValue()) {
        CZuDataTypeRegistry::CPCOAndRegTypeInd found;
        if (registry.LookupType(v->GetDTD(), found) && found.pPCO) {
            pcos.insert(found.pPCO->GetId().GetString());
            const std::string name = TsharkName(found.pPCO->GetId().GetString());
            if (chain.empty() || chain.back() != name) chain.push_back(name);
        }
    }
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        Walk(registry, *node.GetChild(i), chain, pcos);
}

struct CScriptedUser : IZuCaptureImportUI
{
    std::function<void(CCaptureImportSettings&)> edit;
    std::vector<std::string> boxes;
    CZuSilentImportProgress progress;
    int MessageBox(const CString& text, UINT) override
    {
        boxes.emplace_back(text.GetString());
        return IDOK;
    }
    bool EditDecodingSettings(CCaptureImportSettings& settings) override
    {
        if (edit) edit(settings);
        return true;
    }
    bool RunExportDialog(CLog2VRKExportDlg&) override { return false; }
    IZuImportProgress& GetProgress() override { return progress; }
};

class ImportChainLiveTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "capturing on the loopback needs root";
        for (const char* tool : {"tcpdump", "tshark", "/usr/bin/python3"})
            ZU_REQUIRE_TOOL(tool);
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
        // The program records and decrypts TLS with its own cipher.
        if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
        m_set = std::make_unique<CAppProtocolSetScope>();
    }
    void TearDown() override
    {
        m_set.reset();
        TempFolderTest::TearDown();
    }
    static std::string Data(const std::string& name)
    {
        return std::string(std::getenv("MARLOWIN_TEST_DATA")) + "/" + name;
    }
    // tshark's protocols of every frame (with its further options).
    std::vector<std::string> TsharkProtocols(const std::string& pcap, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {Data("tshark_protocols.py"), pcap};
        args.insert(args.end(), options.begin(), options.end());
        std::string out;
        EXPECT_EQ(0, ZuTestRunTool("/usr/bin/python3", args, "", out)) << out;
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }
    // The import of the capture as the user sets it in the sheet; the decoded chain of each stored
    // message, decoded again from the store.
    std::vector<Chain> Import(const std::string& pcap, const std::function<void(CCaptureImportSettings&)>& edit,
                              std::vector<std::set<std::string>>* pcosOut = nullptr)
    {
        CCaptureFile file;
        std::unique_ptr<CTraceCreator> trace;
        CScriptedUser user;
        user.edit = edit;
        EXPECT_EQ("", std::string(file.ImportToTrace(pcap.c_str(), trace, user)));
        EXPECT_TRUE(user.boxes.empty()) << user.boxes.front();
        std::vector<Chain> chains;
        if (!trace) return chains;
        const CZuDataTypeRegistry& registry = m_set->Provider().GetIP().GetRegistry();
        CMsgParser& parser = trace->GetOnlineManager().GetParser();
        for (uint32_t i = 0; i < trace->GetStore().GetMessageCount(); ++i) {
            stock_msg msg;
            EXPECT_TRUE(trace->GetStore().ReadMessage(static_cast<int32_t>(i), msg));
            CZuProvider::CDecodedMessage record;
            CMsgDecodeOutput out;
            out.pRecord = &record;
            parser.DecodeMsg(msg, zu_decode_request::everything, 0, &out);
            Chain chain;
            std::set<std::string> pcos;
            Walk(registry, record.values, chain, pcos);
            chains.push_back(chain);
            if (pcosOut) pcosOut->push_back(pcos);
        }
        return chains;
    }
    // Every frame's chain is tshark's, up to the first protocol not decoded here; the number of
    // frames of each tshark protocol named in `counted` (which tshark must have met).
    void Compare(const std::vector<Chain>& ours, const std::vector<std::string>& theirs,
                 const std::vector<std::string>& counted = {})
    {
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_EQ(TsharkChain(theirs[i]), ours[i]) << "frame " << i + 1 << ": " << theirs[i];
        for (const std::string& name : counted) {
            size_t n = 0;
            for (const std::string& p : theirs)
                n += (":" + p + ":").find(":" + name + ":") != std::string::npos;
            EXPECT_GT(n, 0u) << "tshark meets no " << name;
        }
    }
    bool Capture(CPeerProcess& capture, const std::string& pcap, const std::vector<std::string>& filter)
    {
        return ZuStartLoopbackCapture(capture, pcap, filter, P("tcpdump-" + std::to_string(m_captures++) + ".log"));
    }
    // Waits (up to five seconds) until tcpdump has written at least the number of whole records.
    static bool WaitForRecords(const std::string& pcap, size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (RecordsIn(pcap) < count) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // The whole records of a classic capture file still being written (tcpdump writes the
    // machine's byte order).
    static size_t RecordsIn(const std::string& pcap)
    {
        std::ifstream in(pcap, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t count = 0;
        for (size_t at = 24; at + 16 <= data.size(); ++count) {
            uint32_t captured = 0;
            std::memcpy(&captured, data.data() + at + 8, sizeof captured);
            if (data.size() - at - 16 < captured) break;
            at += 16 + captured;
        }
        return count;
    }

    std::unique_ptr<CAppProtocolSetScope> m_set;
    int m_captures = 0;
};

} // namespace

// dig's queries to dnsmasq on a port the map does not know: with the default map the port pair is
// "All Packets" and the provider's own choice leaves the payload above UDP (tshark, choosing by
// ports as the map does, shows its data); mapped to DNS in the sheet, every frame is DNS as tshark
// told the port dissects it.
TEST_F(ImportChainLiveTest, DnsOnAPortTheMapDoesNotKnowAndMappedInTheSheet)
{
    ZU_REQUIRE_TOOL("dig");
    if (access("/usr/sbin/dnsmasq", X_OK) != 0) GTEST_SKIP() << "dnsmasq is not installed";
    const int port = ZuFreeUdpPortFrom(5740);
    ASSERT_NE(0, port);
    const std::string n = std::to_string(port), pcap = P("dns.pcap");
    {
        CDnsNtpPeers peers;
        CPeerProcess capture;
        ASSERT_TRUE(Capture(capture, pcap, {"udp", "port", n}));
        ASSERT_EQ("", peers.Start(m_dir, port, ZuFreeUdpPortFrom(12740)));
        std::string out;
        for (const char* name : {"a.marlowin.test", "b.marlowin.test"})
            ASSERT_EQ(0, ZuTestRunTool("dig", {"@127.0.0.1", "-p", n, name, "A", "+tries=2", "+time=2"}, "", out))
                << out;
        ASSERT_TRUE(WaitForRecords(pcap, 4)) << "tcpdump did not write the two queries and their answers";
        capture.Stop();
    }
    const std::vector<Chain> unknown = Import(pcap, nullptr);
    Compare(unknown, TsharkProtocols(pcap, {"--disable-heuristic", "dns_udp"}));
    for (const Chain& c : unknown)
        EXPECT_EQ((Chain{"eth", "ip", "udp"}), c);
    const std::vector<Chain> mapped = Import(
        pcap, [&](CCaptureImportSettings& s) { ZuTestMapPorts(s.m_Decoding.m_IPPortMaps, IPP_DNS, IPT_UDP, n); });
    Compare(mapped, TsharkProtocols(pcap, {"-d", "udp.port==" + n + ",dns"}), {"dns"});
    EXPECT_EQ(4u, mapped.size());
}

// DNS carried under AH, over IPv4 and IPv6: DNS by the default map, as without AH.
TEST_F(ImportChainLiveTest, DnsUnderAnAuthenticationHeader)
{
    const std::string pcap = P("ah.pcap");
    std::string out;
    ASSERT_EQ(0, ZuTestRunTool("/usr/bin/python3", {Data("ah_dns_frames.py"), pcap}, "", out)) << out;
    const std::vector<Chain> ours = Import(pcap, nullptr);
    Compare(ours, TsharkProtocols(pcap, {}), {"ah", "dns"});
    ASSERT_EQ(4u, ours.size());
    EXPECT_EQ((Chain{"eth", "ip", "ah", "udp", "dns"}), ours[0]);
    EXPECT_EQ((Chain{"eth", "ipv6", "udp", "dns"}), ours[3]);
}

// An NTP poll of chronyd, its port mapped to NTP in the sheet.
TEST_F(ImportChainLiveTest, NtpPollOfChronyd)
{
    if (access("/usr/sbin/chronyd", X_OK) != 0 || access("/usr/sbin/dnsmasq", X_OK) != 0)
        GTEST_SKIP() << "chronyd or dnsmasq is not installed";
    const int port = ZuFreeUdpPortFrom(12760);
    ASSERT_NE(0, port);
    const std::string n = std::to_string(port), pcap = P("ntp.pcap");
    {
        CDnsNtpPeers peers;
        CPeerProcess capture;
        ASSERT_TRUE(Capture(capture, pcap, {"udp", "port", n}));
        ASSERT_EQ("", peers.Start(m_dir, ZuFreeUdpPortFrom(5760), port));
        ASSERT_EQ(48, ZuAskNtpServer(port)) << peers.chronyd.Output();
        ASSERT_EQ(48, ZuAskNtpServer(port));
        ASSERT_TRUE(WaitForRecords(pcap, 4)) << "tcpdump did not write the two polls and their answers";
        capture.Stop();
    }
    const std::vector<Chain> ours = Import(
        pcap, [&](CCaptureImportSettings& s) { ZuTestMapPorts(s.m_Decoding.m_IPPortMaps, IPP_NTP, IPT_UDP, n); });
    Compare(ours, TsharkProtocols(pcap, {"-d", "udp.port==" + n + ",ntp"}), {"ntp"});
    EXPECT_GE(ours.size(), 4u);
}

// A TLS 1.3 session of openssl, its port in the sheet's TLS table and its key log as the settings'
// key-log file: every record decodes where tshark, given the same key log, dissects TLS.
TEST_F(ImportChainLiveTest, TlsSessionWithItsKeyLog)
{
    ZU_REQUIRE_TOOL("openssl");
    iptest::CTLSCapture cap;
    const int rc = ZuCaptureTLSSessionForCaptureTests(m_dir, "tls13", "-tls1_3", cap);
    if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here";
    ASSERT_EQ(0, rc);
    std::string ports;
    ASSERT_EQ(
        0, ZuTestRunTool("tshark", {"-n", "-r", cap.pcap, "-T", "fields", "-e", "tcp.dstport", "-c", "1"}, "", ports));
    const std::string server = std::to_string(std::stoi(ports));
    std::vector<std::set<std::string>> pcos;
    const std::vector<Chain> ours = Import(
        cap.pcap,
        [&](CCaptureImportSettings& s) {
            ZuTestMapPorts(s.m_Decoding.m_IPPortMaps, IPP_DNS, IPT_TLS, server); // the TLS table wins whatever it names
            s.m_Decoding.m_KeyLogFile = cap.keyLog.c_str();
        },
        &pcos);
    const std::vector<std::string> told = {"-o", "tls.keylog_file:" + cap.keyLog, "-d", "tcp.port==" + server + ",tls"};
    Compare(ours, TsharkProtocols(cap.pcap, told), {"tls"});
    // Decrypted: the frames with handshake messages are tshark's, the protected ones of TLS 1.3
    // included.
    std::vector<std::string> args = {"-n", "-r", cap.pcap};
    args.insert(args.end(), told.begin(), told.end());
    for (const char* more : {"-T", "fields", "-e", "tls.handshake.type"})
        args.push_back(more);
    std::string handshakes;
    ASSERT_EQ(0, ZuTestRunTool("tshark", args, "", handshakes));
    std::istringstream lines(handshakes);
    size_t frame = 0, withHandshakes = 0;
    for (std::string line; std::getline(lines, line); ++frame) {
        ASSERT_LT(frame, pcos.size());
        EXPECT_EQ(!line.empty(), pcos[frame].count("TLS Handshake") == 1) << "frame " << frame + 1 << ": " << line;
        withHandshakes += !line.empty();
    }
    EXPECT_GE(withHandshakes, 3u); // the hellos and the server's protected flight at least
}

// curl fetching a page of python3's HTTP server: tshark dissects HTTP; no decoder here follows
// HTTP above TCP, so those frames stop at TCP.
TEST_F(ImportChainLiveTest, HttpIsLeftUndecodedAboveTcp)
{
    ZU_REQUIRE_TOOL("curl");
    const int port = ZuFreePort();
    const std::string n = std::to_string(port), pcap = P("http.pcap");
    Write("www/index.html", "<p>hello</p>\n");
    {
        CPeerProcess server, capture;
        ASSERT_TRUE(Capture(capture, pcap, {"tcp", "port", n}));
        ASSERT_TRUE(
            server.Start({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", P("www"), n},
                         P("http.log")));
        ASSERT_TRUE(ZuWaitForListener(port, 5000));
        std::string out;
        ASSERT_EQ(0,
                  ZuTestRunTool("curl", {"-s", "-o", "/dev/null", "http://127.0.0.1:" + n + "/index.html"}, "", out));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        capture.Stop();
    }
    const std::vector<std::string> theirs = TsharkProtocols(pcap, {"-d", "tcp.port==" + n + ",http"});
    const std::vector<Chain> ours = Import(pcap, nullptr);
    Compare(ours, theirs, {"http"});
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        if (theirs[i].find(":http") != std::string::npos) {
            EXPECT_EQ((Chain{"eth", "ip", "tcp"}), ours[i]) << "frame " << i + 1;
        }
    }
}

// dig's queries and an NTP poll in one capture: with the sheet's shared filter keeping the DNS
// port only, the trace holds exactly the frames tshark selects by that port.
TEST_F(ImportChainLiveTest, SheetsFilterKeepsTheFramesOfItsPort)
{
    ZU_REQUIRE_TOOL("dig");
    if (access("/usr/sbin/dnsmasq", X_OK) != 0 || access("/usr/sbin/chronyd", X_OK) != 0)
        GTEST_SKIP() << "dnsmasq or chronyd is not installed";
    const int dnsPort = ZuFreeUdpPortFrom(5780), ntpPort = ZuFreeUdpPortFrom(12780);
    ASSERT_NE(0, dnsPort);
    ASSERT_NE(0, ntpPort);
    const std::string d = std::to_string(dnsPort), t = std::to_string(ntpPort), pcap = P("both.pcap");
    {
        CDnsNtpPeers peers;
        CPeerProcess capture;
        ASSERT_TRUE(Capture(capture, pcap, {"udp", "and", "(", "port", d, "or", "port", t, ")"}));
        ASSERT_EQ("", peers.Start(m_dir, dnsPort, ntpPort));
        std::string out;
        ASSERT_EQ(
            0, ZuTestRunTool("dig", {"@127.0.0.1", "-p", d, "c.marlowin.test", "A", "+tries=2", "+time=2"}, "", out));
        ASSERT_EQ(48, ZuAskNtpServer(ntpPort));
        ASSERT_EQ(
            0, ZuTestRunTool("dig", {"@127.0.0.1", "-p", d, "d.marlowin.test", "A", "+tries=2", "+time=2"}, "", out));
        ASSERT_TRUE(WaitForRecords(pcap, 6)) << "tcpdump did not write the three exchanges";
        capture.Stop();
    }
    std::string all, kept;
    ASSERT_EQ(0, ZuTestRunTool("tshark", {"-n", "-r", pcap, "-T", "fields", "-e", "frame.number"}, "", all));
    ASSERT_EQ(0,
              ZuTestRunTool("tshark", {"-n", "-r", pcap, "-Y", "udp.port==" + d, "-T", "fields", "-e", "frame.number"},
                            "", kept));
    const auto lines = [](const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); };
    EXPECT_EQ(lines(all), Import(pcap, nullptr).size());
    const std::vector<Chain> filtered = Import(pcap, [&](CCaptureImportSettings& s) {
        CZuValue34& ports = s.m_Decoding.m_LinkFilters.m_Filters[kZuSharedLink].m_Endpoints.m_Value2;
        ports.m_Bytes[0] = ports.m_Bytes[2] = static_cast<BYTE>(dnsPort & 0xFF);
        ports.m_Bytes[1] = ports.m_Bytes[3] = static_cast<BYTE>(dnsPort >> 8);
        ZuTestMapPorts(s.m_Decoding.m_IPPortMaps, IPP_DNS, IPT_UDP, d);
    });
    EXPECT_EQ(lines(kept), filtered.size());
    EXPECT_LT(filtered.size(), lines(all));
    for (const Chain& c : filtered)
        EXPECT_EQ((Chain{"eth", "ip", "udp", "dns"}), c);
}

#endif
