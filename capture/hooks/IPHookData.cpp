#include "capture/hooks/IPHookData.h"

#include "fieldtypes/ip/IPFamilyTypes.h"
#include "protocols/ip/IPFamily.h"

CIPHookData::CIPHookData(const CPr_IPFamily* family) : m_pFamily(family)
{
    Build();
    Reset();
}

CIPHookData::CIPHookData(const CIPHookData& other) : m_pFamily(other.m_pFamily)
{
    Build();
    Reset();
}

CIPHookData::~CIPHookData() = default;

void CIPHookData::Build()
{
    const auto own = [this](std::unique_ptr<CZuPCO::CHook> h) {
        m_ownedHooks.push_back(std::move(h));
        return m_ownedHooks.back().get();
    };
    using Int = CZuPCO::CHookInt<int32_t>;
    const CZuPCO::CHook* v4Protocol = own(std::make_unique<Int>(CZuValPath("Protocol"), &m_nIPProtocol));
    const CZuPCO::CHook* v4Length = own(std::make_unique<Int>(CZuValPath("Total Length"), &m_nIPLength));
    const CZuPCO::CHook* v6Protocol = own(std::make_unique<CIPv6LastNextHeaderHook>(&m_nIPProtocol));
    const CZuPCO::CHook* v6Length = own(std::make_unique<Int>(CZuValPath("Payload Length"), &m_nIPLength));
    // One address pair for IPv4 and IPv6, one port pair for TCP and UDP: the header decoded last
    // wins.
    const CZuPCO::CHook* src =
        own(std::make_unique<CZuPCO::CHookOctetStr>(CZuValPath("Source Address"), &m_srcAddress, &m_srcPos));
    const CZuPCO::CHook* dst =
        own(std::make_unique<CZuPCO::CHookOctetStr>(CZuValPath("Destination Address"), &m_dstAddress, &m_dstPos));
    const CZuPCO::CHook* srcPort = own(std::make_unique<Int>(CZuValPath("Source Port"), &m_nSrcPort));
    const CZuPCO::CHook* dstPort = own(std::make_unique<Int>(CZuValPath("Destination Port"), &m_nDstPort));
    // The Ethernet addresses are named as the family's naming names them.
    const bool newNaming = ZuIPNewNaming() != 0;
    const CZuPCO::CHook* srcName =
        own(std::make_unique<CZuPCO::CHookOctetStrAsStr>(CZuValPath(newNaming ? "Source" : "Src"), &m_strSrcName));
    const CZuPCO::CHook* dstName =
        own(std::make_unique<CZuPCO::CHookOctetStrAsStr>(CZuValPath(newNaming ? "Destination" : "Dst"), &m_strDstName));
    const CZuPCO::CHook* espNext = own(std::make_unique<Int>(CZuValPath("Trailer", "Next Header"), &m_nIPProtocol));
    // An Authentication Header names the protocol behind it as ESP's trailer does: a transport
    // carried under AH is chosen by its own number, as it is without AH.
    const CZuPCO::CHook* ahNext = own(std::make_unique<Int>(CZuValPath("Next Header"), &m_nIPProtocol));
    // The DNS "ID" tells concurrent queries on one address pair apart in the call correlation.
    const CZuPCO::CHook* dnsId = own(std::make_unique<Int>(CZuValPath("ID"), &m_nIdentifier));
    if (!m_pFamily) return;
    const CPr_IPFamily& f = *m_pFamily;
    m_hooks = CZuProvider::CHooks{
        {f.m_pEthernet, CZuPCO::CHooks(srcName, dstName)},
        {f.m_pIPv4, CZuPCO::CHooks(v4Protocol, v4Length, src, dst)},
        {f.m_pIPv6, CZuPCO::CHooks(v6Protocol, v6Length, src, dst)},
        {f.m_pTCP, CZuPCO::CHooks(srcPort, dstPort)},
        {f.m_pUDP, CZuPCO::CHooks(srcPort, dstPort)},
        {f.m_pESP, CZuPCO::CHooks(espNext)},
        {f.m_pAH, CZuPCO::CHooks(ahNext)},
    };
    // The DNS PCO, when the DNS definitions are built on the family's registry.
    if (const CZuPCO* dns = f.GetRegistry().FindPCO("DNS")) m_hooks[dns] = CZuPCO::CHooks(dnsId);
    // A decode without rows (the import's) reads neither the Ethernet names nor the IP length.
    m_hooksWithoutNames = m_hooks;
    m_hooksWithoutNames.erase(f.m_pEthernet);
    if (f.m_pIPv4) m_hooksWithoutNames[f.m_pIPv4] = CZuPCO::CHooks(v4Protocol, src, dst);
    if (f.m_pIPv6) m_hooksWithoutNames[f.m_pIPv6] = CZuPCO::CHooks(v6Protocol, src, dst);
}

namespace {

// Empties a caught bit string as the copy of a fresh one does. A root string that starts on an
// octet is emptied in place (the copy would only set its length to 0), and one that holds no
// octets already is left as it is.
void ResetBits(CZuBitString& bits)
{
    if (bits.GetParent() == nullptr && bits.GetBitOffset() % 8 == 0) {
        if (bits.GetLengthInBits() != 0 || bits.GetLengthInBytes() != 0) bits.Empty();
        return;
    }
    bits = CZuBitString();
}

} // namespace

void CIPHookData::Reset()
{
    m_nIPLength = -1;
    m_nIPProtocol = -1;
    ResetBits(m_srcAddress);
    ResetBits(m_dstAddress);
    m_srcPos = CZuHookPos();
    m_dstPos = CZuHookPos();
    m_nSrcPort = -1;
    m_nDstPort = -1;
    m_srcSockAddr = CSockAddr();
    m_dstSockAddr = CSockAddr();
    m_strSrcName.Empty();
    m_strDstName.Empty();
    m_dwTransactionNumber = 0xFFFFFFFF;
    m_nMessageId = 0;
    m_nIdentifier = -1;
    m_dwSessionId = 0xFFFFFFFF;
    m_strCommand.Empty();
    ResetBits(m_hostNumber);
    m_nHostPort = -1;
    m_dwCommandCode = 0xFFFFFFFF;
    m_dwApplicationId = 0xFFFFFFFF;
    m_nRequestFlag = 255;
    m_dwHopByHopId = 0xFFFFFFFF;
    m_dwEndToEndId = 0xFFFFFFFF;
    m_strOriginHost.Empty();
    m_strDestinationHost.Empty();
    m_packetTypes.clear();
    m_srcConnectionIds.clear();
    m_dstConnectionIds.clear();
    m_longHeaderTypes.clear();
    m_versions.clear();
    m_scids.clear();
    m_dcids.clear();
    m_cids.clear();
    m_connectionHandles.clear();
    m_codes.clear();
    m_srcCids.clear();
    m_dstCids.clear();
    m_statuses.clear();
    m_psms.clear();
    m_channelIds.clear();
}
