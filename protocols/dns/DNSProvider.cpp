#include "protocols/dns/DNSProvider.h"

#include "datatypes/records/IORecords.h"
#include "protocols/dns/StatefulDNSTypeDiscr.h"
#include "protocols/dns/StreamQRDiscr.h"

#include <mutex>

namespace {

const CArrayEx<CZuPCO::CTransceiver*> kNoTransceivers;
const CArrayEx<CZuPCO::CEventSet*> kNoEventSets;
const CArrayEx<CZuPCO::CPrimitiveMap> kNoMaps;
const CArrayEx<CZuSegRules> kNoRules;
const CArrayEx<CZuSegStreamIdExtender> kNoExtenders;

struct CNamed
{
    int64_t value;
    const char* id;
    const char* description = nullptr;
};

// The named values of the DNSSEC algorithm type; the others are not permitted.
const CNamed kDNSSECAlgorithms[] = {
    {0, "reserved"},
    {1, "RSA/MD5", "NOT RECOMMENDED"},
    {2, "Diffie-Hellman"},
    {3, "DSA/SHA-1"},
    {4, "Elliptic Curve"},
    {5, "RSA/SHA-1", "MANDATORY"},
    {6, "DSA + NSEC3/SHA1"},
    {7, "RSA/SHA1 + NSEC3/SHA1"},
    {8, "RSA/SHA-256"},
    {10, "RSA/SHA-512"},
    {12, "GOST R 34.10-2001"},
    {13, "ECDSA Curve P-256 with SHA-256"},
    {14, "ECDSA Curve P-384 with SHA-384"},
    {15, "Ed25519"},
    {16, "Ed448"},
    {157, "HMAC/MD5"},
    {252, "Indirect"},
    {253, "Private"},
    {254, "Private"},
    {255, "reserved range"},
};

// The PCOs that are being built show their registrations on the start-up display.
class CProgressScope
{
public:
    CProgressScope() { ZuSetRegistrationProgressHook(&ZuShowIPRegistrationProgress); }
    ~CProgressScope() { ZuSetRegistrationProgressHook(nullptr); }
    CProgressScope(const CProgressScope&) = delete;
    CProgressScope& operator=(const CProgressScope&) = delete;
};

std::mutex g_providersLock;
std::vector<std::unique_ptr<CPr_DNS>> g_providers;
CPr_NWK* g_pNetworkProvider = nullptr;

} // namespace

CPr_DNS::~CPr_DNS() = default;

CZuDTDInteger* CPr_DNS::Int(int32_t width, BOOL confined, BOOL isUnsigned)
{
    return Own(new CZuDTDInteger(confined, width, isUnsigned, 0));
}

CDNSDomainName* CPr_DNS::Name(const CPass& pass)
{
    return Own(new CDNSDomainName(1, 1, pass.nLabelLimit, 1, pass.nRestrictAlphabet));
}

void CPr_DNS::PerformConstruction()
{
    CProgressScope progress;
    BuildPCOs();        // 1 to 4
    BuildSharedTypes(); // 6 and 8
    BuildHeaderTypes(); // 7
    BuildRecordClass(); // 9
    for (const CPass& pass : {PassA(), PassB()}) {
        (pass.pSet == m_pDNSSet ? m_pDNSEDNSOptions : m_pMDNSEDNSOptions) = BuildEDNSOptions(pass);
        (pass.pSet == m_pDNSSet ? m_pDNSSVCBParams : m_pMDNSSVCBParams) = BuildSVCBParams(pass);
        BuildBaseRecordTypes(pass); // 10 and 11
        BuildRecordTypesRPToKEY(pass);
        BuildRecordTypesPXToIPSECKEY(pass);
        BuildRecordTypesRRSIGToHTTPS(pass);
        BuildRecordTypesSPFToDLV(pass);
        pass.pSet->AddExtMarker(CZuIdentified(""));
    }
    AttachTypeNames(m_pDNSTypeType, m_pDNSSet); // 12
    AttachTypeNames(m_pMDNSTypeType, m_pMDNSSet);
    BuildClassTypes(); // 13
    BuildMessages();   // 14
    BuildDSOMessages();
}

