// The HTTP family's builder on the real provider set: the eight PCOs after the earlier families,
// in their order, with their identifications, event codes, discriminators, groups and the PCOs
// their transformers come from; both text styles; the application's pruning keeps them.
#include "protocols/http/HTTPConstraints.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/http/HTTPRequestPairing.h"
#include "protocols/http/HTTPSegLength.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "protocols/ntp_quic_mime/MIMEProvider.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "stack/reassembly/Reassembly.h"
#include "tests/http/HTTPProviderSet.h"
#include "transport/net/ValueAccess.h"

#include "fieldtypes/sizes/ValueConstraints.h"
#include "foundation/bits/TextStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HTTPFamily : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldStyle = ZuIsLowercaseTextStyle();
        for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
            ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
    }
    void TearDown() override
    {
        for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
            ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
        ZuSetTextStyle(m_oldStyle ? 1 : 0);
    }
    BOOL m_oldStyle = FALSE;
};

// The dedicated event codes of a PCO as "first-last": the range of its registered types' event set.
std::string EventCodes(const CZuPCO* pco)
{
    if (pco->GetEventSets().IsEmpty()) return "none";
    const CZuEventCodeRange& r = pco->GetEventSets()[0]->GetRange();
    return std::to_string(r.min) + "-" + std::to_string(r.max);
}

struct CRow
{
    std::string id, alias, description, doc, codes;
    int32_t discrs;
    std::string group;
    std::vector<std::string> lower;
    int32_t segRules, extenders, transceivers;
    bool operator==(const CRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const CRow& r)
{
    os << r.id << " | " << r.alias << " | " << r.description << " | " << r.doc << " | " << r.codes << " | " << r.discrs
       << " | " << r.group << " |";
    for (const auto& l : r.lower)
        os << " " << l;
    return os << " | " << r.segRules << " " << r.extenders << " " << r.transceivers;
}

std::string S(const char* text)
{
    return text ? text : "";
}

CRow Dump(const CZuPCO* p)
{
    CRow r;
    r.id = S(p->GetIdText());
    r.alias = S(p->GetAliasText());
    r.description = S(p->GetDescriptionText().GetString());
    r.doc = S(p->GetDocNameText());
    r.codes = EventCodes(p);
    r.discrs = p->GetTypeDiscrs().GetSize();
    r.group = p->GetEncocoGroupDescr() ? p->GetEncocoGroupDescr()->GetIdText() : "";
    for (const CZuPCO::CTransformer* t : p->GetTransformersDown())
        r.lower.push_back(t->GetOwner()->GetIdText());
    r.segRules = p->GetSegRules().GetSize();
    r.extenders = p->GetSegStreamIdExtenders().GetSize();
    r.transceivers = p->GetTransceivers().GetSize();
    EXPECT_STREQ(p->GetDomain(), "IP") << r.id;
    EXPECT_EQ(p->GetFlags() & 0xFFFF, 0u) << r.id;
    return r;
}

const char* const kTCP[] = {"TCP/IP Control", "TCP", "TLS 1.0", "TLS 1.1", "TLS 1.2"};

std::vector<CRow> Golden(bool lower)
{
    const std::vector<std::string> tcp(std::begin(kTCP), std::end(kTCP));
    const std::string h2 = lower ? "HTTP/2" : "HTTP2";
    const std::string rfc7540 = "RFC 7540 - Hypertext Transfer Protocol Version 2 (HTTP/2)";
    const std::string rfc9114 = "RFC 9114 - HTTP/3";
    return {
        {"HTTP", "", "Hypertext Transfer Protocol", "RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1", "7936-8191",
         1, "", tcp, 0, 0, 0},
        {"SSDP",
         "",
         "Simple Service Discovery Protocol",
         "Multicast and Unicast UDP HTTP Messages; RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1",
         "7153-7155",
         1,
         "",
         {"TCP/IP Control", "UDP"},
         0,
         0,
         0},
        {h2, "Hypertext Transfer Protocol Version 2", "", rfc7540, "26112-26368", 1, "HTTP/2", tcp, 0, 0, 0},
        {h2 + " Service",
         "Hypertext Transfer Protocol Version 2 Service Primitvies",
         "",
         rfc7540,
         "-1--1",
         1,
         "",
         {},
         0,
         0,
         1},
        {"HTTP/3 Stream",
         "Hypertext Transfer Protocol Version 3, Stream",
         "",
         rfc9114,
         "29625-29695",
         1,
         "HTTP/3",
         {"QUIC Frame"},
         0,
         0,
         0},
        {"HTTP/3",
         "Hypertext Transfer Protocol Version 3",
         "",
         rfc9114,
         "1328-1376",
         2,
         "HTTP/3",
         {"QUIC Frame", "QUIC Frame", "HTTP/3 Stream"},
         1,
         -1,
         0},
        {"HTTP/3 Content",
         "Hypertext Transfer Protocol Version 3, Content",
         "",
         rfc9114,
         "8278-8278",
         0,
         "HTTP/3",
         {"HTTP/3"},
         0,
         0,
         0},
        {"X-WWW-FORM-URLENCODED", "X-FORM-URLENCODED", "", "RFC 3986", "28432-28432", 0, "", {"HTTP"}, 0, 0, 0},
    };
}

void CheckFamily(CPr_NWK& provider, bool lower)
{
    const CZuDataTypeRegistry& reg = provider.GetRegistry();
    CPr_HTTP* http = ZuGetHTTPProvider();
    ASSERT_NE(http, nullptr);
    const int32_t first = reg.FindPCOIndex("HTTP");
    ASSERT_GE(first, 0);
    // The family comes last, after the QUIC and NTP PCOs.
    EXPECT_LT(reg.FindPCOIndex("NTP"), first);
    EXPECT_LT(reg.FindPCOIndex("QUIC Frame"), first);
    ASSERT_EQ(reg.GetPCOCount(), first + 8);
    std::vector<CRow> rows;
    for (int32_t i = first; i < reg.GetPCOCount(); ++i)
        rows.push_back(Dump(reg.GetPCO(i)));
    std::vector<CRow> golden = Golden(lower);
    // The HTTP/3 extenders: the IP provider's list, its UDP port extender and the QUIC stream.
    golden[5].extenders = http->GetIP().m_segStreamIdExtenders.GetSize() + 2;
    ASSERT_EQ(rows.size(), golden.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], golden[i]);

