// Real HTTP/3 traffic: ngtcp2's gtlsserver and gtlsclient (over nghttp3) on 127.0.0.1 in a GET, a
// POST and a three-stream session, captured and decrypted by tshark with the key log. The data of
// each STREAM frame, in offset order, goes through our unidirectional stream segmentation and the
// stream type discriminator with the live context, and request and control streams are cut into
// frames by the HTTP/3 frame length callback: per direction, the stream types and the frames'
// types and lengths and the SETTINGS parameters equal tshark's, and every stream's data ends with a whole frame.
// The POST session's DATA payloads decode as "Content" of "HTTP/3 Content" equal to the files.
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

struct CSession
{
    // Per source port: stream id -> offset -> data.
    std::map<int, std::map<int64_t, std::map<int64_t, Bytes>>> data;
    // Per source port: the streams whose end (a STREAM frame with FIN) the capture holds.
    std::map<int, std::set<int64_t>> ended;
    std::map<int, std::vector<int64_t>> types;
    std::map<int, std::vector<std::string>> frames;
    std::map<int, std::vector<std::string>> settings;
};

// The frames of a stream's data from a position, as "type length", through our length callback.
// SETTINGS parameters of the frames go to settings as "id value".
void Frames(const Bytes& stream, size_t from, std::vector<std::string>& out,
            std::vector<std::string>* settings = nullptr)
{
    int32_t pos = static_cast<int32_t>(from * 8);
    for (;;) {
        const int32_t start = pos;
        if (CPr_HTTP::HTTP3_FrameLength(nullptr, Bits(stream), pos) != 2) break;
        size_t i = static_cast<size_t>(start / 8);
        const uint64_t type = VarInt(stream, i);
        const uint64_t length = VarInt(stream, i);
        EXPECT_EQ(static_cast<int32_t>(i * 8 + length * 8), pos);
        out.push_back(std::to_string(type) + " " + std::to_string(length));
        if (type == 4 && settings)
            for (const size_t end = i + length; i < end;) {
                const uint64_t id = VarInt(stream, i);
                const uint64_t value = VarInt(stream, i);
                settings->push_back(std::to_string(id) + " " + std::to_string(value));
            }
    }
    EXPECT_EQ(pos, static_cast<int32_t>(stream.size() * 8)) << "data left after the last whole frame";
}

// Runs the capture script and reads its three sessions; answers the script's exit status.
int ReadSessions(std::map<std::string, CSession>& sessions)
{
    int rc = 0;
    std::string output;
    rc = ZuTestRunTool("/usr/bin/python3", {httpseg::DataScript("h3_capture.py")}, "", output);
    std::string name;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag;
        f >> tag;
        if (tag == "S") {
            f >> name;
        } else if (tag == "D") {
            int port = 0, fin = 0;
            int64_t id = 0, off = 0;
            std::string hex;
            f >> port >> id >> off >> hex >> fin;
            if (fin == 1) sessions[name].ended[port].insert(id);
            // A retransmission at the same offset may carry more or less than the first sending:
            // the longer one is kept.
            Bytes piece = hex == "-" ? Bytes() : Hex(hex);
            Bytes& kept = sessions[name].data[port][id][off];
            if (piece.size() >= kept.size()) kept = std::move(piece);
        } else if (tag == "U") {
            int port = 0;
            int64_t type = 0;
            f >> port >> type;
            sessions[name].types[port].push_back(type);
        } else if (tag == "F") {
            int port = 0;
            std::string type, length;
            f >> port >> type >> length;
            sessions[name].frames[port].push_back(type + " " + length);
        } else if (tag == "G") {
            int port = 0;
            std::string id, value;
            f >> port >> id >> value;
            sessions[name].settings[port].push_back(id + " " + value);
        }
    }
    return rc;
}

// A stream's data from its STREAM frames in offset order. A retransmission split otherwise
// overlaps what came before: only its octets past the stream's end so far are new. Answers false
// at a gap.
bool Assemble(const std::map<int64_t, Bytes>& pieces, Bytes& stream)
{
    stream.clear();
    for (const auto& [off, piece] : pieces) {
        if (off > static_cast<int64_t>(stream.size())) return false;
        const size_t known = stream.size() - static_cast<size_t>(off);
        if (piece.size() > known)
            stream.insert(stream.end(), piece.begin() + static_cast<std::ptrdiff_t>(known), piece.end());
    }
    return true;
}

