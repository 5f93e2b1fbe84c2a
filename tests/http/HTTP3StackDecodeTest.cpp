// HTTP/3 frames through the stack: QUIC STREAM frames decoded at the "QUIC Frame" PCO carry their
// data up the "HTTP/3" PCO's transformers; a request stream's data is cut into frames (two frames
// in one STREAM frame give two PDUs, a DATA frame split over two STREAM frames one), an empty
// STREAM frame with FIN gives "Content End", and the frames take the types their discriminators
// choose.
#include "tests/http/HTTP3FrameFixture.h"

#include "stack/decode/Decode.h"
#include "stack/provider/Provider.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace h3test;

struct CStackRun
{
    // Told of every PDU that Decode finds (its value and PCO), while set.
    static inline std::function<void(const CZuDV*, const CZuPCO*)> s_onPDU;
    CZuReassCache cache;
    CReassResult result;
    int32_t msg = 0;

    // The PDUs (PCO and registered type) decoded above one STREAM frame.
    std::vector<std::string> Decode(int64_t streamId, int fin, const Bytes& data)
    {
        CDefinitions::Get();
        const CZuDTD* stream = ZuGetQUICProvider()->m_QUICFrame->FindRegisteredType("STREAM")->GetType();
        std::unique_ptr<CZuDV> v = stream->CreateDV(3, nullptr, -1);
        ZuSetMbrInt(v.get(), "Stream ID", streamId);
        ZuSetMbrInt(v.get(), "FIN", fin);
        auto* octets = dynamic_cast<CZuDVOctetStr*>(ZuAsStructuredDV(v.get())->CreateSubValByName("Stream Data", 3));
        octets->SetSize(static_cast<int32_t>(data.size()));
        for (size_t i = 0; i < data.size(); ++i)
            octets->SetBits(static_cast<UINT>(8 * i), data[i], 8, 0);
        CZuDecodeRequest req;
        req.pRegistry = &CDefinitions::Get().provider->GetRegistry();
        req.pCache = &cache;
        req.pResult = &result;
        req.nMsgNum = msg++;
        CZuExceptions ambiguous;
        req.pAmbiguities = &ambiguous;
        CZuDecodeTrees trees(false);
        CZuDecodeLevel level;
        level.pPCO = ZuGetQUICProvider()->m_QUICFrame;
        level.pValue = v.release();
        level.nodes = trees.Roots();
        level.dwFlags = 0x7;
        CZuProvider::DecodeAtPCO(req, level);
        std::vector<std::string> out;
        Collect(trees.values.get(), &trees.pcos, out);
        return out;
    }

    static void Collect(const CZuTree<CZuDV*>* v, const CZuTree<CZuPCO*>* p, std::vector<std::string>& out)
    {
        for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i) {
            const CZuDV* value = v->GetChild(i)->GetValue();
            const CZuPCO* pco = p->GetChild(i)->GetValue();
            if (value && pco) {
                if (s_onPDU) s_onPDU(value, pco);
                std::string name = Str(pco->GetIdText());
                for (int32_t k = 0; k < pco->GetRegisteredTypeCount(); ++k)
                    if (pco->GetRegisteredType(k)->GetType() == value->GetDTD())
                        name += " " + Str(pco->GetRegisteredType(k)->GetIdText());
                out.push_back(name);
            }
            Collect(v->GetChild(i), p->GetChild(i), out);
        }
    }
};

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
    std::vector<std::string> second = run.Decode(4, 0, Bytes(split.begin() + 4, split.end()));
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