    // The provider's members, in the registry's order.
    EXPECT_EQ(http->m_pcoHTTP, reg.GetPCO(first));
    EXPECT_EQ(http->m_pcoSSDP, reg.GetPCO(first + 1));
    EXPECT_EQ(http->m_pcoHTTP2, reg.GetPCO(first + 2));
    EXPECT_EQ(http->m_pcoHTTP2Service, reg.GetPCO(first + 3));
    EXPECT_EQ(http->m_pcoHTTP3Stream, reg.GetPCO(first + 4));
    EXPECT_EQ(http->m_pcoHTTP3, reg.GetPCO(first + 5));
    EXPECT_EQ(http->m_pcoHTTP3Content, reg.GetPCO(first + 6));
    EXPECT_EQ(http->m_pcoFormUrlEncoded, reg.GetPCO(first + 7));

    // The discriminators by kind: the text prefix for the text PCOs, "Type" then the single-type
    // one for HTTP/3.
    for (CZuPCO* p : {http->m_pcoHTTP, http->m_pcoSSDP})
        EXPECT_NE(dynamic_cast<CZuTypeDiscrByTextPrefix*>(p->GetTypeDiscrs()[0]), nullptr);
    EXPECT_NE(dynamic_cast<CZuTypeDiscrBySubvalOrdinal*>(http->m_pcoHTTP3->GetTypeDiscrs()[0]), nullptr);
    EXPECT_NE(dynamic_cast<CSingularTypeDiscr*>(http->m_pcoHTTP3->GetTypeDiscrs()[1]), nullptr);
    EXPECT_EQ(dynamic_cast<CZuTypeDiscrBySubval*>(http->m_pcoHTTP2Service->GetTypeDiscrs()[0])->GetPath().ToStr(),
              CString("Message Type"));

