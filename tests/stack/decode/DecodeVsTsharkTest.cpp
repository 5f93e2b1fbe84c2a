// Frames captured on the loopback interface and frames made with scapy (VLAN, IPv6, ICMP, DNS over
// UDP, DNS over TCP with two messages in one segment), decoded at the Ethernet PCO of the test
// protocol set: per frame the chain of PCOs is tshark's frame.protocols and every header field
// of every layer equals the field tshark -T json shows.
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/stack/support/StackTestData.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

using namespace stacktest;

namespace {

struct CLayer
{
    std::string name;
    std::map<std::string, std::string> fields;
};

struct CFrame
{
    std::string protocols;
    std::vector<CLayer> layers;
};

std::vector<CFrame> ReadTshark(const std::string& pcap)
{
    std::string out;
    EXPECT_EQ(ZuTestRunTool("/usr/bin/python3", {StackTestDataDir() + "/tshark_layers.py", pcap}, std::string(), out),
              0);
    std::vector<CFrame> frames;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2) continue;
        const std::string rest = line.substr(2);
        if (line[0] == 'P') {
            frames.push_back(CFrame{rest, {}});
        } else if (line[0] == 'L' && !frames.empty()) {
            frames.back().layers.push_back(CLayer{rest, {}});
        } else if (line[0] == 'F' && !frames.empty() && !frames.back().layers.empty()) {
            const size_t sp = rest.find(' ');
            if (sp != std::string::npos)
                frames.back().layers.back().fields.emplace(rest.substr(0, sp), rest.substr(sp + 1));
        }
    }
    return frames;
}

const std::map<std::string, std::string> kTsharkName = {
    {"Ethernet II", "eth"}, {"802.1Q", "vlan"}, {"IPv4", "ip"},   {"IPv6", "ipv6"},
    {"UDP", "udp"},         {"TCP", "tcp"},     {"ICMP", "icmp"}, {"DNS", "dns"},
};

// A tshark value as a number: hex, a MAC address, an IPv4 address or a decimal.
std::optional<uint64_t> Number(const std::string& text)
{
    if (text.rfind("0x", 0) == 0) return std::strtoull(text.c_str() + 2, nullptr, 16);
    if (std::count(text.begin(), text.end(), ':') == 5 && text.size() == 17) {
        std::string hex;
        for (char c : text)
            if (c != ':') hex += c;
        return std::strtoull(hex.c_str(), nullptr, 16);
    }
    in_addr a4{};
    if (inet_pton(AF_INET, text.c_str(), &a4) == 1) return ntohl(a4.s_addr);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    return std::strtoull(text.c_str(), nullptr, 10);
}

using CFields = std::map<std::string, std::string>;
// The value tshark shows for one of our fields, computed from its fields; none when absent.
using CExpect = std::function<std::optional<uint64_t>(const CFields&)>;

CExpect F(const char* name, uint64_t div = 1)
{
    return [name, div](const CFields& f) -> std::optional<uint64_t> {
        auto it = f.find(name);
        if (it == f.end()) return std::nullopt;
        auto n = Number(it->second);
        if (!n) return std::nullopt;
        return *n / div;
    };
}

// Several tshark fields combined, each shifted to its place.
CExpect Bits(std::vector<std::pair<const char*, int>> parts)
{
    return [parts](const CFields& f) -> std::optional<uint64_t> {
        uint64_t v = 0;
        for (const auto& [name, shift] : parts) {
            auto it = f.find(name);
            if (it == f.end()) return std::nullopt;
            v |= *Number(it->second) << shift;
        }
        return v;
    };
}

CExpect Ipv6Half(const char* name, bool high)
{
    return [name, high](const CFields& f) -> std::optional<uint64_t> {
        auto it = f.find(name);
        in6_addr a{};
        if (it == f.end() || inet_pton(AF_INET6, it->second.c_str(), &a) != 1) return std::nullopt;
        uint64_t v = 0;
        for (int i = high ? 0 : 8; i < (high ? 8 : 16); ++i)
            v = v << 8 | a.s6_addr[i];
        return v;
    };
}

struct CFieldMap
{
    CZuValPath path;
    CExpect expect;
};

