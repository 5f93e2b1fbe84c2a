// HTTP/3 frames through the stack: QUIC STREAM frames decoded at the "QUIC Frame" PCO carry their
// data up the "HTTP/3" PCO's transformers; a request stream's data is cut into frames (two frames
// in one STREAM frame give two PDUs, a DATA frame split over two STREAM frames one), an empty
// STREAM frame with FIN gives "Content End", and the frames take the types their discriminators
// choose.
#include "tests/http/HTTP2LiveDecode.h"
#include "tests/http/HTTP3StackRun.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace h3test;

TEST(HTTP3StackDecode, RequestStreamFramesGoUpThroughTheTransformers)
{
    CStackRun run;
    // HEADERS (":method = GET") and a whole DATA frame in one STREAM frame.
    const Bytes headers = Hex("01 03 00 00 d1");
    const Bytes data = Frame3(0, Hex("68656c6c6f"));
    Bytes both = headers;
    both.insert(both.end(), data.begin(), data.end());
    std::vector<std::string> pdus = run.Decode(0, 0, both);
    EXPECT_EQ(std::count(pdus.begin(), pdus.end(), "HTTP/3 HEADERS"), 1) << ::testing::PrintToString(pdus);
    EXPECT_EQ(std::count(pdus.begin(), pdus.end(), "HTTP/3 DATA"), 1) << ::testing::PrintToString(pdus);
    // A DATA frame split over two STREAM frames of another stream: one DATA PDU when it is whole.
    const Bytes split = Frame3(0, Hex("0102030405060708"));
    std::vector<std::string> first = run.Decode(4, 0, Bytes(split.begin(), split.begin() + 4));
    EXPECT_EQ(std::count(first.begin(), first.end(), "HTTP/3 DATA"), 0) << ::testing::PrintToString(first);
    std::vector<std::string> second = run.Decode(4, 0, Bytes(split.begin() + 4, split.end()), 4);
    EXPECT_EQ(std::count(second.begin(), second.end(), "HTTP/3 DATA"), 1) << ::testing::PrintToString(second);
    // The stream closes with an empty STREAM frame with FIN.
    std::vector<std::string> end = run.Decode(0, 1, Bytes());
    EXPECT_EQ(std::count(end.begin(), end.end(), "HTTP/3 Content End"), 1) << ::testing::PrintToString(end);
    // An empty STREAM frame without FIN carries nothing up.
    std::vector<std::string> none = run.Decode(8, 0, Bytes());
    EXPECT_EQ(std::count_if(none.begin(), none.end(), [](const std::string& s) { return s.rfind("HTTP/3 ", 0) == 0; }),
              0)
        << ::testing::PrintToString(none);
}

// The payload of a request stream's DATA frames goes up to "HTTP/3 Content" as one "Content"
// each, its body the frame's octets; an empty DATA frame and "Content End" carry nothing up.
TEST(HTTP3StackDecode, DataFramesGoUpAsContent)
{
    CStackRun run;
    std::vector<std::string> bodies;
    CStackRun::s_onPDU = [&](const CZuDV* value, const CZuPCO* pco) {
        if (Str(pco->GetIdText()) != "HTTP/3 Content") return;
        const CZuDV* body = ZuAsStructuredDV(value)->GetSubValByName("Message-Body");
        ASSERT_NE(body, nullptr);
        CZuBitString bits;
        body->GetDTD()->Encode(body, bits, 0);
        bodies.emplace_back(reinterpret_cast<const char*>(bits.GetData()), bits.GetLengthInBits() / 8);
    };
    std::vector<std::string> pdus = run.Decode(0, 0, Frame3(0, Hex("68656c6c6f0d0a776f726c64")));
    EXPECT_EQ(std::count(pdus.begin(), pdus.end(), "HTTP/3 Content Content"), 1) << ::testing::PrintToString(pdus);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], "hello\r\nworld");
    bodies.clear();
    pdus = run.Decode(4, 0, Frame3(0, Bytes()));
    EXPECT_EQ(std::count(pdus.begin(), pdus.end(), "HTTP/3 DATA"), 1) << ::testing::PrintToString(pdus);
    EXPECT_EQ(std::count(pdus.begin(), pdus.end(), "HTTP/3 Content Content"), 0) << ::testing::PrintToString(pdus);
    pdus = run.Decode(0, 1, Bytes());
    EXPECT_EQ(std::count(pdus.begin(), pdus.end(), "HTTP/3 Content Content"), 0) << ::testing::PrintToString(pdus);
    EXPECT_TRUE(bodies.empty());
    CStackRun::s_onPDU = nullptr;
}

} // namespace

namespace {

using namespace h3test;

// A request stream's STREAM frames in any order, sent again in their framing or in another:
// their data is placed by its offset, each HTTP/3 frame decodes once, whole, when the data
// before its end has come, and data sent again decodes nothing.
TEST(HTTP3StackDecode, StreamDataIsPlacedByItsOffset)
{
    const Bytes headers = Hex("01 03 00 00 d1");
    const Bytes data = Frame3(0, Hex("000102030405060708090a0b0c0d0e0f1011121314151617"));
    Bytes stream = headers;
    stream.insert(stream.end(), data.begin(), data.end());
    struct CPiece
    {
        size_t from, to;
    };
    struct CCase
    {
        const char* name;
        std::vector<CPiece> pieces;
        // After each piece: the frames decoded ("H" HEADERS, "D" DATA).
        std::vector<std::string> decoded;
    } cases[] = {
        {"in order", {{0, 5}, {5, 15}, {15, 31}}, {"H", "", "D"}},
        {"two pieces swapped", {{5, 31}, {0, 5}}, {"", "HD"}},
        {"last first", {{15, 31}, {5, 15}, {0, 5}}, {"", "", "HD"}},
        {"sent again alike", {{0, 5}, {0, 5}, {5, 31}, {5, 31}}, {"H", "", "D", ""}},
        {"sent again framed anew", {{0, 10}, {0, 3}, {3, 20}, {20, 31}, {0, 31}}, {"H", "", "", "D", ""}},
        {"overlapping what came", {{0, 10}, {5, 20}, {15, 31}}, {"H", "", "D"}},
        {"waiting piece sent again", {{10, 31}, {10, 31}, {0, 10}}, {"", "", "HD"}},
    };
    int64_t id = 0;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStackRun run;
        std::string payload;
        CStackRun::s_onPDU = [&](const CZuDV* value, const CZuPCO* pco) {
            if (Str(pco->GetIdText()) != "HTTP/3" || value->GetDTD() != FrameType3("DATA")) return;
            payload = h2test::Text(ZuAsStructuredDV(const_cast<CZuDV*>(value))->GetSubValByName("Data"));
        };
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const CPiece& p = c.pieces[i];
            const std::vector<std::string> pdus =
                run.Decode(id, 0, Bytes(stream.begin() + p.from, stream.begin() + p.to), static_cast<int64_t>(p.from));
            std::string got;
            for (const std::string& pdu : pdus)
                if (pdu == "HTTP/3 HEADERS")
                    got += "H";
                else if (pdu == "HTTP/3 DATA")
                    got += "D";
            EXPECT_EQ(got, c.decoded[i]) << "piece " << i << " " << ::testing::PrintToString(pdus);
        }
        CStackRun::s_onPDU = nullptr;
        EXPECT_EQ(payload, std::string(data.begin() + 2, data.end()));
        id += 4;
    }
}

} // namespace
