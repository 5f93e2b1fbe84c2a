// IP-layer captures made by scapy (an implementation independent of ours) decoded frame by frame
// through the stack model at the Ethernet root, against tshark with its checksum checks and the
// ESP-NULL heuristic on: the PCO chain of every frame, the checksum verdicts, the UDP payloads
// (reassembled ones too) and the re-encoding of every frame.
#include "tests/ip/IPLayerSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "datatypes/paths/ValRef.h"
#include "fieldtypes/sizes/SpreadTypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace iptest;

namespace {

using Strings = std::vector<std::string>;
// Per frame: field name to its values, in tshark's order.
using CTsharkFrames = std::map<int, std::map<std::string, Strings>>;

CTsharkFrames RunTshark(const std::string& pcap)
{
    std::string out;
    CTsharkFrames frames;
    if (ZuTestRunTool("/usr/bin/python3", {DataDir() + "/tshark_ip.py", pcap, "-2"}, "", out) != 0) return frames;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos) continue;
        frames[std::atoi(line.substr(0, t1).c_str())][line.substr(t1 + 1, t2 - t1 - 1)].push_back(line.substr(t2 + 1));
    }
    return frames;
}

// tshark's protocol list as PCO ids, up to the first protocol without a PCO here (EtherType and
// the IPv6 extension headers are no PCOs of their own).
Strings TsharkChain(const std::string& protocols)
{
    static const std::map<std::string, std::string> pcos = {{"eth", "Ethernet II"}, {"ip", "IPv4"}, {"ipv6", "IPv6"},
                                                            {"ah", "AH"},           {"esp", "ESP"}, {"udp", "UDP"},
                                                            {"tcp", "TCP"}};
    Strings chain;
    std::istringstream ps(protocols);
    for (std::string p; std::getline(ps, p, ':');) {
        if (p == "ethertype" || p.rfind("ipv6.", 0) == 0) continue;
        auto it = pcos.find(p);
        if (it == pcos.end()) break;
        chain.push_back(it->second);
    }
    return chain;
}

std::string HexColons(const Bytes& b)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ':';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

struct CCase
{
    const char* name;
    // Where the definitions decide otherwise than tshark: the chain of the last frame.
    Strings pinnedChain;
};

class TsharkIP : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZU_REQUIRE_TOOL("tshark");
        std::string out;
        if (ZuTestRunTool("/usr/bin/python3", {"-c", "import scapy.all"}, "", out) != 0)
            GTEST_SKIP() << "python3-scapy is not installed";
        ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {DataDir() + "/make_ip_frames.py", m_dir}, "", out), 0) << out;
    }

    void Compare(const CCase& c)
    {
        SCOPED_TRACE(c.name);
        CFamily f;
        CStackDecoder decoder(f);
        uint32_t linkType = 0;
        const std::vector<Bytes> frames = ReadPcapRecords(P(std::string(c.name) + ".pcap"), linkType);
        ASSERT_FALSE(frames.empty());
        ASSERT_EQ(linkType, 1u);
        const CTsharkFrames tshark = RunTshark(P(std::string(c.name) + ".pcap"));
        ASSERT_EQ(tshark.size(), frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k + 1));
            const CDecodedFrame& ours = decoder.Decode(f.ip.m_pEthernet, frames[k]);
            const auto& theirs = tshark.at(static_cast<int>(k + 1));
            const Strings expected = k + 1 == frames.size() && !c.pinnedChain.empty()
                                         ? c.pinnedChain
                                         : TsharkChain(theirs.at("frame.protocols").front());
            EXPECT_EQ(ours.chain, expected);
            // A checksum that tshark finds bad is an error here, and only then.
            bool bad = false;
            for (const auto& [field, values] : theirs)
                if (field.size() > 16 && field.compare(field.size() - 16, 16, ".checksum.status") == 0)
                    for (const std::string& v : values)
                        bad |= v == "0";
            EXPECT_EQ(ours.HasError("Incorrect checksum"), bad);
            // The UDP payload, reassembled or not.
            const auto payload = theirs.find("udp.payload");
            const CZuDV* udp = ours.Find("UDP");
            if (payload != theirs.end() && udp && c.pinnedChain.empty()) {
                EXPECT_EQ(HexColons(Octets(udp, "Data")), payload->second.back());
            }
            // Every frame encodes back to its own octets.
            ASSERT_FALSE(ours.pdus.empty());
            EXPECT_EQ(Encode(ours.pdus.front().val), frames[k]);
        }
    }
};

} // namespace

TEST_F(TsharkIP, OptionsChecksumsAndTransport)
{
    for (const char* name : {"opts", "badip", "badudp", "udp0", "udp_ffff", "tcpsyn", "badtcp"})
        Compare(CCase{name, {}});
}