    // One "HTTP/3" group for three PCOs, registered once beside "HTTP/2".
    EXPECT_EQ(http->m_pcoHTTP3Stream->GetEncocoGroupDescr(), http->m_pcoHTTP3->GetEncocoGroupDescr());
    EXPECT_EQ(http->m_pcoHTTP3->GetEncocoGroupDescr(), http->m_pcoHTTP3Content->GetEncocoGroupDescr());
    int32_t h2 = 0, h3 = 0;
    for (int32_t i = 0; i < reg.GetEncocoGroups().GetSize(); ++i) {
        const CString id = reg.GetEncocoGroups()[i]->GetIdText();
        h2 += id == "HTTP/2";
        h3 += id == "HTTP/3";
    }
    EXPECT_EQ(h2, 1);
    EXPECT_EQ(h3, 1);
    EXPECT_EQ(http->m_pHTTP2Group->GetFlags(), 3u);
    EXPECT_EQ(http->m_pHTTP3Group->GetFlags(), 19u);
    ASSERT_EQ(http->m_pHTTP3Group->GetElems().GetSize(), 1);
    EXPECT_STREQ(http->m_pHTTP3Group->GetElems()[0].ident.GetIdText(), "Connections");

    // HTTP/3 Stream takes unidirectional streams, HTTP/3 bidirectional ones.
    auto mask = [](const CZuPCO::CTransformer* t) {
        const auto* inner = dynamic_cast<const CZuDCInnerMultiple*>(t->GetValueCheck());
        return inner != nullptr;
    };
    EXPECT_TRUE(mask(http->m_pcoHTTP3Stream->GetTransformersDown()[0]));
    EXPECT_TRUE(mask(http->m_pcoHTTP3->GetTransformersDown()[0]));
    // The MIME rule tables were released after the builder.
    EXPECT_EQ(ZuMIMEProvider().m_MessageRules, nullptr);
}

TEST_F(HTTPFamily, LowerCaseStyleRegistryGolden)
{
    CPr_NWK provider;
    provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
    CheckFamily(provider, true);
    // Without the pruning modes the service PCO keeps its emulator link.
    const CZuPCO* service = provider.GetRegistry().FindPCO("HTTP/2 Service");
    ASSERT_EQ(service->GetTransceivers().GetSize(), 1);
    const auto* link = dynamic_cast<const CAtZuTransceiverEncDV*>(service->GetTransceivers()[0]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetClient(), provider.GetSecondClient());
    EXPECT_STREQ(link->GetHostMember(), "Host Id");
}

TEST_F(HTTPFamily, CapitalisedStyleNamesHTTP2WithoutSlash)
{
    CPr_NWK provider;
    provider.Construct(CSockAddr(), CSockAddr(), 0);
    CheckFamily(provider, false);
    EXPECT_EQ(provider.GetRegistry().FindPCO("HTTP/2"), nullptr);
}

// "HTTP" and HTTP/2 share the five stream transformers' cut: one length callback, the HTTP/1
// start-line test on the SDUs for "HTTP" and its negation (one, shared) for HTTP/2.
TEST_F(HTTPFamily, StreamTransformersCutWithTheHTTPCallback)
{
    CPr_NWK provider;
    provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
    CPr_HTTP* http = ZuGetHTTPProvider();
    ASSERT_NE(http, nullptr);
    const auto& h1 = http->m_pcoHTTP->GetTransformersDown();
    const auto& h2 = http->m_pcoHTTP2->GetTransformersDown();
    ASSERT_EQ(h1.GetSize(), 5);
    ASSERT_EQ(h2.GetSize(), 5);
    const auto* negation = dynamic_cast<const CZuDCNot*>(h2[0]->GetSDUDataCheck());
    ASSERT_NE(negation, nullptr);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(h1[i]->GetLengthCallback(), &ZuHTTPSegLength);
        EXPECT_EQ(h2[i]->GetLengthCallback(), &ZuHTTPSegLength);
        EXPECT_EQ(h1[i]->GetSDUDataCheck(), CIsHTTP1_SDU::Default());
        EXPECT_EQ(h2[i]->GetSDUDataCheck(), negation);
        EXPECT_EQ(h1[i]->GetOwner(), h2[i]->GetOwner());
    }
}

