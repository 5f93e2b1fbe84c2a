// Link-layer frames made by scapy (an implementation independent of ours), decoded at their root:
// the PCO chain equals the head of tshark's protocol list, every field equals tshark's, a bad FCS
// is reported where tshark reports one, and re-encoding gives the frame's own octets.
#include "tests/ip/IPLayerSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace iptest;

namespace {

// The link type and the first packet of a capture file.
bool ReadPcap(const std::string& path, uint32_t& linkType, Bytes& packet)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (all.size() < 40) return false;
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(all[at] | all[at + 1] << 8 | all[at + 2] << 16 | uint32_t(all[at + 3]) << 24);
    };
    if (le32(0) != 0xA1B2C3D4) return false;
    linkType = le32(20);
    const uint32_t caplen = le32(24 + 8);
    if (40 + static_cast<size_t>(caplen) > all.size()) return false;
    packet.assign(all.begin() + 40, all.begin() + 40 + caplen);
    return true;
}

struct CTshark
{
    std::vector<std::string> protocols;
    std::map<std::string, std::vector<std::string>> fields;
    // Where tshark places each protocol layer in the frame: its name, octet offset and octet
    // length, in order.
    struct CLayerAt
    {
        std::string proto;
        int at = -1, length = 0;
    };
    std::vector<CLayerAt> layerAt;
};

CTshark RunTshark(const std::string& pcap, const std::vector<std::string>& extra)
{
    std::vector<std::string> args{DataDir() + "/tshark_fields.py", pcap};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string out;
    CTshark t;
    if (ZuTestRunTool("/usr/bin/python3", args, "", out) != 0) return t;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key == "layer.pos") {
            std::istringstream in(value);
            CTshark::CLayerAt l;
            if (in >> l.proto >> l.at >> l.length) t.layerAt.push_back(l);
        } else if (key == "frame.protocols" && t.protocols.empty()) {
            std::istringstream ps(value);
            for (std::string p; std::getline(ps, p, ':');)
                t.protocols.push_back(p);
        } else {
            t.fields[key].push_back(value);
        }
    }
    return t;
}

// tshark's number texts: decimal, hex with 0x, or colon-separated hex octets.
int64_t TsharkNumber(const std::string& text)
{
    if (text.find(':') != std::string::npos) {
        std::string hex;
        for (char c : text)
            if (c != ':') hex += c;
        return static_cast<int64_t>(std::strtoull(hex.c_str(), nullptr, 16));
    }
    return static_cast<int64_t>(std::strtoull(text.c_str(), nullptr, 0));
}

int64_t Number(const Bytes& octets, bool littleEndian)
{
    uint64_t n = 0;
    for (size_t i = 0; i < octets.size(); ++i)
        n = n << 8 | octets[littleEndian ? octets.size() - 1 - i : i];
    return static_cast<int64_t>(n);
}

const std::map<std::string, std::string> kProtocolPCO = {
    {"eth", "Ethernet II"},
    {"vlan", "802.1Q VLAN"},
    {"mpls", "MPLS"},
    {"llc", "802.3/LLC"},
    {"null", "Null/Loopback"},
    {"enc", "Enc IP"},
    {"sll", "SLL"},
    {"cmd", "Cisco MetaData"},
    {"ip", "IPv4"},
    {"ipv6", "IPv6"},
    {"udp", "UDP"},
    {"tcp", "TCP"},
};

// The head of tshark's protocol list as PCO ids (EtherType and pseudowire entries skipped), up to
// the first protocol without a PCO here.
std::vector<std::string> TsharkChain(const CTshark& t)
{
    std::vector<std::string> chain;
    for (const std::string& p : t.protocols) {
        if (p == "ethertype" || p.rfind("pweth", 0) == 0) continue;
        auto it = kProtocolPCO.find(p);
        if (it == kProtocolPCO.end()) break;
        // One "mpls" stands for the whole label stack.
        const auto labels = t.fields.find("mpls.label");
        const size_t n = p == "mpls" && labels != t.fields.end() ? labels->second.size() : 1;
        chain.insert(chain.end(), n, it->second);
    }
    return chain;
}

