// The reassembly against tshark: scapy makes captures of IPv4 fragments (in order, reversed,
// duplicated, interleaved) and of DNS over TCP on loopback written in awkward chunks, with a
// retransmission, a keep-alive and a sequence wrap (ISN 0xFFFFFF00); tshark tells in which frame
// each piece is reassembled, which frames are retransmissions or keep-alives and which DNS ids
// each frame completes. Our reassembly must give the same answers and the same bytes.
#include "tests/stack/support/ReassFixture.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace reasstest;

namespace {

struct CFrame
{
    std::vector<uint8_t> bytes;
};

std::vector<CFrame> ReadPcap(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    std::vector<CFrame> frames;
    if (data.size() < 24) return frames;
    auto u32 = [&](size_t at) {
        return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
               uint32_t(data[at + 3]) << 24;
    };
    for (size_t at = 24; at + 16 <= data.size();) {
        const uint32_t caplen = u32(at + 8);
        at += 16;
        if (caplen > data.size() - at) break;
        frames.push_back(CFrame{std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                     data.begin() + static_cast<std::ptrdiff_t>(at + caplen))});
        at += caplen;
    }
    return frames;
}

// An Ethernet frame's IPv4 header fields and payload.
struct CIp
{
    uint32_t src = 0, dst = 0;
    uint16_t id = 0;
    uint8_t proto = 0;
    int mf = 0;
    int offset = 0;
    std::string payload;
};

CIp ParseIp(const CFrame& f)
{
    const uint8_t* p = f.bytes.data() + 14;
    CIp ip;
    const size_t ihl = (p[0] & 0x0F) * 4u;
    const size_t total = size_t(p[2]) << 8 | p[3];
    ip.id = static_cast<uint16_t>(p[4] << 8 | p[5]);
    ip.mf = (p[6] >> 5) & 1;
    ip.offset = (p[6] & 0x1F) << 8 | p[7];
    ip.proto = p[9];
    ip.src = uint32_t(p[12]) << 24 | uint32_t(p[13]) << 16 | uint32_t(p[14]) << 8 | p[15];
    ip.dst = uint32_t(p[16]) << 24 | uint32_t(p[17]) << 16 | uint32_t(p[18]) << 8 | p[19];
    ip.payload.assign(reinterpret_cast<const char*>(p) + ihl, total - ihl);
    return ip;
}

struct CExpectFrame
{
    int ipre = 0, tcpre = 0, retr = 0, ka = 0;
    std::vector<int> dns;
};

struct CExpect
{
    std::map<int, CExpectFrame> frames; // by tshark's frame number (from 1)
    std::vector<std::string> payloads;  // hex
};

CExpect ReadExpect(const std::string& path)
{
    CExpect e;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "payload") {
            s >> word;
            e.payloads.push_back(word);
            continue;
        }
        int n = 0;
        s >> n;
        CExpectFrame f;
        while (s >> word) {
            const auto eq = word.find('=');
            const std::string key = word.substr(0, eq), val = word.substr(eq + 1);
            if (key == "ipre") f.ipre = std::stoi(val);
            if (key == "tcpre") f.tcpre = std::stoi(val);
            if (key == "retr") f.retr = std::stoi(val);
            if (key == "ka") f.ka = std::stoi(val);
            if (key == "dns") {
                std::istringstream ids(val);
                std::string id;
                while (std::getline(ids, id, ','))
                    if (!id.empty()) f.dns.push_back(std::stoi(id));
            }
        }
        e.frames[n] = f;
    }
    return e;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

class ReassemblyVsTshark : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!ZuTestToolAvailable("tshark") || !std::filesystem::exists("/usr/bin/python3")) return;
        std::string out;
        if (ZuTestRunTool("/usr/bin/python3", {"-c", "import scapy.all"}, "", out) != 0) return;
        s_dir = (std::filesystem::temp_directory_path() / "zu-reass-XXXXXX").string();
        if (!mkdtemp(s_dir.data())) {
            s_dir.clear();
            return;
        }
        const char* data = std::getenv("MARLOWIN_TEST_DATA");
        const std::string script = std::string(data ? data : "tests/stack/data") + "/reassembly_captures.py";
        s_status = ZuTestRunTool("timeout", {"120", "/usr/bin/python3", script, s_dir}, "", out);
    }
    static void TearDownTestSuite()
    {
        if (!s_dir.empty()) std::filesystem::remove_all(s_dir);
    }
    void SetUp() override
    {
        if (s_dir.empty()) GTEST_SKIP() << "tshark or python3-scapy is not installed";
        ASSERT_EQ(s_status, 0) << "making the captures failed";
    }
    static std::string P(const std::string& name) { return s_dir + "/" + name; }

    static inline std::string s_dir;
    static inline int s_status = -1;
};

