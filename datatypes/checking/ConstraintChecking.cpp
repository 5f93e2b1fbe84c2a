// Checking values against constraints and conforming values to them: the descriptor-level test
// over the constraint sets, every part of a full set, the logical combinations and the inner
// constraints on members and elements.
#include "datatypes/checking/ConstraintChecking.h"

#include "datatypes/checking/ConstraintAccess.h"
#include "datatypes/checking/SetVisitor.h"
#include "datatypes/checking/TextConstraints.h"
#include "datatypes/paths/ValPath.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/records/IORecords.h"

namespace {

// Single values: the permitted value is the first operand of the equality.
BOOL CheckSingleVals(const CZuDCSingleVal& sv, const CZuDV* val)
{
    for (int32_t i = 0; i < sv.GetValCount(); ++i) {
        const CZuDV* p = sv.GetValAt(i);
        if (p && p->IsEqualTo(val, 0)) return TRUE;
    }
    return FALSE;
}

// A value that already equals a permitted value stays; otherwise the first permitted value is
// assigned. An unset value counts as not equal.
BOOL ConformSingleVals(const CZuDCSingleVal& sv, CZuDV* val)
{
    BOOL ok = FALSE;
    try {
        ok = CheckSingleVals(sv, val);
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
        ok = FALSE;
    }
    if (!ok && sv.GetValCount() > 0 && sv.GetValAt(0)) val->Assign(sv.GetValAt(0));
    return TRUE;
}

// Width and sign, then, when confined, the named values.
BOOL CheckImplicit(const CZuDTDInteger::CImplicitDC& dc, const CZuDV* val)
{
    const auto* iv = dynamic_cast<const CZuDVInteger*>(val);
    if (!iv) return FALSE;
    const int64_t v = iv->DoGetVal();
    const CZuDTDInteger* owner = dc.m_pOwner;
    const int32_t w = owner->GetBitWidth();
    if (w < 64) {
        int64_t lower = 0;
        int64_t upper = 0;
        if (owner->IsUnsigned()) {
            upper = static_cast<int64_t>((uint64_t{1} << w) - 1);
        } else {
            lower = -(int64_t{1} << (w - 1));
            upper = (int64_t{1} << (w - 1)) - 1;
        }
        if (v < lower || v > upper) return FALSE;
    }
    if (owner->IsConfinedToNamed() && !owner->FindNamedVal(val)) return FALSE;
    return TRUE;
}

BOOL CheckRanges(const CZuDCIntRange& r, const CZuDV* val)
{
    const auto* iv = dynamic_cast<const CZuDVInteger*>(val);
    if (!iv || iv->IsUndefined()) return FALSE;
    return r.ContainsBound(iv->GetVal());
}

// The smallest first permitted number over the ranges (0 when a range is open downwards).
BOOL ConformRanges(const CZuDCIntRange& r, CZuDV* val)
{
    if (!r.HasRanges()) return FALSE;
    if (CheckRanges(r, val)) return TRUE;
    auto* iv = dynamic_cast<CZuDVInteger*>(val);
    if (!iv) return FALSE;
    bool any = false;
    bool open = false;
    int64_t cand = 0;
    for (int32_t i = 0; i < r.GetRangeCount(); ++i) {
        const CZuRangeInt& x = r.GetRangeAt(i);
        if (!x.HasMin()) {
            open = true;
            continue;
        }
        const int64_t first = x.min + ((x.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0);
        if (!any || first < cand) cand = first;
        any = true;
    }
    if (open || !any) cand = 0;
    if (!r.ContainsBound(cand)) return FALSE;
    iv->SetVal(cand);
    return TRUE;
}

BOOL CheckSize(const CZuDCSize& s, const CZuDV* val)
{
    if (!s.HasSizes()) return FALSE;
    CZuDVInteger size(ZuGetValSize(val), nullptr);
    return ZuCheckSetParts(&s.GetSizeDC(), &size, 0);
}

BOOL ConformSize(const CZuDCSize& s, CZuDV* val)
{
    if (!s.HasSizes() || CheckSize(s, val)) return TRUE;
    int64_t lo = 0;
    if (!ZuGetSmallestNumber(s.GetSizeDC(), lo)) lo = 0;
    if (auto* sized = dynamic_cast<CZuDVSized*>(val)) sized->SetSize(static_cast<int32_t>(lo));
    return TRUE;
}

// Presence code of an entry in the mode of its list: "not stated" is optional in a partial list
// and present in a full one.
int32_t EffectivePresence(int32_t code, int32_t mode)
{
    if (code == CZuDCInnerMultiple::unconstrained)
        return mode == 1 ? CZuDCInnerMultiple::optional : CZuDCInnerMultiple::present;
    return code;
}

BOOL CheckComponentList(const CZuDCInnerMultiple::CComponents& list, int32_t mode, const CZuDV* val, DWORD flags)
{
    const CZuDTDMembered* dtd = val ? val->GetDTD()->AsMembered() : nullptr;
    if (!dtd) return FALSE;
    std::vector<bool> seen(static_cast<size_t>(dtd->GetMbrCount()), false);
    for (const CZuDCInnerMultiple::CEntry& e : list.Entries()) {
        const int32_t idx = dtd->GetMbrIdxByName(e.strName);
        if (idx < 0) return e.nPresence == CZuDCInnerMultiple::absent;
        seen[static_cast<size_t>(idx)] = true;
        const int32_t code = EffectivePresence(e.nPresence, mode);
        const CZuDV* mv = ZuGetMbrVal(val, idx);
        if (mv) {
            if (code == CZuDCInnerMultiple::absent) return FALSE;
            if (e.pConstraint && !e.pConstraint->Check(mv, flags)) return FALSE;
        } else if (code == CZuDCInnerMultiple::present) {
            return FALSE;
        }
    }
    if (mode == 1) return TRUE;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i)
        if (!seen[static_cast<size_t>(i)] && ZuGetMbrVal(val, i)) return FALSE;
    return TRUE;
}

BOOL ConformComponentList(const CZuDCInnerMultiple::CComponents& list, int32_t mode, CZuDV* val)
{
    const CZuDTDMembered* dtd = val ? val->GetDTD()->AsMembered() : nullptr;
    if (!dtd) return FALSE;
    std::vector<bool> seen(static_cast<size_t>(dtd->GetMbrCount()), false);
    for (const CZuDCInnerMultiple::CEntry& e : list.Entries()) {
        const int32_t idx = dtd->GetMbrIdxByName(e.strName);
        if (idx < 0) return e.nPresence == CZuDCInnerMultiple::absent;
        seen[static_cast<size_t>(idx)] = true;
        const int32_t code = EffectivePresence(e.nPresence, mode);
        if (code == CZuDCInnerMultiple::absent) {
            if (ZuGetMbrVal(val, idx)) ZuRemoveMbrVal(val, idx);
            continue;
        }
        if (code == CZuDCInnerMultiple::present && !ZuGetMbrVal(val, idx)) {
            const CZuDTDMembered::CMbr& m = dtd->GetMbr(idx);
            const CZuMbrAttrs& a = m.GetAttrs();
            if (m.nKind == ZU_MBR_CONDITIONAL && a.nCtrlMbr >= 0 && ZuGetMbrVal(val, a.nCtrlMbr)) {
                CZuDV* ctrl = ZuCreateMbrVal(val, a.nCtrlMbr);
                if (a.pCond && ctrl) a.pCond->Conform(ctrl);
            }
            ZuCreateMbrVal(val, idx);
        }
        CZuDV* mv = ZuGetMbrVal(val, idx);
        if (mv && e.pConstraint && !e.pConstraint->Conform(mv)) return FALSE;
    }
    if (mode == 0) {
        for (int32_t i = 0; i < dtd->GetMbrCount(); ++i)
            if (!seen[static_cast<size_t>(i)] && ZuGetMbrVal(val, i)) ZuRemoveMbrVal(val, i);
    }
    return TRUE;
}

BOOL CheckInnerMultiple(const CZuDCInnerMultiple& im, const CZuDV* val, DWORD flags)
{
    for (int32_t i = 0; i < im.GetListCount(); ++i)
        if (CheckComponentList(im.GetListAt(i), im.GetListAt(i).GetMode(), val, flags)) return TRUE;
    return FALSE;
}

BOOL ConformInnerMultiple(const CZuDCInnerMultiple& im, CZuDV* val)
{
    if (im.GetListCount() == 0) return TRUE;
    for (int32_t i = 0; i < im.GetListCount(); ++i)
        if (ConformComponentList(im.GetListAt(i), im.GetListAt(i).GetMode(), val)) return TRUE;
    return FALSE;
}

// Element constraints: an empty list accepts nothing, an empty array everything else.
BOOL CheckInnerSingle(const CZuDCInnerSingle& is, const CZuDV* val, DWORD flags)
{
    if (!is.m_pConstraint) return FALSE;
    const auto* arr = dynamic_cast<const CZuDVArray*>(val);
    if (!arr) return FALSE;
    for (int32_t i = 0; i < arr->GetSize(); ++i)
        if (!is.m_pConstraint->Check(arr->GetElement(i), flags)) return FALSE;
    return TRUE;
}

BOOL ConformInnerSingle(const CZuDCInnerSingle& is, CZuDV* val)
{
    if (!is.m_pConstraint) return TRUE;
    auto* arr = dynamic_cast<CZuDVArray*>(val);
    if (!arr || arr->GetSize() == 0) return TRUE;
    for (int32_t i = 0; i < arr->GetSize(); ++i)
        if (!is.m_pConstraint->Conform(arr->GetElement(i))) return FALSE;
    return TRUE;
}

// Simple table: the column's field type decides how a record holds the value.
BOOL CheckSimpleTable(const CZuDCSimpleTable& t, const CZuDV* val)
{
    if (t.m_objSets.empty()) return FALSE;
    if (t.m_objSets.front()->IsExtensible()) return TRUE;
    const int32_t col = t.GetFieldIdx();
    for (CZuIOSet* set : t.m_objSets) {
        CZuIOClass* cls = set->GetIOClass();
        CZuIOCFT* ft = cls ? cls->GetFieldType(col) : nullptr;
        if (!ft) return FALSE;
        if (ft->AsIOCFTFixedTypeValue()) {
            if (set->IsExtensible() || set->FindRowByKey(col, val)) return TRUE;
        } else if (ft->AsIOCFTType()) {
            const auto* u = dynamic_cast<const CZuDVUnion*>(val);
            const CZuDV* alt = u ? u->GetChosenVal() : nullptr;
            if (!alt) return FALSE;
            if (set->IsExtensible()) return TRUE;
            for (int32_t r = 0; r < set->GetRowCount(); ++r) {
                const auto* cell = dynamic_cast<const CZuIOCFVType*>(set->GetRow(r)->GetCell(col));
                if (cell && cell->GetTypeHeld() == alt->GetDTD()) return TRUE;
            }
        } else {
            return FALSE;
        }
    }
    return FALSE;
}

// The first record with a cell in the column gives the value its content.
BOOL ConformSimpleTable(const CZuDCSimpleTable& t, CZuDV* val)
{
    if (t.m_objSets.empty()) return TRUE;
    const int32_t col = t.GetFieldIdx();
    for (CZuIOSet* set : t.m_objSets)
        for (int32_t r = 0; r < set->GetRowCount(); ++r)
            if (CZuIOCFV* cell = set->GetRow(r)->GetCell(col)) {
                cell->AssignTo(val);
                return TRUE;
            }
    return FALSE;
}

// Type: a union value whose present alternative has exactly the descriptor.
BOOL CheckType(const CZuDCType& t, const CZuDV* val)
{
    const auto* u = dynamic_cast<const CZuDVUnion*>(val);
    const CZuDV* alt = u ? u->GetChosenVal() : nullptr;
    return alt && t.m_pType && alt->GetDTD() == t.m_pType;
}

BOOL ConformType(const CZuDCType& t, CZuDV* val)
{
    if (!t.m_pType) return FALSE;
    ZuCreateMbrVal(val, 0);
    return TRUE;
}

// The object sets of a relation, kept apart from the simple-table part of its set.
const std::vector<CZuIOSet*>* RelationSets(const CZuDCComponentRelation& rel)
{
    return &rel.m_relSets;
}

// The value a related component names, read from start: up to the first structure (level 1 or
// more, then level - 1 further levels) or the first membered value (level 0), then down the
// component's path. Also answers the column of the component's own table constraint.
const CZuDV* ReadRefComponent(const CZuDCComponentRelation::CCompRel& rel, const CZuDV* start, int32_t& column)
{
    column = -1;
    const CZuDV* v = start;
    if (rel.nLevel > 0) {
        while (v && !v->GetDTD()->AsStruct())
            v = v->GetParent();
        for (int32_t i = 1; v && i < rel.nLevel; ++i)
            v = v->GetParent();
    } else {
        while (v && !v->GetDTD()->AsMembered())
            v = v->GetParent();
    }
    if (!v) return nullptr;
    CArrayEx<CString> steps;
    if (!ZuSplitValPathText(rel.strPath, steps)) return nullptr;
    CZuValPath path;
    for (int64_t i = 0; i < steps.GetSize(); ++i)
        path.AddStep(steps[i]);
    std::vector<CZuDV*> found;
    CZuDVRef(v, 1).FindAllByPath(found, path, 4);
    if (found.empty()) return nullptr;
    if (const CZuDCSimpleTable* t = found.front()->GetDTD()->GetLastTableDC()) column = t->GetFieldIdx();
    return found.front();
}

// The cell that the relation designates for a value: the row of an object set whose key
// columns hold the related components' values, in the relation's column.
const CZuIOCFV* LookUp(const CZuDCComponentRelation& rel, const CZuDV* val)
{
    const CZuDV* parent = val->GetParent();
    const std::vector<CZuIOSet*>* sets = RelationSets(rel);
    if (!parent || !sets) return nullptr;
    // Each object set is an alternative with its own relations; the first that finds a row wins.
    for (size_t s = 0; s < sets->size(); ++s) {
        std::vector<int32_t> columns;
        std::vector<const CZuDV*> keys;
        bool complete = true;
        for (const auto& r : rel.GetSetRels(s)) {
            int32_t column = -1;
            const CZuDV* key = ReadRefComponent(r, parent, column);
            if (!key || column < 0) {
                complete = false;
                break;
            }
            columns.push_back(column);
            keys.push_back(key);
        }
        if (!complete || keys.empty()) continue;
        const CZuIOSet* set = (*sets)[s];
        const int32_t row = set->FindRow(columns.data(), keys.data(), static_cast<int32_t>(keys.size()), 0);
        if (row >= 0) return set->GetRow(row)->GetCell(rel.GetFieldIdx());
    }
    return nullptr;
}

// A relation that is not the governing table constraint of the value's type accepts. Else the
// cell of the record found decides; without a record the relation accepts when one of its sets
// is extensible.
BOOL CheckCompRel(const CZuDCComponentRelation& rel, const CZuDV* val)
{
    const CZuDCSimpleTable* gov = val->GetDTD()->GetLastTableDC();
    if (!gov || dynamic_cast<const void*>(gov) != dynamic_cast<const void*>(&rel)) return TRUE;
    bool found = false;
    const CZuIOCFV* cell = nullptr;
    try {
        cell = LookUp(rel, val);
        found = cell != nullptr;
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
    }
    if (found) return cell->MatchesVal(val);
    const std::vector<CZuIOSet*>* sets = RelationSets(rel);
    if (sets)
        for (CZuIOSet* s : *sets)
            if (s->IsExtensible()) return TRUE;
    return FALSE;
}

// Conform of a relation: without entries nothing to do; with no record found for the value,
// the field type of the relation's column gives its default content.
BOOL ConformCompRel(const CZuDCComponentRelation& rel, CZuDV* val)
{
    if (rel.m_rels.empty()) return TRUE;
    const CZuIOCFV* cell = nullptr;
    try {
        cell = LookUp(rel, val);
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
    }
    if (cell) {
        cell->AssignTo(val);
        return TRUE;
    }
    const std::vector<CZuIOSet*>* sets = RelationSets(rel);
    CZuIOClass* cls = rel.GetIOClass();
    if (!cls && sets && !sets->empty()) cls = sets->front()->GetIOClass();
    CZuIOCFT* ft = cls ? cls->GetFieldType(rel.GetFieldIdx()) : nullptr;
    return ft ? ft->ConformDefault(val) : FALSE;
}

// The kind parts of the sets; a part that holds nothing accepts nothing.
BOOL CheckKindPart(const CZuDCIntRange& p, const CZuDV* val, DWORD)
{
    return p.HasRanges() && CheckRanges(p, val);
}
BOOL CheckKindPart(const CZuDCSize& p, const CZuDV* val, DWORD)
{
    return CheckSize(p, val);
}
BOOL CheckKindPart(const CZuDCInnerMultiple& p, const CZuDV* val, DWORD flags)
{
    return CheckInnerMultiple(p, val, flags);
}
BOOL CheckKindPart(const CZuDCInnerSingle& p, const CZuDV* val, DWORD flags)
{
    return CheckInnerSingle(p, val, flags);
}
BOOL CheckKindPart(const CZuDCAlphabet& p, const CZuDV* val, DWORD)
{
    return ZuCheckAlphabet(p, val);
}

// Size and alphabet parts are not conformed by a full set.
void ConformKindPart(const CZuDCIntRange& p, CZuDV* val)
{
    ConformRanges(p, val);
}
void ConformKindPart(const CZuDCSize&, CZuDV*) {}
void ConformKindPart(const CZuDCInnerMultiple& p, CZuDV* val)
{
    ConformInnerMultiple(p, val);
}
void ConformKindPart(const CZuDCInnerSingle& p, CZuDV* val)
{
    ConformInnerSingle(p, val);
}
void ConformKindPart(const CZuDCAlphabet&, CZuDV*) {}

template <class DV, class P1> BOOL CheckKindParts(const CZuDCHeterogenous1<DV, P1>& s, const CZuDV* val, DWORD flags)
{
    return CheckKindPart(static_cast<const P1&>(s), val, flags);
}
template <class DV, class P1, class P2>
BOOL CheckKindParts(const CZuDCHeterogenous2<DV, P1, P2>& s, const CZuDV* val, DWORD flags)
{
    return CheckKindPart(static_cast<const P1&>(s), val, flags) || CheckKindPart(static_cast<const P2&>(s), val, flags);
}
template <class DV> BOOL CheckKindParts(const CZuDCHeterogenous<DV>&, const CZuDV*, DWORD)
{
    return FALSE;
}
template <class DV, class P1> void ConformKindParts(CZuDCHeterogenous1<DV, P1>& s, CZuDV* val)
{
    ConformKindPart(s.GetPart1(), val);
}
template <class DV, class P1, class P2> void ConformKindParts(CZuDCHeterogenous2<DV, P1, P2>& s, CZuDV* val)
{
    ConformKindPart(s.GetPart1(), val);
    ConformKindPart(s.GetPart2(), val);
}
template <class DV> void ConformKindParts(CZuDCHeterogenous<DV>&, CZuDV*) {}

template <class S> BOOL CheckTypedSetParts(const S& s, const CZuDV* val, DWORD flags)
{
    if (s.IsEmptySet()) return TRUE;
    if (s.HasSingleVals() && CheckSingleVals(s, val)) return TRUE;
    for (const auto* c : s.m_contained)
        if (c && ZuCheckSetParts(c, val, flags)) return TRUE;
    if (!s.m_objSets.empty() && CheckSimpleTable(s, val)) return TRUE;
    if (s.m_pType && CheckType(s, val)) return TRUE;
    if (!s.m_rels.empty() && CheckCompRel(s, val)) return TRUE;
    return CheckKindParts(s, val, flags);
}

template <class S> void ConformTypedSet(S& s, CZuDV* val)
{
    ConformSingleVals(s, val);
    ConformSimpleTable(s, val);
    ConformType(s, val);
    ConformCompRel(s, val);
    ConformKindParts(s, val);
}

} // namespace

