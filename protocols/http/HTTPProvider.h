// The HTTP family's definitions: the builder that the network provider's construction runs last.
// It adds eight PCOs in the domain "IP" ("HTTP", "SSDP", "HTTP/2", "HTTP/2 Service",
// "HTTP/3 Stream", "HTTP/3", "HTTP/3 Content" and "X-WWW-FORM-URLENCODED") with their event
// codes, discriminators, transformers and the encoding-context groups "HTTP/2" and "HTTP/3",
// and runs the steps that fill them with their PDU types.
#pragma once

#include "protocols/http/HeaderFieldDefs.h"
#include "protocols/ip/IPFamily.h"
#include "text/text.h"

#include <memory>
#include <vector>

class CPr_QUIC;
class CPr_MIME;

class CPr_HTTP;
// The steps of the builder that the HTTP grammars give: each adds its rules to the rule table
// and registers its message types at the table's target PCO. A step that is not installed adds
// nothing.
struct CZuHTTPGrammarSteps
{
    using CStep = void (*)(CPr_HTTP& http, CZuTextRuleTable& rules);
    CStep buildBasicRules = nullptr;       // ABNF core and basic rules, URI, date and token rules
    CStep buildHeaderRules = nullptr;      // the HTTP/1.1 header-field rules
    CStep buildMessageTypes = nullptr;     // start lines, messages and the HTTP message types
    CStep buildSSDPHeaderRules = nullptr;  // "USN", "ST", "NT", "MX", "NTS", "MAN"
    CStep buildSSDPMessageTypes = nullptr; // "NOTIFY", "M-SEARCH", "200 OK"
    CStep buildFormGrammar = nullptr;      // the form-content grammar and its "Message"
};
void ZuSetHTTPGrammarSteps(const CZuHTTPGrammarSteps& steps);

class CPr_HTTP
{
public:
    // ip: the IP family (its PCOs and binders); quic: the QUIC definitions ("QUIC Frame"), or null
    // when they were not built; mime: the MIME definitions whose rule tables are still there;
    // atc: the provider with the emulator clients (the second one carries "HTTP/2 Service"), or
    // null.
    CPr_HTTP(CPr_IPFamily& ip, CPr_QUIC* quic, CPr_MIME& mime, CATCProvider* atc);
    CPr_HTTP(const CPr_HTTP&) = delete;
    CPr_HTTP& operator=(const CPr_HTTP&) = delete;
    virtual ~CPr_HTTP();

    // The whole builder, once: the eight PCOs in their order, each followed by its types.
    void Construct();

    // The PCOs, in the order of the members of the family's provider.
    CZuPCO* m_pcoHTTP = nullptr;
    CZuPCO* m_pcoHTTP2 = nullptr;
    CZuPCO* m_pcoSSDP = nullptr;
    CZuPCO* m_pcoFormUrlEncoded = nullptr;
    CZuPCO* m_pcoHTTP3 = nullptr;
    CZuPCO* m_pcoHTTP3Stream = nullptr;
    CZuPCO* m_pcoHTTP3Content = nullptr;
    CZuPCO* m_pcoHTTP2Service = nullptr;

    // The target PCO of the rule table in use: the PCO at which the grammar steps register the
    // message types they make.
    CZuPCO* m_pRuleTarget = nullptr;

    // The grammar steps (through the installed CZuHTTPGrammarSteps).
    void BuildBasicRules(CZuTextRuleTable& rules);
    void BuildHeaderRules(CZuTextRuleTable& rules);
    void BuildMessageTypes(CZuTextRuleTable& rules);
    void BuildSSDPHeaderRules(CZuTextRuleTable& rules);
    void BuildSSDPMessageTypes(CZuTextRuleTable& rules);
    void BuildFormGrammar(CZuTextRuleTable& rules);

