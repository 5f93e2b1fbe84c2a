// The deep change mark of a value (what CZuDV::MarkChanged does for a deep mark), inline for the
// value-level decoding, which marks each decoded value of a built-in class once at its end.
#pragma once

#include "datatypes/model/DV.h"

// The recalculation part of a change mark: a value whose type takes part in a table constraint
// (or whose recalculation waited for its suspended root) re-runs the component relations of the
// values around it (datatypes/values/ChangeMarking.cpp).
void ZuRecalcAfterChange(CZuDV* val);

// Marks the value changed, drops its cached encoding, tells the parent (a suspended parent hears
// later: its encodings up to the root go now) and re-runs what table constraints derive from it.
[[gnu::always_inline]] inline void ZuMarkChangedDeep(CZuDV* val)
{
    val->AddFlags(ZU_DV_CHANGED);
    val->DropEncCache();
    if (CZuDV* parent = val->GetParent()) {
        if (!parent->IsSuspended())
            parent->OnSubValChanged(val->GetIdxInParent());
        else if (const CZuDV* innermost = CZuMarkedDecodeScope::Innermost(); parent != innermost && val != innermost)
            parent->DropEncCachesToRoot();
        // (A parent whose marking decoding runs innermost holds no cached encoding, nor do those
        // above it; nor do the ancestors of a value whose own marking decoding runs innermost (a
        // value sized while it decodes): see CZuMarkedDecodeScope.)
    }
    // Without a pending recalculation only a type with a table constraint has more to do.
    if ((val->GetFlags() & ZU_DV_RECALC_PENDING) || val->GetDTD()->GetLastTableDC()) ZuRecalcAfterChange(val);
}
