// The 'TLS Handshake' PCO over the TLS record layers, its two hello extension lists (what a
// client sends, what a server sends) and the builder of their extension elements.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/TLSExtensionKit.h"

namespace {

const CZuDocReference kTLSDoc("The TLS Protocol", nullptr);

const char* const kHandshakeDocName =
    "RFC 2246 - The TLS 1.0 Protocol, RFC 4346 - The TLS 1.1 Protocol, RFC 5246 - The TLS 1.2 Protocol, RFC 3546 - "
    "Transport Layer Security (TLS) Extensions,\n"
    "RFC 4681 - TLS User Mapping Extension, RFC 5878 - TLS Authorization Extensions, RFC 6091 - Using OpenPGP Keys "
    "for Transport Layer Security (TLS) Authentication,\n"
    "RFC 4492 - Elliptic Curve Cryptography (ECC) Cipher Suites for Transport Layer Security (TLS), RFC 5054 - Using "
    "the Secure Remote Password (SRP) Protocol for TLS Authentication,\n"
    "RFC 5764 -  Datagram Transport Layer Security (DTLS) Extension to Establish Keys for the Secure Real-time "
    "Transport Protocol (SRTP), RFC 6520 - TLS/DTLS Heartbeat Extension,\n"
    "RFC 7301 - Transport Layer Security (TLS) Application-Layer Protocol Negotiation Extension, RFC 6961 - TLS "
    "Multiple Certificate Status Request Extension,\n"
    "RFC 6962 - Certificate Transparency, RFC 7250 - Using Raw Public Keys in TLS and DTSL, RFC 7366 - "
    "Encrypt-then-MAC,\n"
    "RFC 4507 - Transport Layer Security (TLS) Session Resumption without Server-Side State, RFC 5746 - Transport "
    "Layer Security (TLS) Renegotiation Indication Extension";

// The TLV format of both lists: any order, reordering, to the end of the length, IEI map.
constexpr DWORD kExtensionListFormat = 0xF0000;

} // namespace

CTLSExtKit::CTLSExtKit(CPr_IPFamily& ip, CTLSExtensionList* client, CTLSExtensionList* server,
                       CZuDTDInteger* cipherSuite)
    : m_ip(ip), m_pClient(client), m_pServer(server), m_pCipherSuite(cipherSuite)
{
    // Without the record layer's type the cipher suites are plain 16-bit numbers.
    if (!m_pCipherSuite) m_pCipherSuite = UInt(16);
}

CZuIdentified CTLSExtKit::Id(const char* name)
{
    return CZuIdentified(name, kTLSDoc);
}

CZuIdentified CTLSExtKit::Id(const CString& name)
{
    return CZuIdentified(name, CString(), CString(), kTLSDoc);
}

