#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/IPLayerBuild.h"

#include "foundation/bits/TextStyle.h"
#include "foundation/system/SystemErrors.h"
#include "foundation/text/HexText.h"
#include "foundation/trace/Trace.h"

#include <string>

namespace {

int32_t g_nNewNaming = 1;
int32_t g_nLegacyNaming = 0;
const CPr_IPFamily* g_pPublisher = nullptr;
CZuDTDStruct* g_pFullSocketAddress = nullptr;
CZuDTDInteger* g_pIPProtocolNumber = nullptr;

ZuIPSplashTextFn g_pSplash = nullptr;
std::string g_lastShown;

void ShowRegistrationProgress(const char* pcoId)
{
    const std::string id = pcoId ? pcoId : "";
    if (id == g_lastShown) return;
    g_lastShown = id;
    // The display makes its line of the id ("Loading " and the id).
    if (g_pSplash) g_pSplash(id.c_str());
}

ZuNWKBuilderFn g_builders[static_cast<int>(ZuNWKBuilder::count)] = {};

std::vector<CString> SplitPath(const char* path)
{
    std::vector<CString> steps;
    std::string rest = path;
    for (size_t dot; (dot = rest.find('.')) != std::string::npos; rest.erase(0, dot + 1))
        steps.emplace_back(rest.substr(0, dot).c_str());
    steps.emplace_back(rest.c_str());
    return steps;
}

void RunBuilder(ZuNWKBuilder which, CPr_IPFamily& ip, DWORD flags)
{
    if (ZuNWKBuilderFn fn = g_builders[static_cast<int>(which)]) fn(ip, flags);
}

} // namespace

CZuEventCodeRange ZuSingleValueRange(int64_t code)
{
    return CZuEventCodeRange(ZU_RANGE_CLOSED, code, code);
}

int32_t ZuIPNewNaming()
{
    return g_nNewNaming;
}

int32_t ZuIPLegacyNaming()
{
    return g_nLegacyNaming;
}

CZuDTDStruct* ZuGetIPFullSocketAddressType()
{
    return g_pFullSocketAddress;
}

CZuDTDInteger* ZuGetIPProtocolNumberType()
{
    return g_pIPProtocolNumber;
}

void ZuPublishIPSharedTypes(const CPr_IPFamily* ip)
{
    g_pPublisher = ip;
    g_pFullSocketAddress = ip->m_pFullSocketAddress;
    g_pIPProtocolNumber = ip->m_pIPProtocolNumber;
}

void ZuUnpublishIPSharedTypes(const CPr_IPFamily* ip)
{
    if (g_pPublisher != ip) return;
    g_pPublisher = nullptr;
    g_pFullSocketAddress = nullptr;
    g_pIPProtocolNumber = nullptr;
}

void ZuSetIPSplashTextHook(ZuIPSplashTextFn fn)
{
    g_pSplash = fn;
}

CPr_IPFamily::CPr_IPFamily(CZuDataTypeRegistry& registry) : m_registry(registry) {}

CPr_IPFamily::~CPr_IPFamily()
{
    ZuUnpublishIPSharedTypes(this);
    ZuUnpublishIPHeaderTypes(this);
}

void CPr_IPFamily::ClearHandles()
{
    for (CZuPCO** p : {&m_pEthernet, &m_pMPLS,          &m_pVLAN,         &m_pLLC,        &m_pNullLoopback, &m_pEncIP,
                       &m_pSLL,      &m_pCiscoMetaData, &m_pIPv4,         &m_pIPv6,       &m_pAH,           &m_pESP,
                       &m_pUDP,      &m_pTCP,           &m_pTCPIPControl, &m_pDNSService, &m_pTLS10,        &m_pTLS11,
                       &m_pTLS12,    &m_pTLSHandshake,  &m_pEAPoL,        &m_pEAP})
        *p = nullptr;
    m_pTLSGroup = nullptr;
    m_pTLSClientExtensions = nullptr;
    m_pTLSServerExtensions = nullptr;
    m_segStreamIdExtenders.RemoveAll();
}

CZuPCO::CTransformer* CPr_IPFamily::NewTransformer(const CZuPCO* lower, const char* sduPath, CZuDC* check, DWORD flags)
{
    m_transformers.push_back(
        std::make_unique<CZuPCO::CTransformer>(lower, CZuValPath(sduPath), check, flags, CArrayEx<CZuValPath>(),
                                               CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr,
                                               nullptr, nullptr, nullptr, nullptr, CZuBitString(), nullptr));
    return m_transformers.back().get();
}

