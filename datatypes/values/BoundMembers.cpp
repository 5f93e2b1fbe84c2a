// The bound and random operations of descriptors and constraint sets (their bodies live with the
// sample layer's free functions).
#include "datatypes/values/ValueBounds.h"

BOOL CZuDCInteger::GetBound(int32_t which, int64_t& out) const
{
    return ZuGetSetBound(*this, which, out);
}
BOOL CZuDCInteger::RandomIn(int64_t& n, const CZuRangeInt& window) const
{
    return ZuSetRandomIn(*this, n, window);
}

int64_t CZuDCSize::GetMinSize() const
{
    return ZuGetMinSize(*this);
}
BOOL CZuDCSize::GetMaxSize(int64_t& out) const
{
    return ZuGetMaxSize(*this, out);
}
int64_t CZuDCSize::RandomSize(int64_t limit) const
{
    return ZuRandomSize(*this, limit);
}

BOOL CZuDTDInteger::GetMinVal(int64_t& out) const
{
    return ZuGetMinVal(this, out);
}
BOOL CZuDTDInteger::GetMaxVal(int64_t& out) const
{
    return ZuGetMaxVal(this, out);
}
BOOL CZuDTDInteger::RandomVal(int64_t& n, const CZuRangeInt& window) const
{
    return ZuRandomVal(this, n, window);
}

const CZuDCSize* CZuDTDArray::GetSizeSet() const
{
    return ZuGetSizeSet(this);
}
int64_t CZuDTDArray::GetMinSize() const
{
    return ZuGetMinSize(static_cast<const CZuDTD*>(this));
}
BOOL CZuDTDArray::GetMaxSize(int64_t& out) const
{
    return ZuGetMaxSize(static_cast<const CZuDTD*>(this), out);
}

const CZuDCSize* CZuDTDOctetStr::GetSizeSet() const
{
    return ZuGetSizeSet(this);
}
int64_t CZuDTDOctetStr::GetMinSize() const
{
    return ZuGetMinSize(static_cast<const CZuDTD*>(this));
}
BOOL CZuDTDOctetStr::GetMaxSize(int64_t& out) const
{
    return ZuGetMaxSize(static_cast<const CZuDTD*>(this), out);
}

const CZuDCSize* CZuDTDCharStr::GetSizeSet() const
{
    return ZuGetSizeSet(this);
}
int64_t CZuDTDCharStr::GetMinSize() const
{
    return ZuGetMinSize(static_cast<const CZuDTD*>(this));
}
BOOL CZuDTDCharStr::GetMaxSize(int64_t& out) const
{
    return ZuGetMaxSize(static_cast<const CZuDTD*>(this), out);
}
const CZuDCAlphabet* CZuDTDCharStr::GetAlphabetSet() const
{
    return ZuGetAlphabetSet(this);
}
