// Marking the outgoing packets of a socket with a DSCP value. The system marks per socket (the
// IP_TOS or IPV6_TCLASS option, chosen by the destination's family), so every packet the socket
// sends carries the value, whatever its destination. The QoS handle stays in the interface for
// its callers; a handle of 0 is refused like an unopened QoS handle.
#pragma once

#include "foundation/net/SockAddr.h"

using ZuQoSHandle = uintptr_t;

// A QoS handle for ZuSetSocketDSCP (never 0).
ZuQoSHandle ZuQoSCreateHandle();

// True when the socket's packets to the destination carry the value (its low 8 bits are the
// DSCP; the traffic-class octet is that value shifted left by two). On failure the trace gets
// "WARNING: QOSAddSocketToFlow() failed, GetLastError()=%d" and the result is false.
bool ZuSetSocketDSCP(ZuQoSHandle handle, int socket, const CSockAddr& destination, DWORD dscp);
