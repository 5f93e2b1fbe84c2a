// IPv4, UDP and TCP headers of frames captured on the loopback interface, decoded with types
// built by the definition-building calls, compared field by field with what tshark shows, and
// encoded again to the same bytes.
#include "IpHeaderTypes.h"

#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace enctest;

namespace {

using CFields = std::map<std::string, std::string>;

std::string DataDir()
{
    if (const char* d = std::getenv("MARLOWIN_TEST_DATA")) return d;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../data";
}

const char* const kFields[] = {"frame.number",
                               "ip.version",
                               "ip.hdr_len",
                               "ip.dsfield.dscp",
                               "ip.dsfield.ecn",
                               "ip.len",
                               "ip.id",
                               "ip.flags",
                               "ip.frag_offset",
                               "ip.ttl",
                               "ip.proto",
                               "ip.checksum",
                               "ip.src",
                               "ip.dst",
                               "udp.srcport",
                               "udp.dstport",
                               "udp.length",
                               "udp.checksum",
                               "tcp.srcport",
                               "tcp.dstport",
                               "tcp.seq_raw",
                               "tcp.ack_raw",
                               "tcp.hdr_len",
                               "tcp.flags",
                               "tcp.window_size_value",
                               "tcp.checksum",
                               "tcp.urgent_pointer"};

// The "name": ["value"] pairs of tshark's JSON output, one map per frame.
std::vector<CFields> ParseTsharkJson(const std::string& json)
{
    std::vector<CFields> frames;
    size_t i = 0;
    auto readString = [&](std::string& out) {
        out.clear();
        for (++i; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] == '\\' && i + 1 < json.size()) ++i;
            out += json[i];
        }
        ++i;
    };
    auto skipBlank = [&] {
        while (i < json.size() && std::isspace(static_cast<unsigned char>(json[i])))
            ++i;
    };
    std::string key;
    while (i < json.size()) {
        if (json[i] != '"') {
            ++i;
            continue;
        }
        readString(key);
        skipBlank();
        if (i >= json.size() || json[i] != ':') continue;
        ++i;
        skipBlank();
        if (i >= json.size() || json[i] != '[') continue;
        ++i;
        skipBlank();
        std::string value;
        if (i < json.size() && json[i] == '"') readString(value);
        while (i < json.size() && json[i] != ']')
            ++i;
        if (key == "frame.number") frames.emplace_back();
        if (!frames.empty()) frames.back()[key] = value;
    }
    return frames;
}

std::string RunTshark(const std::string& pcap)
{
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) return std::string();
    std::string cmd = "tshark -T json -r '" + pcap + "'";
    for (const char* f : kFields)
        cmd += std::string(" -e ") + f;
    cmd += " 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return std::string();
    std::string out;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

uint64_t Num(const std::string& text)
{
    return std::strtoull(text.c_str(), nullptr, 0);
}

uint64_t Addr(const std::string& dotted)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    return (uint64_t{a} << 24) | (b << 16) | (c << 8) | d;
}

int64_t Get(CZuDV* s, const char* name)
{
    return Int(Struct(s)->GetSubValByName(name))->GetVal();
}

CZuBitString FrameBits(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    return CZuBitString(bytes.data() + from, static_cast<int>(count));
}

