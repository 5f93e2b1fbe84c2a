#include "protocols/dns/DNSFraming.h"

#include "protocols/dns/DNSProvider.h"

namespace dns {

int32_t FindLengthPrefixedEnd(const CZuBitString& stream, int32_t& pos)
{
    const uint64_t len = stream.GetLengthInBits();
    if (pos < 0) return kSegNothing;
    const auto at = static_cast<uint64_t>(pos);
    if (at + 16 > len) return kSegNothing;
    const uint64_t octets = stream.GetBits(static_cast<UINT>(at), 16, 0);
    const uint64_t end = at + 16 + 8 * octets;
    if (end > len) return kSegNothing;
    pos = static_cast<int32_t>(end);
    return kSegMessage;
}

} // namespace dns

int32_t CPr_DNS::TCP_GetMsgLen(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    return dns::FindLengthPrefixedEnd(stream, pos);
}

int32_t CPr_DNS::DSO_GetMsgLen(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    return dns::FindLengthPrefixedEnd(stream, pos);
}
