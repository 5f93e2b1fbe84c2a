#include "protocols/dns/StatefulDNSTypeDiscr.h"

int32_t CStatefulDNSTypeDiscr::Get(const CZuBitString& bits, CString*)
{
    constexpr UINT kHeaderBits = 96;
    if (bits.GetLengthInBits() == kPrefixBits + kHeaderBits) return kSubscribeResponse;
    switch (bits.GetBits(kPrefixBits + kHeaderBits, 16, 0)) {
    case 64: return kSubscribeRequest;
    case 65: return kPushMessage;
    case 66: return kUnsubscribeMessage;
    case 67: return kReconfirmMessage;
    case 1: return kKeepaliveMessage;
    case 2: return kRetryDelayMessage;
    case 3: return kPaddingMessage;
    default: return -1;
    }
}

void CStatefulDNSTypeDiscr::AddAlternative(CZuDTD*, int32_t idx, int64_t* ordinal)
{
    if (ordinal) *ordinal = idx;
}

std::unique_ptr<CZuTypeDiscr> CStatefulDNSTypeDiscr::Clone() const
{
    return std::make_unique<CStatefulDNSTypeDiscr>();
}
