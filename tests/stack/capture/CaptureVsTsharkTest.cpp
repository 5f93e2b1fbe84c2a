// Captured frames decoded with DecodeMessage and dumped, judged by tshark: every value row's first
// and last bit are the octets tshark -T pdml gives the field (whole-octet fields exactly; fields
// that share octets lie inside tshark's octets, with the bit pattern that begins tshark's
// showname), the summary's chain of PCOs is frame.protocols, and the stored value record of each
// frame's bottom PDU carries exactly the bytes tshark -x prints.
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/stack/support/StackTestData.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

using namespace stacktest;

namespace {

struct CPdmlField
{
    int pos = -1;
    int size = -1;
    std::string pattern; // the bit pattern that begins the showname, blanks removed
};

using CPdmlPacket = std::map<std::string, CPdmlField>; // first occurrence of each field

std::string PatternOf(const std::string& showname)
{
    const size_t eq = showname.find(" = ");
    if (eq == std::string::npos) return std::string();
    std::string p;
    for (char c : showname.substr(0, eq)) {
        if (c == ' ') continue;
        if (c != '0' && c != '1' && c != '.') return std::string();
        p += c;
    }
    return p;
}

std::vector<CPdmlPacket> ReadPdml(const std::string& pcap, std::vector<std::string>& protocols)
{
    std::string xml;
    EXPECT_EQ(ZuTestRunTool("tshark", {"-n", "-r", pcap, "-T", "pdml"}, std::string(), xml), 0);
    std::vector<CPdmlPacket> packets;
    std::istringstream in(xml);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<packet>") != std::string::npos) {
            packets.emplace_back();
            protocols.emplace_back();
        } else if (!packets.empty() && line.find("<field ") != std::string::npos) {
            const std::string name = PdmlAttr(line, "name");
            if (name == "frame.protocols") protocols.back() = PdmlAttr(line, "show");
            if (packets.back().count(name)) continue;
            packets.back()[name] =
                CPdmlField{std::atoi(PdmlAttr(line, "pos").c_str()), std::atoi(PdmlAttr(line, "size").c_str()),
                           PatternOf(PdmlAttr(line, "showname"))};
        }
    }
    return packets;
}

std::vector<std::vector<uint8_t>> ReadHexDumps(const std::string& pcap)
{
    std::string text;
    EXPECT_EQ(ZuTestRunTool("tshark", {"-n", "-r", pcap, "-x"}, std::string(), text), 0);
    std::vector<std::vector<uint8_t>> frames;
    std::istringstream in(text);
    std::string line;
    bool inFrame = false;
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    while (std::getline(in, line)) {
        if (line.size() < 6 || !hex(line[0]) || line[4] != ' ') {
            inFrame = false;
            continue;
        }
        if (line.compare(0, 4, "0000") == 0 && !inFrame) frames.emplace_back();
        inFrame = true;
        for (size_t i = 0; i < 16; ++i) {
            const size_t at = 6 + 3 * i;
            if (at + 1 >= line.size() || !hex(line[at]) || !hex(line[at + 1])) break;
            frames.back().push_back(static_cast<uint8_t>(std::stoi(line.substr(at, 2), nullptr, 16)));
        }
    }
    return frames;
}

// Our PCO ids and row names, and the tshark fields they stand for.
const std::map<std::string, std::string> kTsharkName = {
    {"Ethernet II", "eth"}, {"802.1Q", "vlan"}, {"IPv4", "ip"},   {"IPv6", "ipv6"},
    {"UDP", "udp"},         {"TCP", "tcp"},     {"ICMP", "icmp"}, {"DNS", "dns"},
};

