// The HTTP/2 service primitives on the emulator link: their registration at "HTTP/2 Service",
// their octets against hand-built vectors, the content length that "HTTP2_Data" fills in from
// its body when it is encoded, and an exchange with a fake emulator on loopback that answers
// them as an emulator with HTTP/2 sessions would. The header block that was sent is read back by
// libnghttp2.
#include "tests/http/HTTP2ServiceFixture.h"

#include "tests/support/ExternalTool.h"
#include "tests/transport/FakeEmulator.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace h2svc;

namespace {

// The fields of a session of host 7 from 127.0.0.1:40000 to 127.0.0.1:8443: "Host Id", each
// address as its octet count and octets, each port.
const std::string kSessionFields = "0007"
                                   "00000004"
                                   "7f000001"
                                   "9c40"
                                   "00000004"
                                   "7f000001"
                                   "20fb";

class HTTP2Service : public ::testing::Test
{
protected:
    httptest::CHTTPProviderSet m_set;
    CServicePrimitives m_p{m_set.provider};
};

TEST_F(HTTP2Service, FivePrimitivesInTheirOrderWithFlagsByName)
{
    const CZuPCO* pco = m_p.pco;
    ASSERT_NE(pco, nullptr);
    struct Row
    {
        const char* id;
        DWORD flags;
        std::vector<const char*> members;
    };
    const Row rows[] = {
        {"HTTP2_Session_start",
         0x10,
         {"Message Type", "Host Id", "Local Address", "Local Port", "Remote Address", "Remote Port"}},
        {"HTTP2_Session_ind",
         0x20,
         {"Message Type", "Host Id", "Local Address", "Local Port", "Remote Address", "Remote Port", "Session Id"}},
        {"HTTP2_Session_stop", 0x10, {"Message Type", "Host Id", "Session Id"}},
        {"HTTP2_Data", 0x30, {"Message Type", "Host Id", "Session Id", "Headers", "Message-Body"}},
        {"HTTP2_Session_stop_ind", 0x20, {"Message Type", "Host Id", "Session Id"}},
    };
    ASSERT_EQ(pco->GetRegisteredTypeCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i].id);
        const CZuPCO::CRegisteredType* t = pco->GetRegisteredType(i);
        EXPECT_STREQ(t->GetIdText(), rows[i].id);
        EXPECT_EQ(t->GetFlags(), rows[i].flags);
        EXPECT_STREQ(t->GetDocNameText(), "RFC 7540 - Hypertext Transfer Protocol Version 2 (HTTP/2)");
        const CZuDTDMembered* st = t->GetType()->AsMembered();
        ASSERT_EQ(st->GetMbrCount(), static_cast<int32_t>(rows[i].members.size()));
        for (size_t k = 0; k < rows[i].members.size(); ++k)
            EXPECT_EQ(st->GetMbr(static_cast<int32_t>(k)).GetId(), CString(rows[i].members[k]));
        // The identifier member with its one named value, the primitive's name.
        const CZuDTDMembered::CMbr& id = st->GetMbr(0);
        EXPECT_STREQ(id.ident.GetDescriptionRaw(), "The Artifical Code field  for a primitive.");
        const CZuDTDInteger* code = const_cast<CZuDTD*>(id.pDTD)->AsInteger();
        ASSERT_NE(code, nullptr);
        ASSERT_EQ(code->GetNamedValCount(), 1);
        EXPECT_STREQ(code->GetNamedVal(0).ident.GetIdText(), rows[i].id);
        EXPECT_EQ(ZuIntOf(code->GetNamedVal(0).GetVal()), i + 1);
    }
    // "HTTP2_Data" is the content-length structure with its identifier; the rest plain ones.
    EXPECT_NE(dynamic_cast<const CWrapInId<CHTTP2DataWithContentLen>*>(m_p.Type("HTTP2_Data")), nullptr);
    EXPECT_NE(dynamic_cast<const CWrapInId<CZuDTDStruct>*>(m_p.Type("HTTP2_Session_stop")), nullptr);
    // A new value already holds its code; member names match as script identifiers.
    auto stop = m_p.New("HTTP2_Session_stop");
    EXPECT_EQ(ZuIntOf(ZuMbr(stop.get(), "Message Type")), 3);
    EXPECT_EQ(m_p.Type("HTTP2_Data")->AsMembered()->GetMbrIdxByName("headers"), 3);
}

