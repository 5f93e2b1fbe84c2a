#include "protocols/http/HTTPProvider.h"

#include "fieldtypes/fieldtypes.h"
#include "fieldtypes/http2/HPACKDynamicTable.h"
#include "fieldtypes/http3/HTTP3StreamSegments.h"
#include "protocols/http/HTTP2Connections.h"
#include "protocols/http/HTTP2Preface.h"
#include "protocols/http/HTTP3StreamsTypeDiscr.h"
#include "protocols/http/HTTPConstraints.h"
#include "protocols/http/HTTPRequestPairing.h"
#include "protocols/http/HTTPSegLength.h"
#include "protocols/http/MediaTypeTransformers.h"
#include "protocols/ntp_quic_mime/MIMEProvider.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "stack/provider/DecodePass.h"
#if defined(MARLOWIN_HTTP_GRAMMAR)
#include "protocols/http_grammar/HttpGrammar.h"
#endif

#include <memory>
#include <vector>

namespace {

const CArrayEx<CZuPCO::CTransceiver*> kNoTransceivers;
const CArrayEx<CZuPCO::CEventSet*> kNoEventSets;
const CArrayEx<CZuPCO::CPrimitiveMap> kNoMaps;
const CArrayEx<CZuSegRules> kNoRules;
const CArrayEx<CZuSegStreamIdExtender> kNoExtenders;
const CArrayEx<CZuTypeDiscr*> kNoDiscrs;
const CArrayEx<CZuPCO::CTransformer*> kNoTransformers;

const char* const kRFC2616 = "RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1";
const char* const kSSDPDoc =
    "Multicast and Unicast UDP HTTP Messages; RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1";
const char* const kRFC7540 = "RFC 7540 - Hypertext Transfer Protocol Version 2 (HTTP/2)";
const char* const kRFC9114 = "RFC 9114 - HTTP/3";
const char* const kRFC3986 = "RFC 3986";

// The emulator link of the HTTP/2 service primitives.
constexpr int32_t kHTTP2ServiceLink = 36;

CZuHTTPGrammarSteps g_grammarSteps;
std::unique_ptr<CPr_HTTP> g_provider;
// The providers of families built earlier in the process: their families' PCOs and types still
// point into them, so a newer family's build does not free them.
std::vector<std::unique_ptr<CPr_HTTP>> g_earlierProviders;

CArrayEx<CZuTypeDiscr*> One(CZuTypeDiscr* d)
{
    CArrayEx<CZuTypeDiscr*> list;
    list.Add(d);
    return list;
}

CZuEventCodeRange Codes(int64_t first, int64_t last)
{
    return CZuEventCodeRange(ZU_RANGE_CLOSED, first, last);
}

} // namespace

void ZuSetHTTPGrammarSteps(const CZuHTTPGrammarSteps& steps)
{
    g_grammarSteps = steps;
}

CPr_HTTP::CPr_HTTP(CPr_IPFamily& ip, CPr_QUIC* quic, CPr_MIME& mime, CATCProvider* atc)
    : m_ip(ip), m_pQUIC(quic), m_mime(mime), m_pATC(atc)
{
}

CPr_HTTP::~CPr_HTTP() = default;

// Grammar steps.

void CPr_HTTP::BuildBasicRules(CZuTextRuleTable& rules)
{
    if (g_grammarSteps.buildBasicRules) g_grammarSteps.buildBasicRules(*this, rules);
}

void CPr_HTTP::BuildHeaderRules(CZuTextRuleTable& rules)
{
    if (g_grammarSteps.buildHeaderRules) g_grammarSteps.buildHeaderRules(*this, rules);
}

void CPr_HTTP::BuildMessageTypes(CZuTextRuleTable& rules)
{
    if (g_grammarSteps.buildMessageTypes) g_grammarSteps.buildMessageTypes(*this, rules);
}

void CPr_HTTP::BuildSSDPHeaderRules(CZuTextRuleTable& rules)
{
    if (g_grammarSteps.buildSSDPHeaderRules) g_grammarSteps.buildSSDPHeaderRules(*this, rules);
}

