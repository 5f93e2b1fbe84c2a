// Frames captured on the loopback interface and frames made with scapy, walked up through the
// transformers of the test protocol set: every SDU lies where tshark places the next layer, and
// the TCP flags event set reports exactly the flags that tshark shows.
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/stack/support/StackTestData.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

using namespace stacktest;

namespace {

struct CProto
{
    int pos = -1;
    int size = -1;
};

struct CPdmlPacket
{
    std::map<std::string, CProto> protos;      // first occurrence of each protocol
    std::map<std::string, std::string> fields; // first occurrence of each field: its "show"
    std::vector<std::string> protoOrder;
};

std::vector<CPdmlPacket> ParsePdml(const std::string& xml)
{
    std::vector<CPdmlPacket> packets;
    size_t start = 0;
    while (start < xml.size()) {
        size_t end = xml.find('\n', start);
        if (end == std::string::npos) end = xml.size();
        const std::string line = xml.substr(start, end - start);
        start = end + 1;
        if (line.find("<packet>") != std::string::npos) {
            packets.emplace_back();
        } else if (!packets.empty() && line.find("<proto ") != std::string::npos) {
            const std::string name = PdmlAttr(line, "name");
            if (!packets.back().protos.count(name)) {
                packets.back().protos[name] =
                    CProto{std::atoi(PdmlAttr(line, "pos").c_str()), std::atoi(PdmlAttr(line, "size").c_str())};
                packets.back().protoOrder.push_back(name);
            }
        } else if (!packets.empty() && line.find("<field ") != std::string::npos) {
            const std::string name = PdmlAttr(line, "name");
            if (!packets.back().fields.count(name)) packets.back().fields[name] = PdmlAttr(line, "show");
        }
    }
    return packets;
}

const std::map<std::string, std::string> kTsharkName = {
    {"802.1Q", "vlan"}, {"IPv4", "ip"},   {"IPv6", "ipv6"}, {"UDP", "udp"},
    {"TCP", "tcp"},     {"ICMP", "icmp"}, {"DNS", "dns"},
};

// The length tshark gives the whole PDU of a layer (not only its header).
int TsharkPduSize(const CPdmlPacket& p, const std::string& proto)
{
    auto field = [&](const char* name) { return std::atoi(p.fields.at(name).c_str()); };
    if (proto == "ip") return field("ip.len");
    if (proto == "ipv6") return 40 + field("ipv6.plen");
    if (proto == "udp") return field("udp.length");
    if (proto == "tcp") return field("tcp.hdr_len") + field("tcp.len");
    return p.protos.at(proto).size;
}

const std::map<std::string, std::string> kFlagField = {
    {"AE", "tcp.flags.ae"},   {"CWR", "tcp.flags.cwr"},      {"ECE", "tcp.flags.ece"},   {"URG", "tcp.flags.urg"},
    {"ACK", "tcp.flags.ack"}, {"PSH", "tcp.flags.push"},     {"RST", "tcp.flags.reset"}, {"SYN", "tcp.flags.syn"},
    {"FIN", "tcp.flags.fin"}, {"Reserved", "tcp.flags.res"},
};

class TsharkComparison : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZU_REQUIRE_TOOL("tshark");
        pcap = StackTestDataDir() + "/stack-frames.pcap";
        frames = iptypes::ReadPcap(pcap);
        ASSERT_GE(frames.size(), 40u);
        std::string xml;
        ASSERT_EQ(ZuTestRunTool("tshark", {"-n", "-r", pcap, "-T", "pdml"}, std::string(), xml), 0);
        packets = ParsePdml(xml);
        ASSERT_EQ(packets.size(), frames.size());
        set = std::make_unique<CTestProtocolSet>(reg);
        reg.Finish(0);
    }

    std::string pcap;
    std::vector<iptypes::CFrame> frames;
    std::vector<CPdmlPacket> packets;
    CZuDataTypeRegistry reg{1, 0};
    std::unique_ptr<CTestProtocolSet> set;
};

TEST_F(TsharkComparison, EverySduLiesWhereTsharkPlacesTheNextLayer)
{
    int layersChecked = 0;
    std::set<std::string> seen;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        ASSERT_EQ(frames[k].linkType, 1u);
        std::string problem;
        const auto layers = WalkFrame(set->eth, frames[k].bytes.data(), frames[k].bytes.size(), &problem);
        EXPECT_EQ(problem, "");
        const CPdmlPacket& p = packets[k];
        // Our chain of layers is tshark's chain of the protocols we know, in the same order.
        std::vector<std::string> ours, theirs;
        for (size_t i = 1; i < layers.size(); ++i)
            ours.push_back(kTsharkName.at(layers[i].pco->GetIdText()));
        for (const std::string& name : p.protoOrder)
            for (const auto& [_, n] : kTsharkName)
                if (n == name) theirs.push_back(name);
        EXPECT_EQ(ours, theirs);
        for (size_t i = 1; i < layers.size(); ++i) {
            const std::string name = kTsharkName.at(layers[i].pco->GetIdText());
            if (!p.protos.count(name)) continue;
            seen.insert(name);
            EXPECT_EQ(layers[i].bitPos % 8, 0);
            EXPECT_EQ(layers[i].bitPos / 8, p.protos.at(name).pos) << name;
            if (name != "vlan")
                EXPECT_EQ(layers[i].bitSize / 8, TsharkPduSize(p, name)) << name;
            else
                EXPECT_EQ(layers[i].bitSize / 8, static_cast<int>(frames[k].bytes.size()) - 14);
            ++layersChecked;
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"vlan", "ip", "ipv6", "udp", "tcp", "icmp", "dns"}));
    EXPECT_GT(layersChecked, 80);
}

TEST_F(TsharkComparison, TcpFlagsEventsAreTheFlagsTsharkShows)
{
    int segments = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const auto layers = WalkFrame(set->eth, frames[k].bytes.data(), frames[k].bytes.size(), nullptr);
        for (const CDecodedLayer& l : layers) {
            if (l.pco != set->tcp) continue;
            CEventList codes;
            CArrayEx<CString> names;
            const int32_t n = set->tcpFlagsEvents->EvaluateValue(l.val.get(), &codes, &names);
            std::set<std::string> ours, theirs;
            for (const CString& name : names)
                ours.insert(name.GetString());
            for (const auto& [flag, field] : kFlagField)
                if (std::strtol(packets[k].fields.at(field).c_str(), nullptr, 0) != 0) theirs.insert(flag);
            EXPECT_EQ(ours, theirs);
            EXPECT_EQ(n, static_cast<int32_t>(theirs.size()));
            for (uint32_t c : codes) {
                EXPECT_GE(c, 8257u);
                EXPECT_LE(c, 8266u);
            }
            ++segments;
        }
    }
    EXPECT_GT(segments, 30);
}

} // namespace