// The length callback pairs a response with the request of the opposite direction of its
// connection, found from the IPv4 and TCP frames below the data: a response to HEAD has no body.
TEST_F(HTTPFamily, ResponseToHEADThroughTheConnection)
{
    CPr_NWK provider;
    provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
    CPr_HTTP* http = ZuGetHTTPProvider();
    ASSERT_NE(http, nullptr);
    using httptest::CTCPPath;
    CTCPPath toServer(*http, 1, 40000, 2, 80), toClient(*http, 2, 80, 1, 40000);
    CTCPPath otherClient(*http, 3, 40000, 2, 80), toOther(*http, 2, 80, 3, 40000);
    ZuHTTPForgetRequests();
    auto cut = [](CTCPPath& path, const std::string& data) {
        CZuCurrentPDUNodeScope scope(path.tcpNode);
        const CZuBitString bits(data.data(), static_cast<int>(data.size()));
        int32_t pos = 0;
        return ZuHTTPSegLength(nullptr, bits, pos) == 2 ? pos / 8 : -1;
    };
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody";
    EXPECT_EQ(cut(toServer, "HEAD / HTTP/1.1\r\n\r\n"), 19);
    EXPECT_EQ(cut(otherClient, "GET / HTTP/1.1\r\n\r\n"), 18);
    EXPECT_EQ(cut(toClient, response), 38);
    EXPECT_EQ(cut(toOther, response), 42);
    EXPECT_EQ(cut(toServer, "GET / HTTP/1.1\r\n\r\n"), 18);
    EXPECT_EQ(cut(toClient, response), 42);
    // Where a request would end over data the reassembly made up for a gap is no request: the
    // answer after it still answers the HEAD before it.
    EXPECT_EQ(cut(toServer, "HEAD / HTTP/1.1\r\n\r\n"), 19);
    {
        const CZuLengthProbeScope probe;
        EXPECT_EQ(cut(toServer, "GET / HTTP/1.1\r\n\r\n"), 18);
    }
    EXPECT_EQ(cut(toClient, response), 38);
    ZuHTTPForgetRequests();
}

// An HTTP/3 message ends with the QUIC STREAM frame below it that carries FIN.
TEST_F(HTTPFamily, QuicStreamFINReadsTheStreamFrameBelow)
{
    CPr_NWK provider;
    provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
    CZuDataTypeRegistry* old = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&provider.GetRegistry());
    const CZuDTD* streamType = CZuDataTypeRef(&provider.GetRegistry()).Child("QUIC Frame").Child("STREAM").GetType();
    ASSERT_NE(streamType, nullptr);
    std::unique_ptr<CZuDV> frame(streamType->CreateDV(3, nullptr, -1));
    std::unique_ptr<CZuDV> data(streamType->CreateDV(3, nullptr, -1));
    CZuPDUNode root(frame.get());
    auto* upper = new CZuPDUNode(nullptr);
    root.InsertChild(upper);
    for (int fin : {1, 0}) {
        ZuSetMbrInt(frame.get(), "FIN", fin);
        CZuCurrentPDUNodeScope scope(upper);
        EXPECT_EQ(CQuicStreamFIN::Default()->Check(data.get(), 0), fin ? TRUE : FALSE);
    }
    // It is the end condition of the "HTTP/3" PCO's segmentation rule.
    const CZuPCO* h3 = provider.GetRegistry().FindPCO("HTTP/3");
    ASSERT_EQ(h3->GetSegRules().GetSize(), 1);
    EXPECT_EQ(h3->GetSegRules()[0].m_pLastCond, CQuicStreamFIN::Default());
    root.SetValue(nullptr);
    ZuSetCurrentRegistry(old);
}

// The application's pruning (0x171C) hides the PCOs over the sockets and removes those that
// only an emulator link carries, as for every family: "HTTP/2 Service" rides on the second
// emulator client, which the flag 0x100 does not count as direct.
TEST_F(HTTPFamily, ApplicationPruningHidesButKeepsTheFamily)
{
    CPr_NWK provider;
    provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication);
    const CZuDataTypeRegistry& reg = provider.GetRegistry();
    EXPECT_EQ(reg.FindPCO("HTTP/2 Service"), nullptr);
    for (const char* id :
         {"HTTP", "SSDP", "HTTP/2", "HTTP/3 Stream", "HTTP/3", "HTTP/3 Content", "X-WWW-FORM-URLENCODED"}) {
        const CZuPCO* p = reg.FindPCO(id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_TRUE(p->IsHidden()) << id;
    }
}

} // namespace
