// 'DNS Service': name resolution through the system's resolver for scripts ("DNS Request" out,
// "DNS Confirm" back), carried out by the DNS service transceiver.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"

#include "fieldtypes/sizes/ConsistentTypes.h"
#include "transport/fieldtypes/ConsistentTypes.h"
#include "transport/transceivers/DNSServiceTransceiver.h"

void CPr_IPFamily::BuildDNSService()
{
    CArrayEx<CZuTypeDiscr*> discrs;
    discrs.Add(OwnObject(new CConsistentStructTypeDiscr()));
    CArrayEx<CZuPCO::CTransceiver*> transceivers;
    transceivers.Add(&CDNSServiceTransceiver::GetShared());
    m_pDNSService = m_registry.AddPCO("IP", CZuIdentified("DNS Service"), 0, ZuSingleValueRange(-1), discrs,
                                      CArrayEx<CZuPCO::CTransformer*>(), transceivers, CArrayEx<CZuPCO::CEventSet*>(),
                                      CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(),
                                      CArrayEx<CZuSegStreamIdExtender>());

    CZuDTD* hostName = CConsistentCharStr::GetShared();
    auto* request = Own<CZuDTDStruct>(new CIPCtrlPrimitive(0));
    request->AddMbr(CZuIdentified("Family", nullptr, "Protocol family: IPv4 or IPv6."), m_pAddressFamily, FALSE,
                    request->Adopt(new CZuDVInteger(2)));
    request->AddMbr(CZuIdentified("Host Name", nullptr, "Host name to resolve via DNS."), hostName, FALSE, nullptr);
    m_pDNSRequest = request;
    m_registry.RegisterType(
        CZuIdentified("DNS Request", nullptr, "Requests DNS to acquire an IP address from host name."), request, 16,
        m_pDNSService, 0);

    auto* confirm = Own<CZuDTDStruct>(new CIPCtrlPrimitive(1));
    confirm->AddMbr(CZuIdentified("Host Name", nullptr, "Host name resolved via DNS."), hostName, FALSE, nullptr);
    confirm->AddMbr(CZuIdentified("Addresses", nullptr, "Host IP addresses resolved via DNS."),
                    Own(new CConsistentArray(m_pHostAddress)), FALSE, nullptr);
    m_pDNSConfirm = confirm;
    m_registry.RegisterType(CZuIdentified("DNS Confirm", nullptr, "Reports IP addresses from DNS."), confirm, 32,
                            m_pDNSService, 0);
}