void CPr_HTTP::BuildSSDPMessageTypes(CZuTextRuleTable& rules)
{
    if (g_grammarSteps.buildSSDPMessageTypes) g_grammarSteps.buildSSDPMessageTypes(*this, rules);
}

void CPr_HTTP::BuildFormGrammar(CZuTextRuleTable& rules)
{
    if (g_grammarSteps.buildFormGrammar) g_grammarSteps.buildFormGrammar(*this, rules);
}

// Type steps of the binary PCOs. The HTTP/2 frames and header entries, the service primitives,
// the HTTP/3 streams, frames and content are registered by their own code; until it is there
// the PCOs stand without types and no data is carried to them.

void CPr_HTTP::BuildHTTP2Types(CZuTextRuleTable& rules, CHeaderFieldDefs& defs)
{
    BuildHPACKHeaderIEs(rules, defs);
    // The frame types, then the preface.
    BuildHTTP2Frames(rules);
    GetRegistry().RegisterType(CZuIdentified("H2C Client Connection Prefix"),
                               CH2C_ClientConnectionPrefaceMsg::Default(), 0x30, m_pcoHTTP2);
}

// The construction.

CZuPCO* CPr_HTTP::AddPCO(const CZuIdentified& ident, const CZuEventCodeRange& codes,
                         const CArrayEx<CZuTypeDiscr*>& discrs, const CArrayEx<CZuPCO::CTransformer*>& transformers,
                         const CArrayEx<CZuPCO::CTransceiver*>& transceivers, CZuPCO::CEncocoGroupDescr* group,
                         const CArrayEx<CZuSegRules>& rules, const CArrayEx<CZuSegStreamIdExtender>& extenders)
{
    return GetRegistry().AddPCO("IP", ident, 0, codes, discrs, transformers, transceivers, kNoEventSets, kNoMaps, group,
                                rules, extenders);
}

CZuDTDStruct* CPr_HTTP::MakeConnectionRecord()
{
    // One direction of a connection, found by its addresses; the HTTP/2 and HTTP/3 steps add the
    // state they keep.
    auto* addresses = Own<CZuDTDStruct>(new CConsistentStruct());
    CZuDTDStruct* sockAddr = m_ip.m_pFullSocketAddress;
    addresses->AddMbr(CZuIdentified("Source"), sockAddr, FALSE, nullptr);
    addresses->AddMbr(CZuIdentified("Destination"), sockAddr, FALSE, nullptr);
    auto* record = Own<CZuDTDStruct>(new CConsistentStruct());
    record->AddMbr(CZuIdentified("Addresses"), addresses, FALSE, nullptr);
    return record;
}

CZuPCO::CEncocoGroupDescr* CPr_HTTP::MakeGroup(const char* id, DWORD flags, CZuDTDStruct* record,
                                               const char* description)
{
    auto* connections = Own(new http2conn::CConnectionList(record));
    connections->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0u, 4294967295u));
    CArrayEx<CZuPCO::CEncocoGroupDescr::CElem> elems;
    elems.Add({CZuIdentified("Connections", "", description, CZuDocReference()), connections});
    // Each decoded message keeps a copy of its connection's record.
    m_groups.push_back(std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified(id), flags, elems,
                                                                   &HTTPConnectionEncocoCallback, nullptr));
    return m_groups.back().get();
}

