// The delimitation of HTTP/1.x messages, the HTTP/2 preface and HTTP/2 frames in TCP streams: a
// table of streams with the answer and the end of the first unit, the limits and sizes that make a
// stream undelimitable, and the same units whatever the pieces the stream arrives in.
#include "tests/http/HTTPProviderSet.h"
#include "tests/http/HTTPSegCutter.h"

#include "capture/parser/MsgParser.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "protocols/http/HTTPRequestPairing.h"
#include "stack/reassembly/ReassCache.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <optional>

using namespace httpseg;

namespace {

using K = CZuHTTPSegInfo::EKind;

struct CCase
{
    const char* name;
    std::string data;
    int32_t result;
    size_t end; // octets (for result 0: unused)
    K kind = K::none;
    bool head = false;
};

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

std::string Frame(uint32_t length, uint8_t type)
{
    std::string f;
    f += static_cast<char>(length >> 16);
    f += static_cast<char>(length >> 8);
    f += static_cast<char>(length);
    f += static_cast<char>(type);
    f += std::string(5, '\0');
    f += std::string(length, 'x');
    return f;
}

const std::string kPreface(ZuH2CPrefaceOctets, ZuH2CPrefaceLength);
const std::string k200 = "HTTP/1.1 200 OK\r\n";

std::vector<CCase> Cases()
{
    const std::string chunkedHead = k200 + "Transfer-Encoding: cHuNkEd\r\n\r\n";
    return {
        {"length body then more", k200 + "Content-Length: 5\r\n\r\nhelloMORE", 2, 43, K::response},
        {"request without body", "GET / HTTP/1.1\r\nHost: a\r\n\r\nGET /2 HTTP/1.1\r\n\r\n", 2, 27, K::request},
        {"204 before more data", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\nHTTP/1.1", 2, 46, K::response},
        {"close-delimited with 40 octets", k200 + "\r\n" + Repeat('b', 40), 2, 59, K::response},
        {"close-delimited without data", k200 + "Server: x\r\n\r\n", 2, 30, K::response},
        {"chunked, any letter case", chunkedHead + "5\r\nhello\r\n0\r\n\r\n", 2, 62, K::response},
        {"chunked without last chunk", chunkedHead + "5\r\nhello\r\n", 0, 0},
        {"length past the data", k200 + "Content-Length: 12\r\n\r\nhello", 0, 0},
        {"preface", kPreface + Frame(0, 4), 2, 24, K::preface},
        {"frame of 4 octets", Frame(4, 0) + "rest", 2, 13, K::frame},
        {"frame not complete", Frame(40, 0).substr(0, 20), 0, 0},
        {"preface not complete", kPreface.substr(0, 20), 0, 0},
        {"first line without HTTP/1", "FOO bar baz\r\nHTTP/1.1 200 OK\r\n\r\n", 1, 13},
        {"request of HTTP/2", "GET / HTTP/2\r\n\r\n", 1, 14},
        {"transfer coding of 101 characters", k200 + "Transfer-Encoding: " + Repeat('z', 101) + "\r\n\r\n", 1, 137},
        {"transfer coding of 100 characters", k200 + "Transfer-Encoding: " + Repeat('z', 100) + "\r\n\r\nab", 2, 142,
         K::response},
        // Mends: bodies that the method, the status or an explicit zero leave out.
        {"response to HEAD", k200 + "Content-Length: 5\r\n\r\nHTTP/1.1 200 OK\r\n", 2, 38, K::response, true},
        {"304 with a length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\nxx", 2, 48, K::response},
        {"100 before the response", "HTTP/1.1 100 Continue\r\n\r\n" + k200, 2, 25, K::response},
        {"length 0 before the next response", k200 + "Content-Length: 0\r\n\r\n" + k200, 2, 38, K::response},
        {"request of length 0", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\nGET", 2, 38, K::request},
        {"request with a body", "POST /x HTTP/1.1\r\ncontent-length: 3\r\n\r\nabcGET", 2, 42, K::request},
        // The version only where a start line has it: the target's "HTTP/1.1/204" is no status.
        {"version inside the target", "GET /HTTP/1.1/204 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 2, 52, K::request},
        // Chunked: trailers, extensions, a list of codings, a Content-Length beside it.
        {"chunked with trailers", chunkedHead + "3;x=y\r\nabc\r\n0\r\nT: 1\r\nU: 2\r\n\r\nnext", 2, 76, K::response},
        {"chunked with trailers not ended", chunkedHead + "0\r\nT: 1\r\n", 0, 0},
        {"chunked after another coding", k200 + "Transfer-Encoding: gzip, chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", 2, 64,
         K::response},
        {"chunked and a length", k200 + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         2, 79, K::response},
        {"chunked request", "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", 2, 58,
         K::request},
        {"coding that is not chunked", "PUT / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nab", 2, 43, K::request},
        // Sizes that cannot be right.
        {"length of 19 digits", k200 + "Content-Length: 1234567890123456789\r\n\r\n", 1, 52},
        {"length with leading zeros", k200 + "Content-Length: 000000000000000000000003\r\n\r\nabc", 2, 64, K::response},
        {"length past the stream", k200 + "Content-Length: 999999999999\r\n\r\n", 1, 49},
        {"chunk size of 16 digits", chunkedHead + "1000000000000000\r\n", 1, 63},
        {"chunk size not hexadecimal", chunkedHead + "5g\r\nhello\r\n0\r\n\r\n", 1, 49},
        {"chunk size missing", chunkedHead + ";ext\r\n", 1, 48},
        {"chunk size past the stream", chunkedHead + "fffffffffffffff\r\n", 1, 64},
        {"length value missing", k200 + "Content-Length: x\r\n\r\n", 1, 34},
    };
}

class HTTPSegLength : public ::testing::TestWithParam<CCase>
{
};

TEST_P(HTTPSegLength, FirstUnit)
{
    const CCase& c = GetParam();
    const CZuBitString bits = Bits(c.data);
    int32_t pos = 0;
    CZuHTTPSegInfo info;
    EXPECT_EQ(ZuHTTPSegScan(bits, pos, c.head, &info), c.result);
    EXPECT_EQ(pos, c.result ? static_cast<int32_t>(c.end * 8) : 0);
    EXPECT_EQ(info.kind, c.result == 2 ? c.kind : K::none);
}

// Every split into two pieces, and octet by octet, gives the units of one whole call (up to a
// response that the data end delimits).
TEST_P(HTTPSegLength, SameUnitsInPieces)
{
    const CCase& c = GetParam();
    const std::vector<std::string> methods = {c.head ? "HEAD" : "GET", "GET"};
    const std::vector<CUnit> whole = UpToDataEnd(CutWhole(c.data, methods));
    for (size_t k = 1; k < c.data.size(); ++k)
        ASSERT_EQ(UpToDataEnd(CutPieces(c.data, {k}, methods)), whole) << "split at " << k;
    EXPECT_EQ(UpToDataEnd(CutPieces(c.data, std::vector<size_t>(c.data.size(), 1), methods)), whole);
}

INSTANTIATE_TEST_SUITE_P(Streams, HTTPSegLength, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CCase>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(HTTPSegLengthLimits, StartLineAndHeaderSection)
{
    struct CLimit
    {
        std::string data;
        size_t end;
        const char* trace;
    } limits[] = {
        {Repeat('A', 40000), HTTP_SEG_MANGLE_MAX_SIZE1 / 8, "WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE1"},
        {k200 + "X: " + Repeat('a', 400000), HTTP_SEG_MANGLE_MAX_SIZE2 / 8,
         "WARNING: pos - newStart >= HTTP_SEG_MANGLE_MAX_SIZE2"},
    };
    for (const CLimit& l : limits) {
        CZuTraceTail trace;
        int32_t pos = 0;
        EXPECT_EQ(ZuHTTPSegScan(Bits(l.data), pos), 1);
        EXPECT_EQ(pos, static_cast<int32_t>(l.end * 8));
        EXPECT_FALSE(trace.MessagesWith(l.trace).empty()) << l.trace;
    }
    // Just under the limit a start line still waits for its end.
    int32_t pos = 0;
    EXPECT_EQ(ZuHTTPSegScan(Bits(Repeat('A', HTTP_SEG_MANGLE_MAX_SIZE1 / 8 - 2)), pos), 0);
}

// A chunked body far larger than the header limit is delimited: the limit holds for each line.
TEST(HTTPSegLengthLimits, LongChunkedBody)
{
    std::string s = k200 + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string chunk(4096, 'c');
    for (int i = 0; i < 200; ++i)
        s += "1000\r\n" + chunk + "\r\n";
    s += "0\r\n\r\n";
    std::vector<size_t> segments(s.size() / 1460 + 1, 1460);
    const std::vector<CUnit> units = CutPieces(s, segments);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].result, 2);
    EXPECT_EQ(units[0].to, s.size());
}

TEST(HTTPSegLengthLimits, TransferCodingTrace)
{
    CZuTraceTail trace;
    int32_t pos = 0;
    EXPECT_EQ(ZuHTTPSegScan(Bits(k200 + "Transfer-Encoding: " + Repeat('z', 101) + "\r\n\r\n"), pos), 1);
    EXPECT_FALSE(trace.MessagesWith("WARNING: trans_val_len=101 >= _countof(trans_val)").empty());
}

TEST(HTTP2SegAtStart, PrefaceAndFrames)
{
    struct
    {
        std::string data;
        int32_t result;
        int32_t end;
    } cases[] = {
        {kPreface, 2, 24},
        {Frame(4, 1), 2, 13},
        {Frame(4, 1).substr(0, 12), 0, 0},
        {std::string("\0\0", 2), 0, 0},
        {Frame(0, 4) + "zz", 2, 9},
    };
    for (const auto& c : cases) {
        int32_t pos = 0;
        EXPECT_EQ(ZuHTTP2SegAtStart(Bits(c.data), pos), c.result);
        EXPECT_EQ(pos, c.end * 8);
    }
}

// Requests and responses meet through the directions of their connection.
TEST(HTTPRequestPairing, OppositeDirection)
{
    ZuHTTPForgetRequests();
    const CZuHTTPDirection toServer{"client", "server"};
    const CZuHTTPDirection toClient{"server", "client"};
    const CZuHTTPDirection otherClient{"client2", "server"};
    EXPECT_EQ(ZuHTTPLastRequestMethod(toClient, true), "");
    ZuHTTPNoteRequest(toServer, "HEAD");
    EXPECT_EQ(ZuHTTPLastRequestMethod(toClient, true), "HEAD");
    EXPECT_EQ(ZuHTTPLastRequestMethod(toServer, false), "HEAD");
    EXPECT_EQ(ZuHTTPLastRequestMethod(otherClient, false), "");
    ZuHTTPNoteRequest(toServer, "GET");
    EXPECT_EQ(ZuHTTPLastRequestMethod(toClient, true), "GET");
    ZuHTTPForgetRequests();
}

// The requests noted in one capture import's pass are not there for the next import: the parser's
// start of a new trace forgets them, so an answer of the second capture pairs with nothing of the
// first (a HEAD left unanswered there would take its body away).
TEST(HTTPRequestPairing, ANewCaptureImportForgetsThePreviousOnesRequests)
{
    httptest::CHTTPProviderSet defs;
    ZuHTTPForgetRequests();
    const CZuHTTPDirection toServer{"client", "server"};
    const CZuHTTPDirection toClient{"server", "client"};
    ZuHTTPNoteRequest(toServer, "HEAD");
    ASSERT_EQ(ZuHTTPAnsweredMethod(toClient), "HEAD");
    CMsgParser parser;
    CTraceDescription description;
    description.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
    parser.Reset(description);
    EXPECT_EQ(ZuHTTPAnsweredMethod(toClient), "");
    EXPECT_EQ(ZuHTTPLastRequestMethod(toServer, false), "");
    ZuHTTPForgetRequests();
}

// The notes of a pass live with its reassembly cache: two passes at once each pair with their own
// requests, and a new pass started elsewhere (another import's new trace) or the process's notes
// outside any pass leave them as they are.
TEST(HTTPRequestPairing, EachPassKeepsItsOwnNotes)
{
    ZuHTTPForgetRequests();
    const CZuHTTPDirection toServer{"client", "server"};
    const CZuHTTPDirection toClient{"server", "client"};
    CZuReassCache first, second;
    {
        const CZuSegPassStateScope pass(&first.GetPassState());
        ZuHTTPNoteRequest(toServer, "HEAD");
    }
    {
        const CZuSegPassStateScope pass(&second.GetPassState());
        ZuHTTPNoteRequest(toServer, "GET");
        ZuHTTPNoteRequest(toServer, "POST");
    }
    ZuHTTPNoteRequest(toServer, "PUT");
    ZuHTTPForgetRequests();
    EXPECT_EQ(ZuHTTPAnsweredMethod(toClient), "");
    {
        const CZuSegPassStateScope pass(&first.GetPassState());
        EXPECT_EQ(ZuHTTPAnsweredMethod(toClient), "HEAD");
        ZuHTTPNoteResponse(toClient, 200);
        EXPECT_EQ(ZuHTTPAnsweredMethod(toClient), "");
    }
    {
        const CZuSegPassStateScope pass(&second.GetPassState());
        EXPECT_EQ(ZuHTTPAnsweredMethod(toClient), "GET");
        ZuHTTPNoteResponse(toClient, 200);
        EXPECT_EQ(ZuHTTPAnsweredMethod(toClient), "POST");
        EXPECT_EQ(ZuHTTPLastRequestMethod(toServer, false), "POST");
    }
}

// A scan that waits for more data belongs to its stream. Two streams that differ only inside
// (a Content-Length of 4 and of 2, the same first and last octets, the same size) are cut by
// cutters that live one after the other in the same place: the second must not take up the
// first one's scan. The same with one buffer and a slot per stream, and with no slot at all.
TEST(HTTPSegKeptScan, BelongsToItsStream)
{
    const std::string head = "POST /b HTTP/1.1\r\nContent-Length: ";
    const std::string tail = "\r\nX-Pad: 0123456789abcdef\r\n\r\nbo";
    const std::string waiting = head + "4" + tail, complete = head + "2" + tail;
    std::optional<CCutter> cutter;
    for (int round = 0; round < 3; ++round) {
        cutter.emplace();
        cutter->Add(waiting);
        EXPECT_TRUE(cutter->units().empty()) << "round " << round;
        cutter.emplace();
        cutter->Add(complete);
        ASSERT_EQ(cutter->units().size(), 1u) << "round " << round;
        EXPECT_EQ(cutter->units()[0].to, complete.size());
    }

    CZuBitString bits = Bits(waiting);
    CZuSegCallbackSlot first, second;
    int32_t pos = 0;
    EXPECT_EQ(ZuHTTPSegScan(bits, pos, false, nullptr, &first), 0);
    bits = Bits(complete);
    EXPECT_EQ(ZuHTTPSegScan(bits, pos, false, nullptr, &second), 2);
    EXPECT_EQ(pos, static_cast<int32_t>(complete.size() * 8));
    pos = 0;
    bits = Bits(waiting);
    EXPECT_EQ(ZuHTTPSegScan(bits, pos), 0);
    bits = Bits(complete);
    EXPECT_EQ(ZuHTTPSegScan(bits, pos), 2) << "without a slot nothing is kept";

    // The first stream's own slot takes its scan up again as its data grow.
    bits = Bits(waiting + "d");
    pos = 0;
    EXPECT_EQ(ZuHTTPSegScan(bits, pos, false, nullptr, &first), 0);
    bits = Bits(waiting + "dyGET");
    EXPECT_EQ(ZuHTTPSegScan(bits, pos, false, nullptr, &first), 2);
    EXPECT_EQ(pos, static_cast<int32_t>((waiting.size() + 2) * 8));
}

// Answers pair with the oldest unanswered request of the opposite direction, in order; an
// interim answer (1xx but 101) answers none; each transformer keeps its own notes.
TEST(HTTPRequestPairing, AnswersTakeTheOldestUnansweredRequest)
{
    ZuHTTPForgetRequests();
    int other = 0;
    const CZuHTTPDirection toServer{"client", "server", nullptr}, toClient{"server", "client", nullptr};
    const CZuHTTPDirection otherToServer{"client", "server", &other}, otherToClient{"server", "client", &other};
    struct CStep
    {
        const char* request;  // noted when not null
        int32_t status;       // a response noted when not 0
        const char* answered; // what the next response answers after the step
    } steps[] = {
        {"GET", 0, "GET"},      {"HEAD", 0, "GET"},
        {"GET", 0, "GET"},      {nullptr, 100, "GET"}, // interim: the GET stays unanswered
        {nullptr, 200, "HEAD"}, {nullptr, 200, "GET"},
        {nullptr, 101, ""},     {nullptr, 200, ""},
    };
    for (const CStep& s : steps) {
        if (s.request) ZuHTTPNoteRequest(toServer, s.request);
        if (s.status) ZuHTTPNoteResponse(toClient, s.status);
        EXPECT_EQ(ZuHTTPAnsweredMethod(toClient), s.answered) << (s.request ? s.request : "") << s.status;
    }
    EXPECT_EQ(ZuHTTPAnsweredMethod(otherToClient), "");
    ZuHTTPNoteRequest(otherToServer, "HEAD");
    EXPECT_EQ(ZuHTTPAnsweredMethod(otherToClient), "HEAD");
    EXPECT_EQ(ZuHTTPAnsweredMethod(toClient), "");
    ZuHTTPForgetRequests();
}

// Pipelined messages of every kind, cut in many ways.
TEST(HTTPSegLengthPieces, PipelinedMixture)
{
    const std::string stream = "GET /a HTTP/1.1\r\nHost: h\r\n\r\n"
                               "POST /b HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody"
                               "PUT /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\nX: y\r\n\r\n"
                               "HEAD /d HTTP/1.0\r\n\r\n";
    const std::vector<CUnit> whole = CutWhole(stream);
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(whole.back().to, stream.size());
    for (size_t a = 1; a < 12; ++a)
        for (size_t b = 1; b < 40; b += 3)
            ASSERT_EQ(CutPieces(stream, {a, b, a + b, 7, b}), whole) << a << " " << b;
}

} // namespace

namespace {

// Streams put together from pieces of HTTP messages and frames in random order, and damaged at
// random: every split gives the units of the whole.
TEST(HTTPSegLengthPieces, RandomStreams)
{
    const std::vector<std::string> parts = {"HTTP/1.1 200 OK\r\n",
                                            "GET / HTTP/1.1\r\n",
                                            "HTTP/1.0 204 No\r\n",
                                            "HTTP/1.1 101 Up\r\n",
                                            "Content-Length: 3\r\n",
                                            "Content-Length: 0\r\n",
                                            "Transfer-Encoding: chunked\r\n",
                                            "Transfer-Encoding: x, ",
                                            "\r\n",
                                            "\r\n\r\n",
                                            "abc",
                                            "3\r\nabc\r\n",
                                            "0\r\n",
                                            "T: 1\r\n",
                                            ";e\r\n",
                                            "\n",
                                            "\r",
                                            " ",
                                            "HTTP/1",
                                            std::string("\0\0\3\1\0\0\0\0\1xyz", 12),
                                            std::string("\0\0", 2),
                                            ZuH2CPrefaceOctets,
                                            "PRI * HTTP/2.0\r\n"};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        std::string s;
        const size_t n = 2 + next() % 14;
        for (size_t i = 0; i < n; ++i)
            s += parts[next() % parts.size()];
        if (next() % 3 == 0 && !s.empty()) s[next() % s.size()] = static_cast<char>(next());
        const std::vector<std::string> methods(8, next() % 4 == 0 ? "HEAD" : "GET");
        const std::vector<CUnit> whole = UpToDataEnd(CutWhole(s, methods));
        for (size_t k = 1; k < s.size(); ++k)
            ASSERT_EQ(UpToDataEnd(CutPieces(s, {k}, methods)), whole) << "round " << round << " split at " << k;
    }
}

} // namespace
