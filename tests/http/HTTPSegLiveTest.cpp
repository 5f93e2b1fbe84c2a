// The delimitation of real traffic: curl and h2load --h1 talk HTTP/1.1 to nghttpx (with a python3
// http.server behind it) and nghttp talks h2c, on loopback under a capture. Each direction's TCP
// segments are handed to the length callback as they were captured; the messages must end in the
// segments where tshark (TCP and body reassembly on) sees them end, with the same methods and
// status codes, and the h2c streams must cut into the preface and exactly the frames nghttp logs.
#include "tests/http/HTTPSegCutter.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace httpseg;

namespace {

const char* FrameName(uint8_t type)
{
    static const char* const names[] = {"DATA",         "HEADERS", "PRIORITY", "RST_STREAM",    "SETTINGS",
                                        "PUSH_PROMISE", "PING",    "GOAWAY",   "WINDOW_UPDATE", "CONTINUATION"};
    return type < 10 ? names[type] : "UNKNOWN";
}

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

TEST(HTTPSegLive, CapturedConversationsCutAsTsharkAndNghttpSee)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string output;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataScript("h1_h2_capture.py")}, "", output);
    if (rc == 77) GTEST_SKIP() << "a peer or the capture is not available here";
    ASSERT_EQ(rc, 0);
    std::map<CDirection, std::vector<CSegment>> segments;
    std::map<CDirection, std::vector<std::string>> tshark;
    std::vector<std::string> sent, received;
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
        } else if (tag == "N") {
            std::string way, type, length;
            f >> way >> type >> length;
            (way == "send" ? sent : received).push_back(type + " " + length);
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
    int http1 = 0, h2c = 0;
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
            EXPECT_EQ(std::vector<std::string>(requests.begin() + 1, requests.end()), sent);
            EXPECT_EQ(responses, received);
        } else {
            ++http1;
            EXPECT_EQ(requests, tshark[dir]);
            EXPECT_EQ(responses, tshark[back]);
        }
    }
    EXPECT_GE(http1, 4);
    EXPECT_EQ(h2c, 1);
}

} // namespace