TEST_F(TsharkIP, FragmentsJoinByOffsetWhateverTheirOrder)
{
    for (const char* name : {"frag4_rev", "frag4_inter", "frag6_hbh_inter"})
        Compare(CCase{name, {}});
}

TEST_F(TsharkIP, IPInIP)
{
    for (const char* name : {"ip4in4", "ip6in4", "ip4in6", "ip6in6"})
        Compare(CCase{name, {}});
}

TEST_F(TsharkIP, AHAndESPNull)
{
    // ESP-NULL carries UDP and TCP (transport mode) and IPv4 and IPv6 (tunnel mode) with good
    // checksums over the outer header; AH carries by its "Next Header" whatever it protects.
    for (const char* name : {"esp_udp", "esp_tcp", "esp6_udp", "esp_tunnel", "esp_tunnel6", "ah_tcp", "ah_udp",
                             "ah_tunnel4", "ah_tunnel6"})
        Compare(CCase{name, {}});
}

// Integrity check values of 16 and 32 octets: the trailer is found as tshark finds it, and the
// inner packet of tunnel mode (IPv4 and IPv6, over IPv4 and over IPv6) and the datagram or segment
// of transport mode are decoded above ESP. An encrypted payload stays opaque, as tshark shows it
// without the keys.
TEST_F(TsharkIP, ESPWithLongerIntegrityCheckValues)
{
    for (const char* tag : {"sha256", "sha512"})
        for (const char* kind : {"esp_tunnel_", "esp_tunnel6_", "esp6_tunnel6_", "esp_udp_", "esp_tcp_"})
            Compare(CCase{(std::string(kind) + tag).c_str(), {}});
    Compare(CCase{"esp_aes_tunnel", {}});
}

// The AH and ESP headers and the ESP trailer hold what tshark reads in them.
TEST_F(TsharkIP, AHAndESPFieldsAsTsharkReadsThem)
{
    // tshark's field and the member path of the AH or ESP PDU; "#": octets shown with colons;
    // "x": a number tshark shows in hexadecimal.
    const std::map<std::string, std::string> paths = {
        {"ah.next_header", "Next Header"},
        {"ah.length", "Length"},
        {"ah.spi", "xSecurity Parameters Index"},
        {"ah.sequence", "Sequence Number"},
        {"ah.icv", "#Auth Data"},
        {"esp.spi", "xSecurity Parameters Index"},
        {"esp.sequence", "Sequence Number"},
        {"esp.pad", "#Trailer.Padding"},
        {"esp.pad_len", "Trailer.Pad Length"},
        {"esp.protocol", "xTrailer.Next Header"},
        {"esp.icv", "#Trailer.Auth Data"},
    };
    int compared = 0;
    for (const char* name :
         {"esp_udp", "esp_tcp", "esp_tunnel", "esp_tunnel6", "ah_tcp", "ah_udp", "ah_tunnel4", "ah_tunnel6",
          "esp_tunnel_sha256", "esp6_tunnel6_sha256", "esp_udp_sha256", "esp_tunnel_sha512", "esp_tcp_sha512"}) {
        SCOPED_TRACE(name);
        CFamily f;
        CStackDecoder decoder(f);
        uint32_t linkType = 0;
        const std::vector<Bytes> frames = ReadPcapRecords(P(std::string(name) + ".pcap"), linkType);
        ASSERT_EQ(frames.size(), 1u);
        const CTsharkFrames tshark = RunTshark(P(std::string(name) + ".pcap"));
        ASSERT_EQ(tshark.size(), 1u);
        const CDecodedFrame& ours = decoder.Decode(f.ip.m_pEthernet, frames[0]);
        for (const auto& [field, values] : tshark.at(1)) {
            const auto p = paths.find(field);
            if (p == paths.end()) continue;
            const CZuDV* pdu = ours.Find(field.rfind("ah.", 0) == 0 ? "AH" : "ESP");
            ASSERT_NE(pdu, nullptr) << field;
            const std::string& path = p->second;
            std::string value;
            if (path[0] == '#') {
                value = HexColons(path == "#Auth Data" ? Encode(CZuDVRef(pdu, 1).GetSubValByName("Auth Data").GetVal())
                                                       : Octets(pdu, path.c_str() + 1));
            } else if (path[0] == 'x') {
                char text[32];
                const int64_t n = Num(pdu, path.c_str() + 1);
                std::snprintf(text, sizeof text, field == "esp.protocol" ? "0x%02llx" : "0x%08llx",
                              static_cast<long long>(n));
                value = text;
            } else {
                value = std::to_string(Num(pdu, path.c_str()));
            }
            EXPECT_EQ(value, values.front()) << field;
            ++compared;
        }
    }
    EXPECT_GE(compared, 40);
}

