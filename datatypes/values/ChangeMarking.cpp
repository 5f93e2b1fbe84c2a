// Change marking: every change drops the cached encodings up to the root, tells the parent,
// and re-runs the values that table constraints derive from the changed one.
#include "datatypes/model/ChangeMark.h"
#include "datatypes/model/DVKinds.h"

#include <algorithm>

// Out of line, so that marking a value without tables stays a short path.
[[gnu::noinline]] void ZuRecalcAfterChange(CZuDV* val)
{
    CZuDV* root = nullptr;
    if ((val->GetFlags() & ZU_DV_RECALC_PENDING) && !val->IsSuspended()) {
        val->ClearFlags(ZU_DV_RECALC_PENDING);
        if (!val->GetParent()) root = val;
    }
    if (!root) {
        const CZuDTD* dtd = val->GetDTD();
        if (!dtd->GetLastTableDC() || dtd->GetLastCompRelDC()) return;
        root = val->GetRoot();
        if (root->IsSuspended()) {
            root->AddFlags(ZU_DV_RECALC_PENDING);
            return;
        }
    }
    if (!val->GetParent()) return; // nothing around the root is collected (see CollectCompRelVals)
    std::vector<CZuDV*> dependants;
    root->CollectCompRelVals(val, dependants);
    for (CZuDV* v : dependants)
        if (CZuDCComponentRelation* rel = v->GetDTD()->GetLastCompRelDC()) rel->Conform(v);
}

void CZuDV::MarkChanged(BOOL deep)
{
    if (!deep) {
        m_dwFlags |= ZU_DV_CHANGED;
        return;
    }
    ZuMarkChangedDeep(this);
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
