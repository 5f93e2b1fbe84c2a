// Socket-address values: the structure of "Family" (2 IPv4, 23 IPv6), optional "IP Address" (4 or
// 16 octets), optional "ScopeID" (IPv6 only) and optional "Port" that the 'TCP/IP Control' and
// 'DNS Service' primitives carry, converted to and from CSockAddr.
//
// These are the address-from-value and address-to-value operations of CSockAddr
// (CSockAddr::FromDV and CSockAddr::ToDV); they live here because the address class lies below
// the data-type system.
#pragma once

#include "datatypes/model/DV.h"
#include "foundation/net/SockAddr.h"

// The address-text failures, each raised as CZuExceptionDV code 62010 ("could not send: %s").
constexpr const char* ZU_SOCKADDR_BAD_FAMILY = "invalid/unsupported socket family";
constexpr const char* ZU_SOCKADDR_BAD_LENGTH = "invalid length of source or destination IP address";
constexpr const char* ZU_SOCKADDR_SCOPE_V6_ONLY = "'ScopeID' is supported only for IPv6";
constexpr const char* ZU_SOCKADDR_PORT_TCP_UDP_ONLY = "port is supported only for TCP and UDP";
constexpr const char* ZU_SOCKADDR_PORT_UNSPECIFIED = "port unspecified";

// CSockAddr::FromDV: sets the address from a socket-address value for a socket of the given IP
// protocol number. The first failure found in the order family, length, scope id, port wins;
// the address may then be partly set (callers discard it).
void ZuSockAddrFromDV(CSockAddr& addr, const CZuDV* val, int32_t protocol, bool portRequired, bool portOnlyForTcpUdp);

// CSockAddr::ToDV: writes the address into a socket-address value.
void ZuSockAddrToDV(const CSockAddr& addr, CZuDV* val);
