// The captured-frame decoder on real captures taken on loopback: openssl s_server/s_client
// sessions in TLS 1.2 and 1.3 with their key logs, curl against s_server with SSLKEYLOGFILE,
// the same sessions with the keys injected into the capture by editcap --inject-secrets (decoded
// without a key-log file), a "tcpdump -s 96" capture beside a full one, and dig/dnsmasq with a
// chronyd exchange. Per frame the addresses and ports equal tshark's, the decrypted application
// data equals what tshark decrypts, the truncation warning stands on exactly the frames that
// tshark shows cut, and decoding every message again alone from its stored snapshots, in a
// shuffled order, gives the same rows, codes and PDU tree as the sequential pass.
#include "capture/parser/MsgParser.h"

#include "capture/readers/PcapFile.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/capture/TLSSessionCapture.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TLSLiveCaptureTest.h"
#include "tests/support/TempFolder.h"
#include "tests/transport/LivePeers.h"
#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

using namespace msgparsertest;

namespace {

CUpperSet& Set()
{
    static CUpperSet set;
    return set;
}

struct CFrame
{
    std::vector<uint8_t> data;
    uint32_t wire = kNoWireLength;
};

// The frames of a pcap or pcapng capture with their wire lengths (recorded only when they differ
// from the captured length, as the capture import does) and the capture's secrets.
std::vector<CFrame> ReadCapture(const std::string& path, int32_t& linkType, std::vector<pcapng_secrets_entry>* secrets)
{
    std::vector<CFrame> frames;
    std::vector<uint8_t> buffer(262144);
    const auto fromFile = [](uint32_t dlt) {
        return dlt == 1 ? kLinkEthernet : dlt == 113 ? kLinkSLL : static_cast<int32_t>(dlt);
    };
    CPcapFile file;
    CString error;
    if (file.Open(path.c_str(), error)) {
        linkType = fromFile(file.GetLinkType());
        uint32_t cap = 0, orig = 0;
        while (file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0)
            frames.push_back({{buffer.begin(), buffer.begin() + cap}, orig != cap ? orig : kNoWireLength});
        return frames;
    }
    char text[256] = {};
    pcapng_handle* h = pcapng_open(path.c_str(), text, nullptr);
    if (!h) return frames;
    if (secrets)
        for (uint32_t i = 0; i < h->info->secrets_count; ++i)
            secrets->push_back(h->info->secrets[i]);
    pcapng_packet_info info;
    while (pcapng_read_packet(h, &info, buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr) == 1) {
        linkType = fromFile(info.link_type);
        frames.push_back({{buffer.begin(), buffer.begin() + info.captured_length},
                          info.original_length != info.captured_length ? info.original_length : kNoWireLength});
    }
    pcapng_close(h, true);
    return frames;
}

// tshark's fields, one vector per frame.
std::vector<std::vector<std::string>> TsharkFields(const std::string& pcap, const std::vector<std::string>& extra,
                                                   const std::vector<std::string>& fields)
{
    std::vector<std::string> args = {"-r", pcap};
    args.insert(args.end(), extra.begin(), extra.end());
    for (const char* a : {"-T", "fields", "-E", "separator=;", "-E", "occurrence=f"})
        args.push_back(a);
    for (const std::string& f : fields) {
        args.push_back("-e");
        args.push_back(f);
    }
    std::string out;
    EXPECT_EQ(0, ZuTestRunTool("tshark", args, "", out));
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        size_t at = 0;
        for (size_t semi; (semi = line.find(';', at)) != std::string::npos; at = semi + 1)
            row.push_back(line.substr(at, semi - at));
        row.push_back(line.substr(at));
        rows.push_back(row);
    }
    return rows;
}