    // The type steps of the binary PCOs, run right after each PCO is added; each registers its
    // types at the PCO in the order that decides their registered-type indexes.
    void BuildHTTP2Types(CZuTextRuleTable& rules, CHeaderFieldDefs& defs);
    void BuildHTTP2ServiceTypes();
    void BuildHTTP3StreamTypes(CZuTextRuleTable& rules, CHeaderFieldDefs& defs);
    void BuildHTTP3Types(CZuTextRuleTable& rules, CHeaderFieldDefs& defs);
    void BuildHTTP3ContentTypes(CZuTextRuleTable& rules);

    // The encoding-context groups: "HTTP/2" (flag word 3) and "HTTP/3" (flag word 19, shared by
    // "HTTP/3 Stream", "HTTP/3" and "HTTP/3 Content").
    CZuPCO::CEncocoGroupDescr* m_pHTTP2Group = nullptr;
    CZuPCO::CEncocoGroupDescr* m_pHTTP3Group = nullptr;
    // The per-direction connection records that the groups' "Connections" hold.
    CZuDTDStruct* m_pHTTP2ConnectionRecord = nullptr;
    CZuDTDStruct* m_pHTTP3ConnectionRecord = nullptr;

    // HTTP/2: the static table's indexes named with the entry texts (":method = GET") and with the
    // header names (":method"); the record's "Current MIME Headers" (published) and its
    // "Dynamic Table" (the HTTP/3 record takes it over).
    CZuDTDInteger* m_pHPACKStaticEntryType = nullptr;
    CZuDTDInteger* m_pHPACKStaticNameType = nullptr;
    CZuDTDStruct* m_pCurrentMIMEHeaders = nullptr;
    CZuDTDArray* m_pDynamicTable = nullptr;
    // HTTP/3: the QPACK static table's indexes named with the entry texts and with the names.
    CZuDTDInteger* m_pQPACKStaticEntryType = nullptr;
    CZuDTDInteger* m_pQPACKStaticNameType = nullptr;
    // The body of the service primitive "HTTP2_Data" (its headers are the primitive's "Headers").
    CMIMEBody* m_pHTTP2DataBody = nullptr;
    // The 68 HPACK header IEs in their order, for the header blocks of the frames and primitives.
    const std::vector<CHeaderFieldDef>& GetHTTP2HeaderIEs() const { return m_http2HeaderIEs; }
    // The value type of a header from its rule of the HTTP grammar (reduced to the value part,
    // carried inside an HPACK string literal, lenient); the shared HPACK string type without one.
    CZuDTD* HeaderValueType(CZuTextRuleTable& rules, const char* ruleName);
    // The header IEs of the static table, the size update and "other", appended to defs.
    void BuildHPACKHeaderIEs(CZuTextRuleTable& rules, CHeaderFieldDefs& defs);
    // The ten frame types (DATA to CONTINUATION), registered at the HTTP/2 PCO in their order.
    // The ten frame types; DATA's "Message-Body" is the HTTP/2 top-level MIME body.
    void BuildHTTP2Frames(CZuTextRuleTable& rules);

    // The length callback of the "HTTP/3" PCO: 2 with pos past one whole HTTP/3 frame of any
    // type (variable-length type and length, then the payload), 0 while it is incomplete.
    static int32_t HTTP3_FrameLength(const CZuPCO::CTransformer* transformer, const CZuBitString& data, int32_t& pos);

    // Connection tracking of the groups (see HTTP2Connections.h).
    static CZuDVStruct* FindConnection(CZuDV* context, const CZuDV* source, const CZuDV* destination, BOOL create);
    static CZuDVStruct* HTTP2_GetConnection(CZuDV* context, BOOL any, CZuPDUNode* lowerPDUs, BOOL create);
    static void HTTP2_ExtractConnection(CZuDV* context, const CArrayEx<CZuDV*>& decoded, CZuPDUNode* lowerPDUs,
                                        CZuDV* messageContext);

