// Checks against independent tools: packets made by scapy decode, verify and re-encode to the
// same bytes with the fields tshark shows; our packets are "Good" to tshark; one changed octet
// is a bad checksum to both; address texts equal Python's ipaddress and inet_pton.
#include "FieldTestTypes.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";

std::string Oracle()
{
    const char* dir = std::getenv("MARLOWIN_TEST_DATA");
    return std::string(dir ? dir : "data") + "/ip_oracle.py";
}

bool HaveOracle()
{
    if (access(kPython, X_OK) != 0 || !ZuTestToolAvailable("tshark")) return false;
    std::string out;
    return ZuTestRunTool(kPython, {"-c", "import scapy"}, "", out) == 0;
}

#define REQUIRE_ORACLE()                                                                                               \
    do {                                                                                                               \
        if (!HaveOracle()) GTEST_SKIP() << "python3-scapy or tshark is not installed";                                 \
    } while (0)

std::map<std::string, std::vector<int>> ScapyPackets()
{
    std::string out;
    EXPECT_EQ(ZuTestRunTool(kPython, {Oracle(), "make"}, "", out), 0);
    std::map<std::string, std::vector<int>> packets;
    std::istringstream in(out);
    std::string name, hex;
    while (in >> name >> hex)
        packets[name] = FromHex(hex);
    return packets;
}

// Writes raw-IP frames as a classic pcap file.
std::string WritePcap(const std::vector<std::vector<int>>& frames)
{
    char path[] = "/tmp/fieldtypes-XXXXXX.pcap";
    const int fd = mkstemps(path, 5);
    if (fd < 0) return std::string();
    FILE* f = fdopen(fd, "wb");
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    u32(0xa1b2c3d4);
    u16(2);
    u16(4);
    u32(0);
    u32(0);
    u32(65535);
    u32(101); // raw IP
    for (const auto& frame : frames) {
        u32(0);
        u32(0);
        u32(static_cast<uint32_t>(frame.size()));
        u32(static_cast<uint32_t>(frame.size()));
        for (int o : frame)
            std::fputc(o, f);
    }
    std::fclose(f);
    return path;
}

using Fields = std::map<std::string, std::string>;

std::vector<Fields> Tshark(const std::vector<std::vector<int>>& frames)
{
    const std::string pcap = WritePcap(frames);
    std::string out;
    EXPECT_EQ(ZuTestRunTool(kPython, {Oracle(), "check", pcap}, "", out), 0);
    std::remove(pcap.c_str());
    std::vector<Fields> result;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("frame ", 0) == 0) {
            result.emplace_back();
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos && !result.empty()) result.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return result;
}

std::string Hex16(int64_t n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04x", static_cast<int>(n));
    return buf;
}

std::string Plain(CZuDV* v, const char* name)
{
    return Text(St(v)->GetSubValByName(name), 0x80).GetString();
}

// One decoded packet: the IP header and the segment inside it.
struct CDecoded
{
    std::unique_ptr<CZuDV> ip;
    std::unique_ptr<CZuDV> l4;
    std::vector<int32_t> ipErrors;
    std::vector<int32_t> l4Errors;
    std::vector<int> reencoded;
};

// Decodes an IPv4 or IPv6 packet; an IPv6 extension header of 8 octets lies before the segment
// when extHdr is set.
CDecoded DecodePacket(CIPFamilyTypes& t, const std::vector<int>& bytes, bool extHdr)
{
    CDecoded d;
    const bool v6 = (bytes[0] >> 4) == 6;
    d.ip = NewDV(v6 ? static_cast<const CZuDTD&>(t.ipv6) : t.ipv4);
    d.ipErrors = Decode(d.ip.get(), FromOctets(bytes));
    std::vector<int> data = GetOctets(d.ip.get(), "Data");
    std::vector<int> ext;
    int protocol = 0;
    if (v6) {
        protocol = static_cast<int>(GetInt(d.ip.get(), "Next Header"));
        if (extHdr) {
            protocol = data[0];
            ext.assign(data.begin(), data.begin() + 8);
            data.erase(data.begin(), data.begin() + 8);
        }
        CIPFamilyTypes::LastNextHeader().SetVal(protocol);
    } else {
        protocol = static_cast<int>(GetInt(d.ip.get(), "Protocol"));
    }
    CZuPDUNode node(d.ip.get());
    CZuCurrentPDUNodeScope scope(&node);
    d.l4 = NewDV(protocol == 6 ? static_cast<const CZuDTD&>(t.tcp) : t.udp);
    d.l4Errors = Decode(d.l4.get(), FromOctets(data));
    const auto l4 = Octets(Encode(d.l4.get()));
    const auto head = Octets(Encode(d.ip.get()));
    // The IP encoding holds the received data; the segment re-encoded must equal it.
    d.reencoded = head;
    if (l4 != data) d.reencoded.clear();
    (void)ext;
    return d;
}

} // namespace

