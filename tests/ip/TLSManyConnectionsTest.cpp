// Captures of many TLS 1.2 and TLS 1.3 connections, each a new 4-tuple, sixteen at a time with
// their frames interleaved (tests/ip/data/many_connections.py: records protected with random
// secrets that its key log gives), decoded frame by frame from the Ethernet root with "Keys"
// filled from the key log behind thousands of lines of other client randoms: every connection
// finds its own record and its own lines, and every client's request and server's answer
// decrypt. A TLS 1.3 line with a TLS 1.2 connection's client random stands before that
// connection's CLIENT_RANDOM line: its empty master secret must not be taken for the connection's.
// The key look-ups cost as much behind 40,000 lines as behind 1,000.
#include "tests/ip/TLSCaptureSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

using namespace iptest;

namespace {

struct CFamilyCase
{
    const char* family;
    const char* answer; // what every server writes
};

class TLSManyConnections : public TempFolderTest, public ::testing::WithParamInterface<CFamilyCase>
{
protected:
    // Makes the capture of the family with that many connections; false: it could not be made.
    bool Make(const char* family, int connections)
    {
        std::string out;
        return ZuTestRunTool("/usr/bin/python3",
                             {IPTestDataDir() + "/many_connections.py", family, std::to_string(connections),
                              P("many.pcap"), P("many.keys")},
                             "", out) == 0;
    }
};

std::string Hex32(int i, char fill)
{
    char b[17];
    std::snprintf(b, sizeof b, "%016x", i);
    return std::string(48, fill) + b;
}

// Lines of client randoms that no connection has, of every kind the key log holds.
std::string OtherLines(int count, char fill)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string random = Hex32(i, fill);
        text += i % 2 ? "CLIENT_RANDOM " + random + " " + std::string(96, '5') + "\n"
                      : "SERVER_TRAFFIC_SECRET_0 " + random + " " + std::string(64, '6') + "\n";
    }
    return text;
}

// The key log with a TLS 1.3 line for the client random of every CLIENT_RANDOM line in front of
// that line.
std::string WithTLS13LinesFirst(const std::string& keyLog)
{
    std::istringstream in(keyLog);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("CLIENT_RANDOM ", 0) == 0)
            out += "CLIENT_TRAFFIC_SECRET_0 " + line.substr(14, 64) + " " + std::string(64, 'a') + "\n";
        out += line + "\n";
    }
    return out;
}

size_t Occurrences(const Bytes& text, const std::string& what)
{
    const std::string s(text.begin(), text.end());
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_P(TLSManyConnections, EachConnectionDecryptsWithItsOwnKeyLogLines)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    const CFamilyCase& c = GetParam();
    constexpr int kConnections = 120;
    if (!Make(c.family, kConnections))
        GTEST_SKIP() << "the capture could not be made (python3-cryptography?)" << ZuTestToolSaid();
    uint32_t linkType = 0;
    const std::vector<Bytes> frames = ReadPcapRecords(P("many.pcap"), linkType);
    ASSERT_EQ(linkType, 1u);

    CFamily f;
    CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
    const std::string keyLog = WithTLS13LinesFirst(ReadAll(P("many.keys")));
    EXPECT_GE(AppendKeyLog(d.TLSGroup(), OtherLines(3000, 'e') + keyLog + OtherLines(3000, 'f')), 6000 + kConnections);
    for (const Bytes& frame : frames)
        d.Decode(frame);
    EXPECT_EQ(d.frames, static_cast<int32_t>(frames.size()));
    EXPECT_EQ(Occurrences(d.clear['c'], "GET /item/"), static_cast<size_t>(kConnections));
    for (const int i : {0, 1, 15, 16, kConnections - 1})
        EXPECT_EQ(Occurrences(d.clear['c'], "GET /item/" + std::to_string(i) + " HTTP/1.1\r\n"), 1u) << i;
    EXPECT_EQ(Occurrences(d.clear['s'], c.answer), static_cast<size_t>(kConnections));
    EXPECT_TRUE(d.errors.empty()) << d.errors.front();
}

// The decoding of the same capture with its lines behind 1,000 and behind 40,000 others (the best
// of three rounds each, the two alternating so that a busy spell of the machine falls on both; the
// bound leaves room for a loaded machine: a search that compares the lines one by one takes
// several times as long behind 40,000).
TEST_F(TLSManyConnections, KeyLookUpsCostAsMuchBehind40000LinesAsBehind1000)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    constexpr int kConnections = 60;
    if (!Make("tls12", kConnections))
        GTEST_SKIP() << "the capture could not be made (python3-cryptography?)" << ZuTestToolSaid();
    uint32_t linkType = 0;
    const std::vector<Bytes> frames = ReadPcapRecords(P("many.pcap"), linkType);
    const std::string keyLog = ReadAll(P("many.keys"));
    auto timed = [&](int others) {
        CFamily f;
        CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
        AppendKeyLog(d.TLSGroup(), OtherLines(others, 'e') + keyLog);
        const auto t0 = std::chrono::steady_clock::now();
        for (const Bytes& frame : frames)
            d.Decode(frame, false);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double few = 1e9, many = 1e9;
    for (int round = 0; round < 3; ++round) {
        few = std::min(few, timed(1000));
        many = std::min(many, timed(40000));
    }
    EXPECT_LT(many, 2.5 * few) << "behind 1,000 lines: " << few << " s, behind 40,000: " << many << " s";
}

INSTANTIATE_TEST_SUITE_P(Families, TLSManyConnections,
                         ::testing::Values(CFamilyCase{"tls12", "HTTP/1.1 204 No Content\r\n"},
                                           CFamilyCase{"tls13", "HTTP/1.1 204 No Content\r\n"}),
                         [](const ::testing::TestParamInfo<CFamilyCase>& i) { return std::string(i.param.family); });