    CPr_IPFamily& GetIP() const { return m_ip; }
    CPr_QUIC* GetQUIC() const { return m_pQUIC; }
    CPr_MIME& GetMIME() const { return m_mime; }
    CZuDataTypeRegistry& GetRegistry() const { return m_ip.GetRegistry(); }

    // Ownership of what the steps make (the registry and the PCOs only refer to it).
    template <class T> T* Own(T* p)
    {
        m_types.emplace_back(p);
        return p;
    }
    CZuDC* OwnDC(CZuDC* dc)
    {
        m_dcs.emplace_back(dc);
        return dc;
    }
    CZuTypeDiscr* OwnDiscr(std::unique_ptr<CZuTypeDiscr> d)
    {
        m_discrs.push_back(std::move(d));
        return m_discrs.back().get();
    }
    CZuPCO::CTransformer* OwnTransformer(std::unique_ptr<CZuPCO::CTransformer> t)
    {
        m_transformers.push_back(std::move(t));
        return m_transformers.back().get();
    }

private:
    // The PCO steps.
    void AddHTTPPCO(CZuTextRuleTable& rules);
    void AddSSDPPCO(CZuTextRuleTable& rules);
    void AddHTTP2PCO(CZuTextRuleTable& rules, const CHeaderFieldDefs& defs);
    CZuDTDStruct* MakeHTTP2ConnectionRecord(CZuTextRuleTable& rules);
    CZuDTDStruct* MakeHTTP3ConnectionRecord();
    void AddHTTP2ServicePCO();
    void AddHTTP3StreamPCO();
    void AddHTTP3PCO();
    void AddHTTP3ContentPCO();
    void AddFormPCO(CZuTextRuleTable& formRules);
    CZuDTDStruct* MakeConnectionRecord();
    CZuPCO::CEncocoGroupDescr* MakeGroup(const char* id, DWORD flags, CZuDTDStruct* record,
                                         const char* description = "");
    CZuPCO::CTransformer* QUICStreamTransformer(CZuDC* streamIdMask,
                                                CZuPCO::CTransformer::CLengthCallback length = nullptr);
    CZuPCO* AddPCO(const CZuIdentified& ident, const CZuEventCodeRange& codes, const CArrayEx<CZuTypeDiscr*>& discrs,
                   const CArrayEx<CZuPCO::CTransformer*>& transformers,
                   const CArrayEx<CZuPCO::CTransceiver*>& transceivers, CZuPCO::CEncocoGroupDescr* group,
                   const CArrayEx<CZuSegRules>& rules, const CArrayEx<CZuSegStreamIdExtender>& extenders);

    CPr_IPFamily& m_ip;
    CPr_QUIC* m_pQUIC;
    CPr_MIME& m_mime;
    CATCProvider* m_pATC;
    std::vector<std::unique_ptr<CZuDTD>> m_types;
    std::vector<std::unique_ptr<CZuDC>> m_dcs;
    std::vector<std::unique_ptr<CZuTypeDiscr>> m_discrs;
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> m_transformers;
    std::vector<std::unique_ptr<CZuPCO::CTransceiver>> m_transceivers;
    std::vector<std::unique_ptr<CZuPCO::CEncocoGroupDescr>> m_groups;
    std::vector<CHeaderFieldDef> m_http2HeaderIEs;
};

// The HTTP step of the network provider's construction: builds the family once per process into
// the provider that is being constructed.
void ZuBuildHTTPDefinitions(CPr_IPFamily& ip, DWORD flags);
// The HPACK static indexes named with the header names (the header-block decoding names a static
// index through it), or null before the HTTP/2 definitions are built.
CZuDTDInteger* ZuGetHPACKStaticNameType();
void ZuSetHPACKStaticNameType(CZuDTDInteger* type);
// The HTTP definitions that the step made, or null before it.
CPr_HTTP* ZuGetHTTPProvider();
// Installs the step into the network provider's construction hooks.
void ZuInstallHTTPBuilder();