TEST_F(HTTP2Service, SessionPrimitivesEncodeAsHandBuiltVectors)
{
    auto stop = m_p.New("HTTP2_Session_stop");
    ZuSetMbrInt(stop.get(), "Host Id", 7);
    ZuSetMbrInt(stop.get(), "Session Id", 0x0102);
    EXPECT_EQ(ToHex(Encode(stop.get())), "0300070102");

    auto start = m_p.Start(7, {127, 0, 0, 1}, 40000, {127, 0, 0, 1}, 8443);
    EXPECT_EQ(ToHex(Encode(start.get())), "01" + kSessionFields);
    // IPv6 addresses carry 16 octets.
    std::vector<BYTE> v6(16, 0);
    v6[15] = 1;
    auto start6 = m_p.Start(1, v6, 1, v6, 2);
    EXPECT_EQ(ToHex(Encode(start6.get())), "01"
                                           "0001"
                                           "00000010" +
                                               std::string(30, '0') + "01" + "0001" + "00000010" +
                                               std::string(30, '0') + "01" + "0002");

    // Received indications decode by their code.
    for (const auto& [hex, type, session] : {std::tuple{"02" + kSessionFields + "0101", "HTTP2_Session_ind", 0x0101},
                                             std::tuple{std::string("0500070102"), "HTTP2_Session_stop_ind", 0x0102}}) {
        SCOPED_TRACE(type);
        auto v = m_p.Decode(type, h2test::Hex(hex));
        ASSERT_TRUE(v);
        EXPECT_EQ(ZuIntOf(ZuMbr(v.get(), "Host Id")), 7);
        EXPECT_EQ(ZuIntOf(ZuMbr(v.get(), "Session Id")), session);
        EXPECT_EQ(ToHex(Encode(v.get())), hex);
    }
}