// Decodes every IPv4 frame and compares with the tshark fields; answers the frames checked.
int32_t CompareFrames(const std::vector<iptypes::CFrame>& frames, const std::vector<CFields>& expected)
{
    iptypes::CHeaderTypes t;
    int32_t checked = 0;
    for (size_t k = 0; k < frames.size() && k < expected.size(); ++k) {
        const iptypes::CFrame& fr = frames[k];
        const CFields& e = expected[k];
        const int32_t off = iptypes::IpOffset(fr);
        if (off < 0) continue;
        SCOPED_TRACE("frame " + e.at("frame.number"));
        const CZuBitString all =
            FrameBits(fr.bytes, static_cast<size_t>(off), fr.bytes.size() - static_cast<size_t>(off));
        auto ip = NewDV(t.ip);
        int32_t pos = 0;
        ZuDecodeSpecific(Ptr(ip), all, pos, 0);
        EXPECT_EQ(Get(ip.get(), "version"), static_cast<int64_t>(Num(e.at("ip.version"))));
        EXPECT_EQ(Get(ip.get(), "ihl") * 4, static_cast<int64_t>(Num(e.at("ip.hdr_len"))));
        EXPECT_EQ(Get(ip.get(), "dscp"), static_cast<int64_t>(Num(e.at("ip.dsfield.dscp"))));
        EXPECT_EQ(Get(ip.get(), "ecn"), static_cast<int64_t>(Num(e.at("ip.dsfield.ecn"))));
        EXPECT_EQ(Get(ip.get(), "totalLength"), static_cast<int64_t>(Num(e.at("ip.len"))));
        EXPECT_EQ(Get(ip.get(), "id"), static_cast<int64_t>(Num(e.at("ip.id"))));
        EXPECT_EQ(Get(ip.get(), "flags"), static_cast<int64_t>(Num(e.at("ip.flags"))));
        EXPECT_EQ(Get(ip.get(), "fragmentOffset"), static_cast<int64_t>(Num(e.at("ip.frag_offset"))));
        EXPECT_EQ(Get(ip.get(), "ttl"), static_cast<int64_t>(Num(e.at("ip.ttl"))));
        EXPECT_EQ(Get(ip.get(), "protocol"), static_cast<int64_t>(Num(e.at("ip.proto"))));
        EXPECT_EQ(Get(ip.get(), "checksum"), static_cast<int64_t>(Num(e.at("ip.checksum"))));
        EXPECT_EQ(Get(ip.get(), "source"), static_cast<int64_t>(Addr(e.at("ip.src"))));
        EXPECT_EQ(Get(ip.get(), "destination"), static_cast<int64_t>(Addr(e.at("ip.dst"))));
        const int32_t ipEnd = pos;
        EXPECT_EQ(ipEnd, Get(ip.get(), "ihl") * 32);

        std::unique_ptr<CZuDV> l4;
        if (Get(ip.get(), "protocol") == 17) {
            l4 = NewDV(t.udp);
            ZuDecodeSpecific(Ptr(l4), all, pos, 0);
            EXPECT_EQ(Get(l4.get(), "sourcePort"), static_cast<int64_t>(Num(e.at("udp.srcport"))));
            EXPECT_EQ(Get(l4.get(), "destinationPort"), static_cast<int64_t>(Num(e.at("udp.dstport"))));
            EXPECT_EQ(Get(l4.get(), "length"), static_cast<int64_t>(Num(e.at("udp.length"))));
            EXPECT_EQ(Get(l4.get(), "checksum"), static_cast<int64_t>(Num(e.at("udp.checksum"))));
        } else if (Get(ip.get(), "protocol") == 6) {
            l4 = NewDV(t.tcp);
            ZuDecodeSpecific(Ptr(l4), all, pos, 0);
            EXPECT_EQ(Get(l4.get(), "sourcePort"), static_cast<int64_t>(Num(e.at("tcp.srcport"))));
            EXPECT_EQ(Get(l4.get(), "destinationPort"), static_cast<int64_t>(Num(e.at("tcp.dstport"))));
            EXPECT_EQ(Get(l4.get(), "sequenceNumber"), static_cast<int64_t>(Num(e.at("tcp.seq_raw"))));
            EXPECT_EQ(Get(l4.get(), "acknowledgementNumber"), static_cast<int64_t>(Num(e.at("tcp.ack_raw"))));
            EXPECT_EQ(Get(l4.get(), "dataOffset") * 4, static_cast<int64_t>(Num(e.at("tcp.hdr_len"))));
            const uint64_t flags = Num(e.at("tcp.flags"));
            EXPECT_EQ(Get(l4.get(), "flags"), static_cast<int64_t>(flags & 0x1FF));
            EXPECT_EQ(Get(l4.get(), "reserved"), static_cast<int64_t>((flags >> 9) & 7));
            EXPECT_EQ(Get(l4.get(), "window"), static_cast<int64_t>(Num(e.at("tcp.window_size_value"))));
            EXPECT_EQ(Get(l4.get(), "checksum"), static_cast<int64_t>(Num(e.at("tcp.checksum"))));
            EXPECT_EQ(Get(l4.get(), "urgentPointer"), static_cast<int64_t>(Num(e.at("tcp.urgent_pointer"))));
            EXPECT_EQ(pos - ipEnd, Get(l4.get(), "dataOffset") * 32);
        } else {
            continue;
        }
        // Encoded again, the headers give the captured bytes.
        CZuBitString again;
        ZuEncodeSpecific(Ptr(ip), again, 0);
        ZuEncodeSpecific(Ptr(l4), again, 0);
        const CZuBitString original = FrameBits(fr.bytes, static_cast<size_t>(off), static_cast<size_t>(pos / 8));
        EXPECT_EQ(Octets(again), Octets(original));
        ++checked;
    }
    return checked;
}

} // namespace

TEST(LoopbackCapture, HeadersMatchTheSavedTsharkFields)
{
    const std::string dir = DataDir();
    const auto frames = iptypes::ReadPcap(dir + "/loopback-ipv4.pcap");
    ASSERT_EQ(frames.size(), 12u);
    std::ifstream in(dir + "/loopback-ipv4.expected.json");
    std::stringstream json;
    json << in.rdbuf();
    const auto expected = ParseTsharkJson(json.str());
    ASSERT_EQ(expected.size(), frames.size());
    EXPECT_EQ(CompareFrames(frames, expected), 12);
}

TEST(LoopbackCapture, HeadersMatchTsharkWhenInstalled)
{
    const std::string dir = DataDir();
    const std::string live = RunTshark(dir + "/loopback-ipv4.pcap");
    if (live.empty()) GTEST_SKIP() << "tshark is not installed";
    const auto expected = ParseTsharkJson(live);
    const auto frames = iptypes::ReadPcap(dir + "/loopback-ipv4.pcap");
    ASSERT_EQ(expected.size(), frames.size());
    EXPECT_EQ(CompareFrames(frames, expected), 12);
}

TEST(LoopbackCapture, ShortFramesAreKeptAsErrors)
{
    const auto frames = iptypes::ReadPcap(DataDir() + "/loopback-ipv4.pcap");
    ASSERT_FALSE(frames.empty());
    iptypes::CHeaderTypes t;
    const auto& fr = frames[0];
    for (size_t cut = 0; cut < 28; ++cut) {
        const CZuBitString bits = FrameBits(fr.bytes, 14, cut);
        auto v = NewDV(t.ipUdp);
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(Ptr(v), bits, pos, &errors, 0);
        ASSERT_EQ(errors.GetSize(), 1) << cut;
        EXPECT_EQ(errors[0]->GetCode(), 61265);
    }
}