// Runs the fragments of a capture; per frame (from 1) the frame in which its data were
// reassembled (0: none, or the frame itself), and the datagrams' payloads.
void CompareFragments(const std::string& pcap, const std::string& expect)
{
    CFixture fx;
    const std::vector<CFrame> frames = ReadPcap(pcap);
    const CExpect e = ReadExpect(expect);
    ASSERT_EQ(frames.size(), e.frames.size());
    std::map<int, int> ipre;          // by frame number
    std::map<int, int> retransSource; // duplicate frame -> frame of the first copy
    std::set<std::string> payloads;
    for (size_t k = 0; k < frames.size(); ++k) {
        const CIp ip = ParseIp(frames[k]);
        auto frag = fx.Fragment(ip.id, ip.mf, ip.offset, ip.payload, ip.src, ip.dst);
        CReassResult result;
        CZuReassembleOut out = fx.Run(fx.ipToUpper.get(), frag.get(), static_cast<int32_t>(k), &result);
        const int frame = static_cast<int>(k) + 1;
        for (const auto& [where, source] : result.m_retransSources)
            retransSource[frame] = source.nMsgNum + 1;
        for (const CZuReassembledSDU& sdu : out.sdus) {
            payloads.insert(Hex(CFixture::Bytes(sdu.parts[0])));
            for (const CZuSegPos& p : sdu.segPositions)
                if (p.nMsgNum + 1 != frame) ipre[p.nMsgNum + 1] = frame;
        }
    }
    for (const auto& [dup, first] : retransSource)
        ipre[dup] = ipre[first];
    for (const auto& [n, f] : e.frames)
        EXPECT_EQ(ipre[n], f.ipre) << "frame " << n;
    EXPECT_EQ(payloads, std::set<std::string>(e.payloads.begin(), e.payloads.end()));
}

TEST_F(ReassemblyVsTshark, FragmentsInOrder)
{
    CompareFragments(P("frags_inorder.pcap"), P("frags_inorder.expect"));
}

TEST_F(ReassemblyVsTshark, FragmentsReversed)
{
    CompareFragments(P("frags_reversed.pcap"), P("frags_reversed.expect"));
}

TEST_F(ReassemblyVsTshark, FragmentsDuplicated)
{
    CompareFragments(P("frags_duplicated.pcap"), P("frags_duplicated.expect"));
}

TEST_F(ReassemblyVsTshark, FragmentsInterleaved)
{
    CompareFragments(P("frags_interleaved.pcap"), P("frags_interleaved.expect"));
}

struct CTcpFrameResult
{
    std::vector<int> dns;
    int retr = 0;
    int anomalies = 0;
};

// Runs the TCP segments of a capture through the DNS length callback.
std::map<int, CTcpFrameResult> RunTcp(CFixture& fx, const std::vector<CFrame>& frames, std::map<int, int>& tcpre,
                                      std::map<int, std::string>& sdus)
{
    std::map<int, CTcpFrameResult> results;
    for (size_t k = 0; k < frames.size(); ++k) {
        const CIp ip = ParseIp(frames[k]);
        const uint8_t* t = reinterpret_cast<const uint8_t*>(ip.payload.data());
        const uint32_t seq = uint32_t(t[4]) << 24 | uint32_t(t[5]) << 16 | uint32_t(t[6]) << 8 | t[7];
        const size_t off = (t[12] >> 4) * 4u;
        auto seg = fx.Segment(seq, ip.payload.substr(off), t[0] << 8 | t[1], t[2] << 8 | t[3]);
        CZuReassembleOut out = fx.Run(fx.tcpToApp.get(), seg.get(), static_cast<int32_t>(k));
        const int frame = static_cast<int>(k) + 1;
        CTcpFrameResult& r = results[frame];
        r.retr = out.retrans.IsEmpty() ? 0 : 1;
        for (const CZuReassembledSDU& sdu : out.sdus) {
            const std::string b = CFixture::Bytes(sdu.parts[0]);
            r.dns.push_back(static_cast<unsigned char>(b[2]) << 8 | static_cast<unsigned char>(b[3]));
            r.anomalies += sdu.nAnomaly;
            sdus[r.dns.back()] = b;
            for (const CZuSegPos& p : sdu.segPositions)
                if (p.nMsgNum + 1 != frame) tcpre[p.nMsgNum + 1] = std::max(tcpre[p.nMsgNum + 1], frame);
        }
    }
    return results;
}

