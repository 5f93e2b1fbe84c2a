#include "foundation/bits/BitOctStrException.h"

IMPLEMENT_DYNAMIC(CZuExceptionBitOctStr, CExceptionEx)

CZuExceptionBitOctStr::CZuExceptionBitOctStr(int32_t code, int64_t required, int64_t present)
    : m_nPresent(static_cast<int32_t>(present)), m_nRequired(static_cast<int32_t>(required))
{
    if (code == insufficientBits)
        SetMessage(ZuErr::insufficientBits, m_nRequired, m_nPresent);
    else
        SetMessage(ZuErr::insufficientOctets, m_nRequired, m_nPresent);
}
