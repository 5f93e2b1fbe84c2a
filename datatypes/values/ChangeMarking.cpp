// Change marking: every change drops the cached encodings up to the root, tells the parent,
// and re-runs the values that table constraints derive from the changed one.
#include "datatypes/model/DVKinds.h"

#include <algorithm>

void CZuDV::MarkChanged(BOOL deep)
{
    m_dwFlags |= ZU_DV_CHANGED;
    if (!deep) return;
    DropEncCache();
    if (m_pParent) {
        if (!m_pParent->IsSuspended())
            m_pParent->OnSubValChanged(GetIdxInParent());
        else if (m_pParent != CZuMarkedDecodeScope::Innermost())
            m_pParent->DropEncCachesToRoot(); // the parent hears later, its encoding is stale now
        // (A parent whose marking decoding runs innermost holds no cached encoding, nor do those
        // above it: see CZuMarkedDecodeScope.)
    }

    CZuDV* root = nullptr;
    if ((m_dwFlags & ZU_DV_RECALC_PENDING) && !IsSuspended()) {
        m_dwFlags &= ~ZU_DV_RECALC_PENDING;
        if (!m_pParent) root = this;
    }
    if (!root) {
        const CZuDTD* dtd = GetDTD();
        if (!dtd->GetLastTableDC() || dtd->GetLastCompRelDC()) return;
        root = GetRoot();
        if (root->IsSuspended()) {
            root->m_dwFlags |= ZU_DV_RECALC_PENDING;
            return;
        }
    }
    if (!m_pParent) return; // nothing around the root is collected (see CollectCompRelVals)
    std::vector<CZuDV*> dependants;
    root->CollectCompRelVals(this, dependants);
    for (CZuDV* v : dependants)
        if (CZuDCComponentRelation* rel = v->GetDTD()->GetLastCompRelDC()) rel->Conform(v);
}

namespace {

bool ZuIsAncestorOrSelf(const CZuDV* a, const CZuDV* v)
{
    for (const CZuDV* p = v; p; p = p->GetParent())
        if (p == a) return true;
    return false;
}

void ZuCollect(CZuDV* v, const CZuDV* excluded, std::vector<CZuDV*>& out)
{
    if (excluded->GetParent() && v == excluded) return;
    if (excluded->GetParent() && v->GetDTD()->GetLastCompRelDC() && !ZuIsAncestorOrSelf(v, excluded) &&
        std::find(out.begin(), out.end(), v) == out.end())
        out.push_back(v);
    const bool walk = v->GetDTD()->AsMembered() || v->GetDTD()->AsArray();
    if (!walk) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (CZuDV* s = v->GetSubValAt(i)) ZuCollect(s, excluded, out);
}

} // namespace

void CZuDV::CollectCompRelVals(const CZuDV* excluded, std::vector<CZuDV*>& out)
{
    // Only the values around a changed value that has a parent are collected: with the root
    // excluded (the root's own recalculation) the walk would find nothing.
    if (!excluded->GetParent()) return;
    ZuCollect(this, excluded, out);
}
