#include "transport/net/Dscp.h"

#include "foundation/trace/Trace.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/ip.h>

ZuQoSHandle ZuQoSCreateHandle()
{
    return 1;
}

bool ZuSetSocketDSCP(ZuQoSHandle handle, int socket, const CSockAddr& destination, DWORD dscp)
{
    const CSockAddr to = destination; // the copy the flow is made for
    int err = 0;
    if (handle == 0) {
        err = EINVAL;
    } else {
        const int tclass = static_cast<int>((dscp & 0xFF) << 2) & 0xFF;
        int rc;
        if (to.GetFamily() == ZU_AF_INET6)
            rc = setsockopt(socket, IPPROTO_IPV6, IPV6_TCLASS, &tclass, sizeof tclass);
        else if (to.GetFamily() == ZU_AF_INET)
            rc = setsockopt(socket, IPPROTO_IP, IP_TOS, &tclass, sizeof tclass);
        else {
            rc = -1;
            errno = EAFNOSUPPORT;
        }
        if (rc != 0) err = errno;
    }
    if (err != 0) {
        ZuTrace("WARNING: QOSAddSocketToFlow() failed, GetLastError()=%d", err);
        return false;
    }
    return true;
}