void CPr_HTTP::AddHTTPPCO(CZuTextRuleTable& rules)
{
    // TCP and TLS data whose first line is an HTTP/1 request or status line, cut into messages.
    CArrayEx<CZuPCO::CTransformer*> down;
    m_ip.MakeStreamTransformers(down, &ZuHTTPSegLength, 0, CIsHTTP1_SDU::Default(), TRUE, -1, -1);
    m_pcoHTTP = AddPCO(CZuIdentified("HTTP", nullptr, "Hypertext Transfer Protocol", rules.m_docRef), Codes(7936, 8191),
                       One(OwnDiscr(std::make_unique<CZuTypeDiscrByTextPrefix>())), down, kNoTransceivers, nullptr,
                       kNoRules, kNoExtenders);
    m_pRuleTarget = m_pcoHTTP;
    BuildBasicRules(rules);
    m_mime.AddMailboxRule(rules);
    m_mime.AddHeaderRulesTo(rules, nullptr, 0);
    if (ZuIsLowercaseTextStyle()) m_mime.AddMessageBodyRule(rules);
    BuildHeaderRules(rules);
    BuildMessageTypes(rules);
}

void CPr_HTTP::AddSSDPPCO(CZuTextRuleTable& rules)
{
    rules.m_docRef = CZuDocReference(kSSDPDoc, nullptr);
    CArrayEx<CZuPCO::CTransformer*> down;
    m_ip.MakeTransportTransformers(down, 0, nullptr, -1, -1);
    m_pcoSSDP = AddPCO(CZuIdentified("SSDP", nullptr, "Simple Service Discovery Protocol", rules.m_docRef),
                       Codes(7153, 7155), One(OwnDiscr(std::make_unique<CZuTypeDiscrByTextPrefix>())), down,
                       kNoTransceivers, nullptr, kNoRules, kNoExtenders);
    m_pRuleTarget = m_pcoSSDP;
    BuildSSDPHeaderRules(rules);
    BuildSSDPMessageTypes(rules);
}

CZuDTDStruct* CPr_HTTP::MakeHTTP2ConnectionRecord(CZuTextRuleTable& rules)
{
    // The body-describing headers of the current message, typed as the HTTP grammar has them.
    m_pCurrentMIMEHeaders = Own<CZuDTDStruct>(new CConsistentStruct());
    for (const char* name : {"content-type", "content-length", "content-encoding", "transfer-encoding"})
        m_pCurrentMIMEHeaders->AddMbr(CZuIdentified(name), HeaderValueType(rules, name), TRUE, nullptr);
    ZuSetHTTP2CurrentMIMEHeadersType(m_pCurrentMIMEHeaders);

    CZuDTDStruct* record = MakeConnectionRecord();
    record->AddMbr(CZuIdentified("Current MIME Headers"), m_pCurrentMIMEHeaders, FALSE, nullptr);
    record->AddMbr(CZuIdentified("EndOfStream"), CZuDTDBoolean::Default(), FALSE,
                   record->Adopt(new CZuDVBoolean(FALSE)));
    // A dynamic-table entry names its header by a static index or by a literal name.
    auto* name = Own<CZuDTDUnion>(new CConsistentUnion());
    name->AddAlt(CZuIdentified("Static Index"), CZuDTDInteger::Default());
    name->AddAlt(CZuIdentified("Literal"), CConsistentCharStr::GetShared());
    auto* entry = Own<CZuDTDStruct>(new CConsistentStruct());
    entry->AddMbr(CZuIdentified("Name"), name, FALSE, nullptr);
    entry->AddMbr(CZuIdentified("Value"), CConsistentCharStr::GetShared(), FALSE, nullptr);
    m_pDynamicTable = Own<CZuDTDArray>(new fieldtypes::CHPACKDynamicTable(entry));
    m_pDynamicTable->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0u, 4294967295u));
    record->AddMbr(CZuIdentified("Dynamic Table"), m_pDynamicTable, FALSE, nullptr);
    // The body-describing headers of each stream whose body may still come.
    auto* stream = Own<CZuDTDStruct>(new CConsistentStruct());
    stream->AddMbr(CZuIdentified("Stream Id"), CZuDTDInteger::Default(), FALSE, nullptr);
    stream->AddMbr(CZuIdentified("MIME Headers"), m_pCurrentMIMEHeaders, FALSE, nullptr);
    // The number of the inflater of a coded body that goes on in the stream's next DATA frames.
    stream->AddMbr(CZuIdentified("Inflater"), CZuDTDInteger::Default(), TRUE, nullptr);
    record->AddMbr(CZuIdentified("Streams"), Own<CZuDTDArray>(new CConsistentArrayWithMap(stream)), TRUE, nullptr);
    // The maximum size of the dynamic table in force (RFC 7541 section 4.2): the last size update
    // of the direction; 4096 while there was none. The table evicts beyond it.
    record->AddMbr(CZuIdentified("Dynamic Table Size"), CZuDTDInteger::Default(), TRUE, nullptr);
    // The fragments of a header block whose END_HEADERS has not come yet, its stream and whether
    // the frame that began it ended the stream.
    record->AddMbr(CZuIdentified("Pending Header Block"), CZuDTDOctetStr::Default(), TRUE, nullptr);
    record->AddMbr(CZuIdentified("Pending Stream Id"), CZuDTDInteger::Default(), TRUE, nullptr);
    record->AddMbr(CZuIdentified("Pending End Stream"), CZuDTDInteger::Default(), TRUE, nullptr);
    return record;
}