// One pass over a capture: the sequential decode of every frame, what it gave, the decrypted
// application data per direction, then the re-decode of each message alone.
class CPass
{
public:
    // With keepSplits, the parser keeps each message's split in memory (as for a trace view).
    CPass(const CTraceDescription& description, const std::vector<CFrame>& frames, int32_t linkType,
          bool keepSplits = false)
        : m_description(description)
    {
        parser.Reset(description);
        parser.SetKeepsSplits(keepSplits);
        parser.SetSequentialPass(true);
        for (size_t i = 0; i < frames.size(); ++i) {
            MsgPtr msg(MakeFrameMsg(frames[i].data, linkType, static_cast<int32_t>(i), frames[i].wire,
                                    1000 + static_cast<uint32_t>(i)));
            CZuProvider::CDecodedMessage record;
            std::vector<int32_t> codes;
            CMsgDecodeOutput out;
            out.pRecord = &record;
            out.pCodes = &codes;
            parser.DecodeMsg(*msg, zu_decode_request::everything, 0, &out);
            sequential.push_back(DescribeDecode(*msg, codes, record));
            Collect(record);
            parser.AddMsg(msg.get());
        }
    }

    // Decodes every message again alone, in a shuffled order; the descriptions in frame order.
    // With storedOnly, by a parser of its own that has only the snapshots stored in the messages.
    std::vector<std::string> Redecode(bool storedOnly = false)
    {
        CMsgParser other{&Set().ip};
        if (storedOnly) other.Reset(m_description);
        CMsgParser& decoder = storedOnly ? other : parser;
        std::vector<std::string> again(parser.GetMsgs().GetSize());
        std::vector<size_t> order(again.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::mt19937 random(78);
        std::shuffle(order.begin(), order.end(), random);
        decoder.SetSequentialPass(false);
        for (size_t i : order) {
            stock_msg& msg = *parser.GetMsgs()[static_cast<int64_t>(i)];
            CZuProvider::CDecodedMessage record;
            std::vector<int32_t> codes;
            CMsgDecodeOutput out;
            out.pRecord = &record;
            out.pCodes = &codes;
            decoder.DecodeMsg(msg, zu_decode_request::everything, 0, &out);
            again[i] = DescribeDecode(msg, codes, record);
        }
        parser.SetSequentialPass(true);
        return again;
    }

    void ExpectRedecodeEqual(bool storedOnly = false)
    {
        const std::vector<std::string> again = Redecode(storedOnly);
        ASSERT_EQ(sequential.size(), again.size());
        for (size_t i = 0; i < again.size(); ++i)
            EXPECT_EQ(sequential[i], again[i]) << "frame " << i + 1;
    }

    CMsgParser parser{&Set().ip};
    std::vector<std::string> sequential;
    std::map<char, iptest::Bytes> clear;

private:
    CTraceDescription m_description;
    void Collect(const CZuProvider::CDecodedMessage& record)
    {
        std::vector<std::pair<const CZuPDUNode*, const CZuTree<CZuPCO*>*>> stack{{&record.values, &record.pcos}};
        char dir = '?';
        std::vector<std::pair<std::string, const CZuDV*>> pdus;
        while (!stack.empty()) {
            auto [v, p] = stack.back();
            stack.pop_back();
            if (v->GetValue() && p->GetValue()) pdus.emplace_back(p->GetValue()->GetIdText(), v->GetValue());
            for (int64_t i = std::min(v->GetChildCount(), p->GetChildCount()) - 1; i >= 0; --i)
                stack.emplace_back(v->GetChild(i), p->GetChild(i));
        }
        for (const auto& [pco, val] : pdus) {
            if (pco == "TCP") {
                if (m_serverPort < 0) m_serverPort = iptest::Num(val, "Destination Port");
                dir = iptest::Num(val, "Source Port") == m_serverPort ? 's' : 'c';
            } else if ((pco == "TLS 1.0" || pco == "TLS 1.1" || pco == "TLS 1.2") && iptest::Has(val, "Data (clear)") &&
                       ApplicationData(val)) {
                const iptest::Bytes b = iptest::Octets(val, "Data (clear)");
                clear[dir].insert(clear[dir].end(), b.begin(), b.end());
            }
        }
    }
    // A record of application data, in TLS 1.3 by its encapsulated type.
    static bool ApplicationData(const CZuDV* val)
    {
        if (iptest::Has(val, "Content type (encapsulated)"))
            return iptest::Num(val, "Content type (encapsulated)") == 23;
        return iptest::Num(val, "Content Type") == 23;
    }
    int64_t m_serverPort = -1;
};

// The settings of a capture decode: the default port map with a TLS-table entry over the
// session's ports, the loopback's partial checksums not checked, and the key-log file.
CTraceDescription TLSDescription(const std::string& keyLog)
{
    CTraceDescription d;
    IPPortMapSet maps = ZuGetDefaultPortMaps();
    IPPortMapItem item;
    item.proto = IPP_SIP; // the TLS table wins whatever protocol its entry names
    item.m_Enabled = true;
    CString error;
    EXPECT_TRUE(IPPortMapItem::ParsePorts(item, "1-65535", error)) << error.GetString();
    maps[IPT_TLS].SetItem(IPP_SIP, item);
    d.m_Settings.m_IPPortMaps = maps;
    d.m_Settings.m_OtherFlags |= zu_capture::noChecksumTcp | zu_capture::noChecksumUdp | zu_capture::noChecksumIp;
    d.m_Settings.m_KeyLogFile = keyLog.c_str();
    return d;
}

// The source and destination of every frame equal tshark's.
void ExpectAddressesAsTshark(const std::string& pcap, CPass& pass)
{
    const auto told = TsharkFields(
        pcap, {},
        {"ip.src", "ipv6.src", "tcp.srcport", "udp.srcport", "ip.dst", "ipv6.dst", "tcp.dstport", "udp.dstport"});
    ASSERT_EQ(told.size(), static_cast<size_t>(pass.parser.GetMsgs().GetSize()));
    for (size_t i = 0; i < told.size(); ++i) {
        ASSERT_EQ(8u, told[i].size());
        const stock_msg& msg = *pass.parser.GetMsgs()[static_cast<int64_t>(i)];
        const auto expect = [&](int at) {
            const std::string host = !told[i][at].empty() ? told[i][at] : told[i][at + 1];
            const std::string port = !told[i][at + 2].empty() ? told[i][at + 2] : told[i][at + 3];
            return CSockAddr(host.c_str(), port.empty() ? -1 : std::stoi(port));
        };
        EXPECT_TRUE(expect(0).IsSameAddress(msg.m_Addr1)) << "frame " << i + 1 << " " << told[i][0];
        EXPECT_EQ(expect(0).GetPort(), msg.m_Addr1.GetPort()) << "frame " << i + 1;
        EXPECT_TRUE(expect(4).IsSameAddress(msg.m_Addr2)) << "frame " << i + 1 << " " << told[i][4];
        EXPECT_EQ(expect(4).GetPort(), msg.m_Addr2.GetPort()) << "frame " << i + 1;
    }
}

class MsgParserCaptureTest : public TLSLiveCaptureTest
{
protected:
    void SetUp() override
    {
        TLSLiveCaptureTest::SetUp();
        if (IsSkipped()) return;
        ZU_REQUIRE_TOOL("editcap");
        ZuSetCurrentRegistry(&Set().reg);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    // The capture with the key log injected by editcap.
    std::string InjectSecrets(const std::string& pcap, const std::string& keyLog)
    {
        const std::string out = pcap + ".pcapng";
        std::string text;
        EXPECT_EQ(0, ZuTestRunTool("editcap", {"--inject-secrets", "tls," + keyLog, pcap, out}, "", text)) << text;
        return out;
    }
};

struct CSession
{
    const char* label;
    const char* serverOpts;
    bool storedOnly = false;
};
void PrintTo(const CSession& s, std::ostream* os)
{
    *os << s.label;
}

class MsgParserTLSTest : public MsgParserCaptureTest, public ::testing::WithParamInterface<CSession>
{
};

} // namespace

// openssl s_server and s_client: decrypted as tshark decrypts, from the key-log file and from
// the secrets that editcap injected (no key-log file then); re-decode equals the pass.
TEST_P(MsgParserTLSTest, DecryptsFromKeyLogAndInjectedSecretsAndRedecodesAlike)
{
    iptest::CTLSCapture cap;
    const int rc = ZuCaptureTLSSessionForCaptureTests(m_dir, GetParam().label, GetParam().serverOpts, cap);
    if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    ASSERT_FALSE(cap.sent['c'].empty());

    if (GetParam().storedOnly) {
        // A parser of its own, with nothing but the snapshots stored in the messages.
        // The frames are read before the pass takes their link type.
        int32_t linkType = -1;
        const std::vector<CFrame> frames = ReadCapture(cap.pcap, linkType, nullptr);
        CPass pass(TLSDescription(cap.keyLog), frames, linkType);
        // The pass decrypts, so the re-decode has the connection state to show.
        EXPECT_EQ(cap.sent['c'], pass.clear['c']);
        pass.ExpectRedecodeEqual(true);
        return;
    }
    const std::string injected = InjectSecrets(cap.pcap, cap.keyLog);
    for (const bool fromSecrets : {false, true}) {
        SCOPED_TRACE(fromSecrets ? "injected secrets" : "key-log file");
        int32_t linkType = -1;
        std::vector<pcapng_secrets_entry> secrets;
        const std::vector<CFrame> frames = ReadCapture(fromSecrets ? injected : cap.pcap, linkType, &secrets);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(kLinkEthernet, linkType);
        EXPECT_EQ(fromSecrets ? 1u : 0u, secrets.size());
        CTraceDescription d = TLSDescription(fromSecrets ? "" : cap.keyLog);
        d.m_Secrets = secrets;
        CPass pass(d, frames, linkType);
        // The parser keeps no split beside the messages unless asked to.
        EXPECT_EQ(0u, pass.parser.GetKeptSplits().Count());
        EXPECT_GT(KeyCount(pass.parser.GetEncoco()), 0);
        EXPECT_EQ(cap.clear['c'], pass.clear['c']);
        EXPECT_EQ(cap.clear['s'], pass.clear['s']);
        EXPECT_EQ(cap.sent['c'], pass.clear['c']);
        ExpectAddressesAsTshark(cap.pcap, pass);
        pass.ExpectRedecodeEqual();
        // A parser that keeps the splits in memory decodes every message again from them alike,
        // and the same frames give the same stored snapshots.
        CPass kept(d, frames, linkType, true);
        // The records of a connection share its values: fewer than all of them hold a whole copy.
        const CKeptSplits& splits = kept.parser.GetKeptSplits();
        EXPECT_GT(splits.Count(), 0u);
        EXPECT_LT(splits.BaseCount(), splits.ValueCount());
        ASSERT_EQ(pass.sequential, kept.sequential);
        for (int64_t i = 0; i < kept.parser.GetMsgs().GetSize(); ++i)
            EXPECT_EQ(pass.parser.GetMsgs()[i]->m_Block2, kept.parser.GetMsgs()[i]->m_Block2) << "frame " << i + 1;
        kept.ExpectRedecodeEqual();
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, MsgParserTLSTest,
                         ::testing::Values(CSession{"tls12", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256"},
                                           CSession{"tls12cbc", "-tls1_2 -cipher ECDHE-RSA-AES128-SHA"},
                                           CSession{"tls13", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A trace decoded by a parser that did not make it (a stored trace opened again): each message
// alone from the snapshots stored in it, TLS connection state included.
INSTANTIATE_TEST_SUITE_P(StoredSnapshotsOnly, MsgParserTLSTest,
                         ::testing::Values(CSession{"tls12", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", true},
                                           CSession{"tls13", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// curl with SSLKEYLOGFILE against openssl s_server -www, captured whole and with -s 96: the
// request tshark reads is in our decrypted client data, the server's answer in the server data;
// the cut capture warns on exactly the frames tshark shows cut.
TEST_F(MsgParserCaptureTest, CurlKeyLogAndSnapLengthTruncation)
{
    ZU_REQUIRE_TOOL("curl");
    const std::string key = P("k.pem"), cert = P("c.pem"), keyLog = P("curl.keys");
    std::string out;
    ASSERT_EQ(0, ZuTestRunTool("timeout",
                               {"30", "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                "-out", cert, "-days", "1", "-subj", "/CN=localhost"},
                               "", out));
    const int port = ZuFreePort();
    ASSERT_NE(0, port);
    const std::string full = P("curl.pcap"), cut = P("cut.pcap");
    CPeerProcess fullCapture, cutCapture;
    ASSERT_TRUE(ZuStartLoopbackCapture(fullCapture, full, {"tcp", "port", std::to_string(port)}, P("full.log")));
    ASSERT_TRUE(cutCapture.Start({"tcpdump", "--immediate-mode", "-i", "lo", "-U", "-s", "96", "-w", cut, "tcp", "port",
                                  std::to_string(port)},
                                 P("cut.log")) &&
                cutCapture.WaitForOutput("listening on", 5000));
    CPeerProcess server;
    ASSERT_TRUE(server.Start({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-naccept", "1",
                              "-cert", cert, "-key", key, "-www"},
                             P("server.log")));
    // (A probe connection would take the server's one accept.)
    ASSERT_TRUE(server.WaitForOutput("ACCEPT", 10000)) << server.Output();
    setenv("SSLKEYLOGFILE", keyLog.c_str(), 1);
    const int curl = ZuTestRunTool(
        "curl",
        {"-sk", "--max-time", "10", "--http1.1", "https://127.0.0.1:" + std::to_string(port) + "/marlowin-probe"}, "",
        out);
    unsetenv("SSLKEYLOGFILE");
    ASSERT_EQ(0, curl);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fullCapture.Stop();
    cutCapture.Stop();
    server.Stop();

    const auto uri =
        TsharkFields(full, {"-o", "tls.keylog_file:" + keyLog, "-Y", "http.request"}, {"http.request.uri"});
    ASSERT_EQ(1u, uri.size());
    ASSERT_EQ("/marlowin-probe", uri[0][0]);
    int32_t linkType = -1;
    const std::vector<CFrame> frames = ReadCapture(full, linkType, nullptr);
    CPass pass(TLSDescription(keyLog), frames, linkType);
    const std::string client(pass.clear['c'].begin(), pass.clear['c'].end());
    const std::string served(pass.clear['s'].begin(), pass.clear['s'].end());
    EXPECT_EQ(0u, client.find("GET " + uri[0][0] + " HTTP/1.1\r\n")) << client;
    EXPECT_EQ(0u, served.find("HTTP/1.0 200 ok\r\n")) << served.substr(0, 80);
    ExpectAddressesAsTshark(full, pass);
    pass.ExpectRedecodeEqual();

    // The cut capture: per frame the truncation warning where tshark's frame.len passes
    // frame.cap_len, with both lengths.
    const auto lengths = TsharkFields(cut, {}, {"frame.len", "frame.cap_len"});
    const std::vector<CFrame> cutFrames = ReadCapture(cut, linkType, nullptr);
    ASSERT_EQ(lengths.size(), cutFrames.size());
    CPass cutPass(TLSDescription(keyLog), cutFrames, linkType);
    int truncated = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const int len = std::stoi(lengths[i][0]), capLen = std::stoi(lengths[i][1]);
        const stock_msg& msg = *cutPass.parser.GetMsgs()[static_cast<int64_t>(i)];
        const std::string& described = cutPass.sequential[i];
        const std::string warning = "Warning: Packet truncated from " + std::to_string(len) + " to " +
                                    std::to_string(capLen) + " bytes during capture.";
        if (len > capLen) {
            ++truncated;
            EXPECT_NE(std::string::npos, described.find(warning));
            EXPECT_GE(msg.m_WarningCount, 1);
        } else {
            EXPECT_EQ(std::string::npos, described.find("Warning: Packet truncated"));
        }
    }
    EXPECT_GT(truncated, 2);
    cutPass.ExpectRedecodeEqual();
}

// dig against dnsmasq and an NTP request to chronyd, on ports named in the port map: the DNS and
// NTP decoder codes stand where tshark dissects them, and re-decode equals the pass.
TEST_F(MsgParserCaptureTest, DigAndChronydRedecodeAlike)
{
    ZU_REQUIRE_TOOL("dig");
    if (access("/usr/sbin/dnsmasq", X_OK) != 0 || access("/usr/sbin/chronyd", X_OK) != 0)
        GTEST_SKIP() << "dnsmasq or chronyd is not installed";
    const int dnsPort = ZuFreeUdpPortFrom(5390), ntpPort = ZuFreeUdpPortFrom(12390);
    ASSERT_NE(0, dnsPort);
    ASSERT_NE(0, ntpPort);
    const std::string pcap = P("dns.pcap");
    CPeerProcess capture;
    ASSERT_TRUE(ZuStartLoopbackCapture(
        capture, pcap, {"udp", "and", "(", "port", std::to_string(dnsPort), "or", "port", std::to_string(ntpPort), ")"},
        P("tcpdump.log")));
    CDnsNtpPeers peers;
    ASSERT_EQ("", peers.Start(m_dir, dnsPort, ntpPort));
    std::string out;
    for (const char* name : {"a.marlowin.test", "b.marlowin.test"})
        ASSERT_EQ(0,
                  ZuTestRunTool("dig", {"@127.0.0.1", "-p", std::to_string(dnsPort), name, "A", "+tries=2", "+time=2"},
                                "", out));
    EXPECT_EQ(48, ZuAskNtpServer(ntpPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    capture.Stop();

    CTraceDescription d;
    d.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
    for (const auto& [protocol, port] : {std::pair{IPP_DNS, dnsPort}, std::pair{IPP_NTP, ntpPort}}) {
        IPPortMapItem item;
        item.proto = protocol;
        item.m_Enabled = true;
        item.m_Priority = 100;
        CString error;
        ASSERT_TRUE(IPPortMapItem::ParsePorts(item, std::to_string(port).c_str(), error));
        d.m_Settings.m_IPPortMaps[IPT_UDP].SetItem(protocol, item);
    }
    d.m_Settings.m_OtherFlags |= zu_capture::noChecksumUdp;
    int32_t linkType = -1;
    const std::vector<CFrame> frames = ReadCapture(pcap, linkType, nullptr);
    CPass pass(d, frames, linkType);
    const auto told =
        TsharkFields(pcap,
                     {"--disable-heuristic", "dns_udp", "-d", "udp.port==" + std::to_string(dnsPort) + ",dns", "-d",
                      "udp.port==" + std::to_string(ntpPort) + ",ntp"},
                     {"frame.protocols"});
    ASSERT_EQ(told.size(), frames.size());
    int dns = 0, ntp = 0;
    for (size_t i = 0; i < told.size(); ++i) {
        const stock_msg& msg = *pass.parser.GetMsgs()[static_cast<int64_t>(i)];
        const bool isDNS = told[i][0].find(":dns") != std::string::npos;
        const bool isNTP = told[i][0].find(":ntp") != std::string::npos;
        EXPECT_EQ(isDNS   ? kDecoderCodeDNS
                  : isNTP ? kDecoderCodeNTP
                          : kDecoderCodeNone,
                  msg.m_DecoderCode)
            << "frame " << i + 1;
        dns += isDNS;
        ntp += isNTP;
    }
    EXPECT_GE(dns, 4);
    EXPECT_GE(ntp, 2);
    ExpectAddressesAsTshark(pcap, pass);
    pass.ExpectRedecodeEqual();
    // These frames carry no connection state: the stored snapshots alone give the same.
    pass.ExpectRedecodeEqual(true);
}
