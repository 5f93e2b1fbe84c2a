// The bindings by IP protocol number: an upper PCO carried in raw-socket data of 'TCP/IP
// Control', in IPv4 ("Protocol"), in IPv6 (the last Next Header of the chain), in ESP (the
// trailer's "Next Header") and in AH (its "Next Header"); IP in IP with its tunnel marks; and the publication of the IP
// layer types that the checksums and the IPv6 chain look-ups recognise.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/IPLayerBuild.h"

#include "fieldtypes/ip/ControlPrimitives.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "transport/ipopts/IPOptions.h"
#include "transport/transceivers/IPControlTransceiver.h"

namespace {

// The transformer flag that keeps a tunnel's lower PCO out of the upper PCO's lower PCOs.
constexpr DWORD kTunnelMark = 0x80;

const CPr_IPFamily* g_pHeaderPublisher = nullptr;
const CZuDTD* g_pCode13Layout = nullptr;

// A raw IPv4 datagram that 'TCP/IP Control' received, decoded with the family's IPv4 "Frame"
// type: any error but an incorrect checksum (62017) drops it.
bool DecodeRawIPv4(const BYTE* datagram, uint32_t length, CZuBitString& data, CString& error)
{
    const CPr_IPFamily* ip = g_pHeaderPublisher;
    if (!ip || !ip->m_pIPv4Frame) {
        error = "the IPv4 definitions are not built";
        return false;
    }
    std::unique_ptr<CZuDV> frame = ip->m_pIPv4Frame->CreateDV(0, nullptr, -1);
    const CZuBitString bits(datagram, static_cast<int>(length));
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        frame->Decode(bits, pos, &errors, 0);
    } catch (const CExceptionEx& e) {
        error = e.GetErrorText();
        return false;
    }
    for (CExceptionEx* e : errors)
        if (e->GetCode() != ZuErr::badChecksum) {
            error = e->GetErrorText();
            return false;
        }
    const CZuDV* payload = CZuDVRef(frame.get(), 1).FindByPathReadOnly(CZuValPath("Data"));
    const CZuBitString* octets = payload ? CZuDVRef(const_cast<CZuDV*>(payload), 1).AsBitString() : nullptr;
    if (!octets) {
        error = "no \"Data\" in the IPv4 frame";
        return false;
    }
    data = *octets;
    return true;
}

} // namespace

namespace {

// The builder of the bindings, with extra transformer flags for those in IPv4 and in ESP.
void MakeBindings(CPr_IPFamily& ip, CArrayEx<CZuPCO::CTransformer*>& out, uint64_t protocol, DWORD flags, bool overIPv4,
                  bool overIPv6, bool rawSocket, bool insideESP, DWORD ipv4Extra, DWORD espExtra)
{
    const auto n = static_cast<int64_t>(protocol);
    CZuDC* byProtocol = ip.OwnDC(new CZuDCInnerMultiple("Protocol", n));
    if (rawSocket && ip.m_pTCPIPControl) {
        // The primitive's "Protocol" and a "Data" member to carry the packet.
        if (!ip.m_pRawSocketDataPresent) ip.m_pRawSocketDataPresent = ip.OwnDC(new CZuDCInnerMultiple("Data"));
        out.Add(ip.NewTransformer(ip.m_pTCPIPControl, "Data",
                                  ip.OwnDC(new CZuDCAnd(byProtocol, ip.m_pRawSocketDataPresent)), flags));
    }
    if (overIPv4 && ip.m_pIPv4) out.Add(ip.NewTransformer(ip.m_pIPv4, "Data", byProtocol, flags | ipv4Extra));
    if (overIPv6 && ip.m_pIPv6)
        out.Add(ip.NewTransformer(ip.m_pIPv6, "Data", ip.OwnDC(new CIPv6LastNextHeaderConstraint(protocol)), flags));
    if (insideESP && ip.m_pESP)
        out.Add(ip.NewTransformer(ip.m_pESP, "Payload", ip.OwnDC(new CZuDCInnerMultiple("Trailer.Next Header", n)),
                                  flags | espExtra));
    // What ESP carries in the clear, AH carries after its header, by its "Next Header".
    if (insideESP && ip.m_pAH)
        out.Add(
            ip.NewTransformer(ip.m_pAH, "Data", ip.OwnDC(new CZuDCInnerMultiple("Next Header", n)), flags | espExtra));
}

} // namespace

CArrayEx<CZuPCO::CTransformer*>& CPr_IPFamily::MakeIPProtocolTransformers(CArrayEx<CZuPCO::CTransformer*>& out,
                                                                          uint64_t protocol, DWORD flags, bool overIPv4,
                                                                          bool overIPv6, bool rawSocket, bool insideESP)
{
    MakeBindings(*this, out, protocol, flags, overIPv4, overIPv6, rawSocket, insideESP, 0, 0);
    return out;
}

void CPr_IPFamily::BuildIPInIP()
{
    auto attach = [this](CZuPCO* upper, uint64_t protocol, bool overIPv4, bool overIPv6, bool rawSocket, bool insideESP,
                         DWORD ipv4Mark) {
        CArrayEx<CZuPCO::CTransformer*> ts;
        // Tunnels through ESP (and IPv6 in IPv4) carry the tunnel mark, so that no PCO becomes
        // a lower PCO of itself.
        MakeBindings(*this, ts, protocol, kBindFlags, overIPv4, overIPv6, rawSocket, insideESP, ipv4Mark, kTunnelMark);
        for (CZuPCO::CTransformer* t : ts)
            GetRegistry().AttachTransformer(upper, t);
    };
    attach(m_pIPv4, 4, true, false, false, true, 0);
    attach(m_pIPv4, 4, false, true, true, false, 0);
    if (!m_pIPv6) return;
    attach(m_pIPv6, 41, true, true, false, true, kTunnelMark);
    attach(m_pIPv6, 41, false, false, true, false, 0);
}

void ZuPublishIPHeaderTypes(const CPr_IPFamily* ip)
{
    g_pHeaderPublisher = ip;
    CZuIPChecksumTypes t;
    t.pIPv4Header = ip->m_pIPv4Frame;
    t.pIPv6Header = ip->m_pIPv6Frame;
    t.pDataRequest = ip->m_pDataRequest;
    t.pDataIndication = ip->m_pDataIndication;
    t.pESPPacket = ip->m_pESPPacket;
    t.pAHPacket = ip->m_pAHPacket;
    ZuSetIPChecksumTypes(t);
    ZuInstallIPv6LastNextHeaderHook();
    ZuSetRawIPv4DecodeHook(&DecodeRawIPv4);
}

void ZuUnpublishIPHeaderTypes(const CPr_IPFamily* ip)
{
    if (g_pHeaderPublisher != ip) return;
    g_pHeaderPublisher = nullptr;
    ZuSetIPChecksumTypes(CZuIPChecksumTypes());
    if (ZuGetRawIPv4DecodeHook() == &DecodeRawIPv4) ZuSetRawIPv4DecodeHook(nullptr);
    if (g_pCode13Layout && ZuGetIPCtrlCode13Layout() == g_pCode13Layout) ZuSetIPCtrlCode13Layout(nullptr);
    g_pCode13Layout = nullptr;
}

void ZuPublishIPCtrlCode13Layout(const CZuDTD* layout)
{
    g_pCode13Layout = layout;
    ZuSetIPCtrlCode13Layout(layout);
}
