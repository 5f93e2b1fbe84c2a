// The QUIC definitions: the PCOs "QUIC" and "QUIC Frame" of IETF QUIC (RFC 9000, version 1 and
// drafts 27 to 29) and "Google QUIC", "Google QUIC Frame" and "Google QUIC STREAM" of Google
// QUIC, above UDP (and the UDP datagrams of 'TCP/IP Control'), with their packet, frame and
// handshake-message types; CRYPTO frame data goes on, cut into TLS handshake messages, to the
// PCO "TLS Handshake" when the registry has it.
#pragma once

#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/QUICClasses.h"

#include <memory>
#include <vector>

class CPr_QUIC
{
public:
    // What a sub-builder gets: the document reference that its identifications carry, and the
    // PCO it registers at (set for the two packet builders only).
    struct CBuilderContext
    {
        CZuDocReference doc;
        CZuPCO* pPCO = nullptr;
    };

    explicit CPr_QUIC(CPr_IPFamily& ip) : m_ip(ip) {}
    CPr_QUIC(const CPr_QUIC&) = delete;
    CPr_QUIC& operator=(const CPr_QUIC&) = delete;
    virtual ~CPr_QUIC();

    // Creates the five PCOs, their transformers and types. Runs once per registry.
    void BuildDefinitions();

    void BuildIETFPacketTypes(CBuilderContext& ctx);
    void BuildIETFFrameTypes(CBuilderContext& ctx);
    void BuildGoogleHeader(CBuilderContext& ctx);
    void BuildGoogleStreamFrame(CBuilderContext& ctx);
    void BuildGoogleHandshakeMessages(const CZuDocReference& doc);

    CZuPCO* m_GoogleQUIC = nullptr;
    CZuPCO* m_GoogleQUICFrame = nullptr;
    CZuPCO* m_GoogleQUICStream = nullptr;
    CZuPCO* m_QUIC = nullptr;
    CZuPCO* m_QUICFrame = nullptr;

    // The two datagram patterns (bit tests on a UDP payload).
    CZuDC* m_pIETFPattern = nullptr;
    CZuDC* m_pGooglePattern = nullptr;

private:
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
    CZuDV* IntDef(int64_t n);
    CZuDV* StrDef(const char* text);
    CZuDTDInteger* Int(int32_t width, BOOL confined = FALSE, int32_t order = 0);
    CZuPCO::CTransformer* NewTransformer(const CZuPCO* lower, const char* sduPath, CZuDC* check, DWORD flags,
                                         CZuDC* sduDataCheck = nullptr,
                                         CZuPCO::CTransformer::CLengthCallback length = nullptr,
                                         const char* sduPath2 = nullptr);
    // The transformers from 'TCP/IP Control' and "UDP" that carry a QUIC family in "Data".
    CArrayEx<CZuPCO::CTransformer*> MakeTransportTransformers(DWORD flags, CZuDC* pattern);
    CZuPCO* AddPCO(const char* id, const CZuDocReference& doc, DWORD flags, int64_t firstCode, int64_t lastCode,
                   CZuTypeDiscr* discr, const CArrayEx<CZuPCO::CTransformer*>& transformers,
                   CZuPCO::CEncocoGroupDescr* group, const CArrayEx<CZuSegRules>& rules,
                   const CArrayEx<CZuSegStreamIdExtender>& extenders);
    CZuDTD* TagType(const char* tag);

    CPr_IPFamily& m_ip;
    std::vector<std::unique_ptr<CZuDTD>> m_types;
    std::vector<std::unique_ptr<CZuDC>> m_dcs;
    std::vector<std::unique_ptr<CZuDV>> m_defaults;
    std::vector<std::unique_ptr<CZuDTDMembered::CSizeDep>> m_sizeDeps;
    std::vector<std::unique_ptr<CZuTypeDiscr>> m_discrs;
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> m_transformers;
    CZuDTDInteger* m_pPNLength = nullptr;
    CZuDTDInteger* m_pPacketNumber = nullptr;
    CZuDTDInteger* m_pVersion = nullptr;
    CCharStrWithFixedEncodingSize* m_pSharedTag = nullptr;
};

// The QUIC step of the network provider's construction (also installs the packet encoder).
void ZuBuildQUICDefinitions(CPr_IPFamily& ip, DWORD flags);
// The QUIC provider that the step made, or null before it.
CPr_QUIC* ZuGetQUICProvider();
