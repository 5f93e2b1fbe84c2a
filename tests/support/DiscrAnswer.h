// What a sub-value discriminator answers for some bits, as the tests compare it: the alternative
// and the error text, or the code of the error thrown; by its full decode or by its own way.
#pragma once

#include "datatypes/discrimination/TypeDiscr.h"

#include <string>

inline std::string ZuDiscrAnswer(CZuTypeDiscrBySubval* d, const CZuBitString& bits, bool full)
{
    CString error;
    try {
        const int32_t alt = full ? d->GetByFullDecode(bits, &error) : d->Get(bits, &error);
        return std::to_string(alt) + " " + error.GetString();
    } catch (const CExceptionEx& e) {
        return "threw " + std::to_string(e.GetCode());
    }
}