const std::map<std::string, std::map<std::string, std::string>> kFields = {
    {"Ethernet II", {{"Destination", "eth.dst"}, {"Source", "eth.src"}, {"EtherType", "eth.type"}}},
    {"802.1Q", {{"Priority", "vlan.priority"}, {"DEI", "vlan.dei"}, {"VID", "vlan.id"}, {"EtherType", "vlan.etype"}}},
    {"IPv4",
     {{"Version", "ip.version"},
      {"IHL", "ip.hdr_len"},
      {"DSCP", "ip.dsfield.dscp"},
      {"ECN", "ip.dsfield.ecn"},
      {"Total Length", "ip.len"},
      {"Identification", "ip.id"},
      {"Flags", "ip.flags"},
      {"Fragment Offset", "ip.frag_offset"},
      {"TTL", "ip.ttl"},
      {"Protocol", "ip.proto"},
      {"Header Checksum", "ip.checksum"},
      {"Source Address", "ip.src"},
      {"Destination Address", "ip.dst"}}},
    {"IPv6",
     {{"Version", "ipv6.version"},
      {"Traffic Class", "ipv6.tclass"},
      {"Flow Label", "ipv6.flow"},
      {"Payload Length", "ipv6.plen"},
      {"Next Header", "ipv6.nxt"},
      {"Hop Limit", "ipv6.hlim"}}},
    {"UDP",
     {{"Source Port", "udp.srcport"},
      {"Destination Port", "udp.dstport"},
      {"Length", "udp.length"},
      {"Checksum", "udp.checksum"}}},
    {"TCP",
     {{"Source Port", "tcp.srcport"},
      {"Destination Port", "tcp.dstport"},
      {"Sequence Number", "tcp.seq_raw"},
      {"Acknowledgment Number", "tcp.ack_raw"},
      {"Data Offset", "tcp.hdr_len"},
      {"SYN", "tcp.flags.syn"},
      {"FIN", "tcp.flags.fin"},
      {"ACK", "tcp.flags.ack"},
      {"Window", "tcp.window_size_value"},
      {"Checksum", "tcp.checksum"},
      {"Urgent Pointer", "tcp.urgent_pointer"}}},
    {"ICMP", {{"Type", "icmp.type"}, {"Code", "icmp.code"}, {"Checksum", "icmp.checksum"}}},
    {"DNS",
     {{"Length", "dns.length"},
      {"ID", "dns.id"},
      {"QR", "dns.flags.response"},
      {"Opcode", "dns.flags.opcode"},
      {"AA", "dns.flags.authoritative"},
      {"TC", "dns.flags.truncated"},
      {"RD", "dns.flags.recdesired"},
      {"RA", "dns.flags.recavail"},
      {"RCODE", "dns.flags.rcode"},
      {"QDCOUNT", "dns.count.queries"},
      {"ANCOUNT", "dns.count.answers"},
      {"NSCOUNT", "dns.count.auth_rr"},
      {"ARCOUNT", "dns.count.add_rr"}}},
};

