// Real HTTP/2 and HTTP/3 captures decoded whole through the stack at the Ethernet root
// (tests/http/data/stack_capture.py): h2c from nghttp and h2load to nghttpd with many streams
// on each connection, and HTTP/3 from gtlsclient to gtlsserver on twenty streams with a key
// log. Every frame is decoded with one live receive context, without a per-PCO context map (as
// the engine's receive path decodes) and with one (as the capture import's pass decodes), so
// the HPACK and QPACK dynamic tables of every direction must live in that context across the
// frames. Frame by frame the protocol chain equals tshark's frame.protocols, every HTTP/2
// header list equals tshark's, every HTTP/3 frame tshark shows is there with its type and
// length, and every HTTP/3 field list equals what the receiving peer's debug output lists
// (tshark does not decode QPACK field sections).
//
// Where tshark and the stack differ by design: an HTTP/3 frame whose octets span several QUIC
// STREAM frames is one PDU of the STREAM frame that completes it (tshark shows none), and the
// empty STREAM frame that closes a request stream gives "Content End" (tshark shows no HTTP/3
// frame), and STREAM data that a peer sent again (its first flight after a lost or late
// acknowledgement, in the same or a new framing) is placed by its offset and recognised as
// sent again, not decoded twice (tshark decodes its frames once more). Those are told apart and
// left out of the comparison.
#include "tests/http/StackCaptureDecoder.h"

#include "protocols/http/HTTPRequestPairing.h"
#include "stack/provider/DecodePass.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace stackcap;

namespace {

struct CShark
{
    int port = 0;
    std::map<int, std::vector<std::string>> chains;
    std::map<int, std::vector<std::pair<int64_t, Fields>>> headers;
    std::map<int, std::vector<CH3Frame>> h3Frames;
    // Receiver ("client" or "server") -> stream -> the field lists it received.
    std::map<std::string, std::map<int64_t, std::vector<Fields>>> received;
    // The (source port, stream) of every STREAM frame at offset 0 in the capture, and whether
    // the capture holds every stream's data from 0 without a gap.
    std::set<std::pair<int, int64_t>> started;
    std::map<std::pair<int, int64_t>, std::vector<std::pair<int64_t, int64_t>>> pieces;
    std::string body;
    // Per frame with QUIC packets: the types of the TLS handshake messages tshark decodes from its
    // CRYPTO data; and the frames whose CRYPTO data were all sent before.
    std::map<int, std::vector<int64_t>> handshakeTypes;
    std::set<int> cryptoSentAgain;
    // HTTP/1.1: tshark's messages in frame order ("GET", "HEAD" ... or "200 12" with the status and
    // Content-Length), and http.client's reading of the answers: the method answered, status,
    // Content-Length and body.
    std::vector<std::string> messages;
    struct CAnswer
    {
        std::string method;
        int status = 0;
        int64_t length = -1;
        std::string body;
    };
    std::vector<CAnswer> answers;
    // A rewritten capture: the frame the encoder stream's inserts were taken from and the frame
    // that brings them (0: none).
    int taken = 0, brought = 0;
    bool Whole() const
    {
        for (const auto& [stream, list] : pieces) {
            std::vector<std::pair<int64_t, int64_t>> sorted = list;
            std::sort(sorted.begin(), sorted.end());
            int64_t end = 0;
            for (const auto& [off, len] : sorted) {
                if (off > end) return false;
                end = std::max(end, off + len);
            }
        }
        return true;
    }
};

int Capture(const std::string& mode, const std::string& dir, CShark& out)
{
    std::string output;
    const int rc = ZuTestRunTool("/usr/bin/python3", {httpseg::DataScript("stack_capture.py"), mode, dir}, "", output);
    if (rc != 0) return rc;
    std::istringstream in(output);
    Fields* last = nullptr;
    std::map<std::string, std::map<int64_t, Fields>> open;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string tag, a, b, who;
        int frame = 0;
        int64_t stream = 0;
        f >> tag;
        if (tag == "Q") {
            f >> out.port;
        } else if (tag == "C") {
            f >> frame >> a;
            out.chains[frame] = TsharkChain(a);
        } else if (tag == "H") {
            f >> frame >> stream;
            out.headers[frame].emplace_back(stream, Fields());
            last = &out.headers[frame].back().second;
        } else if (tag == "FH" && last) {
            f >> a >> b;
            last->emplace_back(httpseg::FromHex(a), b == "-" ? "" : httpseg::FromHex(b));
        } else if (tag == "D") {
            int port = 0;
            int64_t offset = 0;
            f >> port >> stream >> offset >> a;
            if (offset == 0) out.started.insert({port, stream});
            out.pieces[{port, stream}].emplace_back(offset, a == "-" ? 0 : static_cast<int64_t>(a.size() / 2));
        } else if (tag == "M") {
            std::string method, status, length;
            f >> frame >> method >> status >> length;
            // A message without a start line is tshark's data of an answer it took for another's.
            if (method != "-" || status != "-") out.messages.push_back(method != "-" ? method : status + " " + length);
        } else if (tag == "R") {
            CShark::CAnswer r;
            std::string length;
            f >> r.method >> r.status >> length >> a;
            r.length = length == "-" ? -1 : std::stoll(length);
            r.body = a == "-" ? "" : httpseg::FromHex(a);
            out.answers.push_back(r);
        } else if (tag == "T") {
            f >> frame >> a;
            std::vector<int64_t>& types = out.handshakeTypes[frame];
            std::istringstream list(a == "-" ? "" : a);
            for (std::string t; std::getline(list, t, ',');)
                types.push_back(std::stoll(t));
        } else if (tag == "Y") {
            f >> frame;
            out.cryptoSentAgain.insert(frame);
        } else if (tag == "X") {
            f >> out.taken >> out.brought;
        } else if (tag == "B") {
            f >> a;
            out.body = httpseg::FromHex(a);
        } else if (tag == "K") {
            CH3Frame k;
            f >> frame >> k.type >> k.length;
            out.h3Frames[frame].push_back(k);
        } else if (tag == "P") {
            f >> who >> stream >> a >> b;
            open[who][stream].emplace_back(a == "-" ? "" : httpseg::FromHex(a), b == "-" ? "" : httpseg::FromHex(b));
        } else if (tag == "E") {
            f >> who >> stream;
            out.received[who][stream].push_back(open[who][stream]);
            open[who][stream].clear();
        }
    }
    return 0;
}

