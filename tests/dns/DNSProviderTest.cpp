// The DNS definitions: the four PCOs with their discriminators and transformers, the record sets
// and their TYPE names, the shared value types, the messages of DNS, LLMNR and mDNS with their
// defaults, and the base record types in both sets.
#include "tests/dns/DNSProviderSet.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/fieldtypes.h"
#include "protocols/dns/StreamQRDiscr.h"
#include "tests/support/DiscrAnswer.h"

#include <gtest/gtest.h>

using namespace dnstest;

namespace {

const char* const kResponse = "12348180000100010000000003777777076578616d706c6503636f6d0000010001"
                              "c00c000100010000003c0004c0000201";

std::string Hex(const std::string& spaced)
{
    std::string out;
    for (char c : spaced)
        if (c != ' ') out += c;
    return out;
}

CZuBitString Prefixed(const std::string& hex)
{
    const Bytes body = FromHex(hex);
    Bytes all = {static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    all.insert(all.end(), body.begin(), body.end());
    return Bits(all);
}

TEST(DNSProvider, PCOsInOrderWithTheirRanges)
{
    CDNSSet& s = Set();
    struct Row
    {
        CZuPCO* pco;
        const char* id;
        const char* alias;
        int64_t low, high;
        int32_t discrs;
        std::vector<const char*> types;
    };
    const Row rows[] = {
        {s.dns.m_pDNS,
         "DNS",
         "Domain Name Service",
         11152,
         11155,
         2,
         {"Query", "Response", "Query (TCP)", "Response (TCP)"}},
        {s.dns.m_pMDNS, "mDNS", "Multicast Domain Name Service", 2876, 2878, 1, {"Query", "Response"}},
        {s.dns.m_pStatefulDNS,
         "StatefulDNS",
         "DNS Push Notifications",
         8270,
         8277,
         1,
         {"SUBSCRIBE Request", "SUBSCRIBE Response", "PUSH Message", "UNSUBSCRIBE Message", "RECONFIRM Message",
          "Keepalive Message", "Retry Delay Message", "Encryption Padding Message"}},
        {s.dns.m_pLLMNR,
         "LLMNR",
         "Link-Local Multicast Name Resolution",
         8279,
         8282,
         2,
         {"Query", "Response", "Query (TCP)", "Response (TCP)"}},
    };
    int32_t last = -1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        ASSERT_NE(r.pco, nullptr);
        EXPECT_EQ(std::string(r.pco->GetId()), r.id);
        EXPECT_EQ(std::string(r.pco->GetAlias()), r.alias);
        EXPECT_EQ(s.reg.FindPCO(r.id), r.pco);
        const int32_t at = s.reg.FindPCOIndex(r.id);
        EXPECT_GT(at, last);
        last = at;
        EXPECT_EQ(r.pco->GetTypeDiscrs().GetSize(), r.discrs);
        ASSERT_EQ(r.pco->GetRegisteredTypeCount(), static_cast<int32_t>(r.types.size()));
        for (size_t i = 0; i < r.types.size(); ++i) {
            EXPECT_EQ(std::string(r.pco->GetRegisteredType(static_cast<int32_t>(i))->GetId()), r.types[i]);
            EXPECT_EQ(r.pco->GetRegisteredType(static_cast<int32_t>(i))->GetConstraintSelector(),
                      r.discrs == 2 ? static_cast<int32_t>(i / 2) : 0);
        }
    }
    EXPECT_NE(dynamic_cast<CStatefulDNSTypeDiscr*>(s.dns.m_pStatefulDNS->GetTypeDiscrs()[0]), nullptr);
}

// The stream forms' query-or-response decision answers what the full decode of its owner type
// answers (alternative, error text or thrown error): whole messages of both kinds, lengths that
// leave "QR" out, lengths past the data, data past the length, joined messages and odd bits.
TEST(DNSProvider, StreamQRDecisionAnswersAsTheFullDecode)
{
    CDNSSet& s = Set();
    const std::string response = kResponse;
    const std::string query = response.substr(0, 4) + "01" + response.substr(6);
    const CZuBitString whole = Prefixed(response);
    std::vector<CZuBitString> inputs = {whole, Prefixed(query), Prefixed(response.substr(0, 24))};
    for (const char* hex : {"0000", "0001 12", "0002 1234", "0003 123481", "0003 123401", "0003 1234810000",
                            "00ff 1234818000000000000000", "000c 123481800000000000000000 ff"})
        inputs.push_back(Bits(FromHex(Hex(hex))));
    CZuBitString joined = whole;
    joined.Append(Prefixed(query), 0);
    inputs.push_back(joined);
    CZuBitString odd = whole;
    odd.SetBitLength(whole.GetLengthInBits() - 3);
    inputs.push_back(odd);
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pLLMNR}) {
        SCOPED_TRACE(pco->GetId());
        auto* d = dynamic_cast<CDNSStreamQRDiscr*>(pco->GetTypeDiscrs()[1]);
        ASSERT_NE(d, nullptr);
        for (const CZuBitString& bits : inputs)
            EXPECT_EQ(ZuDiscrAnswer(d, bits, true), ZuDiscrAnswer(d, bits, false))
                << bits.FormatOctets(false, 64).GetString();
        EXPECT_EQ("3 ", ZuDiscrAnswer(d, whole, false)) << "a whole response over a stream is a \"Response (TCP)\"";
        EXPECT_EQ("2 ", ZuDiscrAnswer(d, Prefixed(query), false));
    }
}