std::string RowName(const CString& text)
{
    std::string t = text.GetString();
    const size_t dots = t.find("..");
    if (dots != std::string::npos) t = t.substr(0, dots);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// The PCO chain of a summary in names-first form, tshark's names, repeats folded.
std::vector<std::string> SummaryChain(std::string s)
{
    for (size_t at; (at = s.find("802.1Q")) != std::string::npos;)
        s.replace(at, 6, "802_1Q");
    std::string plain;
    int depth = 0;
    for (char c : s) {
        if (c == '[') ++depth;
        if (depth == 0) plain += (c == '.' || c == '{' || c == '}' || c == ',') ? '|' : c;
        if (c == ']') --depth;
    }
    std::vector<std::string> chain;
    std::stringstream ss(plain);
    for (std::string part; std::getline(ss, part, '|');) {
        while (!part.empty() && part.front() == ' ')
            part.erase(part.begin());
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        if (part == "802_1Q") part = "802.1Q";
        auto it = kTsharkName.find(part);
        if (it == kTsharkName.end()) continue;
        if (chain.empty() || chain.back() != it->second) chain.push_back(it->second);
    }
    return chain;
}

class CaptureVsTshark : public ::testing::TestWithParam<const char*>
{
};

TEST_P(CaptureVsTshark, RowsSummaryAndStoredBits)
{
    ZU_REQUIRE_TOOL("tshark");
    const std::string pcap = StackTestDataDir() + "/" + GetParam();
    const std::vector<iptypes::CFrame> frames = iptypes::ReadPcap(pcap);
    std::vector<std::string> protocols;
    const std::vector<CPdmlPacket> pdml = ReadPdml(pcap, protocols);
    const std::vector<std::vector<uint8_t>> hex = ReadHexDumps(pcap);
    ASSERT_EQ(pdml.size(), frames.size());
    ASSERT_EQ(hex.size(), frames.size());
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set(reg, CTestProtocolSet::kDnsOverTcp);
    reg.Finish(0);
    ZuSetCurrentRegistry(&reg);
    CZuReassCache cache;
    int rowsChecked = 0, patternsChecked = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const CZuBitString bits(frames[k].bytes.data(), static_cast<int>(frames[k].bytes.size()));
        CZuProvider::CDecodedMessage rec;
        CZuCaptureDecodeIn in;
        in.pRegistry = &reg;
        in.pCache = &cache;
        in.nMsgNum = static_cast<int32_t>(k);
        CViewList rows;
        CString summary, names;
        int32_t errors = 0;
        CZuDumpReceivers r;
        r.pRows = &rows;
        r.pSummary = &summary;
        r.pPCONames = &names;
        r.pErrorCount = &errors;
        CZuDumpOptions opt;
        opt.dwFlags = CZuDumpOptions::flagNamesFirst;
        CZuProvider::DecodeMessage(nullptr, bits, 0, &opt, 0x40 | 0x800, nullptr, set.eth, in, r, &rec);
        EXPECT_EQ(errors, 0);

        // The chain of PCOs.
        std::vector<std::string> theirs;
        std::stringstream ps(protocols[k]);
        for (std::string p; std::getline(ps, p, ':');)
            for (const auto& [_, name] : kTsharkName)
                if (name == p && (theirs.empty() || theirs.back() != p)) theirs.push_back(p);
        EXPECT_EQ(SummaryChain(summary.GetString()), theirs) << summary.GetString();

        // Value rows against tshark's field positions (the first PDU of each PCO).
        std::set<std::string> seen;
        std::string pco;
        bool first = false;
        for (const view_data& row : rows) {
            if (row.kind == view_data::kindPCO) {
                pco = row.text.Left(row.text.Find(":") < 0 ? 999 : row.text.Find(":")).GetString();
                first = seen.insert(pco).second;
                continue;
            }
            if (row.kind != view_data::kindValue || !first || !kFields.count(pco)) continue;
            const auto& fields = kFields.at(pco);
            auto f = fields.find(RowName(row.text));
            if (f == fields.end()) continue;
            auto t = pdml[k].find(f->second);
            if (t == pdml[k].end()) continue;
            SCOPED_TRACE(pco + " " + f->first);
            ASSERT_GE(row.nFirstBit, 0);
            const CPdmlField& tf = t->second;
            const bool whole = row.nFirstBit % 8 == 0 && (row.nLastBit + 1) % 8 == 0;
            if (whole) {
                EXPECT_EQ(row.nFirstBit, tf.pos * 8);
                EXPECT_EQ(row.nLastBit, (tf.pos + tf.size) * 8 - 1);
            } else {
                EXPECT_GE(row.nFirstBit / 8, tf.pos);
                EXPECT_LT(row.nLastBit / 8, tf.pos + tf.size);
                if (!row.strBitPattern.IsEmpty() && !tf.pattern.empty()) {
                    // The pattern covers whole octets ending with the field's last octet
                    // (TCP's 12 flag bits span two octets for a one-octet field).
                    std::string pattern = tf.pattern;
                    if (pattern.size() % 8) pattern.insert(0, 8 - pattern.size() % 8, '.');
                    const int startOctet = tf.pos + tf.size - static_cast<int>(pattern.size() / 8);
                    const size_t octet = static_cast<size_t>(row.nFirstBit / 8 - startOctet);
                    ASSERT_LT(8 * octet, pattern.size());
                    EXPECT_EQ(row.strBitPattern.GetString(), pattern.substr(8 * octet, 8));
                    ++patternsChecked;
                }
            }
            ++rowsChecked;
        }

        // The stored value record of the bottom PDU carries the frame's bytes.
        ASSERT_GE(rec.values.GetChildCount(), 1);
        std::unique_ptr<CZuDV> slot(rec.values.GetChild(0)->GetValue());
        const std::vector<BYTE> record = zutest::StoreToBytes([&](CArchive& ar) { SerializeDV(slot, ar, 0, 0); });
        (void)slot.release();
        size_t at = 13 + 1;
        at += 1 + record[at];
        at += 1 + record[at];
        const size_t bitCount = record[at] | record[at + 1] << 8;
        at += 2;
        ASSERT_EQ(bitCount, hex[k].size() * 8);
        EXPECT_EQ(std::vector<uint8_t>(record.begin() + static_cast<std::ptrdiff_t>(at),
                                       record.begin() + static_cast<std::ptrdiff_t>(at + hex[k].size())),
                  hex[k]);
    }
    EXPECT_GT(rowsChecked, 100);
    EXPECT_GT(patternsChecked, 10);
    ZuSetCurrentRegistry(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureVsTshark, ::testing::Values("stack-frames.pcap", "decode-frames.pcap"));

} // namespace