enum class EKind
{
    number,    // an integer member
    octets,    // an octet string read most significant octet first
    swapped32, // a 32-bit member that tshark reads in the other byte order
};

struct CFieldMap
{
    const char* pco;
    const char* path;
    const char* field;
    EKind kind;
};

const CFieldMap kFields[] = {
    {"Ethernet II", "Destination", "eth.dst", EKind::octets},
    {"Ethernet II", "Source", "eth.src", EKind::octets},
    {"Ethernet II", "FCS", "eth.fcs", EKind::octets},
    {"802.1Q VLAN", "PCP", "vlan.priority", EKind::number},
    {"802.1Q VLAN", "DEI", "vlan.dei", EKind::number},
    {"802.1Q VLAN", "VID", "vlan.id", EKind::number},
    {"802.1Q VLAN", "Type", "vlan.etype", EKind::number},
    {"MPLS", "Label", "mpls.label", EKind::number},
    {"MPLS", "Traffic Class", "mpls.exp", EKind::number},
    {"MPLS", "Bottom-of-Stack", "mpls.bottom", EKind::number},
    {"MPLS", "TTL", "mpls.ttl", EKind::number},
    {"MPLS", "PW Ethernet Control Word.Sequence Number", "pweth.cw.sequence_number", EKind::number},
    {"802.3/LLC", "DSAP", "llc.dsap", EKind::number},
    {"802.3/LLC", "SSAP", "llc.ssap", EKind::number},
    {"802.3/LLC", "Control Field", "llc.control", EKind::number},
    {"802.3/LLC", "SNAP.Organization Code", "llc.oui", EKind::number},
    {"802.3/LLC", "SNAP.PID", "llc.type", EKind::number},
    {"Null/Loopback", "Family", "null.family", EKind::swapped32},
    {"Enc IP", "Address Family", "enc.af", EKind::number},
    {"Enc IP", "SPI", "enc.spi", EKind::number},
    {"Enc IP", "Flags.header authenticated", "enc.flags.header_auth", EKind::number},
    {"Enc IP", "Flags.payload compressed", "enc.flags.payload_compress", EKind::number},
    {"Enc IP", "Flags.payload authenticated", "enc.flags.payload_auth", EKind::number},
    {"Enc IP", "Flags.payload encrypted", "enc.flags.payload_enc", EKind::number},
    {"SLL", "Packet type", "sll.pkttype", EKind::number},
    {"SLL", "Link-layer address type", "sll.hatype", EKind::number},
    {"SLL", "Link-layer address length", "sll.halen", EKind::number},
    {"SLL", "Source", "sll.src.eth", EKind::octets},
    {"SLL", "Protocol", "sll.etype", EKind::number},
    {"Cisco MetaData", "Version", "cmd.version", EKind::number},
    {"Cisco MetaData", "Length", "cmd.length", EKind::number},
    {"Cisco MetaData", "Options", "cmd.options", EKind::number},
    {"Cisco MetaData", "SGT", "cmd.sgt", EKind::number},
    {"Cisco MetaData", "Type", "cmd.type", EKind::number},
};

struct CCase
{
    const char* name;
    std::vector<std::string> chain;
    std::vector<std::string> tsharkArgs;
};

class TsharkLinks : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZU_REQUIRE_TOOL("tshark");
        std::string out;
        if (ZuTestRunTool("/usr/bin/python3", {"-c", "import scapy.all"}, "", out) != 0)
            GTEST_SKIP() << "python3-scapy is not installed";
        ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {DataDir() + "/make_frames.py", m_dir}, "", out), 0);
    }
    CFamily f;
};