bool IsSubsequence(const std::vector<CH3Frame>& part, const std::vector<CH3Frame>& whole)
{
    size_t at = 0;
    for (const CH3Frame& f : whole)
        if (at < part.size() && part[at] == f) ++at;
    return at == part.size();
}

std::string Text(const std::vector<std::string>& chain)
{
    std::string s;
    for (const std::string& p : chain)
        s += (s.empty() ? "" : ":") + p;
    return s;
}

class HTTPStackCapture : public TempFolderTest, public testing::WithParamInterface<bool>
{
protected:
    // Runs the capture in the test's folder, or in a folder of its own there (several captures in
    // one test): its exit status (77 when a peer or the capture is missing here), the frames read
    // when it ran.
    int Take(const std::string& mode, const std::string& folder = "")
    {
        m_shark = CShark();
        m_work = folder.empty() ? m_dir : P(folder);
        std::filesystem::create_directories(m_work);
        const int rc = Capture(mode, m_work, m_shark);
        if (rc != 0) return rc;
        uint32_t link = 0;
        m_frames = iptest::ReadPcapRecords(m_work + "/" + mode + ".pcap", link);
        EXPECT_EQ(link, 1u);
        EXPECT_EQ(m_frames.size(), m_shark.chains.size());
        EXPECT_FALSE(m_frames.empty());
        return 0;
    }
    // Decodes an HTTP/3 capture and compares it with tshark and the peers.
    void CheckHTTP3(const std::string& mode);
    // The peers' field lists of the streams whose start the capture holds.
    std::map<std::string, std::map<int64_t, std::vector<Fields>>> PeersLists() const
    {
        std::map<std::string, std::map<int64_t, std::vector<Fields>>> expected;
        for (const auto& [who, streams] : m_shark.received)
            for (const auto& [stream, lists] : streams) {
                const bool fromServer = who == "client";
                for (const auto& [port, id] : m_shark.started)
                    if (id == stream && (port == m_shark.port) == fromServer) expected[who][stream] = lists;
            }
        return expected;
    }
    CShark m_shark;
    std::string m_work; // the folder of the last capture
    std::vector<iptest::Bytes> m_frames;
};

