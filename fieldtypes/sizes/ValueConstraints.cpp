#include "fieldtypes/sizes/ValueConstraints.h"

#include "datatypes/checking/ConstraintAccess.h"
#include "fieldtypes/sizes/SpreadTypes.h"

// ---- CSingularTypeDiscr

int32_t CSingularTypeDiscr::Get(const CZuBitString&, CString*)
{
    return m_nAltIdx;
}

void CSingularTypeDiscr::AddAlternative(CZuDTD*, int32_t idx, int64_t* ordinal)
{
    m_nAltIdx = idx;
    if (ordinal) *ordinal = 0;
}

std::unique_ptr<CZuTypeDiscr> CSingularTypeDiscr::Clone() const
{
    return std::make_unique<CSingularTypeDiscr>(*this);
}

// ---- CConstrOnAnyOfArrElems

BOOL CConstrOnAnyOfArrElems::Check(const CZuDV* val, DWORD flags) const
{
    const CZuDVArray* av = ZuAsArrayDV(val);
    if (!av || !m_pInner) return FALSE;
    for (int32_t i = 0; i < av->GetSize(); ++i)
        if (m_pInner->Check(av->GetElement(i), flags)) return TRUE;
    return FALSE;
}

BOOL CConstrOnAnyOfArrElems::Conform(CZuDV* val)
{
    CZuDVArray* av = ZuAsArrayDV(val);
    if (!av || !m_pInner) return FALSE;
    if (Check(val, 0)) return TRUE;
    if (m_bAppend) return m_pInner->Conform(fieldtypes::AppendElem(av));
    for (int32_t i = 0; i < av->GetSize(); ++i)
        if (m_pInner->Conform(av->GetElement(i))) return TRUE;
    return FALSE;
}

void CConstrOnAnyOfArrElems::Describe(CZuFormattedList& out) const
{
    CZuFormatted inner = m_pInner ? ZuDescribeDC(m_pInner) : CZuFormatted();
    inner.SetText("with at least one element " + inner.GetText());
    out.Add(inner);
}

// ---- CConstrOnEncodedInt

BOOL CConstrOnEncodedInt::Check(const CZuDV* val, DWORD) const
{
    const CZuBitString* bits = ZuAsBitsDV(val);
    if (!bits || m_nBitCount > 64) return FALSE;
    if (bits->GetLengthInBits() < static_cast<uint64_t>(m_nFirstBit) + m_nBitCount) return FALSE;
    if (m_nBitCount == 0) return m_nExpected == 0;
    const ULONGLONG found = bits->GetBits(m_nFirstBit, m_nBitCount, m_nOrder == 1 ? 1 : 0);
    return found == static_cast<ULONGLONG>(m_nExpected);
}

BOOL CConstrOnEncodedInt::Conform(CZuDV* val)
{
    CZuBitString* bits = ZuAsBitsDV(val);
    if (!bits || m_nBitCount > 64) return FALSE;
    // Bits that lengthening adds are zero, up to the whole octet of an octet string.
    uint64_t end = static_cast<uint64_t>(m_nFirstBit) + m_nBitCount;
    if (val->GetDTD()->AsOctetStr()) end = (end + 7) / 8 * 8;
    for (uint64_t p = bits->GetLengthInBits(); p < end;) {
        const uint64_t k = end - p > 64 ? 64 : end - p;
        bits->SetBits(static_cast<UINT>(p), 0, static_cast<UINT>(k), 0);
        p += k;
    }
    if (m_nBitCount > 0)
        bits->SetBits(m_nFirstBit, static_cast<ULONGLONG>(m_nExpected), m_nBitCount, m_nOrder == 1 ? 1 : 0);
    val->DropEncCachesToRoot();
    return TRUE;
}

void CConstrOnEncodedInt::Describe(CZuFormattedList& out) const
{
    CString text;
    text.Format("bits %d..%d contain %d", static_cast<int32_t>(m_nFirstBit),
                static_cast<int32_t>(m_nFirstBit + m_nBitCount) - 1, static_cast<int32_t>(m_nExpected));
    out.Add(CZuFormatted(text));
}
