// Loopback helpers of the kernel tests and benchmarks: a UDP port free at the moment of asking,
// and a socket address member set to 127.0.0.1 and a port.
#pragma once

#include "datatypes/model/DV.h"
#include "transport/net/ValueAccess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kerneltest {

inline int FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

inline void SetAddr(CZuDV* v, const char* member, int port)
{
    CZuDV* a = ZuMakeMbr(v, member);
    ZuSetMbrInt(a, "Family", 2);
    const BYTE loopback[4] = {127, 0, 0, 1};
    ZuSetMbrOctets(a, "IP Address", loopback, 4);
    ZuSetMbrInt(a, "Port", port);
}

} // namespace kerneltest