BOOL ZuCheckSetParts(const CZuDC* set, const CZuDV* val, DWORD flags)
{
    BOOL result = FALSE;
    if (ZuVisitSet(set, [&](const auto& s) { result = CheckTypedSetParts(s, val, flags); })) return result;
    return TRUE; // a set of a kind without parts of its own
}

BOOL ZuCheckMultiple(const CZuDCMultiple* list, const CZuDV* val, DWORD flags, int32_t* failIdx)
{
    // A boolean is read first, so an unset one raises 61216 before any set is tested.
    if (dynamic_cast<const CZuDTDBoolean*>(list))
        if (const auto* b = dynamic_cast<const CZuDVBoolean*>(val)) (void)b->DoGetVal();
    const int32_t count = list->GetCount();
    if (count <= 0) return TRUE;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        if (list->HasExtMarkerAt(i) && !(flags & 0x4)) continue;
        const CZuDC* set = list->GetAt(i);
        if (set && !set->Check(val, flags)) {
            if (failIdx) *failIdx = i;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL ZuCheckDC(const CZuDC* dc, const CZuDV* val, DWORD flags)
{
    BOOL result = FALSE;
    if (ZuVisitSet(dc, [&](const auto& s) { result = CheckTypedSetParts(s, val, flags); })) return result;
    if (const auto* i = dynamic_cast<const CZuDTDInteger::CImplicitDC*>(dc)) return CheckImplicit(*i, val);
    if (const auto* k = dynamic_cast<const CZuDCDontCare*>(dc)) return k->GetAnswer() ? TRUE : FALSE;
    if (const auto* n = dynamic_cast<const CZuDCNot*>(dc)) return n->GetOperand()->Check(val, flags) ? FALSE : TRUE;
    if (const auto* a = dynamic_cast<const CZuDCAnd*>(dc)) {
        for (int64_t i = 0; i < a->GetOperands().GetSize(); ++i)
            if (!a->GetOperands()[i]->Check(val, flags)) return FALSE;
        return TRUE;
    }
    if (const auto* o = dynamic_cast<const CZuDCOr*>(dc)) {
        if (o->GetOperands().GetSize() == 0) return TRUE;
        for (int64_t i = 0; i < o->GetOperands().GetSize(); ++i)
            if (o->GetOperands()[i]->Check(val, flags)) return TRUE;
        return FALSE;
    }
    if (const auto* re = dynamic_cast<const CZuDCRegExp*>(dc)) return ZuCheckRegExp(*re, val);
    if (const auto* sv = dynamic_cast<const CZuDCSingleVal*>(dc)) return CheckSingleVals(*sv, val);
    if (const auto* r = dynamic_cast<const CZuDCIntRange*>(dc)) return CheckRanges(*r, val);
    if (const auto* s = dynamic_cast<const CZuDCSize*>(dc)) return CheckSize(*s, val);
    if (const auto* im = dynamic_cast<const CZuDCInnerMultiple*>(dc)) return CheckInnerMultiple(*im, val, flags);
    if (const auto* is = dynamic_cast<const CZuDCInnerSingle*>(dc)) return CheckInnerSingle(*is, val, flags);
    if (const auto* rel = dynamic_cast<const CZuDCComponentRelation*>(dc)) return CheckCompRel(*rel, val);
    if (const auto* t = dynamic_cast<const CZuDCSimpleTable*>(dc)) return CheckSimpleTable(*t, val);
    if (const auto* ty = dynamic_cast<const CZuDCType*>(dc)) return CheckType(*ty, val);
    return FALSE;
}

BOOL ZuConformDC(CZuDC* dc, CZuDV* val)
{
    if (ZuVisitSet(dc, [&](auto& s) { ConformTypedSet(s, val); })) return TRUE;
    if (dynamic_cast<CZuDTDInteger::CImplicitDC*>(dc) || dynamic_cast<CZuDCNot*>(dc)) return TRUE;
    if (const auto* k = dynamic_cast<const CZuDCDontCare*>(dc)) return k->GetAnswer() ? TRUE : FALSE;
    if (auto* a = dynamic_cast<CZuDCAnd*>(dc)) {
        // In order, stopping at the first operand that cannot conform.
        for (int64_t i = 0; i < a->GetOperands().GetSize(); ++i)
            if (!a->GetOperands()[i]->Conform(val)) return FALSE;
        return TRUE;
    }
    if (auto* o = dynamic_cast<CZuDCOr*>(dc)) {
        if (o->GetOperands().GetSize() == 0) return TRUE;
        for (int64_t i = 0; i < o->GetOperands().GetSize(); ++i)
            if (o->GetOperands()[i]->Conform(val)) return TRUE;
        return FALSE;
    }
    if (auto* re = dynamic_cast<CZuDCRegExp*>(dc)) return ZuConformRegExp(*re, val);
    if (auto* sv = dynamic_cast<CZuDCSingleVal*>(dc)) return ConformSingleVals(*sv, val);
    if (auto* r = dynamic_cast<CZuDCIntRange*>(dc)) return ConformRanges(*r, val);
    if (auto* s = dynamic_cast<CZuDCSize*>(dc)) return ConformSize(*s, val);
    if (auto* im = dynamic_cast<CZuDCInnerMultiple*>(dc)) return ConformInnerMultiple(*im, val);
    if (auto* is = dynamic_cast<CZuDCInnerSingle*>(dc)) return ConformInnerSingle(*is, val);
    if (auto* rel = dynamic_cast<CZuDCComponentRelation*>(dc)) return ConformCompRel(*rel, val);
    if (auto* t = dynamic_cast<CZuDCSimpleTable*>(dc)) return ConformSimpleTable(*t, val);
    if (auto* ty = dynamic_cast<CZuDCType*>(dc)) return ConformType(*ty, val);
    return TRUE;
}

namespace {

BOOL CheckElementsHook(const CZuDC* inner, const CZuDV* val, DWORD flags)
{
    const auto* is = dynamic_cast<const CZuDCInnerSingle*>(inner);
    return is ? CheckInnerSingle(*is, val, flags) : FALSE;
}

BOOL CheckComponentsHook(const CZuDC* inner, const CZuDV* val, DWORD flags)
{
    const auto* im = dynamic_cast<const CZuDCInnerMultiple*>(inner);
    return im ? CheckInnerMultiple(*im, val, flags) : FALSE;
}

} // namespace

void ZuInstallConstraintChecking()
{
    CZuDataTypeHooks& h = ZuDataTypeHooks();
    h.check = &ZuCheckDC;
    h.conform = &ZuConformDC;
    h.checkParts = &ZuCheckSetParts;
    h.checkElements = &CheckElementsHook;
    h.checkComponents = &CheckComponentsHook;
    h.checkMultiple = &ZuCheckMultiple;
}