CArrayEx<CZuPCO::CTransformer*>& CPr_IPFamily::MakeEtherTypeTransformers(CArrayEx<CZuPCO::CTransformer*>& out,
                                                                         CZuDC* constraint, DWORD flags)
{
    struct CLink
    {
        const CZuPCO* pco;
        const char* typePath;
        const char* sdu;
        DWORD flags;
    };
    const CLink links[] = {
        {m_pEthernet, "Type", "Data", flags | kEthernetBindFlag},
        {m_pVLAN, "Type", "Data", flags},
        {m_pSLL, "Protocol", "Data", flags},
        {m_pLLC, "SNAP.PID", "Payload", flags},
        {m_pCiscoMetaData, "Type", "Data", flags},
    };
    // Every transformer of one call refers to the same given constraint.
    std::shared_ptr<CZuDC> shared(constraint, [](CZuDC*) {});
    CArrayEx<CZuPCO::CTransformer*> made;
    for (const CLink& l : links) {
        if (!l.pco) continue;
        CZuDCInnerMultiple::CComponents comps(1); // the other members are not constrained
        comps.AddPath(SplitPath(l.typePath), shared);
        CZuDC* check = OwnDC(new CZuDCInnerMultiple(comps));
        made.Add(NewTransformer(l.pco, l.sdu, check, l.flags));
    }
    out.Copy(made);
    return out;
}

CArrayEx<CZuPCO::CTransformer*>& CPr_IPFamily::MakeEtherTypeTransformers(CArrayEx<CZuPCO::CTransformer*>& out,
                                                                         int64_t etherType, DWORD flags)
{
    return MakeEtherTypeTransformers(out, OwnDC(new CZuDCInteger(etherType)), flags);
}

void ZuShowIPRegistrationProgress(const char* pcoId)
{
    ShowRegistrationProgress(pcoId);
}

void CPr_IPFamily::ConstructIPFamily(CPr_IPFamily& ip, DWORD)
{
    // 1: a known start; the naming of every later step.
    ip.ClearHandles();
    g_nNewNaming = ZuIsLowercaseTextStyle() ? 1 : 0;
    g_nLegacyNaming = g_nNewNaming ? 0 : 1;
    g_lastShown.clear();
    ZuSetRegistrationProgressHook(&ShowRegistrationProgress);

    ip.BuildSharedTypes();    // 2
    ip.BuildEthernet();       // 3
    ip.BuildMPLS();           // 4
    ip.BuildVLAN();           // 5
    ip.BuildLLC();            // 6
    ip.BuildNullLoopback();   // 7
    ip.BuildEncIP();          // 8
    ip.BuildSLL();            // 9
    ip.BuildCiscoMetaData();  // 10
    ZuFillSocketErrorNames(); // 11
    ip.BuildIPv4();           // 12
    ip.BuildIPv6();           // 13
    ip.BuildAH();             // 14
    ip.BuildESP();            // 15
    ip.BuildUDP();            // 16
    ip.BuildIPv4Frame();      // 17: the headers of the IP layer, then TCP
    ip.BuildIPv6Frame();
    ZuPublishIPHeaderTypes(&ip);
    ip.BuildUDPFrame();
    ip.BuildTCP();
    ip.BuildTCPIPControl(); // 18
    ZuPublishIPHeaderTypes(&ip);
    ip.BuildIPInIP(); // 19

    ip.BuildDNSService();                                                          // 20
    ip.BuildTLSRecordLayers();                                                     // 21
    ip.BuildTLSHandshake(ip.MakeTLSHandshakeTransformers(), ip.m_pTLSCipherSuite); // 22
    ip.BuildTLSHandshakeMessages(ip.m_pTLSCipherSuite, ip.m_pTLSCompressionMethod);
    ip.BuildEAPoL(); // 23
    ip.BuildEAP();   // 24: last, with the bindings of the three TLS record layers above it

    ZuSetRegistrationProgressHook(nullptr);
}

// Hooks of the network provider.

void ZuSetNWKBuilderHook(ZuNWKBuilder which, ZuNWKBuilderFn fn)
{
    const int i = static_cast<int>(which);
    if (i >= 0 && i < static_cast<int>(ZuNWKBuilder::count)) g_builders[i] = fn;
}

CPr_NWK::CPr_NWK() : m_pIP(std::make_unique<CPr_IPFamily>(GetRegistry())) {}

CPr_NWK::~CPr_NWK() = default;

void CPr_NWK::SetMultiThreaded(BOOL on, BOOL flag)
{
    CATCProvider::SetMultiThreaded(on, flag);
}

void CPr_NWK::SetDNSPCOs(CZuPCO* dns, CZuPCO* mdns, CZuPCO* statefulDNS, CZuPCO* llmnr)
{
    m_pDNSPCOs[0] = dns;
    m_pDNSPCOs[1] = mdns;
    m_pDNSPCOs[2] = statefulDNS;
    m_pDNSPCOs[3] = llmnr;
}