TEST_P(HTTPStackCapture, H2cHeaderListsEqualTsharks)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const int rc = Take("h2c");
    if (rc == 77) GTEST_SKIP() << "nghttpd, nghttp, h2load, tshark or the loopback capture is not available here";
    ASSERT_EQ(rc, 0) << ZuTestToolSaid();
    httptest::CHTTPProviderSet defs;
    CDecoder decoder("", GetParam());
    int dynamic = 0;
    size_t lists = 0;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const int frame = static_cast<int>(i) + 1;
        SCOPED_TRACE("frame " + std::to_string(frame));
        const CDecoded d = decoder.Decode(m_frames[i]);
        EXPECT_EQ(d.errors, std::vector<std::string>());
        EXPECT_EQ(Text(d.chain), Text(m_shark.chains[frame]));
        EXPECT_EQ(d.h2Headers, m_shark.headers[frame]);
        dynamic += d.dynamicReferences;
        lists += d.h2Headers.size();
    }
    // Two connections of twelve streams each way: the later header blocks refer to the dynamic
    // table that the earlier ones filled.
    EXPECT_EQ(lists, 48u);
    EXPECT_GT(dynamic, 100);
}

void HTTPStackCapture::CheckHTTP3(const std::string& mode)
{
    const int rc = Take(mode);
    if (rc == 77) GTEST_SKIP() << "gtlsserver, gtlsclient, tshark or the loopback capture is not available here";
    ASSERT_EQ(rc, 0) << ZuTestToolSaid();
    ASSERT_EQ(m_shark.body.size(), 6000u);
    // Frame by frame against tshark only when no packet was lost: after a loss the peers send
    // data again and the stack holds data that comes after a gap until the gap is filled, where
    // tshark decodes what it can of each piece as it comes. (A loaded machine may also drop
    // packets from a loopback capture.)
    const bool strict = mode == "h3" && m_shark.Whole();
    httptest::CHTTPProviderSet defs;
    CDecoder decoder(m_dir + "/" + mode + ".keys", GetParam());
    std::map<std::string, std::map<int64_t, std::vector<Fields>>> received;
    int dynamic = 0, spanning = 0, sentAgain = 0, cryptoAgain = 0;
    size_t frames3 = 0, bodies = 0;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const int frame = static_cast<int>(i) + 1;
        SCOPED_TRACE("frame " + std::to_string(frame));
        const CDecoded d = decoder.Decode(m_frames[i]);
        EXPECT_EQ(d.errors, std::vector<std::string>());
        sentAgain += d.streamFramesSentAgain;
        // The CRYPTO data of each packet number space, placed by their offsets whatever was lost
        // and sent again, give tshark's handshake messages in tshark's frames; data sent again
        // give none.
        EXPECT_EQ(d.handshakeTypes, m_shark.handshakeTypes[frame]);
        if (d.cryptoFramesSentAgain > 0) {
            EXPECT_EQ(m_shark.cryptoSentAgain.count(frame), 1u) << "CRYPTO data taken for sent again";
        }
        cryptoAgain += d.cryptoFramesSentAgain;
        // Every response body, however its STREAM frames came, is the served file.
        for (const CH3Frame& f : d.h3Frames)
            if (f.type == 0) {
                EXPECT_TRUE(f.data == m_shark.body) << "stream " << f.stream << ": " << f.data.size() << " octets";
                ++bodies;
            }
        frames3 += d.h3Frames.size();
        dynamic += d.dynamicReferences;
        const std::string receiver = d.sourcePort == m_shark.port ? "client" : "server";
        for (const auto& [stream, fields] : d.h3Headers)
            received[receiver][stream].push_back(fields);
        // The HTTP/3 frames that began in an earlier STREAM frame are not tshark's; those of
        // STREAM data sent again are tshark's only where its octets start a frame.
        std::vector<std::string> ours;
        for (size_t k = 0; k < d.chain.size(); ++k) {
            if (!d.chainBegunHere[k])
                ++spanning;
            else if (!d.chainSentAgain[k])
                ours.push_back(d.chain[k]);
        }
        std::vector<CH3Frame> shown;
        for (const CH3Frame& f : d.h3Frames)
            if (f.begunHere) shown.push_back(f);
        if (!strict) continue;
        const std::vector<std::string>& theirs = m_shark.chains[frame];
        if (d.streamFramesSentAgain == 0) {
            EXPECT_EQ(Text(ours), Text(theirs));
            EXPECT_EQ(shown, m_shark.h3Frames[frame]);
        } else {
            size_t at = 0;
            for (const std::string& p : theirs)
                if (at < ours.size() && ours[at] == p) ++at;
            EXPECT_EQ(at, ours.size()) << Text(ours) << " in " << Text(theirs);
            EXPECT_LE(theirs.size(), ours.size() + static_cast<size_t>(d.streamFramesSentAgain));
            EXPECT_TRUE(IsSubsequence(shown, m_shark.h3Frames[frame])) << testing::PrintToString(shown);
        }
    }
    // After a loss a field section may come before the encoder stream's inserts it refers to (a
    // blocked stream, which a peer holds until they come): its references to them stay
    // unresolved ("?"), every other field equals the peer's.
    int blocked = 0;
    for (auto& [who, streams] : received)
        for (auto& [stream, lists] : streams)
            for (size_t l = 0; l < lists.size(); ++l)
                for (size_t f = 0; f < lists[l].size(); ++f) {
                    const auto& peer = m_shark.received[who][stream];
                    if (lists[l][f].first == "?" && l < peer.size() && f < peer[l].size()) {
                        lists[l][f] = peer[l][f];
                        ++blocked;
                    }
                }
    if (strict) {
        EXPECT_EQ(blocked, 0);
    }
    // The peers' lists of the streams whose start the capture holds.
    std::map<std::string, std::map<int64_t, std::vector<Fields>>> expected;
    for (const auto& [who, streams] : m_shark.received)
        for (const auto& [stream, lists] : streams) {
            const bool fromServer = who == "client";
            for (const auto& [port, id] : m_shark.started)
                if (id == stream && (port == m_shark.port) == fromServer) expected[who][stream] = lists;
        }
    EXPECT_EQ(received, expected);
    const size_t streams = expected["server"].size() + expected["client"].size();
    EXPECT_GE(streams, 20u);
    // The requests after the first refer to the encoder stream's inserts, the responses to the
    // server's; the response bodies span STREAM frames.
    // (After a loss the encoder may write literals: it may leave only so many streams blocked.)
    EXPECT_GE(dynamic, strict ? static_cast<int>(streams) - 2 : 1);
    EXPECT_GE(bodies, expected["client"].size() / 2);
    EXPECT_GT(spanning, 0);
    EXPECT_GT(frames3, streams);
    if (mode == "h3-loss") {
        EXPECT_GT(sentAgain, 0);
    }
    if (mode == "h3-crypto-loss") {
        EXPECT_FALSE(m_shark.cryptoSentAgain.empty());
        EXPECT_GT(cryptoAgain, 0);
    }
}