TEST_F(HTTP2Service, DataFillsContentLengthFromItsBody)
{
    // A literal "content-length" without indexing (0f 0d) with the body's octet count, between
    // ":status = 200" (88) and "content-type" (Huffman-coded, being shorter) in the order of the
    // header IEs.
    auto data = m_p.Data(7, 0x0101, "{\"a\":1}");
    EXPECT_EQ(ToHex(Encode(data.get())), "04"
                                         "0007"
                                         "0101"
                                         "0013"
                                         "88"
                                         "0f0d"
                                         "0137"
                                         "0f10"
                                         "8b"
                                         "1d75d0620d263d4c7441ea"
                                         "7b2261223a317d");
    // The value keeps the field that its encoding made.
    EXPECT_EQ(m_p.ContentLength(data.get()), "7");
    const CZuDV* field = ZuMbr(ZuMbr(data.get(), "Headers"), "content-length");
    EXPECT_EQ(ZuIntOf(ZuMbr(field, "Presentation")), 0);
    EXPECT_EQ(ZuIntOf(ZuMbr(field, "Index")), 28);

    struct Case
    {
        const char* name;
        std::optional<std::string> body; // none: no "Message-Body"
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {"no body: unchanged", std::nullopt, std::nullopt, std::nullopt},
        {"no body: a present field stays", std::nullopt, "999", "999"},
        {"empty body", "", std::nullopt, "0"},
        {"a present field is overwritten", "abc", "999", "3"},
        {"three digits", std::string(300, 'x'), std::nullopt, "300"},
        {"octets of every value", std::string("\0\x01\xff\r\n", 5), std::nullopt, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = m_p.Data(1, 2, c.body);
        if (c.before) m_p.SetContentLength(v.get(), *c.before);
        const Bytes wire = Encode(v.get());
        EXPECT_EQ(m_p.ContentLength(v.get()), c.after.value_or("<none>"));
        if (c.after && c.before) {
            const CZuDV* f = ZuMbr(ZuMbr(v.get(), "Headers"), "content-length");
            EXPECT_EQ(ZuIntOf(ZuMbr(f, "Presentation")), 0);
        }
        // The octets decode back to the same fields and body.
        auto back = m_p.Decode("HTTP2_Data", wire);
        ASSERT_TRUE(back);
        EXPECT_EQ(m_p.ContentLength(back.get()), c.after.value_or("<none>"));
        if (c.body) {
            EXPECT_EQ(BodyOctets(back.get()), *c.body);
        }
    }
}

TEST_F(HTTP2Service, ReceivedDataKeepsItsContentLengthAndTheCodeIsChecked)
{
    // A content-length of 9 beside a body of 7 octets is taken as it came.
    const Bytes wire = h2test::Hex("04"
                                   "0007"
                                   "0101"
                                   "0004"
                                   "0f0d"
                                   "0139"
                                   "7b2261223a317d");
    auto v = m_p.Decode("HTTP2_Data", wire);
    ASSERT_TRUE(v);
    EXPECT_EQ(m_p.ContentLength(v.get()), "9");
    EXPECT_EQ(BodyOctets(v.get()), "{\"a\":1}");
    // Another code is no "HTTP2_Data".
    int32_t code = 0;
    Bytes other = wire;
    other[0] = 3;
    EXPECT_FALSE(m_p.Decode("HTTP2_Data", other, &code));
    EXPECT_EQ(code, 61313);
    // The PCO's discriminator picks the primitive by its first octet; none for an unknown code.
    EXPECT_EQ(m_p.Discriminate(wire), m_p.Type("HTTP2_Data"));
    EXPECT_EQ(m_p.Discriminate(h2test::Hex("0300070102")), m_p.Type("HTTP2_Session_stop"));
    EXPECT_EQ(m_p.Discriminate(h2test::Hex("0900070102")), nullptr);
}

// The emulator's side of a session, as a script runs it: start, indication, data both ways with
// a JSON and a multipart body, stop, stop indication.
TEST(HTTP2ServiceEmulator, SessionWithTheFakeEmulator)
{
    CFakeEmulator fake;
    START_FAKE(fake, "--available", "0x1000000000", "--sending", "0x1000000000", "--hosts", "7", "--h2-service",
               "--autoack");
    httptest::CHTTPProviderSet set(fake.Address());
    CServicePrimitives p(set.provider);
    CServiceLink link(p);
    ASSERT_TRUE(link.On());
    ASSERT_TRUE(fake.WaitFor("GREETING traffic"));
    const std::string sent = "EVENT " + link.TrafficName() + " 20 ";

    // Start: the octets the fake got are the hand-built vector behind the link header.
    auto start = p.Start(7, {127, 0, 0, 1}, 40000, {127, 0, 0, 1}, 8443);
    ASSERT_EQ(link.Send(start.get()), 1);
    const std::string startHex = "01" + kSessionFields;
    EXPECT_TRUE(fake.WaitFor(sent + "2407000017000000" + startHex + "\n"));
    auto ind = link.Receive();
    ASSERT_TRUE(ind);
    EXPECT_EQ(p.TypeOf(ind.get()), p.Type("HTTP2_Session_ind"));
    const int64_t session = ZuIntOf(ZuMbr(ind.get(), "Session Id"));
    EXPECT_EQ(session, 0x0101);
    EXPECT_EQ(ZuIntOf(ZuMbr(ind.get(), "Remote Port")), 8443);

    // Data with a JSON body and with a multipart body, each echoed.
    const std::string json = "{\"id\":42,\"name\":\"marlowin\",\"tags\":[\"h2\",\"emu\"]}";
    const std::string multipart = "--b0undary\r\nContent-Type: text/plain\r\n\r\nfirst part\r\n"
                                  "--b0undary\r\nContent-Type: application/json\r\n\r\n{\"k\":1}\r\n"
                                  "--b0undary--\r\n";
    for (const auto& [body, type] : {std::pair{json, std::string("application/json")},
                                     std::pair{multipart, std::string("multipart/mixed;boundary=b0undary")}}) {
        SCOPED_TRACE(type);
        auto data = p.Data(7, session, body, type);
        const Bytes expected = Encode(data.get()); // fills the content length
        ASSERT_EQ(link.Send(data.get()), 1);
        const std::string header = "2407"
                                   "0000" +
                                   ToHex(Le16(expected.size())) + "0000";
        EXPECT_TRUE(fake.WaitFor(sent + header + ToHex(expected) + "\n"));
        // The header block that went out, read by libnghttp2: its content-length is the body's.
        const Bytes block(expected.begin() + 7, expected.end() - static_cast<std::ptrdiff_t>(body.size()));
        EXPECT_EQ(block.size(), static_cast<size_t>(expected[5] << 8 | expected[6]));
#ifdef ZU_HPACK_ORACLE
        std::string output;
        ASSERT_EQ(ZuTestRunTool(ZU_HPACK_ORACLE, {}, "inflate " + ToHex(block) + "\n", output), 0);
        EXPECT_NE(
            output.find(h2test::ToHex(Bytes{'c', 'o', 'n', 't', 'e', 'n', 't', '-', 'l', 'e', 'n', 'g', 't', 'h'}) +
                        " " + ToHex(Text(std::to_string(body.size())))),
            std::string::npos)
            << output;
        EXPECT_NE(output.find(ToHex(Text(type))), std::string::npos) << output;
#endif
        auto echoed = link.Receive();
        ASSERT_TRUE(echoed);
        EXPECT_EQ(p.TypeOf(echoed.get()), p.Type("HTTP2_Data"));
        EXPECT_EQ(ZuIntOf(ZuMbr(echoed.get(), "Session Id")), session);
        EXPECT_EQ(BodyOctets(echoed.get()), body);
        EXPECT_EQ(p.ContentLength(echoed.get()), std::to_string(body.size()));
    }

    // An over-long primitive fails with 62010 and nothing goes out.
    fake.Command("sync");
    const size_t before = fake.Lines(sent).size();
    auto big = p.Data(7, session, std::string(16400, 'z'));
    int32_t code = 0;
    EXPECT_NE(link.SendRaised(big.get(), &code).find("too long"), std::string::npos);
    EXPECT_EQ(code, 62010);

    // Stop: 5 octets; the stop indication names the session.
    auto stop = p.New("HTTP2_Session_stop");
    ZuSetMbrInt(stop.get(), "Host Id", 7);
    ZuSetMbrInt(stop.get(), "Session Id", session);
    ASSERT_EQ(link.Send(stop.get()), 1);
    EXPECT_TRUE(fake.WaitFor(sent + "2407000005000000"
                                    "0300070101\n"));
    auto ended = link.Receive();
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.TypeOf(ended.get()), p.Type("HTTP2_Session_stop_ind"));
    EXPECT_EQ(ZuIntOf(ZuMbr(ended.get(), "Session Id")), session);
    fake.Command("sync");
    EXPECT_EQ(fake.Lines(sent).size(), before + 1);
    EXPECT_EQ(fake.Lines("H2ANSWER ").size(), 4u);
    link.Off();
    EXPECT_TRUE(fake.Finish());
}

} // namespace