void CPr_NWK::PerformConstruction(DWORD flags, const CSockAddr& addr1, const CSockAddr& addr2)
{
    ZuTrace("CPr_NWK::PerformConstruction");
    ZuSetTextStyle((flags & flagLowerCaseText) ? 1 : 0);
    ZuLowercaseHexDigits = ZuIsLowercaseTextStyle() ? TRUE : FALSE;
    CreateDataIfaceClients(addr1, addr2);

    RunBuilder(ZuNWKBuilder::emulatorDataLinks, *m_pIP, flags);
    CPr_IPFamily::ConstructIPFamily(*m_pIP, flags);
    RunBuilder(ZuNWKBuilder::mime, *m_pIP, flags);
    if (flags & flagFirstFamiliesOnly) {
        // Only the first families; the MIME rule tables stay.
        RunBuilder(ZuNWKBuilder::hidePCOs, *m_pIP, flags);
        return;
    }
    RunBuilder(ZuNWKBuilder::quic, *m_pIP, flags);
    RunBuilder(ZuNWKBuilder::dns, *m_pIP, flags);
    RunBuilder(ZuNWKBuilder::ntp, *m_pIP, flags);
    RunBuilder(ZuNWKBuilder::http, *m_pIP, flags);
    RunBuilder(ZuNWKBuilder::freeMIMERules, *m_pIP, flags);
    RunBuilder(ZuNWKBuilder::hidePCOs, *m_pIP, flags);
    CZuDataTypeRegistry& reg = GetRegistry();
    const char* const dnsIds[4] = {"DNS", "mDNS", "StatefulDNS", "LLMNR"};
    for (int i = 0; i < 4; ++i)
        if (!m_pDNSPCOs[i]) m_pDNSPCOs[i] = reg.FindPCO(dnsIds[i]);
    if (!m_pNTPPCO) m_pNTPPCO = reg.FindPCO("NTP");
    PrunePCOs(flags);
}

bool CPr_NWK::IsControlPCO(const CZuPCO* pco) const
{
    return pco && (pco == m_pIP->m_pTCPIPControl || pco == m_pIP->m_pDNSService);
}

bool CPr_NWK::IsDirectTransceiver(const CZuPCO::CTransceiver* t, DWORD flags) const
{
    const CZuPCO* iface = t->GetDataIface();
    if (flags & flagNoDataIfaceDirect) return iface == nullptr;
    // Without 0x100 a transceiver is direct unless it works through the first emulator client.
    if (!iface) return true;
    const auto* emulated = dynamic_cast<const CAtZuTransceiverBase*>(t);
    return !emulated || !GetFirstClient() || emulated->GetClient() != GetFirstClient();
}

void CPr_NWK::PrunePCOs(DWORD flags)
{
    if (!(flags & (flagPrune1 | flagPrune4))) return;
    CZuDataTypeRegistry& reg = GetRegistry();
    CArrayEx<CZuPCO*> doomed;
    auto collect = [&doomed](CZuPCO* p) {
        for (CZuPCO* d : doomed)
            if (d == p) return;
        doomed.Add(p);
    };
    auto isDNS = [this](const CZuPCO* p) {
        for (const CZuPCO* d : m_pDNSPCOs)
            if (d && d == p) return true;
        return false;
    };
    const int32_t count = reg.GetPCOCount();
    for (int32_t i = 0; i < count; ++i) {
        CZuPCO* p = reg.GetPCO(i);
        if (p->GetFlags() & CZuPCO::flagKeepOnPruning) continue;
        const bool overEntry = !p->GetBottomPCOs().IsEmpty();
        if (flags & flagPrune1) {
            if (overEntry) continue;
            if (IsControlPCO(p))
                reg.HidePCO(p);
            else
                collect(p);
            continue;
        }
        bool direct = false;
        for (const CZuPCO* q : p->GetPCOsWithTransceivers()) {
            for (const CZuPCO::CTransceiver* t : q->GetTransceivers())
                if (IsDirectTransceiver(t, flags)) {
                    direct = true;
                    break;
                }
            if (direct) break;
        }
        if (direct) {
            bool keep = true;
            if (flags & flagDNSOnly)
                keep = isDNS(p) || IsControlPCO(p);
            else if (flags & flagNTPOnly)
                keep = (m_pNTPPCO && p == m_pNTPPCO) || IsControlPCO(p);
            if (!keep) reg.HidePCO(p);
        } else if (overEntry || IsControlPCO(p)) {
            reg.HidePCO(p);
        } else {
            collect(p);
        }
    }
    for (CZuPCO* p : doomed)
        reg.RemovePCO(p);
}