void CPr_DNS::BuildPCOs()
{
    CZuDataTypeRegistry& reg = m_ip.GetRegistry();
    // "QR" at bit 16 of a datagram; a stream form's is read behind its length (bit 32).
    auto qr = [this](int32_t bit) {
        if (bit == 32)
            m_discrs.push_back(ZuMakeDNSStreamQRDiscr());
        else
            m_discrs.push_back(std::make_unique<CZuTypeDiscrBySubval>(
                CZuValPath("QR"), bit, CArrayEx<CZuValPath>(), CArrayEx<int64_t>(), nullptr, 0, CArrayEx<int64_t>()));
        return m_discrs.back().get();
    };
    // Datagram forms are variant 0 and stream forms variant 1: a UDP datagram is never tried as a
    // stream form, nor a stream cut as a datagram form.
    auto datagramAndStream = [this]() {
        CArrayEx<CZuPCO::CTransformer*> datagram, stream, all;
        m_ip.MakeTransportTransformers(datagram, 0, nullptr, 0, 2);
        m_ip.MakeStreamTransformers(stream, &CPr_DNS::TCP_GetMsgLen, 0, nullptr, TRUE, 1, 2);
        for (CZuPCO::CTransformer* t : datagram)
            all.Add(t);
        for (CZuPCO::CTransformer* t : stream)
            all.Add(t);
        return all;
    };
    auto add = [&](const char* id, const char* alias, const char* doc, int64_t low, int64_t high,
                   const CArrayEx<CZuTypeDiscr*>& discrs, const CArrayEx<CZuPCO::CTransformer*>& down) {
        return reg.AddPCO("IP", CZuIdentified(id, alias, "", CZuDocReference(doc, "")), 0,
                          CZuEventCodeRange(ZU_RANGE_CLOSED, low, high), discrs, down, kNoTransceivers, kNoEventSets,
                          kNoMaps, nullptr, kNoRules, kNoExtenders);
    };

    CArrayEx<CZuTypeDiscr*> dnsDiscrs;
    dnsDiscrs.Add(qr(16));
    dnsDiscrs.Add(qr(32));
    m_pDNS = add("DNS", "Domain Name Service", "RFC 1035", 11152, 11155, dnsDiscrs, datagramAndStream());

    CArrayEx<CZuTypeDiscr*> mdnsDiscrs;
    mdnsDiscrs.Add(qr(16));
    CArrayEx<CZuPCO::CTransformer*> datagram;
    m_ip.MakeTransportTransformers(datagram, 0, nullptr, -1, 0);
    m_pMDNS = add("mDNS", "Multicast Domain Name Service", "RFC 6762", 2876, 2878, mdnsDiscrs, datagram);

    m_discrs.push_back(std::make_unique<CStatefulDNSTypeDiscr>());
    CArrayEx<CZuTypeDiscr*> dsoDiscrs;
    dsoDiscrs.Add(m_discrs.back().get());
    CArrayEx<CZuPCO::CTransformer*> stream;
    m_ip.MakeStreamTransformers(stream, &CPr_DNS::DSO_GetMsgLen, 0, nullptr, TRUE, -1, 0);
    m_pStatefulDNS = add("StatefulDNS", "DNS Push Notifications", "RFC 8765", 8270, 8277, dsoDiscrs, stream);

    CArrayEx<CZuTypeDiscr*> llmnrDiscrs;
    llmnrDiscrs.Add(qr(16));
    llmnrDiscrs.Add(qr(32));
    m_pLLMNR =
        add("LLMNR", "Link-Local Multicast Name Resolution", "RFC 4795", 8279, 8282, llmnrDiscrs, datagramAndStream());
}

void CPr_DNS::BuildSharedTypes()
{
    // DNS character-string: an 8-bit length and that many characters.
    m_pCharString = Own(new CZuDTDStruct());
    m_pCharString->AddMbr(CZuIdentified("Length"), Int(8), FALSE, nullptr);
    m_sizeDeps.push_back(std::make_unique<CZuDTDMembered::CSizeDepLinear>(1, 1, 0));
    m_pCharString->AddSizedMbr(CZuIdentified("Data"), CZuDTDCharStr::Default(), "Length", m_sizeDeps.back().get());

    m_pDNSSECAlgorithm = Int(8, TRUE);
    for (const CNamed& a : kDNSSECAlgorithms)
        m_pDNSSECAlgorithm->AddNamedVal(a.value, CZuIdentified(a.id, nullptr, a.description));
}