const std::map<std::string, std::vector<CFieldMap>>& FieldMaps()
{
    static const std::map<std::string, std::vector<CFieldMap>> maps = {
        {"Ethernet II",
         {{CZuValPath("Destination"), F("eth.dst")},
          {CZuValPath("Source"), F("eth.src")},
          {CZuValPath("EtherType"), F("eth.type")}}},
        {"802.1Q",
         {{CZuValPath("Priority"), F("vlan.priority")},
          {CZuValPath("DEI"), F("vlan.dei")},
          {CZuValPath("VID"), F("vlan.id")},
          {CZuValPath("EtherType"), F("vlan.etype")}}},
        {"IPv4",
         {{CZuValPath("Version"), F("ip.version")},
          {CZuValPath("IHL"), F("ip.hdr_len", 4)},
          {CZuValPath("DSCP"), F("ip.dsfield.dscp")},
          {CZuValPath("ECN"), F("ip.dsfield.ecn")},
          {CZuValPath("Total Length"), F("ip.len")},
          {CZuValPath("Identification"), F("ip.id")},
          {CZuValPath("Flags"), Bits({{"ip.flags.rb", 2}, {"ip.flags.df", 1}, {"ip.flags.mf", 0}})},
          {CZuValPath("Fragment Offset"), F("ip.frag_offset", 8)},
          {CZuValPath("TTL"), F("ip.ttl")},
          {CZuValPath("Protocol"), F("ip.proto")},
          {CZuValPath("Header Checksum"), F("ip.checksum")},
          {CZuValPath("Source Address"), F("ip.src")},
          {CZuValPath("Destination Address"), F("ip.dst")}}},
        {"IPv6",
         {{CZuValPath("Version"), F("ipv6.version")},
          {CZuValPath("Traffic Class"), F("ipv6.tclass")},
          {CZuValPath("Flow Label"), F("ipv6.flow")},
          {CZuValPath("Payload Length"), F("ipv6.plen")},
          {CZuValPath("Next Header"), F("ipv6.nxt")},
          {CZuValPath("Hop Limit"), F("ipv6.hlim")},
          {CZuValPath("Source Address", "High"), Ipv6Half("ipv6.src", true)},
          {CZuValPath("Source Address", "Low"), Ipv6Half("ipv6.src", false)},
          {CZuValPath("Destination Address", "High"), Ipv6Half("ipv6.dst", true)},
          {CZuValPath("Destination Address", "Low"), Ipv6Half("ipv6.dst", false)}}},
        {"UDP",
         {{CZuValPath("Source Port"), F("udp.srcport")},
          {CZuValPath("Destination Port"), F("udp.dstport")},
          {CZuValPath("Length"), F("udp.length")},
          {CZuValPath("Checksum"), F("udp.checksum")}}},
        {"TCP",
         {{CZuValPath("Source Port"), F("tcp.srcport")},
          {CZuValPath("Destination Port"), F("tcp.dstport")},
          {CZuValPath("Sequence Number"), F("tcp.seq_raw")},
          {CZuValPath("Acknowledgment Number"), F("tcp.ack_raw")},
          {CZuValPath("Data Offset"), F("tcp.hdr_len", 4)},
          {CZuValPath("Flags", "SYN"), F("tcp.flags.syn")},
          {CZuValPath("Flags", "FIN"), F("tcp.flags.fin")},
          {CZuValPath("Flags", "ACK"), F("tcp.flags.ack")},
          {CZuValPath("Window"), F("tcp.window_size_value")},
          {CZuValPath("Checksum"), F("tcp.checksum")},
          {CZuValPath("Urgent Pointer"), F("tcp.urgent_pointer")}}},
        {"ICMP",
         {{CZuValPath("Type"), F("icmp.type")},
          {CZuValPath("Code"), F("icmp.code")},
          {CZuValPath("Checksum"), F("icmp.checksum")}}},
        {"DNS",
         {{CZuValPath("Length"), F("dns.length")},
          {CZuValPath("ID"), F("dns.id")},
          {CZuValPath("Flags", "QR"), F("dns.flags.response")},
          {CZuValPath("Flags", "Opcode"), F("dns.flags.opcode")},
          {CZuValPath("Flags", "AA"), F("dns.flags.authoritative")},
          {CZuValPath("Flags", "TC"), F("dns.flags.truncated")},
          {CZuValPath("Flags", "RD"), F("dns.flags.recdesired")},
          {CZuValPath("Flags", "RA"), F("dns.flags.recavail")},
          {CZuValPath("Flags", "Z"),
           Bits({{"dns.flags.z", 2}, {"dns.flags.authenticated", 1}, {"dns.flags.checkdisable", 0}})},
          {CZuValPath("Flags", "RCODE"), F("dns.flags.rcode")},
          {CZuValPath("QDCOUNT"), F("dns.count.queries")},
          {CZuValPath("ANCOUNT"), F("dns.count.answers")},
          {CZuValPath("NSCOUNT"), F("dns.count.auth_rr")},
          {CZuValPath("ARCOUNT"), F("dns.count.add_rr")}}},
    };
    return maps;
}

struct CNodeRef
{
    CZuPDUNode* value;
    CZuTree<CZuPCO*>* pco;
    CZuTree<int32_t>* error;
};