// Decodes the capture's packet at the root of its link type and compares it with tshark.
void CompareWithTshark(CFamily& f, const std::string& pcap, const CCase& c)
{
    using S = std::vector<std::string>;
    const std::map<uint32_t, CZuPCO*> roots = {
        {1, f.ip.m_pEthernet}, {0, f.ip.m_pNullLoopback}, {109, f.ip.m_pEncIP}, {113, f.ip.m_pSLL}};
    SCOPED_TRACE(c.name);
    uint32_t linkType = 0;
    Bytes frame;
    ASSERT_TRUE(ReadPcap(pcap, linkType, frame));
    ASSERT_TRUE(roots.count(linkType));
    const CTshark t = RunTshark(pcap, c.tsharkArgs);
    ASSERT_FALSE(t.protocols.empty());
    std::string problem;
    const auto layers = Walk(roots.at(linkType), frame, &problem);
    EXPECT_TRUE(problem.empty()) << problem;
    const S chain = Chain(layers);
    // The link layers as the case gives them; the IP layer above them as tshark shows it.
    ASSERT_GE(chain.size(), c.chain.size());
    EXPECT_EQ(S(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(c.chain.size())), c.chain);
    const S head = TsharkChain(t);
    ASSERT_GE(head.size(), chain.size());
    EXPECT_EQ(S(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(chain.size())), chain);

    std::map<std::string, size_t> seen;
    for (const CLayer& layer : layers) {
        if (!layer.val) continue;
        const std::string pco = layer.pco->GetIdText();
        const size_t occurrence = seen[pco]++;
        for (const CFieldMap& m : kFields) {
            if (pco != m.pco) continue;
            auto it = t.fields.find(m.field);
            // An empty address (length 0) is one that tshark does not show.
            const bool ours =
                Has(layer.val.get(), m.path) && (m.kind != EKind::octets || !Octets(layer.val.get(), m.path).empty());
            const bool theirs = it != t.fields.end() && it->second.size() > occurrence;
            SCOPED_TRACE(m.path);
            EXPECT_EQ(ours, theirs) << m.field;
            if (!ours || !theirs) continue;
            const int64_t expected = TsharkNumber(it->second[occurrence]);
            int64_t actual = 0;
            switch (m.kind) {
            case EKind::number: actual = Num(layer.val.get(), m.path); break;
            case EKind::octets: actual = Number(Octets(layer.val.get(), m.path), false); break;
            case EKind::swapped32:
                actual = static_cast<int64_t>(__builtin_bswap32(static_cast<uint32_t>(Num(layer.val.get(), m.path))));
                break;
            }
            EXPECT_EQ(actual, expected) << m.field << " = " << it->second[occurrence];
        }
        // What 802.3/LLC carries in "Payload" without a PCO of its own (a spanning-tree BPDU):
        // the octets of tshark's layer above LLC.
        if (pco == "802.3/LLC" && !Has(layer.val.get(), "SNAP")) {
            for (const CTshark::CLayerAt& l : t.layerAt)
                if (l.proto == "stp") {
                    ASSERT_LE(static_cast<size_t>(l.at + l.length), frame.size());
                    EXPECT_EQ(Octets(layer.val.get(), "Payload"),
                              Bytes(frame.begin() + l.at, frame.begin() + l.at + l.length));
                }
        }
        // The Ethernet type or length, and the frame check sequence's status.
        if (pco == "Ethernet II") {
            const auto type = t.fields.find("eth.type"), len = t.fields.find("eth.len");
            const std::string& shown = type != t.fields.end() ? type->second[0] : len->second[0];
            EXPECT_EQ(Num(layer.val.get(), "Type"), TsharkNumber(shown));
            const auto status = t.fields.find("eth.fcs.status");
            bool badChecksum = false;
            for (const std::string& e : layer.errors)
                badChecksum |= e.find("Incorrect checksum") != std::string::npos;
            const bool tsharkBad = status != t.fields.end() && status->second[0] == "0";
            EXPECT_EQ(badChecksum, tsharkBad);
            if (!tsharkBad) {
                EXPECT_TRUE(layer.errors.empty()) << layer.errors.front();
            }
        }
    }
    // Decoded as capture decoding runs it, each layer above the root begins where tshark places
    // it in the frame (the padding after a short payload does not move it).
    {
        CZuDataTypeRegistry* const was = ZuGetCurrentRegistry();
        CStackDecoder decoder(f);
        const CDecodedFrame& d = decoder.Decode(roots.at(linkType), frame);
        std::map<std::string, size_t> met;
        for (size_t i = 1; i < d.chain.size() && i < d.pcoRowBits.size(); ++i) {
            std::string proto;
            for (const auto& [p, pcoId] : kProtocolPCO)
                if (pcoId == d.chain[i]) proto = p;
            size_t skip = met[proto]++;
            for (const CTshark::CLayerAt& l : t.layerAt) {
                if (l.proto == proto && skip-- == 0) {
                    EXPECT_EQ(d.pcoRowBits[i].first, l.at * 8) << d.chain[i];
                }
            }
        }
        ZuSetCurrentRegistry(was);
    }
    // Re-encoding the root gives the frame's octets (padding and trailers are kept).
    ASSERT_TRUE(layers[0].val);
    if (std::string(c.name) != "eth_badfcs") {
        EXPECT_EQ(Encode(layers[0].val.get()), frame);
    }
}

} // namespace

