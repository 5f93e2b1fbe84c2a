// Real HTTP/3 field sections: ngtcp2's gtlsclient and gtlsserver (over nghttp3) on 127.0.0.1 in a
// GET, a POST, a GET on five streams and a response with trailers, captured and decrypted by
// tshark with the key log. In capture order, each direction's encoder stream fills its dynamic
// table and every frame of the request and control streams decodes with our frame types: the
// frames' types and lengths and the SETTINGS equal tshark's, and every HEADERS frame's field list
// equals what libnghttp3's decoder reads from the same octets and what the receiving peer's
// debug output lists. The same STREAM frames decoded through the stack (the QUIC frame PCO, the
// HTTP/3 stream and frame PCOs with their transformers, segmentation and receive context) give
// the same HEADERS field lists.
#include "tests/http/HTTP3LiveSessions.h"
#include "tests/http/HTTP3StackRun.h"
#include "tests/http/HTTPSegCutter.h"
#include "tests/http/QPACKOracleRun.h"
#include "tests/support/ExternalTool.h"

#include "datatypes/paths/ValRef.h"
#include "stack/decode/Decode.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/Provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace h3test;

// Every HEADERS PDU below node (the PCO tree alongside), as its field list by stream.
void CollectHeaders(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, int64_t stream,
                    std::map<int64_t, std::vector<Fields>>& out)
{
    for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i) {
        const CZuDV* value = v->GetChild(i)->GetValue();
        const CZuPCO* pco = p->GetChild(i)->GetValue();
        if (value && pco == Http().m_pcoHTTP3 && value->GetDTD() == FrameType3("HEADERS"))
            out[stream].push_back(FieldList(value));
        CollectHeaders(v->GetChild(i), p->GetChild(i), stream, out);
    }
}

void DeleteValues(CZuPDUNode* node)
{
    for (int64_t i = 0; i < node->GetChildCount(); ++i)
        DeleteValues(node->GetChild(i));
    delete node->GetValue();
    node->SetValue(nullptr);
}

// The session decoded through the stack: each STREAM frame of the capture, in capture order and
// without what was sent again, decoded at the "QUIC Frame" PCO above an IPv4 segment of its
// direction's addresses, with one receive context and one reassembly cache. Answers the HEADERS
// field lists per sending port and stream.
std::map<int, std::map<int64_t, std::vector<Fields>>> ThroughTheStack(const CSession& s, int clientPort)
{
    CDefinitions::Get();
    CZuEncoco rx(0);
    // The receive context of the HTTP/3 group is made before the first message, as a receiver does.
    CZuDVRef(&rx, 0).GetSubValByName("HTTP/3").GetVal();
    CZuReassCache cache;
    CReassResult result;
    std::map<int, std::unique_ptr<CSegment>> segments;
    std::map<std::pair<int, int64_t>, int64_t> next;
    std::map<int, std::map<int64_t, std::vector<Fields>>> out;
    int32_t msg = 0;
    for (const CPiece& p : s.pieces) {
        int64_t& end = next[{p.port, p.id}];
        const int64_t last = p.offset + static_cast<int64_t>(p.data.size());
        if (p.offset > end || (last <= end && !p.data.empty())) continue; // a gap or a retransmission
        const Bytes data(p.data.begin() + (end - p.offset), p.data.end());
        const int64_t offset = end;
        end = last;
        std::unique_ptr<CSegment>& seg = segments[p.port];
        const bool fromClient = p.port == clientPort;
        const int peer = fromClient ? s.serverPort : clientPort;
        if (!seg) seg = std::make_unique<CSegment>(fromClient ? 1 : 2, p.port, fromClient ? 2 : 1, peer);
        std::unique_ptr<CZuDV> v = NewStreamFrame(p.id, 0, data, offset);
        auto* node = new CZuPDUNode(nullptr);
        seg->tcpNode->InsertChild(node);
        CZuDecodeTrees trees(false);
        CZuDecodeNodes nodes = trees.Roots();
        nodes.pValue = node;
        node->SetValue(v.get());
        trees.pcos.SetValue(ZuGetQUICProvider()->m_QUICFrame);
        CZuDecodeRequest req;
        req.pRegistry = &CDefinitions::Get().provider->GetRegistry();
        req.pCache = &cache;
        req.pResult = &result;
        req.pRxContext = &rx;
        req.nMsgNum = msg++;
        CZuExceptions ambiguous;
        req.pAmbiguities = &ambiguous;
        CZuDecodeLevel level;
        level.pPCO = ZuGetQUICProvider()->m_QUICFrame;
        level.pValue = v.release();
        level.nodes = nodes;
        level.dwFlags = 0x7;
        CZuProvider::DecodeAtPCO(req, level);
        CollectHeaders(node, &trees.pcos, p.id, out[p.port]);
        // The values decoded below the segment go with the frame's node (the decode trees own only
        // their own roots).
        DeleteValues(node);
        delete seg->tcpNode->RemoveChildAt(seg->tcpNode->GetChildCount() - 1);
    }
    return out;
}

TEST(HTTP3FieldSectionLive, NgtcpHeadersEqualTheLibraryAndThePeers)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
#ifndef ZU_QPACK_ORACLE
    GTEST_SKIP() << "libnghttp3 is not installed";
#else
    std::string output;
    const int rc = ZuTestRunTool("/usr/bin/python3", {httpseg::DataScript("h3_headers_capture.py")}, "", output);
    if (rc == 77) GTEST_SKIP() << "a peer or the capture is not available here" << ZuTestToolSaid();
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
        std::map<int, std::map<int64_t, std::vector<Fields>>> stack = ThroughTheStack(s, clientPort);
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
            EXPECT_EQ(stack[port], s.peer.at(receiver)) << "through the stack";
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