void CPr_DNS::BuildRecordClass()
{
    m_pTypeField = std::make_unique<CZuDTDInteger>(FALSE, 16, TRUE, 0);
    m_pRecordClass = Own(new CZuIOClass(CZuIdentified("")));
    m_pRecordClass->AddField(CZuIdentified("TYPE"), Own(new CZuIOCFTFixedTypeValue(m_pTypeField.get())), 0, 1);
    m_pRecordClass->AddField(CZuIdentified("RDATA"), CZuIOCFTType::Default(), 0, 0);
    m_pDNSSet = new CZuIOSet(m_pRecordClass, "");
    m_sets.emplace_back(m_pDNSSet);
    m_pMDNSSet = new CZuIOSet(m_pRecordClass, "");
    m_sets.emplace_back(m_pMDNSSet);
    for (CZuDTDInteger** typeType : {&m_pDNSTypeType, &m_pMDNSTypeType}) {
        std::unique_ptr<CZuDTD> t = m_pRecordClass->MakeFieldRefDTD("TYPE");
        auto* integer = dynamic_cast<CZuDTDInteger*>(t.get());
        if (!integer) AfxThrowInvalidArgException();
        t.release();
        *typeType = Own(integer);
    }
}

void CPr_DNS::AddRecordType(const CPass& pass, int64_t code, const CZuIdentified& ident, CZuDTD* rdata)
{
    auto object = std::make_unique<CZuIO>(m_pRecordClass, ident);
    object->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(code, nullptr), 0));
    object->SetCell(1, std::make_unique<CZuIOCFVType>(rdata, ident));
    pass.pSet->AddRecord(std::move(object));
}

CZuDTD* CPr_DNS::MakeRDATAType(CZuIOSet* set)
{
    std::unique_ptr<CZuDTD> data = m_pRecordClass->MakeFieldRefDTD("RDATA");
    for (int32_t i = data->GetCount() - 1; i >= 0; --i)
        if (auto* rel = dynamic_cast<CZuDCComponentRelation*>(data->GetAt(i))) {
            rel->AddSet(set, "TYPE");
            break;
        }
    return Own(data.release());
}

void CPr_DNS::AttachTypeNames(CZuDTDInteger* typeType, CZuIOSet* set)
{
    for (int32_t i = typeType->GetCount() - 1; i >= 0; --i)
        if (auto* table = dynamic_cast<CZuDCSimpleTable*>(typeType->GetAt(i))) {
            table->AddSet(set);
            break;
        }
    const struct
    {
        int64_t low, high;
        const char* id;
    } ranges[] = {
        {66, 98, "Unassigned range"},         {110, 248, "Unassigned range 2"}, {261, 32767, "Unassigned range 3"},
        {32770, 65279, "Unassigned range 4"}, {65280, 65534, "Private use"},
    };
    for (const auto& r : ranges)
        typeType->AddNamedRange(CZuRangeInt(r.low, r.high), CZuIdentified(r.id));
    typeType->AddNamedVal(65535, CZuIdentified("Reserved"));
}

void CPr_DNS::BuildClassTypes()
{
    const CNamed classes[] = {{1, "Internet"}, {2, "CSNET"}, {3, "CHAOS"}, {4, "Hesiod"}};
    m_pClass = Int(16);
    m_pMDNSClass = Int(8);
    for (CZuDTDInteger* t : {m_pClass, m_pMDNSClass})
        for (const CNamed& c : classes)
            t->AddNamedVal(c.value, CZuIdentified(c.id));
    auto withAny = [this](const CZuDTDInteger* src) {
        std::unique_ptr<CZuDTD> copy = src->Clone(FALSE);
        auto* integer = dynamic_cast<CZuDTDInteger*>(copy.get());
        if (!integer) AfxThrowInvalidArgException();
        copy.release();
        Own(integer)->AddNamedVal(255, CZuIdentified("Any Class"));
        return integer;
    };
    m_pQClass = withAny(m_pClass);
    m_pMDNSQClass = withAny(m_pMDNSClass);
}

// The step of the network provider.

void ZuBuildDNSDefinitions(CPr_IPFamily& ip, DWORD)
{
    auto provider = std::make_unique<CPr_DNS>(ip);
    provider->PerformConstruction();
    CPr_DNS* made = provider.get();
    CPr_NWK* nwk = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_providersLock);
        g_providers.push_back(std::move(provider));
        nwk = g_pNetworkProvider;
    }
    if (nwk && &nwk->GetIP() == &ip) nwk->SetDNSPCOs(made->m_pDNS, made->m_pMDNS, made->m_pStatefulDNS, made->m_pLLMNR);
}

void ZuInstallDNSBuilder(CPr_NWK* provider)
{
    {
        std::lock_guard<std::mutex> lock(g_providersLock);
        g_pNetworkProvider = provider;
    }
    ZuSetNWKBuilderHook(ZuNWKBuilder::dns, &ZuBuildDNSDefinitions);
}

CPr_DNS* ZuGetDNSProvider()
{
    std::lock_guard<std::mutex> lock(g_providersLock);
    return g_providers.empty() ? nullptr : g_providers.back().get();
}
