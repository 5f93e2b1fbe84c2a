// Real HTTP/3 field sections: ngtcp2's gtlsclient and gtlsserver (over nghttp3) on 127.0.0.1 in a
// GET, a POST, a GET on five streams and a response with trailers, captured and decrypted by
// tshark with the key log. In capture order, each direction's encoder stream fills its dynamic
// table and every frame of the request and control streams decodes with our frame types: the
// frames' types and lengths and the SETTINGS equal tshark's, and every HEADERS frame's field list
// equals what libnghttp3's decoder reads from the same octets and what the receiving peer's
// debug output lists.
#include "tests/http/HTTP3FrameFixture.h"
#include "tests/http/HTTPSegCutter.h"
#include "tests/support/ExternalTool.h"

#include "fieldtypes/http3/HTTP3StreamSegments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace h3test;

std::string TextOfHex(const std::string& hex)
{
    if (hex == "-") return "";
    const Bytes b = Hex(hex);
    return std::string(b.begin(), b.end());
}

struct CPiece
{
    int port;
    int64_t id, offset;
    Bytes data;
};

struct CSession
{
    int serverPort = 0;
    std::vector<CPiece> pieces; // in capture order
    std::map<int, std::set<std::string>> frames, settings;
    // Receiver ("server", "client") -> stream -> the lists in order.
    std::map<std::string, std::map<int64_t, std::vector<Fields>>> peer;
};

std::map<std::string, CSession> ReadSessions(const std::string& output)
{
    std::map<std::string, CSession> sessions;
    std::string name;
    Fields pending;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag;
        f >> tag;
        CSession& s = sessions[name];
        if (tag == "S") {
            f >> name;
            sessions[name];
        } else if (tag == "Q") {
            f >> s.serverPort;
        } else if (tag == "D") {
            CPiece p;
            std::string hex;
            f >> p.port >> p.id >> p.offset >> hex;
            p.data = hex == "-" ? Bytes() : Hex(hex);
            s.pieces.push_back(std::move(p));
        } else if (tag == "F") {
            int port = 0;
            std::string type, length;
            f >> port >> type >> length;
            s.frames[port].insert(type + " " + length);
        } else if (tag == "G") {
            int port = 0;
            std::string id, value;
            f >> port >> id >> value;
            s.settings[port].insert(id + " " + value);
        } else if (tag == "P") {
            std::string who, n, v;
            int64_t id = 0;
            f >> who >> id >> n >> v;
            pending.emplace_back(TextOfHex(n), TextOfHex(v));
        } else if (tag == "E") {
            std::string who;
            int64_t id = 0;
            f >> who >> id;
            s.peer[who][id].push_back(pending);
            pending.clear();
        }
    }
    sessions.erase("");
    return sessions;
}

const char* FrameTypeName(uint64_t code)
{
    switch (code) {
    case 0: return "DATA";
    case 1: return "HEADERS";
    case 3: return "CANCEL_PUSH";
    case 4: return "SETTINGS";
    case 5: return "PUSH_PROMISE";
    case 7: return "GOAWAY";
    case 13: return "MAX_PUSH_ID";
    case 0xF0700: return "PRIORITY_UPDATE";
    default: return nullptr;
    }
}

// One direction of a session, decoded in capture order.
struct CDirectionRun
{
    CZuDV* ctx = nullptr; // shared by both directions, as in a decoding of the capture
    uint8_t from = 0, to = 0;
    int port = 0, peerPort = 0;
    std::map<int64_t, Bytes> streams; // whole data so far
    std::map<int64_t, size_t> done;   // bytes already decoded
    std::map<int64_t, std::map<int64_t, Bytes>> early;
    std::map<int64_t, int64_t> uniType;
    std::set<std::string> frames, settings;
    std::map<int64_t, std::vector<Fields>> lists;
    std::vector<Fields> inOrder;
    std::string oracleInput;
    int headers = 0, errors = 0, dynamicLines = 0;

    void Add(const CPiece& p)
    {
        Bytes& s = streams[p.id];
        early[p.id][p.offset] = p.data;
        // Place every piece that continues the stream; a retransmission adds nothing.
        for (auto it = early[p.id].begin(); it != early[p.id].end();) {
            const int64_t off = it->first;
            if (off > static_cast<int64_t>(s.size())) break;
            const Bytes& d = it->second;
            if (off + static_cast<int64_t>(d.size()) > static_cast<int64_t>(s.size()))
                s.insert(s.end(), d.begin() + (static_cast<int64_t>(s.size()) - off), d.end());
            it = early[p.id].erase(it);
        }
        Consume(p.id);
    }

