// The error of reading past the end of a bit or octet string: 61265 for bits, 61266 for octets.
#pragma once

#include "foundation/errors/ExceptionEx.h"

class CZuExceptionBitOctStr : public CExceptionEx
{
public:
    ZU_DECLARE_EXCEPTION(CZuExceptionBitOctStr)

    enum : int32_t
    {
        insufficientBits = 61265,
        insufficientOctets = 61266
    };

    CZuExceptionBitOctStr() = default;
    // The message is the code's format with the required and the present count.
    CZuExceptionBitOctStr(int32_t code, int64_t required, int64_t present);

    int32_t m_nPresent = 0;  // units present
    int32_t m_nRequired = 0; // units required
};