TEST_P(HTTPStackCapture, H3FieldListsEqualThePeersAndFramesTsharks)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    CheckHTTP3("h3");
}

// With a fifth of the server's packets lost at the client and a tenth of its own lost on the way,
// both peers send data again, some framed anew, and data arrives after data that follows it.
TEST_P(HTTPStackCapture, H3WithLossPlacesStreamDataByItsOffset)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    CheckHTTP3("h3-loss");
}

// A handshake that lost packets: the peers send CRYPTO data again (the same ranges, or ranges
// framed anew) in whichever packet number space the loss fell, and each space (Initial,
// Handshake, application data) numbers its CRYPTO data from 0. Every handshake message comes out
// once, in the frame tshark decodes it in, and the keys that the handshake gives decrypt
// everything after it.
TEST_P(HTTPStackCapture, H3HandshakeDataSentAgainIsPlacedByOffsetPerSpace)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    CheckHTTP3("h3-crypto-loss");
}

// Every frame of the HTTP/3 captures decoded again alone after the pass, from what the pass kept
// with it (as the trace view shows a stored message), last frame first: it decodes as in the pass,
// with the same protocol chain, HTTP/3 frames, field lists and errors (none). The frames that
// start the unidirectional streams (control, QPACK encoder and decoder streams, each led by its
// stream type) are among them, and so are the encoder stream's inserts after a loss.
TEST_P(HTTPStackCapture, H3FramesDecodedAgainAloneDecodeAsInThePass)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    if (!GetParam()) GTEST_SKIP() << "without a per-PCO context map nothing is kept to decode again from";
    // A capture the loaded machine could not take whole is left out; the others are checked.
    std::vector<std::string> checked;
    for (const char* mode : {"h3", "h3-loss", "h3-crypto-loss"}) {
        SCOPED_TRACE(mode);
        const int rc = Take(mode, mode);
        if (rc == 77) continue;
        ASSERT_EQ(rc, 0) << ZuTestToolSaid();
        checked.push_back(mode);
        httptest::CHTTPProviderSet defs;
        CDecoder decoder(m_work + "/" + mode + ".keys", true, false, true);
        std::vector<CDecoded> pass;
        for (const iptest::Bytes& frame : m_frames)
            pass.push_back(decoder.Decode(frame));
        size_t uniStarts = 0, sections = 0;
        for (int32_t i = static_cast<int32_t>(m_frames.size()); i-- > 0;) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            const CDecoded& p = pass[static_cast<size_t>(i)];
            const CDecoded d = decoder.DecodeAgain(m_frames[static_cast<size_t>(i)], i);
            EXPECT_EQ(d.errors, p.errors);
            EXPECT_EQ(Text(d.chain), Text(p.chain));
            EXPECT_EQ(d.h3Frames, p.h3Frames);
            EXPECT_EQ(d.h3StreamPDUs, p.h3StreamPDUs);
            // A section that waited for inserts in the pass is resolved when decoded again.
            ASSERT_EQ(d.h3Headers.size(), p.h3Headers.size());
            for (size_t k = 0; k < p.h3Headers.size(); ++k)
                if (p.h3Blocked[k].empty()) {
                    EXPECT_EQ(d.h3Headers[k], p.h3Headers[k]);
                    EXPECT_EQ(d.h3Blocked[k], "");
                }
            sections += p.h3Headers.size();
            uniStarts += static_cast<size_t>(std::count(p.h3StreamPDUs.begin(), p.h3StreamPDUs.end(), "Start"));
        }
        // Both peers' control, encoder and decoder streams.
        EXPECT_GE(uniStarts, 6u);
        EXPECT_GE(sections, 20u);
    }
    if (checked.empty()) GTEST_SKIP() << "gtlsserver, gtlsclient, tshark or the loopback capture is not available here";
}

