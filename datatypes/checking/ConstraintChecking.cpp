// Checking values against constraints and conforming values to them: the descriptor-level test
// over the constraint sets, every part of a full set, the logical combinations and the inner
// constraints on members and elements.
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/checking/ConstraintAccess.h"
#include "datatypes/checking/SetVisitor.h"
#include "datatypes/checking/TextConstraints.h"
#include "datatypes/paths/ValPath.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/records/IORecords.h"

#include <atomic>
#include <memory>
#include <type_traits>
#include <typeinfo>

// The prepared form of an inner constraint: the entries of its partial lists with the form of
// each entry's constraint found once (a set of plain numbers, value ranges, a nested inner
// constraint of the plain class, or another form checked by its own test), and the member index
// of every such entry bound per descriptor of the checked values. An index is bound as the
// entry's own index cache binds it and, like it, again when the descriptor's member count
// changed. Full lists keep the general walk (they also refuse the members they do not name).
struct CZuDCInnerMultiple::CPrepared
{
    enum EForm : uint8_t
    {
        none,
        numbers,
        ranges,
        nested,
        other
    };
    struct CItem
    {
        const CEntry* pEntry = nullptr;
        CZuDC* pDC = nullptr; // the entry's constraint; null: none
        const CZuDCInteger* pNumbers = nullptr;
        const CZuDCIntRange* pRanges = nullptr;
        const CZuDCInnerMultiple* pNested = nullptr;
        int32_t nPresence = present; // as written
        int32_t nCode = present;     // in the partial mode
        EForm form = none;
    };
    struct CListForm
    {
        bool bPrepared = false; // false: the general walk of the list
        size_t first = 0;       // the list's items
        size_t count = 0;
    };
    struct CBinding
    {
        const CZuDTD* pKey = nullptr; // the descriptor as the values name it
        const CZuDTDMembered* pDTD = nullptr;
        int64_t nMbrs = 0;
        uint64_t nStamp = 0;      // the member table's stamp when bound
        std::vector<int32_t> idx; // per item
    };
    static constexpr int kSlots = 4;

    std::vector<CItem> items;
    std::vector<CListForm> lists;
    // Bindings are added under the lock and published by the count; readers take no lock.
    mutable std::atomic<int> nBound{0};
    mutable CBinding slots[kSlots];
    mutable std::mutex lock;
};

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

BOOL CheckImplicit(const CZuDTDInteger::CImplicitDC& dc, const CZuDV* val)
{
    return ZuCheckIntegerImplicit(dc.m_pOwner, val);
}

// A plain integer's number is read in place (what its own reading answers).
BOOL CheckRanges(const CZuDCIntRange& r, const CZuDV* val)
{
    const auto* iv = ZuAsIntegerDV(val);
    if (!iv) return FALSE;
    if (&typeid(*iv) == &typeid(CZuDVInteger)) {
        if (iv->CZuDVInteger::IsUndefined()) return FALSE;
        return r.ContainsBound(iv->CZuDVInteger::DoGetVal());
    }
    if (iv->IsUndefined()) return FALSE;
    return r.ContainsBound(iv->GetVal());
}

