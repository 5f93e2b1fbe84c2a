#include "protocols/dns/DSOMessage.h"

void CDSOMessage::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const
{
    const UINT start = out.GetLengthInBits();
    CWrapInLen<CZuDTDStruct>::EncodeValSpecific(val, out, flags);
    if (flags & ZU_CODE_AS_IS) return;
    const UINT end = out.GetLengthInBits();
    if (end < start + kPrefixBits) return;
    out.SetBits(start, (end - start - kPrefixBits) / 8, kPrefixBits, 0);
}
