// Wire encoding and decoding through a value reference.
#include "datatypes/paths/ValRef.h"

void CZuDVRef::EncodeSpecific(CZuBitString& bits, DWORD opts) const
{
    if (!m_pVal) AfxThrowInvalidArgException();
    m_pVal->EncodeSpecific(bits, opts);
}

void CZuDVRef::DecodeSpecific(const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    if (!m_pVal) AfxThrowInvalidArgException();
    m_pVal->DecodeSpecific(bits, pos, opts);
}