CTLSExtKit::CElement* CTLSExtKit::Element(int64_t number, const char* name, int lists)
{
    auto* e = m_ip.Own(new CElement());
    e->AddIdMember(Id("Extension Type"), number, 16, Id(name));
    e->AddLenMember(Id("Extension Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    if (lists & kClient) m_pClient->AddOptionalIE(Id(name), e, FALSE);
    if (lists & kServer) m_pServer->AddOptionalIE(Id(name), e, FALSE);
    return e;
}

void CTLSExtKit::Body(CZuDTDStruct* s, std::initializer_list<CMember> members)
{
    for (const CMember& m : members)
        s->AddMbr(Id(m.name), m.type, FALSE, nullptr);
}

void CTLSExtKit::Optional(CZuDTDStruct* s, const char* name, CZuDTD* type)
{
    s->AddMbr(Id(name), type, TRUE, nullptr);
}

void CTLSExtKit::When(CZuDTDStruct* s, const char* name, CZuDTD* type, const char* ctrl, int64_t value)
{
    s->AddCondMbrIfVal(Id(name), type, ctrl, value, nullptr);
}

void CTLSExtKit::WhenOneOf(CZuDTDStruct* s, const char* name, CZuDTD* type, const char* ctrl, int64_t a, int64_t b)
{
    s->AddCondMbr(Id(name), type, ctrl, m_ip.OwnDC(new CZuDCInteger(a, b)), nullptr);
}

CZuDTDInteger* CTLSExtKit::UInt(int32_t bits)
{
    return m_ip.Own(new CZuDTDInteger(FALSE, bits, TRUE, 0));
}

CZuDTDInteger* CTLSExtKit::UInt(int32_t bits, std::initializer_list<CName> names)
{
    CZuDTDInteger* t = UInt(bits);
    for (const CName& n : names)
        t->AddNamedVal(n.value, Id(n.name));
    return t;
}

CZuDTDInteger* CTLSExtKit::Bool8()
{
    return UInt(8, {{0, "false"}, {1, "true"}});
}

CTLSExtKit::CLenStruct* CTLSExtKit::Len(int32_t bits, std::initializer_list<CMember> members)
{
    auto* s = m_ip.Own(new CLenStruct());
    s->AddLenMember(CZuIdentified("length"), bits, -1, nullptr, nullptr, -1, nullptr, 0);
    Body(s, members);
    return s;
}

CZuDTDStruct* CTLSExtKit::Struct(std::initializer_list<CMember> members)
{
    auto* s = m_ip.Own(new CZuDTDStruct());
    Body(s, members);
    return s;
}

CSpreadArray* CTLSExtKit::Array(CZuDTD* element, bool atLeastOne)
{
    auto* a = m_ip.Own(new CSpreadArray(element));
    if (atLeastOne) a->GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(ZU_RANGE_MIN, 1, 0));
    return a;
}

CSpreadArray* CTLSExtKit::Records(CZuDTDStruct* record)
{
    return m_ip.Own(new CTLSFixedRecordArray(record));
}

CZuDTD* CTLSExtKit::Octets()
{
    return CSpreadOctetStr::GetShared();
}

CZuDTD* CTLSExtKit::Text()
{
    return CSpreadCharStr::GetShared();
}

CSpreadOctetStr* CTLSExtKit::OctetsSized(uint32_t min, int64_t max)
{
    auto* o = m_ip.Own(new CSpreadOctetStr());
    o->GetLastEntry()->GetPart1().AddSizeRange(max < 0 ? CZuRangeSize(ZU_RANGE_MIN, min, 0)
                                                       : CZuRangeSize(min, static_cast<uint32_t>(max)));
    return o;
}

CFixedSizeOctetStr* CTLSExtKit::Fixed(int32_t size)
{
    return m_ip.Own(new CFixedSizeOctetStr(size));
}

// TLS Handshake.
void CPr_IPFamily::BuildTLSHandshake(const CArrayEx<CZuPCO::CTransformer*>& handshakeTransformers,
                                     CZuDTDInteger* cipherSuite)
{
    // 1: the PCO, its registered types told apart by "Handshake Type".
    m_pTLSHandshakeDiscr = std::make_unique<CZuTypeDiscrBySubval>(
        CZuValPath("Handshake Type"), -1, CArrayEx<CZuValPath>(), CArrayEx<int64_t>(), nullptr, 0, CArrayEx<int64_t>());
    CArrayEx<CZuTypeDiscr*> discrs;
    discrs.Add(m_pTLSHandshakeDiscr.get());
    m_pTLSHandshake = m_registry.AddPCO(
        "IP",
        CZuIdentified("TLS Handshake", "TLS Handshake Protocol", nullptr, CZuDocReference(kHandshakeDocName, nullptr)),
        0, CZuEventCodeRange(ZU_RANGE_CLOSED, 8295, 8326), discrs, handshakeTransformers,
        CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(),
        m_pTLSGroup, CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());

    // 2: the two lists, each led by its 16-bit "Length".
    for (CWrapInLen<CTLVPDU>** list : {&m_pTLSClientExtensions, &m_pTLSServerExtensions}) {
        *list = Own(new CTLSExtensionList());
        (*list)->SetFlags((*list)->GetFlags() | kExtensionListFormat);
        (*list)->AddLenMember(CZuIdentified("Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    }

    // 3: the extensions in ascending number order.
    CTLSExtKit kit(*this, m_pTLSClientExtensions, m_pTLSServerExtensions, cipherSuite);
    ZuBuildTLSExtensions0To15(kit);
    ZuBuildTLSExtensions16To32(kit);
    ZuBuildTLSExtensions33To35(kit);
    ZuBuildTLMSPExtensions(kit);
    ZuBuildTLSExtensions39To45(kit);
    ZuBuildTLSExtensions47On(kit);

    // 4: both lists closed; undefined and repeated extensions decode as generic elements.
    m_pTLSClientExtensions->AllowUnrecognizedIEs();
    m_pTLSServerExtensions->AllowUnrecognizedIEs();
}