TEST_F(ReassemblyVsTshark, DnsOverTcpInAwkwardChunks)
{
    CFixture fx;
    const std::vector<CFrame> frames = ReadPcap(P("dns_tcp.pcap"));
    const CExpect e = ReadExpect(P("dns_tcp.expect"));
    ASSERT_EQ(frames.size(), e.frames.size());
    std::map<int, int> tcpre;
    std::map<int, std::string> sdus;
    std::map<int, CTcpFrameResult> ours = RunTcp(fx, frames, tcpre, sdus);
    int keepAlives = 0, retransmissions = 0, messages = 0;
    for (const auto& [n, f] : e.frames) {
        EXPECT_EQ(ours[n].dns, f.dns) << "frame " << n;
        EXPECT_EQ(ours[n].retr, f.retr) << "frame " << n;
        // tshark lets a keep-alive's octet join the message it reassembles; here it never joins
        // the stream (so the keep-alive frame is reassembled nowhere).
        if (!f.ka) {
            EXPECT_EQ(tcpre[n], f.tcpre) << "frame " << n;
        }
        EXPECT_EQ(ours[n].anomalies, 0) << "frame " << n;
        if (f.ka) {
            ++keepAlives;
            EXPECT_TRUE(ours[n].dns.empty());
        }
        retransmissions += f.retr;
        messages += static_cast<int>(f.dns.size());
    }
    EXPECT_EQ(keepAlives, 1);
    EXPECT_EQ(retransmissions, 1);
    EXPECT_EQ(messages, 6);
    // Each message is exactly the two-octet length and the DNS message.
    for (const auto& [id, bytes] : sdus)
        EXPECT_EQ(bytes.size(), 2u + (static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1])))
            << id;
}

TEST_F(ReassemblyVsTshark, DnsOverTcpReorderedAsTsharkPlacesIt)
{
    // The segment that arrives early follows a gap: it begins a message, so 0x2003 comes out at
    // once, as tshark's default reassembly decodes it. The late one fills the gap: it is placed
    // by its sequence number and 0x2002 comes out in its frame, as tshark's out-of-order
    // reassembly decodes it, an ordinary message (no anomaly flag).
    CFixture fx;
    const std::vector<CFrame> frames = ReadPcap(P("dns_tcp_reordered.pcap"));
    const CExpect e = ReadExpect(P("dns_tcp_reordered.expect"));
    const CExpect ooo = ReadExpect(P("dns_tcp_reordered_ooo.expect"));
    std::map<int, int> tcpre;
    std::map<int, std::string> sdus;
    std::map<int, CTcpFrameResult> ours = RunTcp(fx, frames, tcpre, sdus);
    ASSERT_EQ(e.frames.size(), 6u);
    ASSERT_EQ(ooo.frames.size(), 6u);
    EXPECT_EQ(ours[4].dns, e.frames.at(4).dns);
    EXPECT_EQ(ours[5].dns, e.frames.at(5).dns);
    EXPECT_TRUE(e.frames.at(6).dns.empty());
    const std::vector<int>& late = ooo.frames.at(6).dns;
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late.front(), 0x2002);
    EXPECT_EQ(ours[6].dns, std::vector<int>{0x2002});
    for (int n = 4; n <= 6; ++n)
        EXPECT_EQ(ours[n].anomalies, 0) << "frame " << n;
    // Each message is exactly the two-octet length and the DNS message.
    EXPECT_EQ(sdus.size(), 3u);
    for (const auto& [id, bytes] : sdus)
        EXPECT_EQ(bytes.size(), 2u + (static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1])))
            << id;
}

} // namespace