void PreOrder(CZuPDUNode* v, CZuTree<CZuPCO*>* p, CZuTree<int32_t>* e, std::vector<CNodeRef>& out)
{
    out.push_back(CNodeRef{v, p, e});
    for (int64_t i = 0; i < v->GetChildCount(); ++i)
        PreOrder(v->GetChild(i), p->GetChild(i), e->GetChild(i), out);
}

class DecodeVsTshark : public ::testing::TestWithParam<const char*>
{
};

TEST_P(DecodeVsTshark, ChainsAndHeaderFieldsAreTsharks)
{
    ZU_REQUIRE_TOOL("tshark");
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const std::string pcap = StackTestDataDir() + "/" + GetParam();
    const std::vector<iptypes::CFrame> frames = iptypes::ReadPcap(pcap);
    const std::vector<CFrame> theirs = ReadTshark(pcap);
    ASSERT_EQ(frames.size(), theirs.size());
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set(reg, CTestProtocolSet::kDnsOverTcp);
    reg.Finish(0);
    CZuReassCache cache;
    CReassResult result;
    int fieldsChecked = 0;
    std::set<std::string> layersSeen;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const CZuBitString bits(frames[k].bytes.data(), static_cast<int>(frames[k].bytes.size()));
        CZuDecodeTrees trees(true);
        CZuVisitCounters visits;
        CZuExceptions ambiguities;
        CZuDecodeRequest req;
        req.pRegistry = &reg;
        req.pCache = &cache;
        req.nMsgNum = static_cast<int32_t>(k);
        req.pResult = &result;
        req.pVisits = &visits;
        req.pAmbiguities = &ambiguities;
        CZuDecodeLevel level;
        level.pPCO = set.eth;
        level.pValue = DecodeEntire(&set.ethFrame, bits).release();
        level.nodes = trees.Roots();
        level.dwFlags = 0x7 | ZU_DECODE_RECORD_SEGPOS;
        CZuProvider::DecodeAtPCO(req, level);
        EXPECT_EQ(ambiguities.GetSize(), 0);

        std::vector<CNodeRef> nodes;
        PreOrder(trees.values.get(), &trees.pcos, &trees.errors, nodes);
        // The chain: every layer in order (a protocol twice when tshark shows it twice), and
        // frame.protocols with repeats folded.
        std::vector<std::string> ours, theirLayers, folded, protocols;
        for (const CNodeRef& n : nodes) {
            ASSERT_NE(n.value->GetValue(), nullptr);
            EXPECT_EQ(n.error->GetValue(), 0) << n.pco->GetValue()->GetIdText();
            ours.push_back(kTsharkName.at(n.pco->GetValue()->GetIdText()));
            if (folded.empty() || folded.back() != ours.back()) folded.push_back(ours.back());
        }
        std::vector<const CLayer*> known;
        for (const CLayer& l : theirs[k].layers)
            for (const auto& [_, name] : kTsharkName)
                if (name == l.name) {
                    theirLayers.push_back(l.name);
                    known.push_back(&l);
                }
        std::stringstream ps(theirs[k].protocols);
        for (std::string p; std::getline(ps, p, ':');)
            for (const auto& [_, name] : kTsharkName)
                if (name == p) protocols.push_back(p);
        EXPECT_EQ(ours, theirLayers);
        EXPECT_EQ(folded, protocols) << theirs[k].protocols;
        if (ours != theirLayers) continue;
        // Every header field.
        for (size_t i = 0; i < nodes.size(); ++i) {
            const std::string id = nodes[i].pco->GetValue()->GetIdText();
            layersSeen.insert(id);
            for (const CFieldMap& m : FieldMaps().at(id)) {
                const std::optional<uint64_t> expected = m.expect(known[i]->fields);
                CZuDV* field = CZuDVRef(nodes[i].value->GetValue(), 1).FindByPathReadOnly(m.path);
                if (!expected) {
                    EXPECT_TRUE(m.path.GetAt(0) == "Length" || m.path.GetSize() > 1 || !field)
                        << id << " " << m.path.ToStr().GetString() << " not shown by tshark";
                    continue;
                }
                ASSERT_NE(field, nullptr) << id << " " << m.path.ToStr().GetString();
                EXPECT_EQ(static_cast<uint64_t>(CZuDVRef(field, 1).GetVal64()), *expected)
                    << id << " " << m.path.ToStr().GetString();
                ++fieldsChecked;
            }
        }
    }
    EXPECT_GT(fieldsChecked, 100);
    if (std::string(GetParam()) == "stack-frames.pcap") {
        EXPECT_EQ(layersSeen,
                  (std::set<std::string>{"Ethernet II", "802.1Q", "IPv4", "IPv6", "UDP", "TCP", "ICMP", "DNS"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Captures, DecodeVsTshark, ::testing::Values("stack-frames.pcap", "decode-frames.pcap"));

} // namespace
