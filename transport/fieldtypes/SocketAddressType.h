// The socket-address structure type of the 'TCP/IP Control' and 'DNS Service' primitives:
// "Family" (8-bit, "IPv4" = 2, "IPv6" = 23), optional "IP Address" (4 or 16 octets), optional
// "ScopeID" (32-bit), optional "Port" (16-bit). The IP-family definitions own the real one; the
// transport library builds this one for its own primitive set (see IPControlTypes.h).
#pragma once

#include "datatypes/model/DTDKinds.h"

// The process-wide socket-address type, built on first use.
CZuDTDStruct* ZuGetSocketAddressType();
