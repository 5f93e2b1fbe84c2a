// The SSDP header rules and message types of the "SSDP" PCO: the six header rules and their
// texts, the choice of a type by its first characters, the start lines, the header ranges and the
// extension lines, values built from the defaults, and malformed datagrams.
#include "MessageTestUtil.h"

#include "text/TextPDU.h"

#include <string>
#include <vector>

using namespace grammartest;

namespace {

CZuPCO& SsdpPCO()
{
    return *Http().m_pcoSSDP;
}

CMessage DecodeSsdp(const std::string& text)
{
    return DecodeAtPco(SsdpPCO(), text);
}

const CTextPDU* SsdpMessage(const std::string& name)
{
    CZuDTD* t = PcoType(SsdpPCO(), name);
    return t ? dynamic_cast<const CTextPDU*>(ZuAsTextType(t)) : nullptr;
}

// A table filled as the provider fills its own, with the SSDP rules and types after the HTTP
// ones; the types go to a PCO of the test's own so that the table's rules can be read after.
struct CSsdpTable
{
    std::unique_ptr<CZuTextRuleTable> table;
    std::unique_ptr<CZuPCO> httpPco, pco;
    CZuTextType* Rule(const char* name) const { return table->FindRule(name); }
};

const CSsdpTable& SsdpTable(int32_t style = 1)
{
    static CSsdpTable* tables[2] = {};
    CSsdpTable*& t = tables[style ? 1 : 0];
    if (!t)
        t = [style] {
            auto* s = new CSsdpTable; // lives to process exit, as the registry refers to its PCO
            s->table = BuildHeaderTable(style);
            s->httpPco = NewTestPCO("HTTP messages under test");
            s->pco = NewTestPCO("SSDP messages under test");
            CPr_HTTP& http = Http();
            CZuPCO* target = http.m_pRuleTarget;
            CZuTextRuleTable& table = *s->table;
            const BOOL was = ZuIsLowercaseTextStyle();
            ZuSetTextStyle(style);
            http.m_pRuleTarget = s->httpPco.get();
            ZuAddHttpMessageRules(http, table);
            table.m_docRef = CZuDocReference(
                "Multicast and Unicast UDP HTTP Messages; RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1", nullptr);
            http.m_pRuleTarget = s->pco.get();
            ZuBuildSsdpHeaderRules(http, table);
            ZuBuildSsdpMessages(http, table);
            ZuSetTextStyle(was ? 1 : 0);
            http.m_pRuleTarget = target;
            return s;
        }();
    return *t;
}

CResult ParseSsdpHeader(const char* rule, const std::string& text)
{
    return textvaluetest::Parse(SsdpTable().Rule(rule), text, 0);
}

TEST(SsdpHeaderRules, RulesTextsAndValueMembers)
{
    struct
    {
        const char* name;
        const char* abnf;
        const char* member;
    } rows[] = {
        {"USN", "= 'USN' ':' AbsoluteURI ", "uri"}, {"ST", "= 'ST' ':'  serviceType", "serviceType"},
        {"NT", "= 'NT' ':' AbsoluteURI ", "uri"},   {"MX", "= 'MX' ':'  1*DIGIT ", "value"},
        {"NTS", "= 'NTS' ':' AbsoluteURI ", "uri"}, {"MAN", "= 'MAN' ':'  quoted-string ", "value"},
    };
    std::vector<const CZuDTD*> unions;
    for (const auto& r : rows) {
        CZuTextType* rule = SsdpTable().Rule(r.name);
        ASSERT_NE(rule, nullptr) << r.name;
        EXPECT_NE(dynamic_cast<CTextIEStruct*>(rule), nullptr) << r.name;
        EXPECT_STREQ(rule->GetAbnfText(), r.abnf);
        EXPECT_EQ(MemberNames(rule->AsDTD()), std::vector<std::string>{r.member}) << r.name;
        if (std::string(r.member) == "uri") {
            const CZuDTD* u = rule->AsDTD()->AsMembered()->GetMbr(0).pDTD;
            EXPECT_EQ(MemberNames(u), (std::vector<std::string>{"absoluteURI", "relativeURI"}));
            unions.push_back(u);
        }
    }
    ASSERT_EQ(unions.size(), 3u);
    EXPECT_NE(unions[0], unions[1]);
    EXPECT_NE(unions[1], unions[2]);
    // Names are found in any letter case; the entry carries the header's name.
    const CZuTextRuleTable::CEntry* e = nullptr;
    ASSERT_TRUE(SsdpTable().table->FindRuleEntry("uSn", &e));
    EXPECT_EQ(std::string(e->ident.GetId().GetString()), "USN");
}

TEST(SsdpHeaderRules, HeaderLines)
{
    struct
    {
        const char* rule;
        const char* line;
        bool ok;
    } cases[] = {
        {"USN", "USN: uuid:2fac1234-31f8-11b4-a222-08002b34c003::upnp:rootdevice\r\n", true},
        {"USN", "usn: uuid:abc\r\n", true},
        {"NT", "NT: urn:schemas-upnp-org:service:ContentDirectory:1\r\n", true},
        {"NTS", "NTS: ssdp:alive\r\n", true},
        // "NT" takes the name's first two letters, then the colon rule fails.
        {"NT", "NTS: ssdp:alive\r\n", false},
        {"MX", "MX : 3\r\n", true},
        {"MX", "MX: three\r\n", false},
        {"MAN", "MAN: \"ssdp:discover\"\r\n", true},
        {"MAN", "MAN: ssdp:discover\r\n", false},
        {"ST", "ST: ssdp:all  \r\n", true},
        {"ST", "ST:\r\n", false},
    };
    for (const auto& c : cases) {
        CResult r = ParseSsdpHeader(c.rule, c.line);
        EXPECT_EQ(static_cast<bool>(r.ok), c.ok) << c.rule << " " << c.line << r.error;
    }
    CResult st = ParseSsdpHeader("ST", "ST:\r\n");
    EXPECT_EQ(st.code, 62022) << st.error;
    CResult mx = ParseSsdpHeader("MX", "mx:5\r\n");
    ASSERT_TRUE(mx.ok);
    EXPECT_EQ(Number(At(mx.val.get(), "value")), 5);
    EXPECT_EQ(Write(mx.val.get()), "MX: 5\r\n");
}

TEST(SsdpMessageTypes, RegistrationOrderAndLayout)
{
    CZuPCO& pco = SsdpPCO();
    ASSERT_EQ(pco.GetRegisteredTypeCount(), 3);
    const char* names[] = {"NOTIFY", "M-SEARCH", "200 OK"};
    const int32_t bodies[] = {10, 8, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(pco.GetRegisteredType(i)->GetIdText()), names[i]);
        const CTextPDU* m = SsdpMessage(names[i]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetFirstHeader(), 1);
        EXPECT_EQ(m->GetHeaderEnd(), bodies[i]);
        EXPECT_EQ(m->GetMbrCount(), bodies[i] + 1);
        EXPECT_NE(m->GetExtensionRule(), nullptr);
    }
    EXPECT_EQ(MemberNames(SsdpMessage("NOTIFY")),
              (std::vector<std::string>{"Request-Line", "Host", "Cache-Control", "Location", "NT", "NTS", "Server",
                                        "USN", "Content-Length", "Content-Type", "Message-Body"}));
    EXPECT_EQ(MemberNames(SsdpMessage("M-SEARCH")),
              (std::vector<std::string>{"Request-Line", "Host", "MAN", "MX", "ST", "User-Agent", "Content-Length",
                                        "Content-Type", "Message-Body"}));
    EXPECT_EQ(MemberNames(SsdpMessage("200 OK")),
              (std::vector<std::string>{"Status-Line", "Cache-Control", "Date", "Location", "Server", "ST", "USN",
                                        "Content-Length", "Content-Type", "Message-Body"}));
    EXPECT_STREQ(SsdpMessage("NOTIFY")->GetAbnfText(),
                 "= Request-Line *(( entity-header ) CRLF) CRLF [ message-body ] ");
}

