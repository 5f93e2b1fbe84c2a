// The DNS definitions: the PCOs "DNS", "mDNS", "StatefulDNS" and "LLMNR", their messages and
// the resource-record types of both record sets.
#pragma once

#include "protocols/ip/IPFamily.h"

class CPr_DNS
{
public:
    // Segment manglers of the stream transformers (message-end finders): the DNS and LLMNR
    // stream forms, and the DSO messages of "StatefulDNS", both behind the two-octet length of
    // DNS over a stream. Answer 2 with pos past a whole message at pos, or 0 with pos unchanged.
    static int32_t TCP_GetMsgLen(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);
    static int32_t DSO_GetMsgLen(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);
};