// The field sections that wait for inserts the encoder stream has not brought yet. In a capture
// rewritten so that the server's first STREAM frame of encoder-stream inserts comes alone, after
// the server's packets with the HEADERS of the first two responses (which refer to those inserts),
// the pass decodes those sections as blocked at that moment and resolves the later ones against
// the table; decoded again from what the pass kept with each frame (as the capture import shows a
// stored message), every response's section is resolved: its field list equals what the client
// lists. Without a per-PCO context map (as a run decodes) there is no decoding again: what the
// pass showed stands.
TEST_P(HTTPStackCapture, H3SectionsWaitingForInsertsResolveWhenTheyCome)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    const int rc = Take("h3-blocked");
    if (rc == 77)
        GTEST_SKIP() << "gtlsserver, gtlsclient, tshark, python3-cryptography or the loopback capture is "
                        "not available here";
    ASSERT_EQ(rc, 0) << ZuTestToolSaid();
    ASSERT_GT(m_shark.taken, 0);
    ASSERT_GT(m_shark.brought, m_shark.taken);
    httptest::CHTTPProviderSet defs;
    CDecoder decoder(m_dir + "/h3-blocked.keys", GetParam(), false, true);
    std::map<std::string, std::map<int64_t, std::vector<Fields>>> pass, again;
    std::set<int64_t> blockedStreams;
    const auto receiver = [&](const CDecoded& d) { return d.sourcePort == m_shark.port ? "client" : "server"; };
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const int frame = static_cast<int>(i) + 1;
        SCOPED_TRACE("frame " + std::to_string(frame));
        const CDecoded d = decoder.Decode(m_frames[i]);
        EXPECT_EQ(d.errors, std::vector<std::string>());
        for (size_t k = 0; k < d.h3Headers.size(); ++k) {
            const auto& [stream, fields] = d.h3Headers[k];
            pass[receiver(d)][stream].push_back(fields);
            if (d.h3Blocked[k].empty()) continue;
            // Blocked only between the frame that lost the inserts and the one that brings them.
            EXPECT_GE(frame, m_shark.taken);
            EXPECT_LT(frame, m_shark.brought);
            EXPECT_EQ(d.h3Blocked[k].rfind("blocked: Required Insert Count ", 0), 0u) << d.h3Blocked[k];
            EXPECT_NE(d.h3Blocked[k].find(" inserts received"), std::string::npos) << d.h3Blocked[k];
            blockedStreams.insert(stream);
        }
    }
    // The first two responses waited.
    EXPECT_GE(blockedStreams.size(), 2u);
    const auto expected = PeersLists();
    EXPECT_GE(expected.at("client").size(), 6u);
    // The pass resolved every section that came after the inserts.
    for (const auto& [stream, lists] : pass["client"])
        if (blockedStreams.count(stream) == 0) {
            EXPECT_EQ(lists, expected.at("client").at(stream)) << "stream " << stream;
        }
    EXPECT_EQ(pass["server"], expected.at("server"));
    if (!GetParam()) return;
    // Decoded again, every frame decodes without errors (the first ones of each peer start its
    // unidirectional streams), every response is resolved and every request is as in the pass.
    for (size_t i = 0; i < m_frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1) + " decoded again");
        const CDecoded d = decoder.DecodeAgain(m_frames[i], static_cast<int32_t>(i));
        EXPECT_EQ(d.errors, std::vector<std::string>());
        for (size_t k = 0; k < d.h3Headers.size(); ++k) {
            again[receiver(d)][d.h3Headers[k].first].push_back(d.h3Headers[k].second);
            EXPECT_EQ(d.h3Blocked[k], "");
        }
    }
    EXPECT_EQ(again["client"], expected.at("client"));
    EXPECT_EQ(again["server"], expected.at("server"));
}