// Datagram transformers apply to the datagram forms only and stream transformers, which cut
// messages by their length, to the stream forms only; mDNS and DNS Push have no such list.
TEST(DNSProvider, TransformersByForm)
{
    CDNSSet& s = Set();
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pLLMNR}) {
        int32_t datagram = 0, stream = 0;
        for (const CZuPCO::CTransformer* t : pco->GetTransformersDown()) {
            const auto& alts = t->GetUpperTypeConstraints();
            ASSERT_EQ(alts.GetSize(), 2);
            const bool isStream = t->GetLengthCallback() == &CPr_DNS::TCP_GetMsgLen;
            EXPECT_EQ(alts[0] == CZuDCTrue::Default(), !isStream);
            EXPECT_EQ(alts[1] == CZuDCTrue::Default(), isStream);
            EXPECT_EQ(alts[isStream ? 0 : 1], CZuDCFalse::Default());
            ++(isStream ? stream : datagram);
            // Datagrams first.
            if (!isStream) {
                EXPECT_EQ(stream, 0);
            }
        }
        EXPECT_EQ(datagram, 2); // 'TCP/IP Control' of UDP sockets, "UDP"
        EXPECT_EQ(stream, 5);   // 'TCP/IP Control' of TCP sockets, "TCP", three TLS record layers
    }
    for (const CZuPCO::CTransformer* t : s.dns.m_pMDNS->GetTransformersDown()) {
        EXPECT_EQ(t->GetUpperTypeConstraints().GetSize(), 0);
        EXPECT_EQ(t->GetLengthCallback(), nullptr);
    }
    EXPECT_EQ(s.dns.m_pStatefulDNS->GetTransformersDown().GetSize(), 5);
    for (const CZuPCO::CTransformer* t : s.dns.m_pStatefulDNS->GetTransformersDown())
        EXPECT_EQ(t->GetLengthCallback(), &CPr_DNS::DSO_GetMsgLen);
}

TEST(DNSProvider, QRChoosesQueryOrResponse)
{
    CDNSSet& s = Set();
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pLLMNR}) {
        Bytes query = FromHex(kResponse);
        query[2] &= 0x7F;
        EXPECT_EQ(s.Choose(pco, Bits(query), 0), s.Type(pco, "Query"));
        EXPECT_EQ(s.Choose(pco, Bits(FromHex(kResponse)), 0), s.Type(pco, "Response"));
        CZuBitString q(Prefixed(Hex(std::string(kResponse)).replace(4, 1, "0")));
        EXPECT_EQ(s.Choose(pco, q, 1), s.Type(pco, "Query (TCP)"));
        EXPECT_EQ(s.Choose(pco, Prefixed(kResponse), 1), s.Type(pco, "Response (TCP)"));
    }
}

TEST(DNSProvider, TypeNamesAndRanges)
{
    CDNSSet& s = Set();
    const std::pair<int64_t, const char*> cases[] = {
        {1, "1 (A)"},
        {16, "16 (TXT)"},
        {65535, "65535 (Reserved)"},
        {65280, "65280 -> Private use"},
        {65534, "65534 -> Private use"},
        {261, "261 -> Unassigned range 3"},
        {66, "66 -> Unassigned range"},
        {98, "98 -> Unassigned range"},
        {200, "200 -> Unassigned range 2"},
        {40000, "40000 -> Unassigned range 4"},
    };
    for (CZuDTDInteger* t : {s.dns.m_pDNSTypeType, s.dns.m_pMDNSTypeType}) {
        for (const auto& [value, line] : cases) {
            auto v = NewDV(*t);
            ZuAsIntegerDV(v.get())->SetVal(value);
            EXPECT_EQ(Shown(v.get()), line);
            // The sets are extensible: every TYPE value is permitted.
            EXPECT_EQ(CheckFailure(v.get()), "") << value;
        }
    }
}