// The smallest first permitted number over the ranges (0 when a range is open downwards).
BOOL ConformRanges(const CZuDCIntRange& r, CZuDV* val)
{
    if (!r.HasRanges()) return FALSE;
    if (CheckRanges(r, val)) return TRUE;
    auto* iv = ZuAsIntegerDV(val);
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

int QuickNumberSetCheck(const CZuDCIntegerSet& s, bool undefined, int64_t number);
int QuickIntegerSetCheck(const CZuDCIntegerSet& s, const CZuDV* val);
bool IsPlainNumberSet(const CZuDCIntegerSet& s);

// The general walk of the size set over a size value, kept out of line: the size value it makes
// would give the direct comparison a frame of its own.
[[gnu::noinline]] BOOL CheckSizeApart(const CZuDCInteger& sizes, int64_t n)
{
    CZuDVInteger size(n, nullptr);
    return sizes.CheckParts(&size, 0);
}

// The permitted sizes are numbers of a plain integer set: the size is compared with them directly
// where the set holds nothing else, as the general walk of the set over a size value would.
BOOL CheckSize(const CZuDCSize& s, const CZuDV* val)
{
    if (!s.HasSizes()) return FALSE;
    const int64_t n = ZuGetValSize(val);
    const CZuDCInteger& sizes = s.GetSizeDC();
    if (IsPlainNumberSet(sizes))
        if (const int quick = QuickNumberSetCheck(sizes, false, n); quick >= 0) return quick;
    return CheckSizeApart(sizes, n);
}

BOOL ConformSize(const CZuDCSize& s, CZuDV* val)
{
    if (!s.HasSizes() || CheckSize(s, val)) return TRUE;
    int64_t lo = 0;
    if (!ZuGetSmallestNumber(s.GetSizeDC(), lo)) lo = 0;
    if (auto* sized = ZuAsSizedDV(val)) sized->SetSize(static_cast<int32_t>(lo));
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

// The member value at idx of a membered value whose type has count members (ZuGetMbrVal with the
// count known).
const CZuDV* MbrValOf(const CZuDV* val, int32_t count, int32_t idx)
{
    if (const auto* s = ZuAsStructuredDV(val)) return idx >= 0 && idx < count ? s->GetSubVal(idx) : nullptr;
    if (const auto* u = ZuAsUnionDV(val)) return u->GetChosen() == idx ? u->GetChosenVal() : nullptr;
    return nullptr;
}

// The members a full list names, as bits: in place for the member counts of most types.
class CSeenMbrs
{
public:
    explicit CSeenMbrs(int32_t count)
    {
        if (count > kLocalBits) m_more.assign(static_cast<size_t>(count), false);
    }
    void Set(int32_t i)
    {
        if (m_more.empty())
            m_local[i / 64] |= uint64_t{1} << (i % 64);
        else
            m_more[static_cast<size_t>(i)] = true;
    }
    bool Has(int32_t i) const
    {
        return m_more.empty() ? (m_local[i / 64] >> (i % 64) & 1) != 0 : m_more[static_cast<size_t>(i)];
    }

private:
    static constexpr int32_t kLocalBits = 256;
    uint64_t m_local[kLocalBits / 64] = {};
    std::vector<bool> m_more;
};

// A member's constraint: an exact integer set over a plain integer is answered by its numbers;
// any other form by its own test.
BOOL CheckMbrConstraint(CZuDC& dc, const CZuDV* mv, DWORD flags)
{
    if (CZuDCInteger* set = dc.AsInteger(); set && &typeid(*set) == &typeid(CZuDCInteger))
        if (const int quick = QuickIntegerSetCheck(*set, mv); quick >= 0) return quick;
    return dc.Check(mv, flags);
}

BOOL CheckComponentList(const CZuDCInnerMultiple::CComponents& list, int32_t mode, const CZuDV* val, DWORD flags)
{
    const CZuDTDMembered* dtd = val ? val->GetDTD()->AsMembered() : nullptr;
    if (!dtd) return FALSE;
    const int32_t count = dtd->GetMbrCount();
    // Members seen are only needed by a full list (mode 0), which refuses the others.
    CSeenMbrs seen(mode == 1 ? 0 : count);
    for (const CZuDCInnerMultiple::CEntry& e : list.Entries()) {
        const int32_t idx = e.idx.Lookup(dtd, e.strName);
        if (idx < 0) return e.nPresence == CZuDCInnerMultiple::absent;
        if (mode != 1) seen.Set(idx);
        const int32_t code = EffectivePresence(e.nPresence, mode);
        const CZuDV* mv = MbrValOf(val, count, idx);
        if (mv) {
            if (code == CZuDCInnerMultiple::absent) return FALSE;
            if (e.pConstraint && !CheckMbrConstraint(*e.pConstraint, mv, flags)) return FALSE;
        } else if (code == CZuDCInnerMultiple::present) {
            return FALSE;
        }
    }
    if (mode == 1) return TRUE;
    // A union holds at most its chosen alternative.
    if (const auto* u = ZuAsUnionDV(val)) {
        const int32_t chosen = u->GetChosen();
        return !(chosen >= 0 && chosen < count && !seen.Has(chosen) && u->GetChosenVal());
    }
    for (int32_t i = 0; i < count; ++i)
        if (!seen.Has(i) && MbrValOf(val, count, i)) return FALSE;
    return TRUE;
}

BOOL ConformComponentList(const CZuDCInnerMultiple::CComponents& list, int32_t mode, CZuDV* val)
{
    const CZuDTDMembered* dtd = val ? val->GetDTD()->AsMembered() : nullptr;
    if (!dtd) return FALSE;
    std::vector<bool> seen(static_cast<size_t>(dtd->GetMbrCount()), false);
    for (const CZuDCInnerMultiple::CEntry& e : list.Entries()) {
        const int32_t idx = e.idx.Lookup(dtd, e.strName);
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

using CPreparedIM = CZuDCInnerMultiple::CPrepared;

// The general walk of the lists, kept out of line: the prepared check stays small.
[[gnu::noinline]] BOOL CheckListsApart(const CZuDCInnerMultiple& im, const CZuDV* val, DWORD flags)
{
    for (int32_t i = 0; i < im.GetListCount(); ++i)
        if (CheckComponentList(im.GetListAt(i), im.GetListAt(i).GetMode(), val, flags)) return TRUE;
    return FALSE;
}

[[gnu::noinline]] BOOL CheckListApart(const CZuDCInnerMultiple::CComponents& list, const CZuDV* val, DWORD flags)
{
    return CheckComponentList(list, list.GetMode(), val, flags);
}

// Binds the member indices of the prepared items for a descriptor that has no binding yet (null
// when the bindings are full: the general walk then looks the names up).
[[gnu::noinline]] const CPreparedIM::CBinding* BindIndices(const CPreparedIM& p, const CZuDTD* key,
                                                           const CZuDTDMembered* dtd)
{
    std::lock_guard<std::mutex> guard(p.lock);
    const uint64_t stamp = dtd->GetMbrStamp();
    const int m = p.nBound.load(std::memory_order_relaxed);
    for (int i = 0; i < m; ++i)
        if (p.slots[i].pDTD == dtd && p.slots[i].nStamp == stamp) return &p.slots[i];
    if (m >= CPreparedIM::kSlots) return nullptr;
    CPreparedIM::CBinding& b = p.slots[m];
    b.pKey = key;
    b.pDTD = dtd;
    b.nMbrs = dtd->GetMbrCount();
    b.nStamp = stamp;
    b.idx.clear();
    for (const CPreparedIM::CItem& it : p.items)
        b.idx.push_back(it.pEntry->idx.Lookup(dtd, it.pEntry->strName));
    p.nBound.store(m + 1, std::memory_order_release);
    return &b;
}

// The binding of the prepared items for the descriptor of a value (key: what the value's GetDTD
// answers) with the member table it has now (its stamp changes with every insertion, removal
// or alias, and differs for a descriptor made again at the same address), found by the
// descriptor itself: its membered view
// (a cast, the same for every value of the descriptor) is asked only to bind.
inline const CPreparedIM::CBinding* BoundIndices(const CPreparedIM& p, const CZuDTD* key)
{
    const int n = p.nBound.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const CPreparedIM::CBinding& b = p.slots[i];
        if (b.pKey == key && b.nStamp == b.pDTD->GetMbrStamp()) return &b;
    }
    return nullptr;
}

BOOL CheckInnerMultiple(const CZuDCInnerMultiple& im, const CZuDV* val, DWORD flags);

// The forms other than plain numbers over a plain integer, answering as CheckMbrConstraint:
// ranges and nested lists of the plain classes tested without their virtual entry, any other
// form by its own test.
[[gnu::noinline]] BOOL CheckPreparedMbrApart(const CPreparedIM::CItem& it, const CZuDV* mv, DWORD flags)
{
    switch (it.form) {
    case CPreparedIM::ranges: return CheckRanges(*it.pRanges, mv);
    case CPreparedIM::nested: return CheckInnerMultiple(*it.pNested, mv, flags);
    case CPreparedIM::none: return TRUE;
    case CPreparedIM::numbers:
    case CPreparedIM::other: break;
    }
    return CheckMbrConstraint(*it.pDC, mv, flags);
}

// A prepared entry's constraint over a present member: the numbers of a plain set compared
// directly with a plain integer's, as QuickIntegerSetCheck compares them.
inline BOOL CheckPreparedMbr(const CPreparedIM::CItem& it, const CZuDV* mv, DWORD flags)
{
    if (it.form == CPreparedIM::numbers && mv->Kind() == ZuDVKind::integer && &typeid(*mv) == &typeid(CZuDVInteger) &&
        IsPlainNumberSet(*it.pNumbers)) {
        const auto* iv = static_cast<const CZuDVInteger*>(mv);
        const bool undefined = iv->CZuDVInteger::IsUndefined() != 0;
        const int quick = QuickNumberSetCheck(*it.pNumbers, undefined, undefined ? 0 : iv->CZuDVInteger::DoGetVal());
        if (quick >= 0) return quick;
    }
    return CheckPreparedMbrApart(it, mv, flags);
}

// A partial list over the bound indices, entry by entry as CheckComponentList walks it in the
// partial mode.
inline BOOL CheckPreparedList(const CPreparedIM& p, const CPreparedIM::CListForm& lf, const int32_t* bound,
                              const CZuDVStructured* s, const CZuDVUnion* u, int32_t count, DWORD flags)
{
    for (size_t k = lf.first, end = lf.first + lf.count; k < end; ++k) {
        const CPreparedIM::CItem& it = p.items[k];
        const int32_t idx = bound[k];
        if (idx < 0) return it.nPresence == CZuDCInnerMultiple::absent;
        const CZuDV* mv = nullptr;
        if (s) {
            // A deferred member answers from the deferral where its number tells the outcome: it
            // is present then, and a plain set decides by the number alone.
            if (int64_t number = 0; idx < count && s->HasDeferredMbrs() && s->ReadDeferredMbrNumber(idx, number)) {
                if (it.nCode == CZuDCInnerMultiple::absent) return FALSE;
                if (!it.pDC) continue;
                if (it.form == CPreparedIM::numbers && IsPlainNumberSet(*it.pNumbers))
                    if (const int quick = QuickNumberSetCheck(*it.pNumbers, false, number); quick >= 0) {
                        if (!quick) return FALSE;
                        continue;
                    }
            }
            // The member's place where the value has it (what GetSubVal answers there).
            if (idx < count) mv = idx < s->GetMbrPlaceCount() ? s->GetMbrPlace(idx) : s->GetSubVal(idx);
        } else if (u) {
            mv = u->GetChosen() == idx ? u->GetChosenVal() : nullptr;
        }
        if (mv) {
            if (it.nCode == CZuDCInnerMultiple::absent) return FALSE;
            if (it.pDC && !CheckPreparedMbr(it, mv, flags)) return FALSE;
        } else if (it.nCode == CZuDCInnerMultiple::present) {
            return FALSE;
        }
    }
    return TRUE;
}

// Any one list that holds admits the value; a value without members satisfies none.
BOOL CheckInnerMultiple(const CZuDCInnerMultiple& im, const CZuDV* val, DWORD flags)
{
    const int32_t n = im.GetListCount();
    if (n == 0) return FALSE;
    const CPreparedIM& p = im.GetPrepared();
    if (p.items.empty() || !val) return CheckListsApart(im, val, flags);
    CZuDTD* key = val->GetDTD();
    const CPreparedIM::CBinding* binding = BoundIndices(p, key);
    if (!binding) {
        const CZuDTDMembered* dtd = key->AsMembered();
        if (!dtd) return FALSE;
        binding = BindIndices(p, key, dtd);
        if (!binding) return CheckListsApart(im, val, flags);
    }
    const auto count = static_cast<int32_t>(binding->nMbrs);
    const int32_t* bound = binding->idx.data();
    const CZuDVStructured* s = ZuAsStructuredDV(val);
    const CZuDVUnion* u = s ? nullptr : ZuAsUnionDV(val);
    for (int32_t i = 0; i < n; ++i) {
        const CPreparedIM::CListForm& lf = p.lists[static_cast<size_t>(i)];
        if (lf.bPrepared ? CheckPreparedList(p, lf, bound, s, u, count, flags)
                         : CheckListApart(im.GetListAt(i), val, flags))
            return TRUE;
    }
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
    const auto* arr = ZuAsArrayDV(val);
    if (!arr) return FALSE;
    for (int32_t i = 0; i < arr->GetSize(); ++i)
        if (!is.m_pConstraint->Check(arr->GetElement(i), flags)) return FALSE;
    return TRUE;
}

BOOL ConformInnerSingle(const CZuDCInnerSingle& is, CZuDV* val)
{
    if (!is.m_pConstraint) return TRUE;
    auto* arr = ZuAsArrayDV(val);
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
            const auto* u = ZuAsUnionDV(val);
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
    const auto* u = ZuAsUnionDV(val);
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
    return &rel.m_relSets.Items();
}

// The steps of a related component's path, read once from its text and kept in the relation with
// the text they were read from: a relation whose text was changed since (an assignment, the
// definition editor) has it read again, so the steps always belong to the text.
struct CRelPathForm
{
    CString strText;
    bool bValid = false; // false: the text has a step that cannot be read
    CZuValPath path;
};

std::shared_ptr<const CRelPathForm> RelPathOf(const CZuDCComponentRelation::CCompRel& rel)
{
    // The relation lives in its constraint's lists (never a const object); its kept form is
    // published atomically, since threads decoding with the same definitions read it together.
    auto& kept = const_cast<std::shared_ptr<void>&>(rel.onceGuard);
    if (std::shared_ptr<void> p = std::atomic_load_explicit(&kept, std::memory_order_acquire)) {
        std::shared_ptr<const CRelPathForm> form = std::static_pointer_cast<const CRelPathForm>(std::move(p));
        if (form->strText == rel.strPath) return form;
    }
    auto form = std::make_shared<CRelPathForm>();
    form->strText = rel.strPath;
    CArrayEx<CString> steps;
    form->bValid = ZuSplitValPathText(rel.strPath, steps);
    if (form->bValid)
        for (int64_t i = 0; i < steps.GetSize(); ++i)
            form->path.AddStep(steps[i]);
    std::atomic_store_explicit(&kept, std::shared_ptr<void>(form), std::memory_order_release);
    return form;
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
    const std::shared_ptr<const CRelPathForm> form = RelPathOf(rel);
    if (!form->bValid) return nullptr;
    CZuDV* found = CZuDVRef(v, 1).FindByPath(form->path, ZU_FIND_FIRST);
    if (!found) return nullptr;
    if (const CZuDCSimpleTable* t = found->GetDTD()->GetLastTableDC()) column = t->GetFieldIdx();
    return found;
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
        // The key columns and values: in place for the few relations a set has.
        constexpr size_t kLocalKeys = 4;
        int32_t localColumns[kLocalKeys];
        const CZuDV* localKeys[kLocalKeys];
        std::vector<int32_t> moreColumns;
        std::vector<const CZuDV*> moreKeys;
        const std::vector<CZuDCComponentRelation::CCompRel>& rels = rel.GetSetRels(s);
        int32_t* columns = localColumns;
        const CZuDV** keys = localKeys;
        if (rels.size() > kLocalKeys) {
            moreColumns.resize(rels.size());
            moreKeys.resize(rels.size());
            columns = moreColumns.data();
            keys = moreKeys.data();
        }
        size_t n = 0;
        bool complete = true;
        for (const auto& r : rels) {
            int32_t column = -1;
            const CZuDV* key = ReadRefComponent(r, parent, column);
            if (!key || column < 0) {
                complete = false;
                break;
            }
            columns[n] = column;
            keys[n] = key;
            ++n;
        }
        if (!complete || n == 0) continue;
        const CZuIOSet* set = (*sets)[s];
        const int32_t row = set->FindRow(columns, keys, static_cast<int32_t>(n), 0);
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
    // The governing table is this relation itself (its kind cast answers the same object).
    if (!gov || const_cast<CZuDCSimpleTable*>(gov)->AsComponentRelation() != &rel) return TRUE;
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

// Whether an integer set holds nothing but single numbers and ranges.
[[gnu::always_inline]] inline bool IsPlainNumberSet(const CZuDCIntegerSet& s)
{
    return s.m_contained.empty() && s.m_objSets.empty() && !s.m_pType && s.m_rels.empty() && s.m_relSets.empty();
}

// The test of QuickIntegerSetCheck over a number (undefined: an unset value), for a set that
// IsPlainNumberSet accepts. Inline: the checks of member constraints make it for every entry.
[[gnu::always_inline]] inline int QuickNumberSetCheck(const CZuDCIntegerSet& s, bool undefined, int64_t number)
{
    for (int32_t i = 0; i < s.GetValCount(); ++i) {
        const CZuDV* p = s.GetValAt(i);
        if (!p) continue;
        if (p->Kind() != ZuDVKind::integer || &typeid(*p) != &typeid(CZuDVInteger)) return -1;
        const auto* pv = static_cast<const CZuDVInteger*>(p);
        const bool pu = pv->CZuDVInteger::IsUndefined() != 0;
        if (pu || undefined ? pu && undefined : pv->CZuDVInteger::DoGetVal() == number) return 1;
    }
    if (!s.HasRanges()) return s.GetValCount() > 0 ? 0 : -1;
    return !undefined && s.ContainsBound(number) ? 1 : 0;
}

// The integer sets that definitions write most (single numbers, ranges, small sets of numbers)
// over a plain integer: the numbers compared directly, with the meaning of the general walk
// (equal numbers or both undefined for a single value, a defined number inside for a range).
// -1: another form, for the general walk. Only the built-in classes: another layer's integer
// may read its number in its own way.
int QuickIntegerSetCheck(const CZuDCIntegerSet& s, const CZuDV* val)
{
    if (val->Kind() != ZuDVKind::integer || &typeid(*val) != &typeid(CZuDVInteger)) return -1;
    if (!IsPlainNumberSet(s)) return -1;
    const auto* iv = static_cast<const CZuDVInteger*>(val);
    const bool undefined = iv->CZuDVInteger::IsUndefined() != 0;
    return QuickNumberSetCheck(s, undefined, undefined ? 0 : iv->CZuDVInteger::DoGetVal());
}

template <class S> BOOL CheckTypedSetParts(const S& s, const CZuDV* val, DWORD flags)
{
    if constexpr (std::is_same_v<S, CZuDCIntegerSet>) {
        if (const int quick = QuickIntegerSetCheck(s, val); quick >= 0) return quick;
    }
    if (s.IsEmptySet()) return TRUE;
    if (s.HasSingleVals() && CheckSingleVals(s, val)) return TRUE;
    for (const auto* c : s.m_contained)
        if (c && c->CheckParts(val, flags)) return TRUE;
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

namespace {

// A named value that is a plain, set integer: its number.
bool PlainNamedNumber(const CZuDV* named, int64_t& number)
{
    if (!named || &typeid(*named) != &typeid(CZuDVInteger)) return false;
    const auto* n = static_cast<const CZuDVInteger*>(named);
    if (n->CZuDVInteger::IsUndefined()) return false;
    number = n->CZuDVInteger::DoGetVal();
    return true;
}

// Whether the number of an integer value is one of the type's named values. A plain value of a
// type without a hashed index of its names is compared with plain named values number by number,
// the way their equality test compares two set numbers; any other form asks the type.
bool IsNamedNumber(const CZuDTDInteger* owner, const CZuDVInteger* iv, int64_t v)
{
    if (!owner->HasNamedValIndex() && &typeid(*iv) == &typeid(CZuDVInteger) && !iv->CZuDVInteger::IsUndefined()) {
        const int32_t count = owner->GetNamedValCount();
        int64_t number = 0;
        bool plain = true;
        for (int32_t i = 0; plain && i < count; ++i) {
            plain = PlainNamedNumber(owner->GetNamedVal(i).GetVal(), number);
            if (plain && number == v) return true;
        }
        if (plain) return false;
    }
    return owner->FindNamedVal(iv) != nullptr;
}

// The named-value test kept out of line: most integer types are not confined to their names, and
// the width test stays small without the registers the walk over the names needs.
[[gnu::noinline]] bool IsNamedNumberApart(const CZuDTDInteger* owner, const CZuDVInteger* iv, int64_t v)
{
    return IsNamedNumber(owner, iv, v);
}

} // namespace

// Width and sign, then, when confined, the named values.
BOOL ZuCheckIntegerImplicit(const CZuDTDInteger* owner, const CZuDV* val)
{
    const auto* iv = ZuAsIntegerDV(val);
    if (!iv) return FALSE;
    const int64_t v = iv->DoGetVal();
    // The flags are read once: width, sign and confinement are bits of the same word.
    const DWORD typeFlags = owner->GetFlags();
    if (!ZuFitsIntegerWidth(typeFlags, v)) return FALSE;
    if ((typeFlags & ZU_DTD_OPTION_A) && !IsNamedNumberApart(owner, iv, v)) return FALSE;
    return TRUE;
}

// The walk of ZuCheckMultiple over the list of a type of the plain integer class, with the list's
// own entries read directly: the implicit constraint at 0, then the sets (those behind extension
// markers only under the extension rules), each of the plain set class tested through its parts.
int32_t ZuFirstFailingIntegerSet(const CZuDTDInteger* type, const CZuDV* val, DWORD flags)
{
    const auto* implicit = static_cast<const CZuDTDInteger::CImplicitDC*>(type->CZuDTDInteger::GetAt(0));
    if (!CheckImplicit(*implicit, val)) return 0;
    const int32_t count = type->GetSetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!(flags & 0x4) && type->CZuDCIntegerSubtypeable::HasExtMarkerAt(i)) continue;
        const CZuDCInteger* set = type->GetSetAt(i);
        if (!set) continue;
        const BOOL ok = &typeid(*set) == &typeid(CZuDCInteger)
                            ? CheckTypedSetParts(static_cast<const CZuDCIntegerSet&>(*set), val, flags)
                            : set->Check(val, flags);
        if (!ok) return i + 1;
    }
    return -1;
}

BOOL ZuCheckMultiple(const CZuDCMultiple* list, const CZuDV* val, DWORD flags, int32_t* failIdx)
{
    // A boolean is read first, so an unset one raises 61216 before any set is tested. The value's
    // kind is asked before the list's class: most values are not booleans, and the cross cast
    // costs far more than the kind compare.
    if (const auto* b = ZuAsBooleanDV(val))
        if (const CZuDTD* dtd = list->AsDescriptor(); dtd && dtd->AsBoolean()) (void)b->DoGetVal();
    const int32_t count = list->GetCount();
    if (count <= 0) return TRUE;
    // The flag is tested before the marker look-up: extension rules check every set.
    for (int32_t i = 0; i < count; ++i) {
        if (!(flags & 0x4) && list->HasExtMarkerAt(i)) continue;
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
    return dc->Check(val, flags);
}

BOOL ZuConformDC(CZuDC* dc, CZuDV* val)
{
    return dc->Conform(val);
}

// The checking layer's members of the constraint classes: each class checks and conforms by
// its own rules.

// A constraint that knows no way to adjust a value leaves it alone and answers yes (its kinds
// that can adjust a value override this).
BOOL CZuDC::Conform(CZuDV*)
{
    return TRUE;
}

BOOL CZuDCNot::Check(const CZuDV* val, DWORD flags) const
{
    return m_pOperand->Check(val, flags) ? FALSE : TRUE;
}

BOOL CZuDCAnd::Check(const CZuDV* val, DWORD flags) const
{
    for (int64_t i = 0; i < m_operands.GetSize(); ++i)
        if (!m_operands[i]->Check(val, flags)) return FALSE;
    return TRUE;
}

// In order, stopping at the first operand that cannot conform.
BOOL CZuDCAnd::Conform(CZuDV* val)
{
    for (int64_t i = 0; i < m_operands.GetSize(); ++i)
        if (!m_operands[i]->Conform(val)) return FALSE;
    return TRUE;
}

BOOL CZuDCOr::Check(const CZuDV* val, DWORD flags) const
{
    if (m_operands.GetSize() == 0) return TRUE;
    for (int64_t i = 0; i < m_operands.GetSize(); ++i)
        if (m_operands[i]->Check(val, flags)) return TRUE;
    return FALSE;
}

BOOL CZuDCOr::Conform(CZuDV* val)
{
    if (m_operands.GetSize() == 0) return TRUE;
    for (int64_t i = 0; i < m_operands.GetSize(); ++i)
        if (m_operands[i]->Conform(val)) return TRUE;
    return FALSE;
}

BOOL CZuDCRegExp::Check(const CZuDV* val, DWORD) const
{
    return ZuCheckRegExp(*this, val);
}
BOOL CZuDCRegExp::Conform(CZuDV* val)
{
    return ZuConformRegExp(*this, val);
}
BOOL CZuDCIntRange::Conform(CZuDV* val)
{
    return ConformRanges(*this, val);
}
BOOL CZuDCSize::Conform(CZuDV* val)
{
    return ConformSize(*this, val);
}
BOOL CZuDCInnerMultiple::Conform(CZuDV* val)
{
    return ConformInnerMultiple(*this, val);
}
BOOL CZuDCInnerSingle::Conform(CZuDV* val)
{
    return ConformInnerSingle(*this, val);
}
BOOL CZuDCSimpleTable::Conform(CZuDV* val)
{
    return ConformSimpleTable(*this, val);
}
BOOL CZuDCType::Conform(CZuDV* val)
{
    return ConformType(*this, val);
}
BOOL CZuDCSingleVal::Check(const CZuDV* val, DWORD) const
{
    return CheckSingleVals(*this, val);
}
BOOL CZuDCSingleVal::Conform(CZuDV* val)
{
    return ConformSingleVals(*this, val);
}
BOOL CZuDCIntRange::Check(const CZuDV* val, DWORD) const
{
    return CheckRanges(*this, val);
}
BOOL CZuDCSize::Check(const CZuDV* val, DWORD) const
{
    return CheckSize(*this, val);
}
BOOL CZuDCSimpleTable::Check(const CZuDV* val, DWORD) const
{
    return CheckSimpleTable(*this, val);
}
BOOL CZuDCType::Check(const CZuDV* val, DWORD) const
{
    return CheckType(*this, val);
}
BOOL CZuDCComponentRelation::Check(const CZuDV* val, DWORD) const
{
    return CheckCompRel(*this, val);
}
// With no relations the value is accepted as it is.
BOOL CZuDCComponentRelation::Conform(CZuDV* val)
{
    return m_rels.empty() ? TRUE : ConformCompRel(*this, val);
}
BOOL CZuDCInnerSingle::CheckElements(const CZuDV* val, DWORD flags) const
{
    return CheckInnerSingle(*this, val, flags);
}
BOOL CZuDCInnerMultiple::CheckComponents(const CZuDV* val, DWORD flags) const
{
    return CheckInnerMultiple(*this, val, flags);
}

CZuDCInnerMultiple::CPreparedHolder::CPreparedHolder() = default;
CZuDCInnerMultiple::CPreparedHolder::CPreparedHolder(const CPreparedHolder&) noexcept {}
CZuDCInnerMultiple::CPreparedHolder::~CPreparedHolder() = default;

void CZuDCInnerMultiple::CPreparedHolder::Reset() noexcept
{
    m_pReady.store(nullptr, std::memory_order_release);
    m_pOwned.reset();
}

// Made once under one lock for all constraints (preparing is rare); the form is published
// complete.
const CZuDCInnerMultiple::CPrepared& CZuDCInnerMultiple::CPreparedHolder::Make(const CZuDCInnerMultiple& owner) const
{
    static std::mutex s_lock;
    std::lock_guard<std::mutex> guard(s_lock);
    if (const CPrepared* ready = m_pReady.load(std::memory_order_acquire)) return *ready;
    auto p = std::make_unique<CPrepared>();
    for (int32_t i = 0; i < owner.GetListCount(); ++i) {
        const CComponents& list = owner.GetListAt(i);
        CPrepared::CListForm& lf = p->lists.emplace_back();
        if (list.GetMode() != 1) continue;
        lf.bPrepared = true;
        lf.first = p->items.size();
        lf.count = list.Entries().size();
        for (const CEntry& e : list.Entries()) {
            CPrepared::CItem& it = p->items.emplace_back();
            it.pEntry = &e;
            it.nPresence = e.nPresence;
            it.nCode = EffectivePresence(e.nPresence, 1);
            it.pDC = e.pConstraint.get();
            if (!it.pDC) continue;
            const std::type_info& type = typeid(*it.pDC);
            if (&type == &typeid(CZuDCInteger)) {
                it.form = CPrepared::numbers;
                it.pNumbers = it.pDC->AsInteger();
            } else if (&type == &typeid(CZuDCIntRange)) {
                it.form = CPrepared::ranges;
                it.pRanges = dynamic_cast<const CZuDCIntRange*>(it.pDC);
            } else if (&type == &typeid(CZuDCInnerMultiple)) {
                it.form = CPrepared::nested;
                it.pNested = dynamic_cast<const CZuDCInnerMultiple*>(it.pDC);
            } else {
                it.form = CPrepared::other;
            }
        }
    }
    m_pOwned = std::move(p);
    m_pReady.store(m_pOwned.get(), std::memory_order_release);
    return *m_pOwned;
}
BOOL CZuDTDInteger::CImplicitDC::Check(const CZuDV* val, DWORD) const
{
    return CheckImplicit(*this, val);
}
BOOL CZuDCMultiple::Check(const CZuDV* val, DWORD flags, int32_t* failIdx) const
{
    return ZuCheckMultiple(this, val, flags, failIdx);
}

// Full constraint sets: their own class is known, so the parts are walked directly.
template <class Self, class DV> BOOL CZuDCHeterogenousCore<Self, DV>::CheckParts(const CZuDV* val, DWORD flags) const
{
    return CheckTypedSetParts(static_cast<const Self&>(*this), val, flags);
}

template <class Self, class DV> BOOL CZuDCHeterogenousCore<Self, DV>::Conform(CZuDV* val)
{
    ConformTypedSet(static_cast<Self&>(*this), val);
    return TRUE;
}

#define ZU_INSTANTIATE_SET_CHECKS(Set, DV)                                                                             \
    template BOOL CZuDCHeterogenousCore<Set, DV>::CheckParts(const CZuDV*, DWORD) const;                               \
    template BOOL CZuDCHeterogenousCore<Set, DV>::Conform(CZuDV*);
ZU_INSTANTIATE_SET_CHECKS(CZuDCIntegerSet, CZuDVInteger)
ZU_INSTANTIATE_SET_CHECKS(CZuDCCharStrSet, CZuDVCharStr)
ZU_INSTANTIATE_SET_CHECKS(CZuDCStructSet, CZuDVStruct)
ZU_INSTANTIATE_SET_CHECKS(CZuDCUnionSet, CZuDVUnion)
ZU_INSTANTIATE_SET_CHECKS(CZuDCArraySet, CZuDVArray)
ZU_INSTANTIATE_SET_CHECKS(CZuDCBitStrSet, CZuDVBitStr)
ZU_INSTANTIATE_SET_CHECKS(CZuDCOctetStrSet, CZuDVOctetStr)
ZU_INSTANTIATE_SET_CHECKS(CZuDCRealSet, CZuDVReal)
ZU_INSTANTIATE_SET_CHECKS(CZuDCBooleanSet, CZuDVBoolean)
ZU_INSTANTIATE_SET_CHECKS(CZuDCObjIdSet, CZuDVObjId)
#undef ZU_INSTANTIATE_SET_CHECKS

BOOL ZuRefreshRelatedKey(CZuDV* val)
{
    if (!val || !val->GetParent()) return FALSE;
    const CZuDCSimpleTable* gov = val->GetDTD()->GetLastTableDC();
    const CZuDCComponentRelation* rel = gov ? const_cast<CZuDCSimpleTable*>(gov)->AsComponentRelation() : nullptr;
    if (!rel) return FALSE;
    const std::vector<CZuIOSet*>* sets = RelationSets(*rel);
    for (size_t s = 0; s < sets->size(); ++s) {
        const std::vector<CZuDCComponentRelation::CCompRel>& rels = rel->GetSetRels(s);
        if (rels.size() != 1) continue; // a discrimination by one related component only
        int32_t column = -1;
        auto* key = const_cast<CZuDV*>(ReadRefComponent(rels[0], val->GetParent(), column));
        if (!key || column < 0) continue;
        const CZuIOSet* set = (*sets)[s];
        for (int32_t r = 0; r < set->GetRowCount(); ++r) {
            const CZuIO* row = set->GetRow(r);
            const CZuIOCFV* cell = row ? row->GetCell(rel->GetFieldIdx()) : nullptr;
            const CZuIOCFV* keyCell = row ? row->GetCell(column) : nullptr;
            if (!cell || !keyCell) continue;
            try {
                if (!cell->MatchesVal(val)) continue;
                if (keyCell->MatchesVal(key)) return FALSE; // they agree already
            } catch (const CZuExceptionDV&) {
                // an undefined key is given the row's
            }
            keyCell->AssignTo(key);
            return TRUE;
        }
    }
    return FALSE;
}
