// Conditional members: after a member changes, the members it controls appear or disappear
// according to their presence conditions.
#include "datatypes/model/DVKinds.h"

#include "foundation/errors/ExceptionEx.h"

namespace {

// Whether the condition of conditional member j holds; a controlling value that is not defined
// yet counts as not holding.
bool CondHolds(const CZuDVStructured* sv, int32_t j)
{
    try {
        return sv->IsCondMet(j) != FALSE;
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
        return false;
    }
}

} // namespace

BOOL CZuDVStructured::UpdateCondMbrs(int32_t idx, DWORD creationFlags)
{
    const int32_t m = m_pDTD->GetMbrCount();
    if (idx < 0 || idx >= m) return FALSE;
    const CZuMbrAttrs& attrs = m_pDTD->GetMbr(idx).GetAttrs();
    MakeDeferredMbrs();
    BOOL changed = FALSE;
    for (int32_t j : attrs.linked) {
        if (j < 0 || j >= m) continue;
        const CZuDTDMembered::CMbr& mj = m_pDTD->GetMbr(j);
        if (mj.nKind != ZU_MBR_CONDITIONAL || mj.GetAttrs().nCtrlMbr != idx) continue;
        const bool holds = CondHolds(this, j);
        const bool present = m_mbrVals[j] != nullptr;
        if (holds == present) continue;
        changed = TRUE;
        if (holds) {
            GetOrCreateSubVal(j, creationFlags);
        } else {
            DeleteSubVal(j);
            OnSubValChanged(j);
        }
    }
    if (attrs.nSizeHolder >= 0 && attrs.nSizeHolder != idx && UpdateCondMbrs(attrs.nSizeHolder, creationFlags))
        changed = TRUE;
    return changed;
}

void CZuDVStructured::OnSubValChanged(int32_t idx)
{
    if (IsSuspended()) {
        // A guard further out marks the value when it ends; the cached encodings go now.
        if (idx >= 0 && idx < m_pDTD->GetMbrCount()) UpdateCondMbrs(idx, GetFlags());
        MarkChanged(1);
        return;
    }
    // A member that controls no member and whose size holder is none or itself changes nothing
    // else: the guard would only mark this value at its end, and nothing can throw inside it.
    const CZuMbrAttrs* attrs = idx >= 0 && idx < m_pDTD->GetMbrCount() ? m_pDTD->GetMbr(idx).pAttrs.get() : nullptr;
    if (!attrs || (attrs->linked.empty() && (attrs->nSizeHolder < 0 || attrs->nSizeHolder == idx))) {
        MarkChanged(1);
        return;
    }
    CZuChangeGuard guard(this, TRUE);
    UpdateCondMbrs(idx, GetFlags());
}