void CPr_HTTP::AddHTTP2PCO(CZuTextRuleTable& rules, const CHeaderFieldDefs& defs)
{
    m_pHPACKStaticEntryType = Own(new CZuDTDInteger());
    m_pHPACKStaticNameType = Own(new CZuDTDInteger());
    ZuSetHPACKStaticNameType(m_pHPACKStaticNameType);
    m_pHTTP2ConnectionRecord = MakeHTTP2ConnectionRecord(rules);
    m_pHTTP2Group = MakeGroup("HTTP/2", 3, m_pHTTP2ConnectionRecord,
                              "Descriptors for every direction of every active HTTP/2 connection.");
    // The other TCP and TLS data, cut into the connection preface and frames.
    CArrayEx<CZuPCO::CTransformer*> down;
    m_ip.MakeStreamTransformers(down, &ZuHTTPSegLength, 0, OwnDC(new CZuDCNot(CIsHTTP1_SDU::Default())), TRUE, -1, -1);
    // The preface as a whole SDU, the frames by their "Type".
    auto discr = std::make_unique<CHTTP2TypeDiscr>();
    const char* id = ZuIsLowercaseTextStyle() ? "HTTP/2" : "HTTP2";
    m_pcoHTTP2 = AddPCO(CZuIdentified(id, "Hypertext Transfer Protocol Version 2", nullptr, defs.m_docRef),
                        Codes(0x6600, 0x6700), One(OwnDiscr(std::move(discr))), down, kNoTransceivers, m_pHTTP2Group,
                        kNoRules, kNoExtenders);
}

void CPr_HTTP::AddHTTP2ServicePCO()
{
    const char* id = ZuIsLowercaseTextStyle() ? "HTTP/2 Service" : "HTTP2 Service";
    const CZuIdentified ident(id, "Hypertext Transfer Protocol Version 2 Service Primitvies", nullptr,
                              CZuDocReference(kRFC7540, nullptr));
    auto discr = std::make_unique<CZuTypeDiscrBySubval>(CZuValPath("Message Type"), -1, CArrayEx<CZuValPath>(),
                                                        CArrayEx<int64_t>(), nullptr, 0, CArrayEx<int64_t>());
    CArrayEx<CZuPCO::CTransceiver*> transceivers;
    if (CAtZuDataIfaceClient* client = m_pATC ? m_pATC->GetSecondClient() : nullptr) {
        m_transceivers.push_back(std::make_unique<CAtZuTransceiverEncDV>(client, kHTTP2ServiceLink, ident, "Host Id"));
        transceivers.Add(m_transceivers.back().get());
    }
    // The single event code -1.
    m_pcoHTTP2Service = AddPCO(ident, ZuSingleValueRange(-1), One(OwnDiscr(std::move(discr))), kNoTransformers,
                               transceivers, nullptr, kNoRules, kNoExtenders);
    BuildHTTP2ServiceTypes();
}