TEST(Oracle, ScapyPacketsDecodeVerifyAndReencodeLikeTshark)
{
    REQUIRE_ORACLE();
    CIPFamilyTypes t;
    const auto packets = ScapyPackets();
    ASSERT_EQ(packets.size(), 4u);
    std::vector<std::vector<int>> frames;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : packets) {
        frames.push_back(bytes);
        names.push_back(name);
    }
    const auto fields = Tshark(frames);
    ASSERT_EQ(fields.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(names[i]);
        CDecoded d = DecodePacket(
            t, frames[i], names[i].find("hbh") != std::string::npos || names[i].find("frag") != std::string::npos);
        EXPECT_TRUE(d.ipErrors.empty());
        EXPECT_TRUE(d.l4Errors.empty());
        EXPECT_EQ(d.reencoded, frames[i]);
        const Fields& f = fields[i];
        const bool tcp = f.count("tcp.checksum") != 0;
        const char* l4 = tcp ? "tcp" : "udp";
        EXPECT_EQ(f.at(std::string(l4) + ".checksum.status"), "1");
        EXPECT_EQ(f.at(std::string(l4) + ".checksum"), Hex16(GetInt(d.l4.get(), "Checksum")));
        if (f.count("ip.src")) {
            EXPECT_EQ(f.at("ip.hdr_len"), std::to_string(GetInt(d.ip.get(), "IHL") * 4));
            EXPECT_EQ(f.at("ip.len"), std::to_string(GetInt(d.ip.get(), "Total Length")));
            EXPECT_EQ(f.at("ip.checksum"), Hex16(GetInt(d.ip.get(), "Header Checksum")));
            EXPECT_EQ(f.at("ip.checksum.status"), "1");
            EXPECT_EQ(f.at("ip.src"), Plain(d.ip.get(), "Source Address"));
            EXPECT_EQ(f.at("ip.dst"), Plain(d.ip.get(), "Destination Address"));
        } else {
            // IPv6, the IPv4-tail form included.
            EXPECT_EQ(f.at("ipv6.src"), Plain(d.ip.get(), "Source Address"));
            EXPECT_EQ(f.at("ipv6.dst"), Plain(d.ip.get(), "Destination Address"));
        }
    }
}

TEST(Oracle, OneChangedOctetIsABadChecksumToBoth)
{
    REQUIRE_ORACLE();
    CIPFamilyTypes t;
    auto packets = ScapyPackets();
    std::vector<std::vector<int>> frames;
    // The last octet of the segment's data, and the time to live of an IPv4 header.
    for (const char* name : {"ipv4-options-tcp", "ipv4-udp", "ipv6-hbh-udp"}) {
        auto bytes = packets.at(name);
        bytes.back() ^= 0x20;
        frames.push_back(bytes);
    }
    auto ttl = packets.at("ipv4-udp");
    ttl[8] ^= 0x01;
    frames.push_back(ttl);
    const auto fields = Tshark(frames);
    ASSERT_EQ(fields.size(), frames.size());
    for (size_t i = 0; i < 3; ++i) {
        CDecoded d = DecodePacket(t, frames[i], i == 2);
        EXPECT_EQ(d.l4Errors, (std::vector<int32_t>{62017})) << i;
        const char* key = fields[i].count("tcp.checksum.status") ? "tcp.checksum.status" : "udp.checksum.status";
        EXPECT_EQ(fields[i].at(key), "0") << i;
    }
    CDecoded d = DecodePacket(t, frames[3], false);
    EXPECT_EQ(d.ipErrors, (std::vector<int32_t>{62017}));
    EXPECT_EQ(fields[3].at("ip.checksum.status"), "0");
}