TEST(DNSProvider, SharedValueTypes)
{
    CDNSSet& s = Set();
    // The character-string.
    for (const auto& [octets, text] :
         std::vector<std::pair<std::vector<int>, std::string>>{{{3, 'a', 'b', 'c', 'd'}, "abc"}, {{0, 'x'}, ""}}) {
        auto v = NewDV(*s.dns.m_pCharString);
        int32_t pos = 0;
        s.dns.m_pCharString->DecodeValSpecific(v.get(), FromOctets(octets), pos, 0);
        EXPECT_EQ(pos, 8 + 8 * static_cast<int32_t>(text.size()));
        EXPECT_EQ(std::string(ZuAsCharStrDV(At(v.get(), "Data"))->GetChars().GetStr()), text);
    }
    // DNSSEC algorithms: 9 not permitted, 253 and 254 "Private".
    for (const auto& [value, ok, line] :
         std::vector<std::tuple<int, bool, std::string>>{{9, false, ""},
                                                         {253, true, "Private (253)"},
                                                         {254, true, "Private (254)"},
                                                         {8, true, "RSA/SHA-256 (8)"}}) {
        auto v = NewDV(*s.dns.m_pDNSSECAlgorithm);
        ZuAsIntegerDV(v.get())->SetVal(value);
        EXPECT_EQ(CheckFailure(v.get()).empty(), ok) << value;
        if (ok) {
            EXPECT_EQ(Shown(v.get()), line);
        }
    }
    // CLASS 255: unnamed in a record, "Any Class" in a question; neither type is confined.
    auto c = NewDV(*s.dns.m_pClass);
    ZuAsIntegerDV(c.get())->SetVal(255);
    EXPECT_EQ(Shown(c.get()), "255");
    EXPECT_EQ(CheckFailure(c.get()), "");
    auto q = NewDV(*s.dns.m_pQClass);
    ZuAsIntegerDV(q.get())->SetVal(255);
    EXPECT_EQ(Shown(q.get()), "255 (Any Class)");
    auto m = NewDV(*s.dns.m_pMDNSQClass);
    ZuAsIntegerDV(m.get())->SetVal(1);
    EXPECT_EQ(Shown(m.get()), "1 (Internet)");
}

TEST(DNSProvider, DatagramAndStreamFormsDecodeWhole)
{
    CDNSSet& s = Set();
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pLLMNR}) {
        int32_t end = 0;
        const CZuBitString udp = Bits(FromHex(kResponse));
        auto v = s.Decode(s.Type(pco, "Response"), udp, end);
        EXPECT_EQ(end, static_cast<int32_t>(udp.GetLengthInBits()));
        EXPECT_EQ(Num(v.get(), "ID"), 0x1234);
        EXPECT_EQ(Num(v.get(), "RCODE"), 0);
        EXPECT_EQ(Num(v.get(), "Answer[0].TYPE"), 1);
        EXPECT_EQ(Num(v.get(), "Answer[0].TTL"), 60);
        EXPECT_EQ(Shown(At(v.get(), "Answer[0].RDATA.A")).substr(0, 9), "192.0.2.1");
        EXPECT_EQ(std::string(CDNSDomainNameValBase::GetNameText(ZuAsArrayDV(At(v.get(), "Answer[0].NAME")))),
                  "www.example.com");
        // Over TCP the pointer offset 12 still designates the question's name: offsets count
        // after "Length".
        const CZuBitString tcp = Prefixed(kResponse);
        auto w = s.Decode(s.Type(pco, "Response (TCP)"), tcp, end, 0x2000);
        EXPECT_EQ(end, static_cast<int32_t>(tcp.GetLengthInBits()));
        EXPECT_EQ(Num(w.get(), "Length"), static_cast<int64_t>(FromHex(kResponse).size()));
        EXPECT_EQ(std::string(CDNSDomainNameValBase::GetNameText(ZuAsArrayDV(At(w.get(), "Answer[0].NAME")))),
                  "www.example.com");
        // Encoding with "Preserve" writes the octets again, the pointer included.
        CZuBitString again;
        s.Type(pco, "Response (TCP)")->EncodeValSpecific(w.get(), again, 0x2000);
        EXPECT_EQ(ToHex(again), ToHex(tcp));
    }
}

