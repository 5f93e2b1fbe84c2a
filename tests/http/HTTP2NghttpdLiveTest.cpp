// Real HTTP/2 sessions with nghttpd on loopback under a capture (tests/http/data/h2_nghttpd_capture.py):
// nghttp -nv and curl --http2-prior-knowledge in clear text, and curl --http2 upgrading from
// HTTP/1.1. Each direction's TCP segments are cut as the reassembly cuts them and every frame is
// decoded at the HTTP/2 PCO (each direction with its own HPACK table): type, length, flags,
// stream and header fields equal tshark's and, on nghttp's connection, nghttp's log; the HTTP/1.1
// request and the 101 answer before the frames are the messages tshark sees; the DATA bodies
// of a connection put together are the served file.
#include "tests/http/HTTP2LiveDecode.h"
#include "tests/http/HTTPProviderSet.h"
#include "tests/http/TLSClearStreams.h"
#include "tests/ip/TLSCaptureSupport.h"

#include "capture/tls/TLSKeyLog.h"
#include "transport/tls/TLSRecordBodies.h"

#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace h2test;

namespace {

using CDirection = std::pair<int, int>;            // source port, destination port
using CFrameView = std::pair<std::string, Fields>; // "TYPE length flags stream", header fields

struct CSession
{
    std::string source;
    int server = 0;
    std::string tls; // "version protocol" that the TLS handshake chose
    std::map<CDirection, std::vector<std::string>> segments, tsharkMessages;
    std::map<CDirection, std::vector<CFrameView>> tsharkFrames;
    std::map<std::string, std::vector<CFrameView>> logged; // nghttp's "send" and "recv"
};

// Runs the capture script in one mode; 77 when a tool or the capture is missing here.
int Capture(const std::string& mode, const std::string& dir, CSession& out)
{
    std::string output;
    const int rc =
        ZuTestRunTool("/usr/bin/python3", {httpseg::DataScript("h2_nghttpd_capture.py"), mode, dir}, "", output);
    if (rc != 0) return rc;
    std::vector<CFrameView>* lastFrames = nullptr;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag, a, b;
        int frame = 0, sport = 0, dport = 0;
        f >> tag;
        if (tag == "S") {
            f >> out.server;
        } else if (tag == "V") {
            f >> a >> b;
            out.tls = a + " " + b;
        } else if (tag == "B") {
            f >> a;
            out.source = httpseg::FromHex(a);
        } else if (tag == "P") {
            f >> frame >> sport >> dport >> a;
            out.segments[{sport, dport}].push_back(httpseg::FromHex(a));
        } else if (tag == "T") {
            f >> frame >> sport >> dport >> a >> b;
            out.tsharkMessages[{sport, dport}].push_back(a != "-" ? a : b);
        } else if (tag == "F") {
            int type = 0;
            std::string length, flags, stream;
            f >> frame >> sport >> dport >> type >> length >> flags >> stream;
            lastFrames = &out.tsharkFrames[{sport, dport}];
            lastFrames->push_back(
                {std::string(FrameName(static_cast<uint8_t>(type))) + " " + length + " " + flags + " " + stream, {}});
        } else if (tag == "N") {
            std::string way, type, length, flags, stream;
            f >> way >> type >> length >> flags >> stream;
            lastFrames = &out.logged[way];
            lastFrames->push_back({type + " " + length + " " + flags + " " + stream, {}});
        } else if ((tag == "FH" || tag == "H") && lastFrames && !lastFrames->empty()) {
            f >> a >> b;
            lastFrames->back().second.push_back({httpseg::FromHex(a), b == "-" ? "" : httpseg::FromHex(b)});
        }
    }
    return 0;
}

// What one direction of a connection decodes to: its HTTP/1.1 messages (method or status), its
// frames, its DATA bodies put together, and whether it began with the connection preface.
struct CDecodedWay
{
    std::vector<std::string> messages;
    std::vector<CFrameView> frames;
    std::string body;
    bool preface = false;
};

