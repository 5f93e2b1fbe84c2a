// The delimitation of real traffic: curl and h2load --h1 talk HTTP/1.1 to nghttpx (with a python3
// http.server behind it) and nghttp talks h2c, on loopback under a capture. Each direction's TCP
// segments are handed to the length callback as they were captured; the messages must end in the
// segments where tshark (TCP and body reassembly on) sees them end, with the same methods and
// status codes, and the h2c streams must cut into the preface and exactly the frames nghttp logs;
// decoded at the HTTP/2 PCO (one connection context for both directions), every frame of nghttp's
// and of h2load's multiplexed connection has the type, length, flags and stream that tshark
// shows, and nghttp's frames those of its log, every HEADERS frame with nghttp's header fields.
#include "tests/http/HTTP2LiveDecode.h"
#include "tests/http/HTTPProviderSet.h"
#include "tests/http/HTTPSegCutter.h"

#include "tests/support/ExternalTool.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace httpseg;

namespace {

using h2test::DecodeAtH2;
using h2test::FrameName;

using CDirection = std::pair<int, int>; // source port, destination port

struct CSegment
{
    int frame;
    std::string data;
};

// What one direction's units say: per message "frame method-or-status"; per frame "type length".
std::vector<std::string> Describe(const std::vector<CSegment>& segments, const std::vector<std::string>& methods,
                                  std::vector<std::string>* requestMethods)
{
    CCutter cutter(methods);
    std::vector<std::string> out;
    size_t total = 0, seen = 0;
    for (const CSegment& s : segments) {
        total += s.data.size();
        cutter.Add(s.data);
        for (; seen < cutter.units().size(); ++seen) {
            const CUnit& u = cutter.units()[seen];
            EXPECT_EQ(u.result, 2) << "skipped octets " << u.from << " to " << u.to << " in frame " << s.frame;
            EXPECT_LE(u.to, total);
            std::ostringstream line;
            if (u.kind == CZuHTTPSegInfo::request) {
                line << s.frame << " " << u.method;
                if (requestMethods) requestMethods->push_back(u.method);
            } else if (u.kind == CZuHTTPSegInfo::response) {
                line << s.frame << " " << u.status;
            } else if (u.kind == CZuHTTPSegInfo::preface) {
                line << "preface";
            } else if (u.kind == CZuHTTPSegInfo::frame) {
                std::string all;
                for (const CSegment& t : segments)
                    all += t.data;
                const auto* p = reinterpret_cast<const uint8_t*>(all.data()) + u.from;
                line << FrameName(p[3]) << " " << ((p[0] << 16) | (p[1] << 8) | p[2]);
            }
            out.push_back(line.str());
        }
    }
    return out;
}

// The octets of each unit that one direction's segments cut into.
std::vector<std::string> UnitOctets(const std::vector<CSegment>& segments)
{
    std::vector<std::string> pieces, out;
    for (const CSegment& s : segments)
        pieces.push_back(s.data);
    for (const h2test::CCutUnit& u : h2test::CutUnits(pieces))
        out.push_back(u.octets);
    return out;
}

TEST(HTTPSegLive, CapturedConversationsCutAsTsharkAndNghttpSee)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string output;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataScript("h1_h2_capture.py")}, "", output);
    if (rc == 77) GTEST_SKIP() << "a peer or the capture is not available here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    std::map<CDirection, std::vector<CSegment>> segments;
    std::map<CDirection, std::vector<std::string>> tshark, tsharkFrames;
    std::vector<std::string> sent, received;
    // Per direction, each frame as "TYPE length flags stream" with the header fields logged.
    std::map<std::string, std::vector<std::pair<std::string, h2test::Fields>>> logged;
    std::string lastWay;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag;
        f >> tag;
        if (tag == "P") {
            int frame, sport, dport;
            std::string hex;
            f >> frame >> sport >> dport >> hex;
            segments[{sport, dport}].push_back({frame, FromHex(hex)});
        } else if (tag == "T") {
            int frame, sport, dport;
            std::string method, status;
            f >> frame >> sport >> dport >> method >> status;
            tshark[{sport, dport}].push_back(std::to_string(frame) + " " + (method != "-" ? method : status));
        } else if (tag == "F") {
            int frame, sport, dport, type;
            std::string length, flags, stream;
            f >> frame >> sport >> dport >> type >> length >> flags >> stream;
            tsharkFrames[{sport, dport}].push_back(std::string(FrameName(static_cast<uint8_t>(type))) + " " + length +
                                                   " " + flags + " " + stream);
        } else if (tag == "N") {
            std::string way, type, length, flags, stream;
            f >> way >> type >> length >> flags >> stream;
            (way == "send" ? sent : received).push_back(type + " " + length);
            logged[way].push_back({type + " " + length + " " + flags + " " + stream, {}});
            lastWay = way;
        } else if (tag == "H" && !logged[lastWay].empty()) {
            std::string name, value;
            f >> name >> value;
            logged[lastWay].back().second.push_back({FromHex(name), value == "-" ? "" : FromHex(value)});
        }
    }
    ASSERT_FALSE(segments.empty());
    // The server port is the one every direction has.
    std::map<int, int> count;
    for (const auto& [dir, segs] : segments) {
        ++count[dir.first];
        ++count[dir.second];
    }
    int server = 0;
    for (const auto& [port, n] : count)
        if (n == static_cast<int>(segments.size())) server = port;
    ASSERT_NE(server, 0);
    int http1 = 0, h2c = 0, nghttpSeen = 0;
    for (const auto& [dir, segs] : segments) {
        if (dir.second != server) continue;
        const CDirection back{server, dir.first};
        const bool isH2 = segs.front().data.rfind(std::string(ZuH2CPrefaceOctets, ZuH2CPrefaceLength), 0) == 0;
        SCOPED_TRACE("client port " + std::to_string(dir.first));
        std::vector<std::string> methods;
        const std::vector<std::string> requests = Describe(segs, {}, &methods);
        const std::vector<std::string> responses =
            segments.count(back) ? Describe(segments[back], methods, nullptr) : std::vector<std::string>();
        if (isH2) {
            ++h2c;
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.front(), "preface");
            // nghttp's connection is the one that cuts into the frames nghttp logged.
            const bool nghttp = std::vector<std::string>(requests.begin() + 1, requests.end()) == sent;
            if (nghttp) {
                ++nghttpSeen;
                EXPECT_EQ(responses, received);
            }
            // The frames decoded at the HTTP/2 PCO, each direction with its own HPACK table.
            httptest::CHTTPProviderSet defs;
            CPr_HTTP* http = ZuGetHTTPProvider();
            ASSERT_NE(http, nullptr);
            std::unique_ptr<CZuDV> context(http->m_pHTTP2Group->GetGroupType()->CreateDV(3, nullptr, -1).release());
            const httptest::CTCPPath toServer(*http, 1, dir.first, 2, server), toClient(*http, 2, server, 1, dir.first);
            struct CWay
            {
                std::string way;
                CDirection dir;
                const httptest::CTCPPath* at;
            };
            const CWay ways[] = {{"send", dir, &toServer}, {"recv", back, &toClient}};
            for (const CWay& w : ways) {
                SCOPED_TRACE(w.way);
                const std::vector<std::string> units = UnitOctets(segments[w.dir]);
                const size_t skip = w.way == "send" ? 1 : 0;
                std::vector<std::string> ours;
                std::vector<h2test::Fields> headers;
                for (size_t i = skip; i < units.size(); ++i) {
                    headers.emplace_back();
                    ours.push_back(
                        DecodeAtH2(http->m_pcoHTTP2, units[i], context.get(), w.at->tcpNode, headers.back()));
                }
                EXPECT_EQ(ours, tsharkFrames[w.dir]);
                if (!nghttp) continue;
                const auto& expected = logged[w.way];
                ASSERT_EQ(ours.size(), expected.size());
                for (size_t i = 0; i < expected.size(); ++i) {
                    EXPECT_EQ(ours[i], expected[i].first) << i;
                    if (expected[i].first.rfind("HEADERS", 0) == 0) {
                        EXPECT_EQ(headers[i], expected[i].second) << i;
                    }
                }
            }
        } else {
            ++http1;
            EXPECT_EQ(requests, tshark[dir]);
            EXPECT_EQ(responses, tshark[back]);
        }
    }
    EXPECT_GE(http1, 4);
    EXPECT_EQ(h2c, 2);
    EXPECT_EQ(nghttpSeen, 1);
}

} // namespace
