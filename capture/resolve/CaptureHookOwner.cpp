#include "capture/resolve/CaptureHookOwner.h"

#include "capture/tls/TLSKeyLog.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/ProviderState.h"

namespace {

const CPr_IPFamily* CurrentFamily()
{
    auto* nwk = dynamic_cast<CPr_NWK*>(CZuProvider::GetCurrent());
    return nwk ? &nwk->GetIP() : nullptr;
}

// Correlation switch bits that make a UDP or TCP payload run the call expiry.
constexpr uint32_t kExpiryUDPBits = 0x48;
constexpr uint32_t kExpiryTCPBits = 0x200;

} // namespace

const CPr_IPFamily* ZuCurrentIPFamily()
{
    return CurrentFamily();
}

int32_t PortProtocolToDecoderCode(int32_t ipProtocol)
{
    switch (ipProtocol) {
    case IPP_SIGTRAN_OBSOLETE: return kDecoderCodeSIGTRAN;
    case IPP_ALL_PACKETS: return kDecoderCodeNone;
    case IPP_DNS: return kDecoderCodeDNS;
    case IPP_NTP: return kDecoderCodeNTP;
    case IPP_MDNS: return kDecoderCodeMDNS;
    case IPP_STATEFUL_DNS: return kDecoderCodeStatefulDNS;
    case IPP_TCP_DNS_OBSOLETE: return kDecoderCodeDNS;
    case IPP_LLMNR: return kDecoderCodeLLMNR;
    default: return 0;
    }
}

bool IsPortProtocolDecodable(int32_t ipProtocol)
{
    return PortProtocolToDecoderCode(ipProtocol) != 0;
}

CZuPCO* DecoderCodePCO(int32_t code, const CZuDataTypeRegistry* registry)
{
    const char* id = nullptr;
    switch (code) {
    case kDecoderCodeHTTP: id = "HTTP"; break;
    case kDecoderCodeDNS: id = "DNS"; break;
    case kDecoderCodeMDNS: id = "mDNS"; break;
    case kDecoderCodeStatefulDNS: id = "StatefulDNS"; break;
    case kDecoderCodeLLMNR: id = "LLMNR"; break;
    case kDecoderCodeNTP: id = "NTP"; break;
    default: return nullptr;
    }
    if (!registry) registry = ZuGetCurrentRegistry();
    return registry ? registry->FindPCO(id) : nullptr;
}

CArrayEx<CZuPCO*> DecoderCodePCOs(int32_t code, const CZuDataTypeRegistry* registry)
{
    CArrayEx<CZuPCO*> pcos;
    if (CZuPCO* pco = DecoderCodePCO(code, registry)) pcos.Add(pco);
    return pcos;
}

CZuPCO* GetCaptureStartPCO(int32_t linkType, const BYTE* frame, int32_t length, const CPr_IPFamily* family,
                           int32_t* bitOffset)
{
    if (bitOffset) *bitOffset = 0;
    if (!family) family = CurrentFamily();
    if (!family) return nullptr;
    switch (linkType) {
    case kLinkEthernet: return family->m_pEthernet;
    case kLinkRawIP: return length > 0 && frame && (frame[0] >> 4) == 6 ? family->m_pIPv6 : family->m_pIPv4;
    case kLinkSLL: return family->m_pSLL;
    case kLinkIPv4: return family->m_pIPv4;
    case kLinkIPv6: return family->m_pIPv6;
    case kLinkSLL2: {
        if (!frame || length < kSLL2HeaderLength) return nullptr;
        const int protocol = (frame[0] << 8) | frame[1];
        CZuPCO* pco = protocol == 0x0800 ? family->m_pIPv4 : protocol == 0x86DD ? family->m_pIPv6 : nullptr;
        if (pco && bitOffset) *bitOffset = kSLL2HeaderLength * 8;
        return pco;
    }
    default: return nullptr;
    }
}

