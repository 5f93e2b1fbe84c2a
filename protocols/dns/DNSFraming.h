// Cutting DNS messages out of a TCP or TLS byte stream: every message follows a two-octet length
// in octets (RFC 1035 section 4.2.2, RFC 7766), DNS Stateful Operations included (RFC 8490
// section 5.4). These are the segment manglers of the stream transformers of the DNS PCOs.
#pragma once

#include "stack/stack.h"

namespace dns {

// The segment mangler's answers.
constexpr int32_t kSegNothing = 0; // the stream does not hold the whole message yet
constexpr int32_t kSegMessage = 2; // a whole message lies at the position

// The end of the length-prefixed message at pos: kSegMessage with pos moved past it, or
// kSegNothing with pos unchanged.
int32_t FindLengthPrefixedEnd(const CZuBitString& stream, int32_t& pos);

} // namespace dns
