#include "transport/net/SocketAddressValues.h"

#include "transport/net/ValueAccess.h"

namespace {

[[noreturn]] void Fail(const CZuDV* context, const char* text)
{
    throw CZuExceptionDV(context, ZuErr::sendFailed, text);
}

bool IsTcpOrUdp(int32_t protocol)
{
    return protocol == 6 || protocol == 17;
}

} // namespace

void ZuSockAddrFromDV(CSockAddr& addr, const CZuDV* val, int32_t protocol, bool portRequired, bool portOnlyForTcpUdp)
{
    const CZuDV* familyVal = ZuMbr(val, "Family");
    const int family = familyVal ? static_cast<int>(ZuIntOf(familyVal)) : 0;
    if (const CZuDV* ip = ZuMbr(val, "IP Address")) {
        if (family != ZU_AF_INET && family != ZU_AF_INET6) Fail(ip, ZU_SOCKADDR_BAD_FAMILY);
        const CString octets = ZuTextOf(ip);
        if (octets.GetLength() != CSockAddr::GetAddrLenOf(family)) Fail(ip, ZU_SOCKADDR_BAD_LENGTH);
        addr.Empty();
        addr.SetAddress(static_cast<const char*>(octets), family);
        if (const CZuDV* scope = ZuMbr(val, "ScopeID")) {
            if (family != ZU_AF_INET6) Fail(scope, ZU_SOCKADDR_SCOPE_V6_ONLY);
            addr.SetScopeId(static_cast<uint32_t>(ZuIntOf(scope)));
        }
    } else {
        addr.Empty();
        addr.SetFamily(family);
    }
    if (const CZuDV* port = ZuMbr(val, "Port")) {
        if (portOnlyForTcpUdp && !IsTcpOrUdp(protocol)) Fail(port, ZU_SOCKADDR_PORT_TCP_UDP_ONLY);
        addr.SetPort(static_cast<int>(ZuIntOf(port) & 0xFFFF));
    } else {
        if (portRequired && IsTcpOrUdp(protocol)) Fail(val, ZU_SOCKADDR_PORT_UNSPECIFIED);
        addr.ClearPort();
    }
}

void ZuSockAddrToDV(const CSockAddr& addr, CZuDV* val)
{
    const int family = addr.GetFamily();
    ZuSetMbrInt(val, "Family", family);
    if (family == ZU_AF_INET6)
        ZuSetMbrInt(val, "ScopeID", addr.GetScopeId());
    else
        ZuRemoveMbr(val, "ScopeID");
    if (family == ZU_AF_INET || family == ZU_AF_INET6) {
        ZuSetMbrOctets(val, "IP Address", addr.GetAddrPtr(), static_cast<uint32_t>(addr.GetAddrLen()));
        if (addr.IsPortSpecified()) ZuSetMbrInt(val, "Port", addr.GetPort());
    }
}