int32_t CCaptureResolveContext::ChooseDecoderCode(int32_t storedCode, CCaptureParserHost* parser,
                                                  const CIPHookData* hookData, bool& tls) const
{
    tls = false;
    CCaptureHookOwner* owner = parser ? parser->GetHookOwner() : nullptr;
    if (!owner || !owner->IsEnabled() || !hookData) return storedCode;
    const int32_t ipProtocol = hookData->m_nIPProtocol;
    int transport = ZuIPTransportFromIPProto(ipProtocol);
    int32_t code = kDecoderCodeNone;
    const int32_t src = hookData->m_nSrcPort;
    const int32_t dst = hookData->m_nDstPort;
    const bool portsKnown = src != -1 && dst != -1;
    if ((ipProtocol == 6 || ipProtocol == 17 || ipProtocol == 132) && portsKnown) {
        const int32_t protocol = ZuFindIPProtocol(owner->GetPortMaps(), transport, src, dst);
        code = PortProtocolToDecoderCode(protocol);
        tls = transport == IPT_TLS;
        if (code != 0 && code != kDecoderCodeNone) return code;
    }
    if (!parser->IsSequentialPass()) return storedCode;
    if (!portsKnown) return code;
    const uint32_t correlation = owner->GetCorrelationFlags();
    const bool udp = ipProtocol == 17 && (correlation & kExpiryUDPBits);
    const bool tcp = ipProtocol == 6 && (correlation & kExpiryTCPBits);
    if (!udp && !tcp) return code;
    // TCP payloads may have been answered by the TLS table: the expiry looks at the TCP map.
    if (owner->GetPortMaps()[udp ? IPT_UDP : IPT_TCP].GetCount() == 0) return code;
    parser->ExpireCalls(timeStamp);
    return code;
}

CCaptureHookOwner::CCaptureHookOwner(const CPr_IPFamily* family)
    : m_pFamily(family ? family : CurrentFamily()), m_transportResolver(m_pFamily),
      m_pOwnHookData(std::make_unique<CIPHookData>(m_pFamily))
{
}

CCaptureHookOwner::~CCaptureHookOwner()
{
    DeleteThreadHookData();
}

void CCaptureHookOwner::Disable()
{
    m_bEnabled = 0;
    m_resolvers.clear();
}

void CCaptureHookOwner::Configure(const CDecodingSettings& settings, const IPPortMapSet& portMaps, CZuEncoco* encoco,
                                  bool multiThreaded, const pcapng_secrets_entry* secrets, uint32_t secretsCount)
{
    m_bEnabled = 0;
    m_resolvers.clear();
    m_portMaps = portMaps;
    m_dwCorrelation = settings.m_LimitMask;
    m_bEnabled = 1;
    if (m_pFamily) {
        if (m_pFamily->m_pUDP) m_resolvers[m_pFamily->m_pUDP] = &m_transportResolver;
        if (m_pFamily->m_pTCP) m_resolvers[m_pFamily->m_pTCP] = &m_transportResolver;
    }
    LoadTLSKeyList(encoco, settings.m_KeyLogFile.GetString(), secrets, secretsCount);
    m_threadLock.Enable(multiThreaded ? TRUE : FALSE);
    if (m_threadRegistry.GetCount() == 0) m_threadRegistry.InitHashTable(1000);
}

void CCaptureHookOwner::DeleteThreadHookData()
{
    CZuSRWLockExclusive guard(&m_threadLock);
    POSITION pos = m_threadRegistry.GetStartPosition();
    while (pos) {
        CIPHookData* data = nullptr;
        int32_t unused = 0;
        m_threadRegistry.GetNextAssoc(pos, data, unused);
        delete data;
    }
    m_threadRegistry.RemoveAll();
}

CIPHookData* CCaptureHookOwner::NewThreadHookData()
{
    auto data = std::make_unique<CIPHookData>(m_pFamily);
    CZuSRWLockExclusive guard(&m_threadLock);
    m_threadRegistry.SetAt(data.get(), 0);
    return data.release();
}

int32_t CCaptureHookOwner::CTransportResolver::Select(void* context, const CZuPCO*, CZuPDUNode*, CZuTree<CEventList>*,
                                                      CArrayEx<CZuPCO*>& allowed)
{
    auto* ctx = static_cast<CCaptureResolveContext*>(context);
    if (!ctx) return 0;
    bool tls = false;
    const int32_t code = ctx->ChooseDecoderCode(ctx->nStoredCode, ctx->pParser, ctx->pHookData, tls);
    ctx->nDecoderCode = code & 0xFF;
    if (tls && m_pFamily) {
        for (CZuPCO* pco : {m_pFamily->m_pTLS10, m_pFamily->m_pTLS11, m_pFamily->m_pTLS12})
            if (pco) allowed.Add(pco);
    } else {
        if (CZuPCO* pco = DecoderCodePCO(code, m_pFamily ? &m_pFamily->GetRegistry() : nullptr)) allowed.Add(pco);
    }
    // No candidate (a port pair the map does not answer): the provider chooses by its own
    // discriminators.
    return allowed.IsEmpty() ? 0 : 1;
}