namespace {

// The whole stream data that has arrived, as one message.
int32_t TakeAll(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    const int64_t left = static_cast<int64_t>(stream.GetLengthInBits()) - pos;
    if (left < 8) return 0;
    pos += static_cast<int32_t>(left);
    return 2;
}

// tshark's "follow,tcp,raw" of the first stream: the octets of each direction (node 0 first).
std::pair<Bytes, Bytes> TsharkFollow(const std::string& pcap)
{
    std::string out;
    std::pair<Bytes, Bytes> both;
    if (ZuTestRunTool("tshark", {"-n", "-r", pcap, "-q", "-z", "follow,tcp,raw,0"}, "", out) != 0) return both;
    std::istringstream lines(out);
    bool body = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Node 1:", 0) == 0) {
            body = true;
            continue;
        }
        if (!body || line.empty() || line[0] == '=') continue;
        const bool server = line[0] == '\t';
        const Bytes b = Hex(line.substr(server ? 1 : 0).c_str());
        Bytes& to = server ? both.second : both.first;
        to.insert(to.end(), b.begin(), b.end());
    }
    return both;
}

} // namespace

// The octets that a protocol with a length callback above TCP receives, by direction (the client
// is the side of the first segment), and the checksum verdicts against tshark's.
struct CStreams
{
    Bytes client, server;
    int chunks = 0;
    std::vector<int> silentFrames; // frames whose TCP data brought nothing new
};

CStreams ReadStreams(const std::string& pcap, bool checksumsAsTshark)
{
    CStreams out;
    CFamily f;
    // A protocol above TCP that takes what has arrived of the stream as one message.
    CZuPCO* chunks =
        f.reg.AddPCO("test", CZuIdentified("Chunks"), 0, ZuSingleValueRange(-1), {}, {}, {}, {}, {}, nullptr, {}, {});
    f.reg.RegisterType(CZuIdentified("Chunk"), CSpreadOctetStr::GetShared(), 0x30, chunks);
    CZuPCO::CTransformer overTCP(f.ip.m_pTCP, CZuValPath("Data"), nullptr, 0, CArrayEx<CZuValPath>(),
                                 CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), &TakeAll, nullptr,
                                 nullptr, nullptr, nullptr, CZuBitString(), nullptr);
    f.reg.AttachTransformer(chunks, &overTCP);
    CStackDecoder decoder(f);
    uint32_t linkType = 0;
    const std::vector<Bytes> frames = ReadPcapRecords(pcap, linkType);
    const CTsharkFrames tshark = checksumsAsTshark ? RunTshark(pcap) : CTsharkFrames();
    int64_t clientPort = -1;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const CDecodedFrame& d = decoder.Decode(f.ip.m_pEthernet, frames[k]);
        const CZuDV* tcp = d.Find("TCP");
        EXPECT_NE(tcp, nullptr);
        if (!tcp) continue;
        if (clientPort < 0) clientPort = Num(tcp, "Source Port");
        bool bad = false;
        if (checksumsAsTshark) {
            for (const auto& [field, values] : tshark.at(static_cast<int>(k + 1)))
                if (field == "tcp.checksum.status" || field == "ip.checksum.status")
                    for (const std::string& v : values)
                        bad |= v == "0";
        }
        EXPECT_EQ(d.HasError("Incorrect checksum"), bad);
        bool any = false;
        for (const CPdu& p : d.pdus) {
            if (p.pco != "Chunks") continue;
            const auto* b = dynamic_cast<const CZuBitString*>(p.val);
            EXPECT_NE(b, nullptr);
            if (!b) continue;
            Bytes& to = Num(tcp, "Source Port") == clientPort ? out.client : out.server;
            to.insert(to.end(), b->GetData(), b->GetData() + b->GetLengthInBytes());
            ++out.chunks;
            any = true;
        }
        if (!any && !Octets(tcp, "Data").empty()) out.silentFrames.push_back(static_cast<int>(k + 1));
    }
    return out;
}

TEST_F(TsharkIP, TCPStreamGivesTsharksFollowedBytes)
{
    const std::string pcap = P("tcp_stream.pcap");
    const CStreams s = ReadStreams(pcap, true);
    EXPECT_GT(s.chunks, 0);
    // The retransmitted segment brings nothing new.
    EXPECT_EQ(s.silentFrames, std::vector<int>{6});
    const auto [tsharkClient, tsharkServer] = TsharkFollow(pcap);
    ASSERT_FALSE(tsharkClient.empty());
    EXPECT_EQ(s.client, tsharkClient);
    EXPECT_EQ(s.server, tsharkServer);
}