TEST_F(TsharkLinks, FramesDecodeAsTsharkShowsThem)
{
    const CCase cases[] = {
        {"eth_pad", {"Ethernet II", "IPv4"}, {}},
        {"eth_fcs", {"Ethernet II", "IPv4"}, {}},
        {"eth_badfcs", {"Ethernet II", "IPv4"}, {}},
        {"eth_ipv6", {"Ethernet II", "IPv6"}, {}},
        {"vlan2", {"Ethernet II", "802.1Q VLAN", "802.1Q VLAN", "IPv4"}, {}},
        {"vlan_snap", {"Ethernet II", "802.3/LLC", "802.1Q VLAN", "IPv4"}, {}},
        {"mpls2", {"Ethernet II", "MPLS", "MPLS", "IPv4"}, {}},
        {"mpls_cw", {"Ethernet II", "MPLS"}, {"-d", "mpls.label==18,pwethcw"}},
        {"mpls_ipv6", {"Ethernet II", "MPLS", "IPv6"}, {}},
        {"llc_snap_ip", {"Ethernet II", "802.3/LLC", "IPv4"}, {}},
        {"stp", {"Ethernet II", "802.3/LLC"}, {}},
        {"stp_padded", {"Ethernet II", "802.3/LLC"}, {}},
        {"rstp_padded", {"Ethernet II", "802.3/LLC"}, {}},
        {"cmd", {"Ethernet II", "Cisco MetaData", "IPv4"}, {}},
        {"null_v4", {"Null/Loopback", "IPv4"}, {}},
        {"null_v6", {"Null/Loopback", "IPv6"}, {}},
        {"enc_v4", {"Enc IP", "IPv4"}, {}},
        {"sll_v4", {"SLL", "IPv4"}, {}},
        {"sll_vlan", {"SLL", "802.1Q VLAN", "IPv4"}, {}},
        {"sll_lo", {"SLL", "IPv6"}, {}},
    };
    for (const CCase& c : cases)
        CompareWithTshark(f, P(std::string(c.name) + ".pcap"), c);
}

TEST_F(TsharkLinks, LiveLoopbackCaptures)
{
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/capture_loopback.py", m_dir}, "", out);
    if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here";
    ASSERT_EQ(rc, 0);
    const CCase cases[] = {
        {"lo4", {"Ethernet II", "IPv4"}, {}},
        {"lo6", {"Ethernet II", "IPv6"}, {}},
        {"any4", {"SLL", "IPv4"}, {}},
    };
    for (const CCase& c : cases)
        CompareWithTshark(f, P(std::string(c.name) + ".pcap"), c);
}

// A spanning-tree BPDU of a Linux bridge (an 802.3 frame with a length and LLC 42 42 03): the
// family decodes 802.3/LLC with the BPDU in its "Payload", which no PCO decodes further (tshark's
// "stp" layer has no PCO here).
TEST_F(TsharkLinks, BridgeSpanningTreeBPDU)
{
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/capture_bridge_stp.py", m_dir}, "", out);
    if (rc == 77) GTEST_SKIP() << "no network namespace, bridge or tcpdump here";
    ASSERT_EQ(rc, 0) << out;
    CompareWithTshark(f, P("stp_bridge.pcap"), CCase{"stp_bridge", {"Ethernet II", "802.3/LLC"}, {}});
}