TEST(Oracle, OurPacketsAreGoodToTshark)
{
    REQUIRE_ORACLE();
    CIPFamilyTypes t;
    std::vector<std::vector<int>> frames;
    // IPv4 + TCP with options and 1,400 octets of data.
    {
        auto ip = t.NewIPv4("198.51.100.7", "203.0.113.9", 6, {});
        SetOctets(ip.get(), "Options", {0x94, 0x04, 0, 0}); // router alert
        auto tcp = NewDV(t.tcp);
        SetInt(tcp.get(), "Source Port", 40000);
        SetInt(tcp.get(), "Destination Port", 443);
        SetInt(tcp.get(), "Sequence Number", 0x01020304);
        SetInt(tcp.get(), "Acknowledgment Number", 0);
        SetInt(tcp.get(), "Reserved", 0);
        SetInt(tcp.get(), "Flags", 0x18);
        SetInt(tcp.get(), "Window", 65535);
        SetInt(tcp.get(), "Urgent Pointer", 0);
        SetOctets(tcp.get(), "Options", {2, 4, 5, 0xb4});
        SetOctets(tcp.get(), "Padding", {});
        std::vector<int> data;
        for (int i = 0; i < 1400; ++i)
            data.push_back(i * 7 & 0xFF);
        SetOctets(tcp.get(), "Data", data);
        CZuPDUNode node(ip.get());
        CZuCurrentPDUNodeScope scope(&node);
        SetOctets(ip.get(), "Data", Octets(Encode(tcp.get())));
        frames.push_back(Octets(Encode(ip.get())));
    }
    // IPv4 + UDP.
    {
        auto ip = t.NewIPv4("10.0.0.1", "10.0.0.2", 17, {});
        auto udp = NewDV(t.udp);
        SetInt(udp.get(), "Source Port", 1234);
        SetInt(udp.get(), "Destination Port", 53);
        SetOctets(udp.get(), "Data", {1, 2, 3, 4, 5});
        CZuPDUNode node(ip.get());
        CZuCurrentPDUNodeScope scope(&node);
        SetOctets(ip.get(), "Data", Octets(Encode(udp.get())));
        frames.push_back(Octets(Encode(ip.get())));
    }
    // IPv6 + UDP.
    {
        auto ip = NewDV(t.ipv6);
        SetInt(ip.get(), "Version", 6);
        SetInt(ip.get(), "Traffic Class", 0);
        SetInt(ip.get(), "Flow Label", 0);
        SetInt(ip.get(), "Next Header", 17);
        SetInt(ip.get(), "Hop Limit", 64);
        SetAddr(ip.get(), "Source Address", "2001:db8::1");
        SetAddr(ip.get(), "Destination Address", "2001:db8::2");
        CIPFamilyTypes::LastNextHeader().SetVal(17);
        auto udp = NewDV(t.udp);
        SetInt(udp.get(), "Source Port", 547);
        SetInt(udp.get(), "Destination Port", 546);
        SetOctets(udp.get(), "Data", {9, 9, 9});
        CZuPDUNode node(ip.get());
        CZuCurrentPDUNodeScope scope(&node);
        const auto seg = Octets(Encode(udp.get()));
        SetInt(ip.get(), "Payload Length", static_cast<int64_t>(seg.size()));
        SetOctets(ip.get(), "Data", seg);
        frames.push_back(Octets(Encode(ip.get())));
    }
    const auto fields = Tshark(frames);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].at("ip.checksum.status"), "1");
    EXPECT_EQ(fields[0].at("ip.hdr_len"), "24");
    EXPECT_EQ(fields[0].at("ip.len"), std::to_string(frames[0].size()));
    EXPECT_EQ(fields[0].at("tcp.checksum.status"), "1");
    EXPECT_EQ(fields[1].at("ip.checksum.status"), "1");
    EXPECT_EQ(fields[1].at("udp.checksum.status"), "1");
    EXPECT_EQ(fields[1].at("udp.length"), "13");
    EXPECT_EQ(fields[2].at("udp.checksum.status"), "1");
}

TEST(Oracle, AddressTextsEqualPythonIpaddress)
{
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
    const std::vector<std::string> texts = {"0.0.0.0",
                                            "255.255.255.255",
                                            "10.1.2.3",
                                            "1.2.3.256",
                                            "::",
                                            "::1",
                                            "fe80::1",
                                            "2001:0DB8::0:1",
                                            "1:0:0:1:0:0:0:1",
                                            "1:0:1:1:1:1:1:1",
                                            "fe80::5efe:c000:201",
                                            "2001:db8:0:0:1::1",
                                            "a:b:c:d:e:f:0:0",
                                            "1.2.3",
                                            "12345::"};
    std::vector<std::string> args = {Oracle(), "addr"};
    args.insert(args.end(), texts.begin(), texts.end());
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, args, "", out), 0);
    std::istringstream in(out);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) {
        const size_t a = line.find('|');
        const size_t b = line.find('|', a + 1);
        const std::string text = line.substr(0, a);
        const std::string compressed = line.substr(a + 1, b - a - 1);
        const std::string packed = line.substr(b + 1);
        SCOPED_TRACE(text);
        const bool v6 = text.find(':') != std::string::npos;
        auto v = NewDV(v6 ? static_cast<const CZuDTD&>(*CIPv6Address::GetShared()) : *CIPv4Address::GetShared());
        auto* av = dynamic_cast<CIPAddressVal*>(v.get());
        bool rangeError = false;
        const bool ok = av->TryParse(text.c_str(), rangeError);
        EXPECT_EQ(ok, compressed != "invalid");
        if (ok) {
            EXPECT_EQ(av->GetAddrText().GetString(), compressed);
            std::string hex;
            for (int o : Octets(*av)) {
                char buf[3];
                std::snprintf(buf, sizeof buf, "%02x", o);
                hex += buf;
            }
            EXPECT_EQ(hex, packed);
        }
        ++n;
    }
    EXPECT_EQ(n, texts.size());
}