CZuPCO::CTransformer* CPr_HTTP::QUICStreamTransformer(CZuDC* streamIdMask, CZuPCO::CTransformer::CLengthCallback length)
{
    CZuPCO* frames = m_pQUIC ? m_pQUIC->m_QUICFrame : nullptr;
    if (!frames) return nullptr;
    CZuDCInnerMultiple::CComponents comps(1);
    comps.AddConstraintOnly("Stream ID", streamIdMask);
    comps.AddEntry("Stream Data", CZuDCInnerMultiple::present, nullptr);
    CZuDC* check = OwnDC(new CZuDCInnerMultiple(comps));
    // STREAM frames carry their offset: their data is placed by it (data sent again, or framed
    // anew, is not joined twice; data after a lost packet waits for it).
    return OwnTransformer(std::make_unique<CZuPCO::CTransformer>(
        frames, CZuValPath("Stream Data"), check, CZuPCO::CTransformer::flagPlaceByOffset, CArrayEx<CZuValPath>(),
        CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), length, nullptr, nullptr, nullptr, nullptr,
        CZuBitString(), nullptr));
}

void CPr_HTTP::AddHTTP3StreamPCO()
{
    m_pHTTP3ConnectionRecord = MakeHTTP3ConnectionRecord();
    m_pHTTP3Group = MakeGroup("HTTP/3", 19, m_pHTTP3ConnectionRecord);
    CArrayEx<CZuPCO::CTransformer*> down;
    // Unidirectional streams: bit 1 of the stream ID set.
    if (CZuPCO::CTransformer* t =
            QUICStreamTransformer(OwnDC(new CConstrIntMask(2, 2)), &ZuHTTP3UniStreamSegmentLength))
        down.Add(t);
    // The stream types are remembered per connection.
    m_pcoHTTP3Stream = AddPCO(CZuIdentified("HTTP/3 Stream", "Hypertext Transfer Protocol Version 3, Stream", nullptr,
                                            CZuDocReference(kRFC9114, nullptr)),
                              Codes(29625, 29695), One(OwnDiscr(std::make_unique<CHTTP3StreamsTypeDiscr>())), down,
                              kNoTransceivers, m_pHTTP3Group, kNoRules, kNoExtenders);
}

