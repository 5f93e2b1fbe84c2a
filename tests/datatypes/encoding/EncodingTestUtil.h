// Helpers of the encoding tests: octet lists of bit strings and small descriptor builders.
#pragma once

#include "datatypes/encoding/GenericCoding.h"
#include "datatypes/encoding/WireCoding.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/errors/ArchiveException.h"
#include "tests/support/OctetBits.h"

#include <memory>
#include <vector>

namespace enctest {

using testsupport::FromOctets;
using testsupport::Octets;

// The value behind an owning or a plain pointer.
inline CZuDV* Ptr(const std::unique_ptr<CZuDV>& p)
{
    return p.get();
}
template <class T> T* Ptr(T* p)
{
    return p;
}

inline std::unique_ptr<CZuDV> NewDV(const CZuDTD& dtd)
{
    return std::unique_ptr<CZuDV>(dtd.CreateDV(0, nullptr, -1));
}

inline CZuDVInteger* Int(CZuDV* v)
{
    return static_cast<CZuDVInteger*>(v);
}
inline CZuDVStructured* Struct(CZuDV* v)
{
    return static_cast<CZuDVStructured*>(v);
}

// Member i of a structured value, created when absent.
inline CZuDV* Mbr(CZuDV* v, int32_t i)
{
    return Struct(v)->GetOrCreateSubVal(i, 0);
}

// Generic encoding of a value.
inline std::vector<int> Generic(const CZuDV* v, DWORD opts = ZU_ENC_GENERIC)
{
    CZuBitString bits;
    v->GetDTD()->Encode(v, bits, opts);
    return Octets(bits);
}

using testsupport::CTextStyleScope;

} // namespace enctest
