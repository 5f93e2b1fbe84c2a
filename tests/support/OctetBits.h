// Helpers shared by the coding tests: octet lists of bit strings and a scope that sets the text
// style and puts the former one back.
#pragma once

#include "foundation/bits/BitString.h"
#include "foundation/bits/TextStyle.h"

#include <vector>

namespace testsupport {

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

} // namespace testsupport
