#include "transport/transceivers/DNSServiceTransceiver.h"

#include "datatypes/model/DVKinds.h"
#include "foundation/sync/OnceGuard.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/SocketAddressValues.h"
#include "transport/net/ValueAccess.h"

#include <netdb.h>
#include <netinet/in.h>

CDNSServiceTransceiver::CDNSServiceTransceiver() : CZuPCO::CTransceiver(CZuIdentified("DNS service")) {}

CDNSServiceTransceiver& CDNSServiceTransceiver::GetShared()
{
    static CDNSServiceTransceiver* s_shared = nullptr;
    static CZuOnceFlag s_once;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_shared = new CDNSServiceTransceiver(); // lives to process exit
    return *s_shared;
}

int32_t CDNSServiceTransceiver::On(CStateMap& states, CStateMap*, DWORD, CZuInterrupter*)
{
    std::unique_ptr<CState>& slot = states.Slot(this);
    if (!slot) slot = std::make_unique<CDNSServiceTransceiverState>();
    return 1;
}

int32_t CDNSServiceTransceiver::Off(CStateMap& states, CString*)
{
    if (states.Find(this)) states.Slot(this).reset();
    return 1;
}

std::vector<CSockAddr> CDNSServiceTransceiver::Resolve(int family, const char* hostName)
{
    std::vector<CSockAddr> out;
    addrinfo hints{};
    hints.ai_family = ZuFamilyToNative(family);
    hints.ai_flags = AI_CANONNAME;
    hints.ai_socktype = SOCK_STREAM; // one entry per address
    addrinfo* res = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &res) == 0) {
        int guard = 0;
        for (addrinfo* p = res; p && guard < 4096; p = p->ai_next, ++guard)
            if (p->ai_addr && (p->ai_family == AF_INET || p->ai_family == AF_INET6))
                out.push_back(CSockAddr::FromNative(p->ai_addr, FALSE));
        freeaddrinfo(res);
    }
    if (out.empty() && family == ZU_AF_INET) {
        hostent result{};
        hostent* h = nullptr;
        char buffer[8192];
        int err = 0;
        if (gethostbyname_r(hostName, &result, buffer, sizeof buffer, &h, &err) == 0 && h && h->h_addrtype == AF_INET &&
            h->h_length == 4 && h->h_addr_list[0]) {
            CSockAddr a;
            a.SetAddress(h->h_addr_list[0], ZU_AF_INET);
            out.push_back(a);
        }
    }
    return out;
}

int32_t CDNSServiceTransceiver::TX(CStateMap& states, CZuInterrupter*, CZuDV* pdu, CString*, DWORD)
{
    auto* state = static_cast<CDNSServiceTransceiverState*>(states.Find(this));
    if (!state) throw CZuExceptionDV(pdu, ZuErr::sendFailed, "the transceiver 'DNS service' is not switched on");
    const CZuDV* familyVal = ZuMbr(pdu, "Family");
    const int family = familyVal ? static_cast<int>(ZuIntOf(familyVal)) : ZU_AF_INET;
    const CZuDV* nameVal = ZuMbr(pdu, "Host Name");
    if (!nameVal) throw CZuExceptionDV(pdu, ZU_ERR_UNDEFINED_VALUE);
    CDNSServiceTransceiverState::CConfirm c;
    c.HostName = ZuTextOf(nameVal);
    c.Addresses = Resolve(family, c.HostName);
    state->Confirms.push_back(std::move(c));
    return 1;
}

CZuDV* CDNSServiceTransceiver::RX(CStateMap& states, DWORD, DWORD, BOOL* activity, BOOL* kept)
{
    if (kept) *kept = FALSE;
    auto* state = static_cast<CDNSServiceTransceiverState*>(states.Find(this));
    if (!state || state->Confirms.empty()) return nullptr;
    if (activity) *activity = TRUE;
    CZuDTD* type = nullptr;
    if (CZuPCO* pco = GetOwnerPCO())
        if (CZuPCO::CRegisteredType* t = pco->FindRegisteredType("DNS Confirm")) type = t->GetType();
    if (!type) type = CZuIPControlTypes::Get().GetDNSConfirm();
    std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
    const CDNSServiceTransceiverState::CConfirm& c = state->Confirms.front();
    ZuSetMbrText(v.get(), "Host Name", c.HostName);
    auto* list = dynamic_cast<CZuDVArray*>(ZuMakeMbr(v.get(), "Addresses"));
    if (!list) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    list->SetSize(static_cast<int32_t>(c.Addresses.size()));
    for (size_t i = 0; i < c.Addresses.size(); ++i)
        ZuSockAddrToDV(c.Addresses[i], list->GetElement(static_cast<int32_t>(i)));
    state->Confirms.pop_front();
    return v.release();
}