TEST(DNSProvider, EmptyRDATAOnlyInDNSRecords)
{
    CDNSSet& s = Set();
    // One A record with RDLENGTH 0.
    const std::string hex = "000081800000000100000000"
                            "0161000001000100000e100000";
    int32_t end = 0;
    auto v = s.Decode(s.Type(s.dns.m_pDNS, "Response"), Bits(FromHex(hex)), end);
    EXPECT_EQ(end, 8 * static_cast<int32_t>(FromHex(hex).size()));
    EXPECT_EQ(Num(v.get(), "Answer[0].RDLENGTH"), 0);
    EXPECT_EQ(At(v.get(), "Answer[0].RDATA"), nullptr);
    try {
        s.Decode(s.Type(s.dns.m_pMDNS, "Response"), Bits(FromHex(hex)), end);
        ADD_FAILURE() << "the mDNS record decoded without RDATA";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61265);
    }
}

TEST(DNSProvider, NewMessagesHaveThePartsDefaults)
{
    CDNSSet& s = Set();
    auto q = NewDV(*s.Type(s.dns.m_pDNS, "Query"), ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Num(q.get(), "QR"), 0);
    EXPECT_EQ(Shown(At(q.get(), "OPCODE")), "QUERY (0)");
    EXPECT_EQ(Num(q.get(), "Reserved"), 0);
    EXPECT_EQ(Num(q.get(), "RD"), 1);
    EXPECT_EQ(Num(q.get(), "Z"), 0);
    EXPECT_EQ(Num(q.get(), "Reserved 2"), 0);
    auto* questions = ZuAsArrayDV(At(q.get(), "Question"));
    ASSERT_NE(questions, nullptr);
    questions->SetSize(1);
    EXPECT_EQ(Num(q.get(), "Question[0].QCLASS"), 1);
    EXPECT_EQ(Shown(At(q.get(), "Question[0].QCLASS")), "1 (Internet)");
    auto r = NewDV(*s.Type(s.dns.m_pDNS, "Response"), ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Num(r.get(), "QR"), 1);
    // LLMNR: conflict and tentative clear in a new query.
    auto l = NewDV(*s.Type(s.dns.m_pLLMNR, "Query"), ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Num(l.get(), "C"), 0);
    EXPECT_EQ(Num(l.get(), "T"), 0);
    EXPECT_EQ(At(l.get(), "RD"), nullptr);
    // mDNS question: QU 1, reserved 0, QCLASS 1.
    auto m = NewDV(*s.Type(s.dns.m_pMDNS, "Query"), ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    ZuAsArrayDV(At(m.get(), "Question"))->SetSize(1);
    EXPECT_EQ(Num(m.get(), "Question[0].QU"), 1);
    EXPECT_EQ(Num(m.get(), "Question[0].reserved"), 0);
    EXPECT_EQ(Num(m.get(), "Question[0].QCLASS"), 1);
}

// Octet 2 of an LLMNR header: QR, OPCODE, C, TC, T; octet 3: Z, RCODE.
TEST(DNSProvider, LLMNRHeaderFlags)
{
    CDNSSet& s = Set();
    const std::string hex = "abcd"
                            "8600"
                            "0000000000000000"; // response, C 1, TC 1, T 0
    int32_t end = 0;
    auto v = s.Decode(s.Type(s.dns.m_pLLMNR, "Response"), Bits(FromHex(hex)), end);
    EXPECT_EQ(Num(v.get(), "C"), 1);
    EXPECT_EQ(Num(v.get(), "TC"), 1);
    EXPECT_EQ(Num(v.get(), "T"), 0);
    auto w = s.Decode(s.Type(s.dns.m_pLLMNR, "Response"), Bits(FromHex("abcd810f0000000000000000")), end);
    EXPECT_EQ(Num(w.get(), "T"), 1);
    EXPECT_EQ(Num(w.get(), "C"), 0);
    EXPECT_EQ(Num(w.get(), "Z"), 0);
    EXPECT_EQ(Num(w.get(), "RCODE"), 15);
}

// What Check reports and decoding never stops at: the question count of a query and the label
// rules of the DNS set.
TEST(DNSProvider, ChecksNeverStopDecoding)
{
    CDNSSet& s = Set();
    struct Case
    {
        const char* what;
        const char* type;
        std::string hex;
        bool fails;
    };
    const std::string header = "0001"
                               "0100";
    const Case cases[] = {
        {"two questions", "Query",
         header + "0002000000000000"
                  "0161000001000101620000010001",
         true},
        {"cookie-only query", "Query", header + "0000000000000000", true},
        {"one question", "Query",
         header + "0001000000000000"
                  "01610000010001",
         false},
        {"response without question", "Response",
         "00018180"
         "0000000000000000",
         false},
        {"wildcard", "Response",
         "00018180"
         "0001000000000000"
         "012a076578616d706c65000001"
         "0001",
         true},
        {"classless in-addr", "Response",
         "00018180"
         "0001000000000000"
         "04302f3235000001"
         "0001",
         true},
        {"space", "Response",
         "00018180"
         "0001000000000000"
         "03612062000001"
         "0001",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CZuBitString bits = Bits(FromHex(c.hex));
        int32_t end = 0;
        auto v = s.Decode(s.Type(s.dns.m_pDNS, c.type), bits, end);
        EXPECT_EQ(end, static_cast<int32_t>(bits.GetLengthInBits()));
        EXPECT_EQ(!CheckFailure(v.get()).empty(), c.fails) << CheckFailure(v.get()) << " / " << Shown(v.get());
    }
    // The same names in the mDNS set pass.
    const CZuBitString space = Bits(FromHex("000084000001000000000000"
                                            "03612062000001"
                                            "8001"));
    int32_t end = 0;
    auto m = s.Decode(s.Type(s.dns.m_pMDNS, "Response"), space, end);
    EXPECT_EQ(end, static_cast<int32_t>(space.GetLengthInBits()));
    EXPECT_EQ(CheckFailure(m.get()), "");
}

TEST(DNSProvider, MDNSBitsAndReserved)
{
    CDNSSet& s = Set();
    // A question with QU and reserved 5, a record with cache-flush and reserved 5.
    const std::string hex = "000084000001000100000000"
                            "0161000001"
                            "8501"
                            "0161000001"
                            "8501"
                            "ffffffff"
                            "0004"
                            "c0000201";
    int32_t end = 0;
    auto v = s.Decode(s.Type(s.dns.m_pMDNS, "Response"), Bits(FromHex(hex)), end);
    EXPECT_EQ(end, 8 * static_cast<int32_t>(FromHex(hex).size()));
    EXPECT_EQ(Num(v.get(), "Question[0].QU"), 1);
    EXPECT_EQ(Num(v.get(), "Question[0].reserved"), 5);
    EXPECT_NE(CheckFailure(At(v.get(), "Question[0]")), "");
    EXPECT_EQ(Num(v.get(), "Answer[0].cache-flush"), 1);
    EXPECT_EQ(Num(v.get(), "Answer[0].reserved"), 5);
    EXPECT_EQ(CheckFailure(At(v.get(), "Answer[0]")), "");
    EXPECT_EQ(Shown(At(v.get(), "Answer[0].TTL")), "-1");
}

// The RDATA of the base types in both sets.
TEST(DNSProvider, BaseRecordTypes)
{
    CDNSSet& s = Set();
    struct Case
    {
        int type;
        const char* rdata;
        const char* path; // below "RDATA"
        const char* shown;
        int32_t size; // elements or octets of the path; -1: not checked
    };
    const Case cases[] = {
        {1, "c0000201", "", "192.0.2.1", -1},
        {2, "026e7300", "", "ns", -1},
        {3, "026d6400", "MADNAME", "md", -1},
        {5, "0163c00c", "", "c.a", -1},
        {6, "016d00017200000000010000000200000003ffffffff00000005", "SERIAL", "1", -1},
        {6, "016d00017200000000010000000200000003ffffffff00000005", "EXPIRE", "4294967295", -1},
        {9, "026e6e00", "NEWNAME", "nn", -1},
        {10, "", "", "", 0},
        {11, "c000020106", "BIT MAP", "", 0},
        {11, "c00002010680", "BIT MAP", "", 1},
        {12, "03707472c00c", "", "ptr.a", -1},
        {13, "0378383600", "CPU.Data", "x86", -1},
        {13, "00034c4e58", "CPU.Length", "0", -1},
        {14, "017200016500", "EMAILBX", "e", -1},
        {15, "000a026d7800", "PREFERENCE", "10", -1},
        {15, "000a026d7800", "EXCHANGE", "mx", -1},
        {16, "", "", "", 0},
        {16, "00", "", "", 1},
        {16, "03616263026465", "", "", 2},
        {16, "03616263026465", "[1].data", "de", -1},
    };
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << pco->GetId() << " TYPE " << c.type << " " << c.rdata << " " << c.path);
            const Bytes rdata = FromHex(c.rdata);
            char head[80];
            const bool mdns = pco == s.dns.m_pMDNS;
            std::snprintf(head, sizeof head,
                          "000084000000000100000000"
                          "016100%04x%s0000003c%04x",
                          c.type, mdns ? "0001" : "0001", static_cast<unsigned>(rdata.size()));
            const CZuBitString bits = Bits(FromHex(std::string(head) + c.rdata));
            int32_t end = 0;
            auto v = s.Decode(s.Type(pco, "Response"), bits, end, 0x2000);
            EXPECT_EQ(end, static_cast<int32_t>(bits.GetLengthInBits()));
            const std::string rdataPath =
                std::string("Answer[0].RDATA.") + ZuDNSTypeName(static_cast<uint32_t>(c.type));
            const std::string path = rdataPath + (c.path[0] == '[' ? "" : ".") + c.path;
            CZuDV* at = At(v.get(), c.path[0] ? path : rdataPath);
            ASSERT_NE(at, nullptr);
            if (c.size >= 0) {
                EXPECT_EQ(ZuAsSizedDV(at)->GetSize(), c.size);
                continue;
            }
            if (auto* arr = ZuAsArrayDV(at); arr && dynamic_cast<CDNSDomainName*>(at->GetDTD()))
                EXPECT_EQ(std::string(CDNSDomainNameValBase::GetNameText(arr)), c.shown);
            else if (auto* chars = ZuAsCharStrDV(at))
                EXPECT_EQ(std::string(chars->GetChars().GetStr()), c.shown);
            else
                EXPECT_EQ(Shown(at).rfind(c.shown, 0), 0u) << Shown(at);
            // Encoding writes the same octets.
            CZuBitString again;
            s.Type(pco, "Response")->EncodeValSpecific(v.get(), again, 0x2000);
            EXPECT_EQ(ToHex(again), ToHex(bits));
        }
    }
}