void CPr_HTTP::AddHTTP3PCO()
{
    CArrayEx<CZuPCO::CTransformer*> down;
    // Discriminator 0 decides the frames, discriminator 1 the closing marker.
    CArrayEx<CZuDC*> frames, closing;
    frames.Add(CZuDCTrue::Default());
    frames.Add(CZuDCFalse::Default());
    closing.Add(CZuDCFalse::Default());
    closing.Add(CZuDCTrue::Default());
    auto transformer = [&](const CZuPCO* lower, const char* sdu, CZuDC* check, DWORD flags,
                           const CArrayEx<CZuDC*>& upper, CZuPCO::CTransformer::CLengthCallback length) {
        return OwnTransformer(
            std::make_unique<CZuPCO::CTransformer>(lower, CZuValPath(sdu), check, flags, CArrayEx<CZuValPath>(), upper,
                                                   CArrayEx<CZuPCO::CTransformer::CDirMap>(), length, nullptr, nullptr,
                                                   nullptr, nullptr, CZuBitString(), nullptr));
    };
    if (m_pQUIC && m_pQUIC->m_QUICFrame) {
        // Bidirectional (request) streams: bit 1 of the stream ID clear. Their data is cut into
        // frames; an empty STREAM frame with FIN closes the stream.
        CZuDC* bidi = OwnDC(new CConstrIntMask(2, 0));
        CZuDCInnerMultiple::CComponents data(1);
        data.AddConstraintOnly("Stream ID", bidi);
        data.AddConstraintOnly("Stream Data", OwnDC(new CZuDCSize(CZuRangeSize(1u, 4294967295u))));
        down.Add(transformer(m_pQUIC->m_QUICFrame, "Stream Data", OwnDC(new CZuDCInnerMultiple(data)),
                             CZuPCO::CTransformer::flagPlaceByOffset, frames, &HTTP3_FrameLength));
        CZuDCInnerMultiple::CComponents fin(1);
        fin.AddConstraintOnly("Stream ID", bidi);
        fin.AddConstraintOnly("FIN", OwnDC(new CZuDCInteger(1)));
        fin.AddConstraintOnly("Stream Data", OwnDC(new CZuDCSize(0u)));
        down.Add(
            transformer(m_pQUIC->m_QUICFrame, "Stream Data", OwnDC(new CZuDCInnerMultiple(fin)), 0, closing, nullptr));
    }
    // The "Data" of the control stream's messages, several frames one after another.
    down.Add(transformer(m_pcoHTTP3Stream, "Data", OwnDC(new CZuDCRegType(m_pcoHTTP3Stream, "Control Stream")),
                         CZuPCO::CTransformer::flagSharedHost, frames, nullptr));
    CArrayEx<CZuTypeDiscr*> discrs;
    discrs.Add(OwnDiscr(
        std::make_unique<CZuTypeDiscrBySubvalOrdinal>(CZuValPath("Type"), -1, CArrayEx<CZuValPath>(), nullptr)));
    discrs.Add(OwnDiscr(std::make_unique<CSingularTypeDiscr>()));
    // A message of a request stream ends with the STREAM frame that carries FIN.
    CArrayEx<CZuSegRules> rules;
    rules.Add(CZuSegRules(nullptr, nullptr, CQuicStreamFIN::Default(), CZuValPath(), 0));
    CArrayEx<CZuSegStreamIdExtender> extenders =
        AppendStreamIdExtender(m_ip.m_segStreamIdExtenders, m_ip.m_udpPortExtender);
    if (m_pQUIC && m_pQUIC->m_QUICFrame)
        extenders =
            AppendStreamIdExtender(extenders, CZuSegStreamIdExtender(m_pQUIC->m_QUICFrame, CZuValPath("Stream Id")));
    m_pcoHTTP3 = AddPCO(
        CZuIdentified("HTTP/3", "Hypertext Transfer Protocol Version 3", nullptr, CZuDocReference(kRFC9114, nullptr)),
        Codes(1328, 1376), discrs, down, kNoTransceivers, m_pHTTP3Group, rules, extenders);
}

void CPr_HTTP::AddHTTP3ContentPCO()
{
    CArrayEx<CZuPCO::CTransformer*> down;
    // The "Data" of every "DATA" and "Content End" of a request stream that carries any octets.
    down.Add(OwnTransformer(std::make_unique<CZuPCO::CTransformer>(
        m_pcoHTTP3, CZuValPath("Data"), OwnDC(new CZuDCRegType(m_pcoHTTP3, "DATA", "Content End")), 0,
        CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr,
        nullptr, nullptr, nullptr, CZuBitString(), OwnDC(new CZuDCSize(CZuRangeSize(1u, 4294967295u))))));
    m_pcoHTTP3Content =
        AddPCO(CZuIdentified("HTTP/3 Content", "Hypertext Transfer Protocol Version 3, Content", nullptr,
                             CZuDocReference(kRFC9114, nullptr)),
               ZuSingleValueRange(8278), kNoDiscrs, down, kNoTransceivers, m_pHTTP3Group, kNoRules, kNoExtenders);
}

void CPr_HTTP::AddFormPCO(CZuTextRuleTable& formRules)
{
    // Message bodies of the media type application/x-www-form-urlencoded in HTTP messages.
    auto* subtype = new CZuDCSingleVal;
    const CZuDVCharStr formSubtype{CZuCharString("x-www-form-urlencoded")};
    subtype->AddValCopy(&formSubtype);
    CArrayEx<CZuPCO::CTransformer*> down = ZuMakeMediaTypeTransformers(*this, m_pcoHTTP, OwnDC(subtype), "application");
    m_pcoFormUrlEncoded =
        AddPCO(CZuIdentified("X-WWW-FORM-URLENCODED", "X-FORM-URLENCODED", nullptr, formRules.m_docRef),
               ZuSingleValueRange(28432), kNoDiscrs, down, kNoTransceivers, nullptr, kNoRules, kNoExtenders);
    m_pRuleTarget = m_pcoFormUrlEncoded;
    BuildFormGrammar(formRules);
}