// The body member follows the text style; the header lists take the table's "Content-Type" in
// both styles.
TEST(SsdpMessageTypes, BodyAndContentTypeByTextStyle)
{
    for (int32_t style : {0, 1}) {
        const CSsdpTable& t = SsdpTable(style);
        ASSERT_EQ(t.pco->GetRegisteredTypeCount(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            const CZuDTD* type = t.pco->GetRegisteredType(i)->GetType();
            const std::vector<std::string> names = MemberNames(type);
            EXPECT_EQ(names.back(), style ? "Message-Body" : "entity-body") << style;
            const CZuDTDMembered* m = type->AsMembered();
            const int32_t ct = static_cast<int32_t>(names.size()) - 2;
            EXPECT_EQ(names[static_cast<size_t>(ct)], "Content-Type");
            EXPECT_EQ(m->GetMbr(ct).pDTD, t.Rule("Content-Type")->AsDTD()) << style;
        }
    }
}

TEST(SsdpMessageTypes, SelectionByTheFirstCharacters)
{
    struct
    {
        const char* text;
        const char* type;
    } cases[] = {
        {"NOTIFY * HTTP/1.1\r\n\r\n", "NOTIFY"},
        {"notify * HTTP/1.1\r\n\r\n", "NOTIFY"},
        {"NOTIFYX *", "NOTIFY"},
        {"M-SEARCH * HTTP/1.1\r\n\r\n", "M-SEARCH"},
        {"HTTP/1.1 200 OK\r\n\r\n", "200 OK"},
        {"HTTP/1.0 200 OK", "200 OK"},
        {"http/1.1 200 OK", "200 OK"},
        {"HTTP 200", "200 OK"},
        {"HTTP/1.1  200", ""},
        {"HTTP/1.1 404", ""},
        {"HTTP/1.1", ""},
        {"NOTIF", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeSsdp(c.text).type, c.type) << c.text;
}

TEST(SsdpMessageTypes, DecodeAndWriteBack)
{
    const std::string notify = "NOTIFY * HTTP/1.1\r\n"
                               "HOST: 239.255.255.250:1900\r\n"
                               "CACHE-CONTROL: max-age=1800\r\n"
                               "LOCATION: http://127.0.0.1:8080/desc.xml\r\n"
                               "NT: upnp:rootdevice\r\n"
                               "NTS: ssdp:alive\r\n"
                               "SERVER: Linux/6.1 UPnP/1.1 test/1.0\r\n"
                               "USN: uuid:2fac1234-31f8-11b4-a222-08002b34c003::upnp:rootdevice\r\n"
                               "BOOTID.UPNP.ORG: 1\r\n"
                               "\r\n";
    CMessage m = DecodeSsdp(notify);
    ASSERT_TRUE(m.ok()) << m.messages;
    EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/Method")), "NOTIFY");
    EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/Request-URI")), "*");
    EXPECT_EQ(Write(At(m.val.get(), "NTS")), "NTS: ssdp:alive\r\n");
    const CZuDVArray* ext = CTextPDU::GetExtList(m.val.get());
    ASSERT_NE(ext, nullptr);
    ASSERT_EQ(ext->GetSize(), 1);
    EXPECT_EQ(Chars(At(ext->GetElement(0), "header-name")), "BOOTID.UPNP.ORG");
    // Header names are written as the rules spell them.
    EXPECT_EQ(EncodeMessage(m.val.get()), "NOTIFY * HTTP/1.1\r\n"
                                          "Host: 239.255.255.250:1900\r\n"
                                          "Cache-Control: max-age=1800\r\n"
                                          "Location: http://127.0.0.1:8080/desc.xml\r\n"
                                          "NT: upnp:rootdevice\r\n"
                                          "NTS: ssdp:alive\r\n"
                                          "Server: Linux/6.1 UPnP/1.1 test/1.0\r\n"
                                          "USN: uuid:2fac1234-31f8-11b4-a222-08002b34c003::upnp:rootdevice\r\n"
                                          "BOOTID.UPNP.ORG: 1\r\n"
                                          "\r\n");

    const std::string search = "M-SEARCH * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
                               "MX: 2\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n";
    CMessage s = DecodeSsdp(search);
    ASSERT_TRUE(s.ok()) << s.messages;
    EXPECT_EQ(Number(At(s.val.get(), "MX/value")), 2);
    EXPECT_EQ(Chars(At(s.val.get(), "ST/serviceType")), "urn:schemas-upnp-org:device:MediaServer:1");
    EXPECT_EQ(EncodeMessage(s.val.get()), search);

    const std::string ok = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nDATE: Sat, 19 Dec 2026 09:00:00 GMT\r\n"
                           "EXT:\r\nLOCATION: http://127.0.0.1:8080/desc.xml\r\nSERVER: Linux UPnP/1.1 x/1\r\n"
                           "ST: ssdp:all\r\nUSN: uuid:abc::upnp:rootdevice\r\nBOOTID.UPNP.ORG: 7\r\n\r\n";
    CMessage r = DecodeSsdp(ok);
    EXPECT_EQ(r.type, "200 OK");
    EXPECT_EQ(Number(At(r.val.get(), "Status-Line/Status-Code")), 200);
    EXPECT_EQ(Chars(At(r.val.get(), "Status-Line/Reason-Phrase")), "OK");
    ASSERT_TRUE(r.ok()) << r.messages;
    // The known headers in member order, then the other lines as received.
    EXPECT_EQ(EncodeMessage(r.val.get()),
              "HTTP/1.1 200 OK\r\nCache-Control: max-age=1800\r\nDate: Sat, 19 Dec 2026 09:00:00 GMT\r\n"
              "Location: http://127.0.0.1:8080/desc.xml\r\nServer: Linux UPnP/1.1 x/1\r\nST: ssdp:all\r\n"
              "USN: uuid:abc::upnp:rootdevice\r\nEXT: \r\nBOOTID.UPNP.ORG: 7\r\n\r\n");
}

// The method compares without letter case; the copy of "token" keeps its restriction to itself.
TEST(SsdpMessageTypes, MethodCaseAndTheSharedTokenRule)
{
    CMessage lower = DecodeSsdp("notify * HTTP/1.1\r\nNTS: ssdp:byebye\r\n\r\n");
    ASSERT_TRUE(lower.ok()) << lower.messages;
    const CZuDV* method = At(lower.val.get(), "Request-Line/Method");
    EXPECT_TRUE(method->GetDTD()->Check(method, 0, nullptr));
    CMessage longer = DecodeSsdp("NOTIFYX * HTTP/1.1\r\n\r\n");
    const CZuDV* x = At(longer.val.get(), "Request-Line/Method");
    ASSERT_NE(x, nullptr) << longer.messages;
    EXPECT_FALSE(x->GetDTD()->Check(x, 0, nullptr));

    for (const char* text : {"GET", "NOTIFY", "FOO"}) {
        CResult token = textvaluetest::Parse(SsdpTable().Rule("token"), text, 0);
        ASSERT_TRUE(token.ok) << text;
        EXPECT_TRUE(token.val->GetDTD()->Check(token.val.get(), 0, nullptr)) << text;
    }
    const auto* methods = dynamic_cast<const CZuTextTypeToken*>(SsdpTable().Rule("Arbitrary-Method"));
    ASSERT_NE(methods, nullptr);
    const int32_t n = methods->GetLiteralCount();
    ASSERT_GE(n, 18);
    EXPECT_EQ(Text(methods->GetLiteral(n - 2)->GetChars()), "NOTIFY");
    EXPECT_EQ(Text(methods->GetLiteral(n - 1)->GetChars()), "M-SEARCH");
}

TEST(SsdpMessageTypes, NewMessagesFromDefaults)
{
    auto search = ZuNewTextDV(PcoType(SsdpPCO(), "M-SEARCH"), ZU_DV_SAMPLE);
    EXPECT_EQ(EncodeMessage(search.get()).substr(0, 21), "M-SEARCH * HTTP/1.1\r\n");
    auto ok = ZuNewTextDV(PcoType(SsdpPCO(), "200 OK"), ZU_DV_SAMPLE);
    EXPECT_EQ(EncodeMessage(ok.get()).substr(0, 17), "HTTP/1.1 200 OK\r\n");
}

TEST(SsdpMessageTypes, MalformedDatagrams)
{
    CMessage mx = DecodeSsdp("M-SEARCH * HTTP/1.1\r\nMX: soon\r\n\r\n");
    EXPECT_FALSE(mx.ok());
    CMessage cut = DecodeSsdp("NOTIFY * HTTP/1.1\r\nNT: upnp:root");
    EXPECT_FALSE(cut.ok());
    EXPECT_FALSE(cut.messages.empty());
    CMessage twice = DecodeSsdp("NOTIFY * HTTP/1.1\r\nUSN: uuid:a\r\nUSN: uuid:b\r\n\r\n");
    EXPECT_NE(twice.messages.find("62018"), std::string::npos) << twice.messages;
    CMessage phrase = DecodeSsdp("HTTP/1.1 200 O\x01K\r\n\r\n");
    EXPECT_FALSE(phrase.ok());
    CMessage tab = DecodeSsdp("HTTP/1.1 200 O\tK \xe9\r\n\r\n");
    EXPECT_TRUE(tab.ok()) << tab.messages;
}

} // namespace
