// The HTTP/2 frame types at the HTTP/2 PCO: their registration order and flag words, the frame
// header with its computed "Length", the payloads of each frame (conditional padding and priority
// with its weight, SETTINGS parameters, error-code names), and the discriminator choosing them.
#include "tests/http/HTTP2BlockFixture.h"

#include "protocols/http/HTTP2Preface.h"
#include "protocols/http/HTTPSegLength.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

using namespace h2test;

namespace {

const CZuPCO* H2()
{
    return CDefinitions::Get().http->m_pcoHTTP2;
}

struct CDecoded
{
    std::unique_ptr<CZuDV> value;
    int32_t end = 0;
    int32_t errors = 0;
};

CDecoded Decode(const char* name, const Bytes& frame)
{
    CDecoded d;
    const CZuDTD* type = FrameType(name);
    d.value.reset(type->CreateDV(3, nullptr, -1).release());
    CZuExceptions errors;
    CZuCurrentPDUNodeScope node(nullptr);
    type->Decode(d.value.get(), Bits(frame), d.end, &errors, 0);
    d.errors = errors.GetSize();
    return d;
}

int64_t Int(const CZuDV* v, const char* path)
{
    const CZuDV* at = v;
    std::string p = path;
    size_t start = 0;
    while (at) {
        const size_t dot = p.find('.', start);
        at = ZuMbr(at, p.substr(start, dot - start).c_str());
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return at ? ZuIntOf(at) : -1;
}

TEST(HTTP2Frames, RegisteredInOrderWithTheirFlagWords)
{
    const char* const order[] = {"DATA",
                                 "HEADERS",
                                 "PRIORITY",
                                 "RST_STREAM",
                                 "SETTINGS",
                                 "PUSH_PROMISE",
                                 "PING",
                                 "GOAWAY",
                                 "WINDOW_UPDATE",
                                 "CONTINUATION",
                                 "H2C Client Connection Prefix"};
    ASSERT_EQ(H2()->GetRegisteredTypeCount(), 11);
    for (int32_t i = 0; i < 11; ++i) {
        const CZuPCO::CRegisteredType* r = H2()->GetRegisteredType(i);
        EXPECT_STREQ(r->GetIdText(), order[i]);
        EXPECT_EQ(r->GetFlags() & 0xFF, i < 2 ? 0x70u : 0x30u) << order[i];
    }
    EXPECT_EQ(H2()->GetRegisteredType(10)->GetType(), CH2C_ClientConnectionPrefaceMsg::Default());
    // The PCO's discriminator: the preface as a whole SDU, frames by their "Type".
    auto* discr = dynamic_cast<CHTTP2TypeDiscr*>(H2()->GetTypeDiscrs()[0]);
    ASSERT_NE(discr, nullptr);
    EXPECT_EQ(discr->Get(Bits(Hex("000000 00 00 00000001")), nullptr), 0);
    EXPECT_EQ(discr->Get(Bits(Hex("000000 09 04 00000001")), nullptr), 9);
    EXPECT_EQ(discr->Get(Bits(Hex("000000 0a 00 00000000")), nullptr), -1);
    const std::string preface(ZuH2CPrefaceOctets, ZuH2CPrefaceLength);
    EXPECT_EQ(discr->Get(Bits(Bytes(preface.begin(), preface.end())), nullptr), 10);
    // Pad Length and End Stream recorded at the end of the definition.
    const auto* data = dynamic_cast<const CHTTP2HeadersPDU*>(FrameType("DATA"));
    const auto* ping = dynamic_cast<const CHTTP2HeadersPDU*>(FrameType("PING"));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(ping, nullptr);
    EXPECT_GE(data->GetPadLengthIdx(), 0);
    EXPECT_TRUE(data->HasEndStreamFlag());
    EXPECT_EQ(ping->GetPadLengthIdx(), -1);
    EXPECT_FALSE(ping->HasEndStreamFlag());
}

TEST(HTTP2Frames, FixedPayloadsDecodeAndEncodeBack)
{
    const struct
    {
        const char* frame;
        std::string hex;
        int64_t length;
    } cases[] = {
        {"SETTINGS", "000000 04 01 00000000", 0},
        {"SETTINGS", "00000c 04 00 00000000 0003 00000064 0004 0000ffff", 12},
        {"PING", "000008 06 01 00000000 0102030405060708", 8},
        {"GOAWAY", "000008 07 00 00000000 00000003 00000000", 8},
        {"GOAWAY", "00000b 07 00 00000000 00000003 00000001 616263", 11},
        {"WINDOW_UPDATE", "000004 08 00 00000000 0000ffff", 4},
        {"RST_STREAM", "000004 03 00 00000001 00000008", 4},
        {"PRIORITY", "000005 02 00 00000003 80000001 0f", 5},
        {"DATA", "000005 00 01 00000001 68656c6c6f", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes wire = Hex(c.hex);
        CDecoded d = Decode(c.frame, wire);
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(d.end, static_cast<int32_t>(wire.size() * 8));
        EXPECT_EQ(Int(d.value.get(), "Length"), c.length);
        CZuBitString out;
        d.value->Encode(out, 0x2000);
        EXPECT_EQ(ToHex(OctetsOf(out)), ToHex(wire));
    }
    CDecoded settings = Decode("SETTINGS", Hex("00000c 04 00 00000000 0003 00000064 0004 0000ffff"));
    const auto* params = dynamic_cast<const CZuDVArray*>(ZuMbr(settings.value.get(), "Parameters"));
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->GetSize(), 2);
    EXPECT_EQ(ZuIntOf(ZuMbr(params->GetElement(1), "Value")), 0xffff);
    CDecoded priority = Decode("PRIORITY", Hex("000005 02 00 00000003 80000001 0f"));
    EXPECT_EQ(Int(priority.value.get(), "Exclusive-flag"), 1);
    EXPECT_EQ(Int(priority.value.get(), "Stream Dependency"), 1);
    EXPECT_EQ(Int(priority.value.get(), "Weight"), 15);
}

TEST(HTTP2Frames, ErrorCodeNames)
{
    const CZuDTD* type = FrameType("RST_STREAM");
    const int32_t idx = type->AsMembered()->GetMbrIdxByName("Error Code");
    const CZuDTD* code = type->AsMembered()->GetMbr(idx).pDTD;
    ASSERT_EQ(code->GetNamedValCount(), 14);
    const CZuDTD::CNamedVal* cancel = code->FindNamedValByName("CANCEL");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ZuIntOf(cancel->GetVal()), 8);
    CDecoded unnamed = Decode("RST_STREAM", Hex("000004 03 00 00000001 0000000e"));
    EXPECT_EQ(unnamed.errors, 0);
    EXPECT_EQ(Int(unnamed.value.get(), "Error Code"), 14);
}

TEST(HTTP2Frames, ConditionalPaddingAndPriority)
{
    // Padded DATA: the body ends where the padding begins.
    CDecoded data = Decode("DATA", Hex("000009 00 09 00000001 03 68656c6c6f 000000"));
    EXPECT_EQ(data.errors, 0);
    EXPECT_EQ(Int(data.value.get(), "Pad Length"), 3);
    const CZuDV* body = ZuMbr(data.value.get(), "Message-Body");
    ASSERT_NE(body, nullptr);
    // Without headers the body is its octets.
    const auto* bodyData = ZuAsUnionDV(ZuMbr(body, "data"));
    ASSERT_NE(bodyData, nullptr);
    EXPECT_EQ(ToHex(OctetsOf(*CZuDVRef(bodyData->GetChosenVal(), 1).AsBitString())), "68656c6c6f");
    // Not padded: neither "Pad Length" nor "Padding".
    CDecoded plain = Decode("DATA", Hex("000002 00 00 00000001 6869"));
    EXPECT_EQ(ZuMbr(plain.value.get(), "Pad Length"), nullptr);
    EXPECT_EQ(ZuMbr(plain.value.get(), "Padding"), nullptr);
    // HEADERS with the Priority flag: the weight octet is no header representation; the block
    // is ":method GET" (indexed 2).
    CDecoded headers = Decode("HEADERS", Hex("000006 01 25 00000003 80000001 ff 82"));
    EXPECT_EQ(headers.errors, 0);
    EXPECT_EQ(Int(headers.value.get(), "Weight"), 255);
    EXPECT_EQ(Int(headers.value.get(), "Stream Dependency"), 1);
    EXPECT_NE(ZuMbr(headers.value.get(), ":method = GET"), nullptr);
}

// Bad frames: each gives its own error or warning, and a good frame decodes afterwards.
TEST(HTTP2Frames, BadFramesStayWithThemselves)
{
    // "Length" beyond the data: the length wrapper's insufficient-data error.
    EXPECT_GT(Decode("PING", Hex("000010 06 00 00000000 0102030405060708")).errors, 0);
    // A frame cut inside its header.
    EXPECT_GT(Decode("SETTINGS", Hex("000000 04")).errors, 0);
    // A pad length beyond the frame: "Pad Length" cannot size "Padding".
    EXPECT_GT(Decode("DATA", Hex("000004 00 08 00000001 09 616263")).errors, 0);
    // An unknown type has no registered frame.
    auto* discr = H2()->GetTypeDiscrs()[0];
    EXPECT_EQ(discr->Get(Bits(Hex("000002 0b 00 00000000 7a7a")), nullptr), -1);
    // And a good frame still decodes.
    CDecoded ping = Decode("PING", Hex("000008 06 00 00000000 0102030405060708"));
    EXPECT_EQ(ping.errors, 0);
    EXPECT_EQ(Int(ping.value.get(), "Flags.ACK"), 0);
}

} // namespace
