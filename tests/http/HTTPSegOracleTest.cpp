// The HTTP/1.1 delimitation against python3-h11: h11 writes pipelined requests and the responses
// to them (Content-Length and chunked bodies with and without trailers, HEAD, 1xx, 204, 304 and a
// response that the connection's end closes) and tells where each message ends; the length
// callback must end the units at the same offsets, in one piece and split at every octet.
#include "tests/http/HTTPSegCutter.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace httpseg;

namespace {

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    if (s == "-") return out;
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, sep))
        out.push_back(item);
    return out;
}

struct CScenario
{
    std::string name;
    std::string client;
    std::vector<size_t> requestEnds;
    std::vector<std::string> methods;
    std::string server;
    std::vector<size_t> responseEnds;
    bool closed = false;
};

std::vector<CScenario> Scenarios()
{
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataScript("h11_streams.py")}, "", out);
    std::vector<CScenario> list;
    if (rc != 0) return list;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag, hex, ends, last;
        f >> tag;
        if (tag == "S") {
            list.emplace_back();
            list.back().name = line.substr(2);
            continue;
        }
        f >> hex >> ends >> last;
        std::vector<size_t> offsets;
        for (const std::string& e : Split(ends, ','))
            offsets.push_back(std::stoul(e));
        if (tag == "C") {
            list.back().client = FromHex(hex);
            list.back().requestEnds = offsets;
            list.back().methods = Split(last, ',');
        } else {
            list.back().server = FromHex(hex);
            list.back().responseEnds = offsets;
            list.back().closed = last == "1";
        }
    }
    return list;
}

std::vector<size_t> Ends(const std::vector<CUnit>& units)
{
    std::vector<size_t> ends;
    for (const CUnit& u : units)
        ends.push_back(u.result == 2 ? u.to : 0);
    return ends;
}

TEST(HTTPSegOracle, H11MessageBoundaries)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const std::vector<CScenario> scenarios = Scenarios();
    if (scenarios.empty()) GTEST_SKIP() << "python3-h11 is not installed";
    for (const CScenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const std::vector<CUnit> requests = CutWhole(s.client);
        EXPECT_EQ(Ends(requests), s.requestEnds);
        std::vector<std::string> methods;
        for (const CUnit& u : requests)
            methods.push_back(u.method);
        EXPECT_EQ(methods, s.methods);
        const std::vector<CUnit> responses = CutWhole(s.server, s.methods);
        EXPECT_EQ(Ends(responses), s.responseEnds);
        ASSERT_FALSE(responses.empty());
        EXPECT_EQ(responses.back().endedByData, s.closed);
        for (size_t k = 1; k < s.client.size(); ++k)
            ASSERT_EQ(CutPieces(s.client, {k}), requests) << "requests split at " << k;
        const std::vector<CUnit> stable = UpToDataEnd(responses);
        for (size_t k = 1; k < s.server.size(); ++k)
            ASSERT_EQ(UpToDataEnd(CutPieces(s.server, {k}, s.methods)), stable) << "responses split at " << k;
    }
}

} // namespace
