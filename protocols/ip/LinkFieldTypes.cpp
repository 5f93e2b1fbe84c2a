#include "protocols/ip/LinkFieldTypes.h"

#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/wrappers/StructKinds.h"

BOOL CIPLeadingBitsConstraint::Check(const CZuDV* val, DWORD) const
{
    const auto* bits = dynamic_cast<const CZuBitString*>(val);
    if (!bits || m_nCount <= 0 || m_nCount > 64 || m_nFirst < 0) return FALSE;
    if (static_cast<int64_t>(bits->GetLengthInBits()) < static_cast<int64_t>(m_nFirst) + m_nCount) return FALSE;
    return bits->GetBits(static_cast<UINT>(m_nFirst), static_cast<UINT>(m_nCount), 0) == m_nValue ? TRUE : FALSE;
}

void CIPLeadingBitsConstraint::Describe(CZuFormattedList& out) const
{
    CString text;
    text.Format("bits %d to %d hold %llu", m_nFirst, m_nFirst + m_nCount - 1,
                static_cast<unsigned long long>(m_nValue));
    out.Add(CZuFormatted(text));
}

void CIPBoundaryPadding::EncodeValSpecific(const CZuDV*, CZuBitString& bits, DWORD) const
{
    const UINT octets = bits.GetLengthInBits() / 8;
    const UINT b = static_cast<UINT>(m_nBoundary);
    for (UINT n = b ? (b - octets % b) % b : 0; n > 0; --n)
        bits.AppendBits(0, 8, 0);
}

void CIPBoundaryPadding::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int64_t b = m_nBoundary;
    int64_t n = b > 0 ? (b - (pos / 8) % b) % b : 0;
    const int64_t left = static_cast<int64_t>(fieldtypes::RemainingBits(bits, pos)) / 8;
    if (n > left) n = left;
    static_cast<CZuDVOctetStr*>(val)->SetSize(static_cast<int32_t>(n));
    if (n == 0) return;
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CIPBoundaryPadding::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

BOOL CIPControlWordCondition::Check(const CZuDV* val, DWORD flags) const
{
    const CZuDV* entry = val ? val->GetParent() : nullptr;
    const CZuDV* bottom = entry ? CZuDVRef(entry, 1).FindByPathReadOnly(CZuValPath("Bottom-of-Stack")) : nullptr;
    if (bottom && CZuDVRef(bottom, 1).GetVal64() != 1) return FALSE;
    return CZuDCInnerMultiple::Check(val, flags);
}