CDecodedWay DecodeWay(const std::vector<CCutUnit>& units, CZuDV* context, CZuPDUNode* segment)
{
    CPr_HTTP* http = ZuGetHTTPProvider();
    CDecodedWay out;
    for (const CCutUnit& u : units) {
        EXPECT_EQ(u.unit.result, 2) << "skipped octets " << u.unit.from << " to " << u.unit.to;
        switch (u.unit.kind) {
        case CZuHTTPSegInfo::request: out.messages.push_back(u.unit.method); break;
        case CZuHTTPSegInfo::response: out.messages.push_back(std::to_string(u.unit.status)); break;
        case CZuHTTPSegInfo::preface: out.preface = out.frames.empty(); break;
        case CZuHTTPSegInfo::frame: {
            Fields headers;
            std::string body;
            const std::string line = DecodeAtH2(http->m_pcoHTTP2, u.octets, context, segment, headers, &body);
            out.frames.push_back({line, headers});
            out.body += body;
            break;
        }
        default: ADD_FAILURE() << "a unit of kind " << u.unit.kind; break;
        }
    }
    return out;
}

struct CCase
{
    const char* mode;
    size_t connections;                      // client connections
    std::vector<std::string> clientMessages; // each connection's HTTP/1.1 requests
    std::vector<std::string> serverMessages;
    bool nghttp; // one of the connections is nghttp's
};

class HTTP2NghttpdLive : public TempFolderTest, public testing::WithParamInterface<CCase>
{
};

TEST_P(HTTP2NghttpdLive, FramesEqualTsharkAndTheClientsLog)
{
    const CCase& c = GetParam();
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    CSession s;
    const int rc = Capture(c.mode, m_dir, s);
    if (rc == 77) GTEST_SKIP() << "a peer or the capture is not available here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    ASSERT_FALSE(s.source.empty());
    const int server = s.server;
    ASSERT_NE(server, 0);
    httptest::CHTTPProviderSet defs;
    CPr_HTTP* http = ZuGetHTTPProvider();
    ASSERT_NE(http, nullptr);
    size_t connections = 0, nghttpSeen = 0;
    for (const auto& [dir, segs] : s.segments) {
        if (dir.second != server) continue;
        ++connections;
        const CDirection back{server, dir.first};
        SCOPED_TRACE("client port " + std::to_string(dir.first));
        std::unique_ptr<CZuDV> context(http->m_pHTTP2Group->GetGroupType()->CreateDV(3, nullptr, -1).release());
        const httptest::CTCPPath toServer(*http, 1, dir.first, 2, server), toClient(*http, 2, server, 1, dir.first);
        const std::vector<CCutUnit> requests = CutUnits(segs);
        std::vector<std::string> methods;
        for (const CCutUnit& u : requests)
            if (u.unit.kind == CZuHTTPSegInfo::request) methods.push_back(u.unit.method);
        const CDecodedWay sent = DecodeWay(requests, context.get(), toServer.tcpNode);
        const CDecodedWay received = DecodeWay(CutUnits(s.segments[back], methods), context.get(), toClient.tcpNode);
        EXPECT_TRUE(sent.preface);
        EXPECT_EQ(sent.messages, c.clientMessages);
        EXPECT_EQ(received.messages, c.serverMessages);
        EXPECT_EQ(sent.messages, s.tsharkMessages[dir]);
        EXPECT_EQ(received.messages, s.tsharkMessages[back]);
        EXPECT_EQ(sent.frames, s.tsharkFrames[dir]);
        EXPECT_EQ(received.frames, s.tsharkFrames[back]);
        EXPECT_TRUE(received.body == s.source) << received.body.size() << " octets, not " << s.source.size();
        EXPECT_GE(received.frames.size(), 4u);
        // nghttp's connection is the one whose frames nghttp logged.
        std::vector<std::string> lines, logged;
        for (const CFrameView& f : sent.frames)
            lines.push_back(f.first);
        for (const CFrameView& f : s.logged["send"])
            logged.push_back(f.first);
        if (c.nghttp && lines == logged) {
            ++nghttpSeen;
            EXPECT_EQ(sent.frames, s.logged["send"]);
            // nghttp logs the fields of a received HEADERS frame only.
            ASSERT_EQ(received.frames.size(), s.logged["recv"].size());
            for (size_t i = 0; i < received.frames.size(); ++i) {
                EXPECT_EQ(received.frames[i].first, s.logged["recv"][i].first) << i;
                if (received.frames[i].first.rfind("HEADERS", 0) == 0) {
                    EXPECT_EQ(received.frames[i].second, s.logged["recv"][i].second) << i;
                }
            }
        }
    }
    EXPECT_EQ(connections, c.connections);
    EXPECT_EQ(nghttpSeen, c.nghttp ? 1u : 0u);
}

