// Real HTTP/3 field sections: ngtcp2's gtlsclient and gtlsserver (over nghttp3) on 127.0.0.1 in a
// GET, a POST, a GET on five streams and a response with trailers, captured and decrypted by
// tshark with the key log. In capture order, each direction's encoder stream fills its dynamic
// table and every frame of the request and control streams decodes with our frame types: the
// frames' types and lengths and the SETTINGS equal tshark's, and every HEADERS frame's field list
// equals what libnghttp3's decoder reads from the same octets and what the receiving peer's
// debug output lists.
#include "tests/http/HTTP3LiveSessions.h"
#include "tests/http/HTTPSegCutter.h"
#include "tests/http/QPACKOracleRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace h3test;

TEST(HTTP3FieldSectionLive, NgtcpHeadersEqualTheLibraryAndThePeers)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
#ifndef ZU_QPACK_ORACLE
    GTEST_SKIP() << "libnghttp3 is not installed";
#else
    std::string output;
    const int rc = ZuTestRunTool("/usr/bin/python3", {httpseg::DataScript("h3_headers_capture.py")}, "", output);
    if (rc == 77) GTEST_SKIP() << "a peer or the capture is not available here";
    ASSERT_EQ(rc, 0);
    const std::map<std::string, CSession> sessions = ReadSessions(output);
    ASSERT_EQ(sessions.size(), 4u);
    int dynamicRefs = 0;
    for (const auto& [name, s] : sessions) {
        SCOPED_TRACE(name);
        std::set<int> ports;
        for (const CPiece& p : s.pieces)
            ports.insert(p.port);
        ASSERT_EQ(ports.size(), 2u);
        ASSERT_TRUE(ports.count(s.serverPort));
        const int clientPort = *ports.begin() == s.serverPort ? *ports.rbegin() : *ports.begin();
        auto ctx = NewContext();
        std::map<int, CDirectionRun> runs;
        for (int port : ports) {
            CDirectionRun& r = runs[port];
            r.ctx = ctx.get();
            r.port = port;
            r.peerPort = port == clientPort ? s.serverPort : clientPort;
            r.from = port == clientPort ? 1 : 2;
            r.to = port == clientPort ? 2 : 1;
        }
        for (const CPiece& p : s.pieces)
            runs[p.port].Add(p);
        for (auto& [port, r] : runs) {
            SCOPED_TRACE(port == clientPort ? "client to server" : "server to client");
            EXPECT_EQ(r.errors, 0);
            EXPECT_EQ(r.problems, std::vector<std::string>());
            EXPECT_GT(r.decoded, r.headers);
            EXPECT_GT(r.headers, 0);
            // tshark repeats earlier items with later packets and shows no DATA frames: the
            // comparison is of the distinct items.
            EXPECT_EQ(r.frames, s.frames.at(port));
            EXPECT_EQ(r.settings, s.settings.at(port));
            // The receiver's SETTINGS_QPACK_MAX_TABLE_CAPACITY (id 1) sizes the library's decoder.
            int64_t capacity = 0;
            for (const std::string& st : s.settings.at(r.peerPort))
                if (st.rfind("1 ", 0) == 0) capacity = std::stoll(st.substr(2));
            const std::vector<Fields> library = LibraryDecodes(capacity, r.oracleInput);
            EXPECT_EQ(library, r.inOrder);
            const char* receiver = port == clientPort ? "server" : "client";
            ASSERT_TRUE(s.peer.count(receiver));
            EXPECT_EQ(r.lists, s.peer.at(receiver));
            for (const Fields& l : r.inOrder)
                for (const auto& field : l)
                    EXPECT_NE(field.first, "?");
            dynamicRefs += r.dynamicLines;
            std::printf("%s %s: %d HEADERS, %d dynamic references, %zu frame kinds\n", name.c_str(),
                        port == clientPort ? "client" : "server", r.headers, r.dynamicLines, r.frames.size());
        }
    }
    // The sessions refer to the dynamic table.
    EXPECT_GT(dynamicRefs, 0);
#endif
}

} // namespace
