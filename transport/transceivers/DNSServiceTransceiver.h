// CDNSServiceTransceiver: the transceiver "DNS service" of the 'DNS Service' PCO. A 'DNS Request'
// with a host name is resolved at once through the system's resolver; the next receive pass
// returns a 'DNS Confirm' with the addresses found (none when the name does not resolve).
#pragma once

#include "stack/model/Transceiver.h"
#include "transport/sockets/SocketDefs.h"

#include <deque>
#include <vector>

class CDNSServiceTransceiverState : public CZuPCO::CTransceiver::CState, public CIPSocketDefs
{
public:
    struct CConfirm
    {
        CString HostName;
        std::vector<CSockAddr> Addresses;
    };
    std::deque<CConfirm> Confirms;
};

class CDNSServiceTransceiver : public CZuPCO::CTransceiver, public CIPSocketDefs
{
public:
    CDNSServiceTransceiver();
    static CDNSServiceTransceiver& GetShared();

    int32_t On(CStateMap& states, CStateMap* outer, DWORD mode, CZuInterrupter* interrupter) override;
    int32_t Off(CStateMap& states, CString* messages) override;
    int32_t TX(CStateMap& states, CZuInterrupter* interrupter, CZuDV* pdu, CString* messages, DWORD flags) override;
    CZuDV* RX(CStateMap& states, DWORD timeoutMs, DWORD flags, BOOL* activity, BOOL* kept) override;

    // Resolves a name as the transceiver does: every address of getaddrinfo (one per address),
    // and for IPv4, when that finds nothing, the first address of gethostbyname.
    static std::vector<CSockAddr> Resolve(int family, const char* hostName);
};