// The same capture with the STREAM frame of inserts left out: the sections that refer to them
// stay blocked to the end. Each shows, in the pass and decoded again after it, that it is blocked,
// with its Required Insert Count above the inserts received (none: every later instruction of the
// encoder stream waits behind the missing ones); its lines that refer to the static table or carry
// their name are the peer's, the ones that refer to the dynamic table unresolved. The requests,
// whose encoder stream came whole, resolve.
TEST_P(HTTPStackCapture, H3SectionsStillBlockedAtTheEndShowAsBlocked)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    const int rc = Take("h3-blocked-end");
    if (rc == 77)
        GTEST_SKIP() << "gtlsserver, gtlsclient, tshark, python3-cryptography or the loopback capture is "
                        "not available here";
    ASSERT_EQ(rc, 0) << ZuTestToolSaid();
    ASSERT_GT(m_shark.taken, 0);
    ASSERT_EQ(m_shark.brought, 0);
    httptest::CHTTPProviderSet defs;
    CDecoder decoder(m_dir + "/h3-blocked-end.keys", GetParam(), false, true);
    const auto expected = PeersLists();
    const auto check = [&](const CDecoded& d, int& blocked, std::map<int64_t, std::vector<Fields>>& requests) {
        for (size_t k = 0; k < d.h3Headers.size(); ++k) {
            const auto& [stream, fields] = d.h3Headers[k];
            if (d.sourcePort != m_shark.port) {
                requests[stream].push_back(fields);
                EXPECT_EQ(d.h3Blocked[k], "");
                continue;
            }
            const Fields& peer = expected.at("client").at(stream).at(0);
            ASSERT_EQ(fields.size(), peer.size()) << "stream " << stream;
            int unresolved = 0;
            for (size_t f = 0; f < fields.size(); ++f) {
                if (fields[f].first == "?") {
                    ++unresolved;
                    continue;
                }
                EXPECT_EQ(fields[f], peer[f]) << "stream " << stream;
            }
            if (unresolved == 0) continue;
            ++blocked;
            const std::string& text = d.h3Blocked[k];
            EXPECT_EQ(text.rfind("blocked: Required Insert Count ", 0), 0u) << "stream " << stream << ": " << text;
            EXPECT_NE(text.find(" above 0 inserts received"), std::string::npos) << text;
        }
    };
    int blocked = 0;
    std::map<int64_t, std::vector<Fields>> requests;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const CDecoded d = decoder.Decode(m_frames[i]);
        EXPECT_EQ(d.errors, std::vector<std::string>());
        check(d, blocked, requests);
    }
    EXPECT_GE(blocked, 6);
    EXPECT_EQ(requests, expected.at("server"));
    if (!GetParam()) return;
    // Decoded again, every frame shows the same.
    blocked = 0;
    requests.clear();
    for (size_t i = 0; i < m_frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1) + " decoded again");
        const CDecoded d = decoder.DecodeAgain(m_frames[i], static_cast<int32_t>(i));
        EXPECT_EQ(d.errors, std::vector<std::string>());
        check(d, blocked, requests);
    }
    EXPECT_GE(blocked, 6);
    EXPECT_EQ(requests, expected.at("server"));
}