TEST(DNSProvider, TXTLengthFollowsTheData)
{
    CDNSSet& s = Set();
    const CZuBitString bits = Bits(FromHex("000084000000000100000000"
                                           "01610000100001000000000004"
                                           "03616263"));
    int32_t end = 0;
    auto v = s.Decode(s.Type(s.dns.m_pDNS, "Response"), bits, end);
    auto* data = ZuAsCharStrDV(At(v.get(), "Answer[0].RDATA.TXT[0].data"));
    ASSERT_NE(data, nullptr);
    data->SetChars(CZuCharString("abcde"));
    CZuBitString again;
    s.Type(s.dns.m_pDNS, "Response")->EncodeValSpecific(v.get(), again, 0);
    EXPECT_EQ(ToHex(again), "000084000000000100000000"
                            "01610000100001000000000006"
                            "056162636465");
}

TEST(DNSProvider, LabelRulesPerSet)
{
    CDNSSet& s = Set();
    const std::string long64(64, 'a');
    struct Case
    {
        std::string name;
        bool okInDNS;
    };
    const Case cases[] = {{"host-1_x.example", true},
                          {"a b.example", false},
                          {long64 + ".example", false},
                          {"\xC3\xA9t\xC3\xA9.example", false}};
    for (const Case& c : cases) {
        for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
            SCOPED_TRACE(testing::Message() << pco->GetId() << " " << c.name.size());
            auto v = NewDV(*s.Type(pco, "Response"), ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
            ZuAsArrayDV(At(v.get(), "Answer"))->SetSize(1);
            CZuDV* name = At(v.get(), "Answer[0].NAME");
            ASSERT_NE(name, nullptr);
            name->FromStr(c.name.c_str(), nullptr);
            const bool ok = CheckFailure(name).empty();
            if (pco == s.dns.m_pDNS) {
                EXPECT_EQ(ok, c.okInDNS) << CheckFailure(name);
            } else if (c.name.size() < 64) {
                // The 64-octet label is left to the name type's own limit of the wire.
                EXPECT_TRUE(ok) << CheckFailure(name);
            }
        }
    }
}

} // namespace