    void Consume(int64_t id)
    {
        const Bytes& s = streams[id];
        size_t& at = done[id];
        CStreamPDU pdu(from, port, to, peerPort, id);
        if (id & 2) {
            if (at == 0) {
                if (s.empty()) return;
                uniType[id] = s[0];
                at = 1;
            }
            if (uniType[id] == 2) {
                // Whole encoder instructions, applied to the direction's table.
                size_t end = at, len = 0;
                while (end < s.size() && ZuQPACKEncoderInstructionLength(s.data() + end, s.size() - end, len) == 1)
                    end += len;
                if (end == at) return;
                const Bytes run(s.begin() + static_cast<std::ptrdiff_t>(at),
                                s.begin() + static_cast<std::ptrdiff_t>(end));
                CDecodedPDU d = DecodeAs("QPACK Encoder Stream", run, ctx, &pdu);
                errors += d.errors;
                oracleInput += "enc " + ToHex(run) + "\n";
                at = end;
                return;
            }
            if (uniType[id] != 0) return;
        }
        for (;;) {
            int32_t pos = static_cast<int32_t>(at * 8);
            if (CPr_HTTP::HTTP3_FrameLength(nullptr, Bits(s), pos) != 2) return;
            const Bytes frame(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + pos / 8);
            at = static_cast<size_t>(pos / 8);
            size_t i = 0;
            const uint64_t code = VarInt(frame, i);
            const uint64_t length = VarInt(frame, i);
            const char* type = FrameTypeName(code);
            // The PCO's frame discriminator chooses the type; reserved and unknown frames are
            // cut but have none.
            const int32_t idx = Http().m_pcoHTTP3->GetTypeDiscrs()[0]->Get(Bits(frame), nullptr);
            if (type == nullptr) {
                EXPECT_EQ(idx, -1) << code;
                continue;
            }
            ASSERT_GE(idx, 0) << type;
            EXPECT_EQ(Str(Http().m_pcoHTTP3->GetRegisteredType(idx)->GetIdText()), type);
            CDecodedPDU d = DecodeFrame3(type, frame, ctx, &pdu);
            EXPECT_EQ(d.errors, 0) << type << ": " << d.firstText;
            EXPECT_EQ(d.end, static_cast<int32_t>(frame.size() * 8)) << type;
            errors += d.errors;
            if (code != 0) frames.insert(std::to_string(code) + " " + std::to_string(length));
            if (code == 4) {
                const auto* list = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Settings"));
                for (int32_t k = 0; list && k < list->GetSize(); ++k) {
                    const auto* e = ZuAsStructuredDV(list->GetElement(k));
                    settings.insert(std::to_string(IntOf(fieldtypes::FindSubVal(e, "Name"))) + " " +
                                    std::to_string(IntOf(fieldtypes::FindSubVal(e, "Value"))));
                }
            }
            if (code == 1) {
                ++headers;
                const auto* lines = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Field Lines"));
                for (int32_t k = 0; lines && k < lines->GetSize(); ++k) {
                    const auto* line = ZuAsStructuredDV(ZuAsUnionDV(lines->GetElement(k))->GetChosenVal());
                    if (fieldtypes::FindSubVal(line, "Dynamic Index") || fieldtypes::FindSubVal(line, "Index"))
                        ++dynamicLines;
                }
                lists[id].push_back(FieldList(d.value.get()));
                inOrder.push_back(lists[id].back());
                oracleInput +=
                    "sec " + ToHex(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(i), frame.end())) + "\n";
            }
        }
    }
};

std::vector<Fields> OracleLists([[maybe_unused]] int64_t capacity, [[maybe_unused]] const std::string& input)
{
    std::vector<Fields> out;
#ifdef ZU_QPACK_ORACLE
    std::string output;
    if (ZuTestRunTool(ZU_QPACK_ORACLE, {"decode", std::to_string(capacity)}, input, output) != 0) return {};
    std::istringstream in(output);
    std::string line;
    Fields current;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag, n, v;
        f >> tag >> n >> v;
        if (tag == "field") {
            current.emplace_back(TextOfHex(n), TextOfHex(v));
        } else {
            if (tag != "end") current.emplace_back(tag, line);
            out.push_back(current);
            current.clear();
        }
    }
#endif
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
            EXPECT_GT(r.headers, 0);
            // tshark repeats earlier items with later packets and shows no DATA frames: the
            // comparison is of the distinct items.
            EXPECT_EQ(r.frames, s.frames.at(port));
            EXPECT_EQ(r.settings, s.settings.at(port));
            // The receiver's SETTINGS_QPACK_MAX_TABLE_CAPACITY (id 1) sizes the library's decoder.
            int64_t capacity = 0;
            for (const std::string& st : s.settings.at(r.peerPort))
                if (st.rfind("1 ", 0) == 0) capacity = std::stoll(st.substr(2));
            const std::vector<Fields> library = OracleLists(capacity, r.oracleInput);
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