// Pipelined requests on one connection (python3's http.server answers them in order): each answer
// pairs with the oldest request not answered yet, so the answer to the GET before a HEAD has its
// body and the HEAD's has none, as http.client reads them. Decoded with the received form kept,
// every message writes back as received: the server's "Content-type" keeps its spelling and a HEAD
// answer its "Content-Length" of the body it does not carry. (tshark takes the pipelined GET's
// answer for the HEAD's and shows its body as data of its own: only the messages' start lines and
// lengths are compared with it.)
TEST_P(HTTPStackCapture, H1PipelinedAnswersPairInOrderAndWriteBackAsReceived)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const int rc = Take("h1-pipeline");
    if (rc == 77) GTEST_SKIP() << "tshark or the loopback capture is not available here";
    ASSERT_EQ(rc, 0) << ZuTestToolSaid();
    ASSERT_EQ(m_shark.answers.size(), 8u);
    httptest::CHTTPProviderSet defs;
    ZuHTTPForgetRequests();
    CDecoder decoder("", GetParam(), true);
    std::vector<std::string> requests, messages;
    std::vector<CH1Message> answers;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const int frame = static_cast<int>(i) + 1;
        SCOPED_TRACE("frame " + std::to_string(frame));
        const CDecoded d = decoder.Decode(m_frames[i]);
        EXPECT_EQ(d.errors, std::vector<std::string>());
        for (const CH1Message& m : d.h1Messages) {
            EXPECT_TRUE(m.writtenBack == m.received) << m.writtenBack << "\n-- received --\n" << m.received;
            if (d.sourcePort == m_shark.port) {
                answers.push_back(m);
                messages.push_back(m.type.substr(0, 3) + " " + std::to_string(m.contentLength));
            } else {
                requests.push_back(m.type);
                messages.push_back(m.type);
            }
        }
    }
    EXPECT_EQ(messages, m_shark.messages);
    ASSERT_EQ(answers.size(), m_shark.answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE("answer " + std::to_string(i) + " to " + m_shark.answers[i].method);
        EXPECT_EQ(requests[i], m_shark.answers[i].method);
        EXPECT_EQ(answers[i].type, "200 OK");
        EXPECT_EQ(answers[i].contentLength, m_shark.answers[i].length);
        EXPECT_EQ(answers[i].body, m_shark.answers[i].body);
    }
    ZuHTTPForgetRequests();
}