TEST_F(TsharkIP, LiveLoopbackHTTPTransfer)
{
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/capture_http.py", m_dir}, "", out);
    if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here, or curl is missing";
    ASSERT_EQ(rc, 0) << out;
    const std::string pcap = P("http.pcap");
    const CStreams s = ReadStreams(pcap, true);
    const auto [tsharkClient, tsharkServer] = TsharkFollow(pcap);
    ASSERT_GT(tsharkServer.size(), 300000u);
    EXPECT_EQ(s.client, tsharkClient);
    EXPECT_EQ(s.server.size(), tsharkServer.size());
    EXPECT_TRUE(s.server == tsharkServer);
}

namespace {

// Sets a member at a path of a value made from defaults (the members on the way are made).
void Set(CZuDV* root, const char* path, int64_t n)
{
    CZuValPath steps;
    ASSERT_TRUE(ZuSplitValPathText(path, steps));
    CZuDV* v = root;
    for (const CString& step : steps) {
        auto* s = static_cast<CZuDVStructured*>(v);
        const auto* t = dynamic_cast<const CZuDTDMembered*>(v->GetDTD());
        ASSERT_NE(t, nullptr) << path;
        v = s->GetOrCreateSubVal(t->GetMbrIdxByName(step), ZU_DV_MBR_DEFAULTS);
        ASSERT_NE(v, nullptr) << path;
    }
    CZuDVRef(v, 0).SetVal(n);
}

void SetOctets(CZuDV* root, const char* name, const Bytes& b)
{
    auto* s = static_cast<CZuDVStructured*>(root);
    const auto* t = dynamic_cast<const CZuDTDMembered*>(root->GetDTD());
    CZuDVRef(s->GetOrCreateSubVal(t->GetMbrIdxByName(name), ZU_DV_MBR_DEFAULTS), 0)
        .SetBits(CZuBitString(b.data(), static_cast<int>(b.size())));
}

} // namespace

TEST_F(TsharkIP, NewFramesAreGoodToTshark)
{
    CFamily f;
    // A UDP datagram alone (no IP header below: "Checksum" 0) in a new IPv4 "Frame" whose
    // lengths and header checksum the encoder fills in.
    std::unique_ptr<CZuDV> udp(f.ip.m_pUDPFrame->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
    Set(udp.get(), "Source Port", 4000);
    Set(udp.get(), "Destination Port", 5000);
    SetOctets(udp.get(), "Data", Hex("0102030405"));
    const Bytes datagram = Encode(udp.get());
    ASSERT_EQ(datagram.size(), 13u);
    EXPECT_EQ(datagram[4] << 8 | datagram[5], 13);
    std::unique_ptr<CZuDV> ip(f.ip.m_pIPv4Frame->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
    Set(ip.get(), "Differentiated Services Field.DSCP", 46);
    Set(ip.get(), "Differentiated Services Field.ECN", 0);
    Set(ip.get(), "Identification", 0x4242);
    Set(ip.get(), "Flags.Fragmentation", 1);
    Set(ip.get(), "Flags.Fragment", 0);
    Set(ip.get(), "Fragment Offset", 0);
    Set(ip.get(), "Protocol", 17);
    SetOctets(ip.get(), "Source Address", Hex("0a000001"));
    SetOctets(ip.get(), "Destination Address", Hex("0a000002"));
    SetOctets(ip.get(), "Data", datagram);
    const Bytes packet = Encode(ip.get());
    ASSERT_EQ(packet.size(), 20u + 13u);
    const Bytes frame = [&] {
        Bytes b = Hex("020000000002 020000000001 0800");
        b.insert(b.end(), packet.begin(), packet.end());
        return b;
    }();
    WritePcap(P("ours.pcap"), 1, {frame});
    SCOPED_TRACE(HexColons(frame));
    const CTsharkFrames t = RunTshark(P("ours.pcap"));
    ASSERT_EQ(t.size(), 1u);
    const auto& fields = t.at(1);
    EXPECT_EQ(TsharkChain(fields.at("frame.protocols").front()), (Strings{"Ethernet II", "IPv4", "UDP"}));
    EXPECT_EQ(fields.at("ip.checksum.status").front(), "1");
    EXPECT_EQ(fields.at("ip.ttl").front(), "64");
    EXPECT_EQ(fields.at("ip.dsfield.dscp").front(), "46");
    EXPECT_EQ(fields.at("ip.len").front(), "33");
    EXPECT_EQ(fields.count("_ws.malformed"), 0u);
    EXPECT_EQ(fields.at("udp.payload").front(), "01:02:03:04:05");
}