// The POST session: the payloads of each direction's DATA frames decode as "Content" of the
// "HTTP/3 Content" PCO, and their bodies together are the posted and the served file.
void ExpectPostedContent(const CSession& post)
{
    ASSERT_EQ(post.data.size(), 2u);
    CDefinitions::Get();
    CZuPCO* pco = ZuGetHTTPProvider()->m_pcoHTTP3Content;
    ASSERT_EQ(pco->GetRegisteredTypeCount(), 1);
    EXPECT_EQ(Str(pco->GetRegisteredType(0)->GetIdText()), "Content");
    const CZuDTD* content = pco->GetRegisteredType(0)->GetType();
    // Per direction, the bodies of the DATA frames of its request streams (bit 1 of the id clear),
    // each stream in offset order.
    std::vector<std::string> directions;
    for (const auto& [port, streams] : post.data) {
        std::string bodies;
        for (const auto& [id, pieces] : streams) {
            if ((id & 2) != 0) continue;
            Bytes stream;
            ASSERT_TRUE(Assemble(pieces, stream)) << "a gap in stream " << id;
            for (size_t i = 0; i < stream.size();) {
                const uint64_t type = VarInt(stream, i);
                const uint64_t length = VarInt(stream, i);
                ASSERT_LE(i + length, stream.size());
                const Bytes payload(stream.begin() + static_cast<std::ptrdiff_t>(i),
                                    stream.begin() + static_cast<std::ptrdiff_t>(i + length));
                i += length;
                if (type != 0 || payload.empty()) continue;
                std::unique_ptr<CZuDV> v = content->CreateDV(0, nullptr, -1);
                CZuExceptions errors;
                int32_t pos = 0;
                content->Decode(v.get(), Bits(payload), pos, &errors, 0);
                EXPECT_EQ(errors.GetSize(), 0);
                EXPECT_EQ(pos, static_cast<int32_t>(payload.size() * 8));
                const CZuDV* body = ZuAsStructuredDV(v.get())->GetSubValByName("Message-Body");
                ASSERT_NE(body, nullptr);
                CZuBitString out;
                body->GetDTD()->Encode(body, out, 0);
                bodies.append(reinterpret_cast<const char*>(out.GetData()), out.GetLengthInBits() / 8);
            }
        }
        directions.push_back(bodies);
    }
    // The client's the posted file, the server's the file it serves.
    std::sort(directions.begin(), directions.end());
    std::string served;
    for (int i = 0; i < 3000; ++i)
        served += "h3";
    EXPECT_EQ(directions, (std::vector<std::string>{served, std::string(2000, 'p')}));
}

TEST(HTTP3Live, NgtcpSessionsGiveTsharksStreamTypesAndFrames)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::map<std::string, CSession> sessions;
    const int rc = ReadSessions(sessions);
    if (rc == 77) GTEST_SKIP() << "a peer or the capture is not available here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(sessions.size(), 3u);
    CDiscrRun run;
    for (auto& [session, s] : sessions) {
        SCOPED_TRACE(session);
        auto ctx = NewContext();
        std::map<int, std::vector<int64_t>> types;
        std::map<int, std::vector<std::string>> frames, settings;
        ASSERT_EQ(s.data.size(), 2u);
        const int clientPort = s.data.begin()->first, serverPort = std::next(s.data.begin())->first;
        for (auto& [port, streams] : s.data) {
            const int peer = port == clientPort ? serverPort : clientPort;
            for (auto& [id, pieces] : streams) {
                Bytes stream;
                ASSERT_TRUE(Assemble(pieces, stream)) << "a gap in stream " << id;
                if ((id & 2) == 0) {
                    // A request stream is judged whole only when the capture holds its end (the
                    // capture script runs a session again when it does not).
                    ASSERT_EQ(s.ended[port].count(id), 1u) << "the capture lacks the end of stream " << id;
                    Frames(stream, 0, frames[port]);
                    continue;
                }
                // A unidirectional stream: its segments through the segmentation and the
                // discriminator, as the stack hands them up.
                const bool fromClient = port == clientPort;
                CStreamPDU at(fromClient ? 1 : 2, port, fromClient ? 2 : 1, peer, id);
                Bytes pending = stream;
                std::vector<int32_t> answers;
                size_t typeEnd = 0;
                while (!pending.empty()) {
                    int32_t pos = 0, r = 0;
                    {
                        CZuCurrentEncocoScope scope(ctx.get(), 0);
                        CZuCurrentPDUNodeScope node(at.node);
                        r = ZuHTTP3UniStreamSegmentLength(nullptr, Bits(pending), pos);
                    }
                    ASSERT_EQ(r, 2);
                    const Bytes seg(pending.begin(), pending.begin() + pos / 8);
                    const int32_t idx = run.Get(ctx.get(), at, seg);
                    if (answers.empty()) typeEnd = seg.size();
                    answers.push_back(idx);
                    if (idx == 3 || idx == 4) {
                        const char* t = idx == 3 ? "QPACK Encoder Stream" : "QPACK Decoder Stream";
                        EXPECT_EQ(DecodeAs(t, seg, ctx.get(), &at).errors, 0);
                    }
                    pending.erase(pending.begin(), pending.begin() + pos / 8);
                }
                ASSERT_FALSE(answers.empty());
                EXPECT_EQ(answers[0], 0);
                EXPECT_EQ(typeEnd, 1u);
                const int64_t type = stream[0];
                types[port].push_back(type);
                for (size_t k = 1; k < answers.size(); ++k)
                    EXPECT_EQ(answers[k], type + 1);
                if (type == 0) Frames(stream, 1, frames[port], &settings[port]);
            }
        }
        // tshark 4.0 lists a packet's earlier HTTP/3 items again with later packets of the same
        // streams and shows no DATA frames, so the comparison is of the distinct items, DATA aside.
        auto distinct = [](auto v) {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
            return v;
        };
        for (auto& [port, t] : s.types) {
            SCOPED_TRACE(port);
            EXPECT_EQ(distinct(types[port]), distinct(t));
            // Each direction opens one stream of each type.
            EXPECT_EQ(types[port].size(), distinct(types[port]).size());
            std::vector<std::string> ours;
            for (const std::string& fr : frames[port])
                if (fr.rfind("0 ", 0) != 0) ours.push_back(fr);
            EXPECT_EQ(distinct(ours), distinct(s.frames[port]));
            EXPECT_EQ(distinct(settings[port]), distinct(s.settings[port]));
            EXPECT_FALSE(settings[port].empty());
        }
        EXPECT_EQ(s.types.size(), 2u);
    }
    ASSERT_EQ(sessions.count("post"), 1u);
    ExpectPostedContent(sessions.at("post"));
}

} // namespace