void CPr_HTTP::Construct()
{
    http2conn::InstallHTTP2Services();
    // The requests that HTTP/1.x answers pair with belong to one decode pass.
    ZuAddDecodePassStartHandler(&ZuHTTPForgetRequests);
    // 1: the HTTP rule table (8-bit characters, letter case ignored).
    auto rules = std::make_unique<CZuTextRuleTable>(8, 0);
    rules->m_docRef = CZuDocReference(kRFC2616, nullptr);
    // 2, 3: "HTTP" and "SSDP" with their grammars.
    AddHTTPPCO(*rules);
    AddSSDPPCO(*rules);
    // 4, 5: HTTP/2 with its header entries and frames.
    {
        CHeaderFieldDefs http2Defs;
        http2Defs.m_docRef = CZuDocReference(kRFC7540, nullptr);
        AddHTTP2PCO(*rules, http2Defs);
        BuildHTTP2Types(*rules, http2Defs);
        // 6: the service primitives; then the HTTP/2 definitions are released.
        AddHTTP2ServicePCO();
    }
    // 7 to 10: the HTTP/3 PCOs share one list of definitions, released after "HTTP/3 Content".
    {
        CHeaderFieldDefs http3Defs;
        http3Defs.m_docRef = CZuDocReference(kRFC9114, nullptr);
        AddHTTP3StreamPCO();
        BuildHTTP3StreamTypes(*rules, http3Defs);
        AddHTTP3PCO();
        BuildHTTP3Types(*rules, http3Defs);
        AddHTTP3ContentPCO();
        BuildHTTP3ContentTypes(*rules);
    }
    // 11: form content, with its own rule table.
    auto formRules = std::make_unique<CZuTextRuleTable>(8, 0);
    formRules->m_docRef = CZuDocReference(kRFC3986, nullptr);
    AddFormPCO(*formRules);
    // 12: the form rule table goes, then the HTTP rule table.
    m_pRuleTarget = nullptr;
    formRules.reset();
    rules.reset();
}

void ZuBuildHTTPDefinitions(CPr_IPFamily& ip, DWORD)
{
    auto* atc = dynamic_cast<CATCProvider*>(CZuProvider::GetCurrent());
    if (g_provider) g_earlierProviders.push_back(std::move(g_provider));
    g_provider = std::make_unique<CPr_HTTP>(ip, ZuGetQUICProvider(), ZuMIMEProvider(), atc);
    g_provider->Construct();
}

CZuDVStruct* CPr_HTTP::FindConnection(CZuDV* context, const CZuDV* source, const CZuDV* destination, BOOL create)
{
    return http2conn::FindConnection(context, source, destination, create);
}

CZuDVStruct* CPr_HTTP::HTTP2_GetConnection(CZuDV* context, BOOL any, CZuPDUNode* lowerPDUs, BOOL create)
{
    return http2conn::GetConnection(context, any, lowerPDUs, create);
}

void CPr_HTTP::HTTP2_ExtractConnection(CZuDV* context, const CArrayEx<CZuDV*>& decoded, CZuPDUNode* lowerPDUs,
                                       CZuDV* messageContext)
{
    http2conn::ExtractConnection(context, decoded, lowerPDUs, messageContext);
}

CPr_HTTP* ZuGetHTTPProvider()
{
    return g_provider.get();
}

void ZuInstallHTTPBuilder()
{
#if defined(MARLOWIN_HTTP_GRAMMAR)
    // The grammar steps that the HTTP grammar library gives.
    ZuInstallHTTPGrammarSteps();
#endif
    ZuSetNWKBuilderHook(ZuNWKBuilder::http, &ZuBuildHTTPDefinitions);
}
