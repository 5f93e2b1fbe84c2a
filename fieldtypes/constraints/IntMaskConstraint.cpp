#include "fieldtypes/constraints/IntMaskConstraint.h"

#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"

#include <cinttypes>

BOOL CConstrIntMask::Check(const CZuDV* val, DWORD) const
{
    const CZuDVInteger* number = ZuAsIntegerDV(val);
    if (!number) return FALSE;
    const uint64_t v = static_cast<uint64_t>(number->GetVal());
    return (v & m_mask) == m_value;
}

BOOL CConstrIntMask::Enforce(CZuDV* val)
{
    CZuDVInteger* number = ZuAsIntegerDV(val);
    if (!number) return FALSE;
    if (number->IsUndefined()) number->SetVal(0);
    const uint64_t v = static_cast<uint64_t>(number->GetVal());
    number->SetVal(static_cast<int64_t>((v & ~m_mask) | m_value));
    return TRUE;
}

void CConstrIntMask::Describe(CZuFormattedList& out) const
{
    CString text;
    text.Format("ANDed with %" PRIx64 " equals to %" PRIx64, m_mask, m_value);
    out.Add(CZuFormatted(text));
}
