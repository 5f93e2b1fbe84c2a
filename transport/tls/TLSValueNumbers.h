// Number reading shared by the TLS connection table and the record bodies.
#pragma once

#include "foundation/errors/ExceptionEx.h"
#include "transport/net/ValueAccess.h"

#include <cstdint>

namespace tlsvalues {

// The number of an integer or boolean value; def when the value is absent or undefined.
inline int64_t IntOr(const CZuDV* v, int64_t def = 0)
{
    if (v == nullptr) return def;
    try {
        return ZuIntOf(v);
    } catch (const CExceptionEx&) {
        return def;
    }
}

} // namespace tlsvalues