const CCase kCases[] = {
    {"clear", 2, {}, {}, true},
    {"upgrade", 1, {"GET"}, {"101"}, false},
};

INSTANTIATE_TEST_SUITE_P(Sessions, HTTP2NghttpdLive, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CCase>& i) { return std::string(i.param.mode); });

struct CTLSCase
{
    const char* mode;
    const char* chosen; // the version and protocol of the handshake
};

class HTTP2NghttpdTLSLive : public TempFolderTest, public testing::WithParamInterface<CTLSCase>
{
};

TEST_P(HTTP2NghttpdTLSLive, DecryptedFramesEqualTshark)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    CSession s;
    const int rc = Capture(GetParam().mode, m_dir, s);
    if (rc == 77) GTEST_SKIP() << "a peer or the capture is not available here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    ASSERT_NE(s.server, 0);
    EXPECT_EQ(s.tls, GetParam().chosen);
    uint32_t linkType = 0;
    std::vector<std::string> errors;
    std::map<char, iptest::Bytes> clear =
        httptest::DecryptCapturedSession(m_dir + "/cap.pcap", m_dir + "/keys.log", errors, &linkType);
    ASSERT_EQ(linkType, 1u);
    EXPECT_EQ(errors, std::vector<std::string>());
    int client = 0;
    for (const auto& [dir, list] : s.tsharkFrames)
        if (dir.second == s.server) client = dir.first;
    ASSERT_NE(client, 0);
    httptest::CHTTPProviderSet defs;
    CPr_HTTP* http = ZuGetHTTPProvider();
    ASSERT_NE(http, nullptr);
    std::unique_ptr<CZuDV> context(http->m_pHTTP2Group->GetGroupType()->CreateDV(3, nullptr, -1).release());
    const httptest::CTCPPath toServer(*http, 1, client, 2, s.server), toClient(*http, 2, s.server, 1, client);
    const auto text = [&](char d) { return std::string(clear[d].begin(), clear[d].end()); };
    const CDecodedWay sent = DecodeWay(CutUnits({text('c')}), context.get(), toServer.tcpNode);
    const CDecodedWay received = DecodeWay(CutUnits({text('s')}), context.get(), toClient.tcpNode);
    EXPECT_TRUE(sent.preface);
    EXPECT_GE(received.frames.size(), 4u);
    EXPECT_EQ(sent.frames, s.tsharkFrames[CDirection(client, s.server)]);
    EXPECT_EQ(received.frames, s.tsharkFrames[CDirection(s.server, client)]);
    EXPECT_TRUE(received.body == s.source) << received.body.size() << " octets, not " << s.source.size();
}

INSTANTIATE_TEST_SUITE_P(Sessions, HTTP2NghttpdTLSLive,
                         testing::Values(CTLSCase{"tls12", "0x0303 h2"}, CTLSCase{"tls13", "0x0304 h2"}),
                         [](const testing::TestParamInfo<CTLSCase>& i) { return std::string(i.param.mode); });

} // namespace