// The same pipelined exchange, each frame decoded again alone from its stored reassembly result
// after the pass (as the capture import decodes a stored message again), last frame first and then
// in frame order: every message is the pass's, so each answer pairs with its request as in the
// pass (the answers to HEAD keep their announced length and carry no body, as http.client reads
// them), whatever the process's pairing notes hold by then; and decoding again notes nothing, so a
// second round gives the same.
TEST_P(HTTPStackCapture, H1AnswersDecodedAgainAlonePairAsInThePass)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const int rc = Take("h1-pipeline");
    if (rc == 77) GTEST_SKIP() << "tshark or the loopback capture is not available here";
    ASSERT_EQ(rc, 0) << ZuTestToolSaid();
    ASSERT_EQ(m_shark.answers.size(), 8u);
    httptest::CHTTPProviderSet defs;
    ZuHTTPForgetRequests();
    CDecoder decoder("", GetParam(), true, true);
    std::vector<std::vector<CH1Message>> pass;
    for (const iptest::Bytes& frame : m_frames)
        pass.push_back(decoder.Decode(frame).h1Messages);
    const auto text = [](const std::vector<CH1Message>& messages) {
        std::string s;
        for (const CH1Message& m : messages)
            s += m.type + " " + std::to_string(m.contentLength) + " [" + m.body + "] " + m.writtenBack + "\n";
        return s;
    };
    std::vector<int32_t> order;
    for (int32_t i = static_cast<int32_t>(m_frames.size()); i-- > 0;)
        order.push_back(i);
    for (int32_t i = 0; i < static_cast<int32_t>(m_frames.size()); ++i)
        order.push_back(i);
    size_t answers = 0;
    for (const int32_t i : order) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const CDecoded d = decoder.DecodeAgain(m_frames[static_cast<size_t>(i)], i);
        EXPECT_EQ(d.errors, std::vector<std::string>());
        EXPECT_EQ(text(d.h1Messages), text(pass[static_cast<size_t>(i)]));
        if (d.sourcePort == m_shark.port) answers += d.h1Messages.size();
    }
    EXPECT_EQ(answers, 2 * m_shark.answers.size());
    // The pass saw answers to HEAD with a length and no body (what the comparison above holds the
    // decodings to).
    size_t bodiless = 0;
    for (const std::vector<CH1Message>& messages : pass)
        for (const CH1Message& m : messages)
            bodiless += m.type == "200 OK" && m.contentLength > 0 && m.body.empty();
    size_t heads = 0;
    for (const CShark::CAnswer& a : m_shark.answers)
        heads += a.method == "HEAD";
    EXPECT_EQ(bodiless, heads);
    EXPECT_GE(heads, 3u);
    ZuHTTPForgetRequests();
}

// Two passes over the pipelined exchange at once, frame by frame in turn (two captures imported
// side by side), while a third pass starts midway (another import's new trace): each pass pairs
// every answer with its own request, as a pass alone does; none sees or clears the others' notes.
TEST_P(HTTPStackCapture, H1TwoPassesAtOncePairEachAsAlone)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const int rc = Take("h1-pipeline");
    if (rc == 77) GTEST_SKIP() << "tshark or the loopback capture is not available here";
    ASSERT_EQ(rc, 0) << ZuTestToolSaid();
    httptest::CHTTPProviderSet defs;
    const auto text = [](const CDecoded& d) {
        std::string s;
        for (const CH1Message& m : d.h1Messages)
            s += m.type + " " + std::to_string(m.contentLength) + " [" + m.body + "]\n";
        return s;
    };
    ZuHTTPForgetRequests();
    std::vector<std::string> alone;
    {
        CDecoder decoder("", GetParam(), true);
        for (const iptest::Bytes& frame : m_frames)
            alone.push_back(text(decoder.Decode(frame)));
    }
    ZuHTTPForgetRequests();
    CDecoder first("", GetParam(), true), second("", GetParam(), true);
    size_t bodiless = 0;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const CDecoded a = first.Decode(m_frames[i]);
        if (i == m_frames.size() / 2) ZuStartDecodePass();
        const CDecoded b = second.Decode(m_frames[i]);
        EXPECT_EQ(text(a), alone[i]);
        EXPECT_EQ(text(b), alone[i]);
        for (const CH1Message& m : a.h1Messages)
            bodiless += m.type == "200 OK" && m.contentLength > 0 && m.body.empty();
    }
    // The answers to HEAD, whose pairing the comparison holds to the pass alone.
    EXPECT_GE(bodiless, 3u);
    ZuHTTPForgetRequests();
}

INSTANTIATE_TEST_SUITE_P(PerPCOMap, HTTPStackCapture, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "WithMap" : "WithoutMap"; });

} // namespace
