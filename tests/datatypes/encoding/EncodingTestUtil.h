// Helpers of the encoding tests: octet lists of bit strings and small descriptor builders.
#pragma once

#include "datatypes/encoding/GenericCoding.h"
#include "datatypes/encoding/WireCoding.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/errors/ArchiveException.h"

#include <memory>
#include <vector>

namespace enctest {

// The octets of a bit string, most significant bit first in each octet.
inline std::vector<int> Octets(const CZuBitString& bits)
{
    std::vector<int> out;
    for (UINT p = 0; p + 8 <= bits.GetLengthInBits(); p += 8)
        out.push_back(static_cast<int>(bits.GetBits(p, 8, 0)));
    return out;
}

inline CZuBitString FromOctets(const std::vector<int>& octets)
{
    CZuBitString bits;
    for (int o : octets)
        bits.AppendBits(static_cast<uint64_t>(o), 8, 0);
    return bits;
}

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

// Keeps the text style for the scope of a test.
class CTextStyleScope
{
public:
    explicit CTextStyleScope(int32_t style) : m_old(ZuIsLowercaseTextStyle()) { ZuSetTextStyle(style); }
    ~CTextStyleScope() { ZuSetTextStyle(m_old ? 1 : 0); }
    CTextStyleScope(const CTextStyleScope&) = delete;
    CTextStyleScope& operator=(const CTextStyleScope&) = delete;

private:
    BOOL m_old;
};

} // namespace enctest
