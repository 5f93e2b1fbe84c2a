#include "stack/model/EventSets.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ScratchList.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/text/StringHelpers.h"

#include <cstring>
#include <optional>
#include <span>

// ---- base ----------------------------------------------------------------------------------

namespace {

// Whether a step is a plain member name: none of the steps the search treats otherwise (the parent
// step, pseudo members, patterns, element indexes, the extension places of extensible types).
bool IsPlainNameStep(const char* s)
{
    if (!*s || std::strcmp(s, "..") == 0 || ZuIsRawDataStep(s) || ZuStrayStepCode(s) || ZuLooksLikeRegExp(s))
        return false;
    if (std::strncmp(s, "extension", 9) == 0 || std::strncmp(s, "...extension", 12) == 0) return false;
    for (const char* p = s; *p; ++p)
        if (*p < '0' || *p > '9') return true;
    return false;
}

// The events already taken of one evaluation, by slot (the last slot: unrecognised). Small sets
// keep them in one word; larger ones make their list only when a second event comes, so that a
// value that shows one event (a registered type) costs no list.
class CHandledSlots
{
public:
    explicit CHandledSlots(int32_t count) : m_nCount(count) {}
    // Marks a slot; answers whether it was marked already.
    bool Mark(size_t slot)
    {
        if (m_nCount < 64) {
            const uint64_t bit = uint64_t{1} << slot;
            const bool was = (m_small & bit) != 0;
            m_small |= bit;
            return was;
        }
        if (m_first == SIZE_MAX) {
            m_first = slot;
            return false;
        }
        if (m_large.empty()) {
            m_large.assign(static_cast<size_t>(m_nCount) + 1, false);
            m_large[m_first] = true;
        }
        const bool was = m_large[slot];
        m_large[slot] = true;
        return was;
    }

private:
    int32_t m_nCount;
    uint64_t m_small = 0;
    size_t m_first = SIZE_MAX;
    std::vector<bool> m_large;
};

} // namespace

CZuPCO::CEventSet::CEventSet(int32_t value, const CZuEventCodeRange& range, const CZuIdentified& ident,
                             const CZuValPath& path)
    : CZuIDispatchImplWoTI(0), CZuIdentified(ident), m_nValue(value), m_range(range), m_path(path)
{
    m_bPlainPath = !m_path.IsEmpty();
    for (const CString& step : m_path)
        m_bPlainPath = m_bPlainPath && IsPlainNameStep(step);
}

bool CZuPCO::CEventSet::FindPlainCarrier(CZuDV* pdu, CZuDV*& carrier) const
{
    CZuDV* v = pdu;
    for (const CString& step : m_path) {
        const CZuDVMembered* m = ZuAsMemberedDV(v);
        if (!m) return false;
        const CZuDTDMembered* dtd = m->GetMemberedDTD();
        const int32_t idx = dtd->GetMbrIdxByName(step);
        if (idx < 0 || idx >= dtd->GetMbrCount()) return false;
        v = m->GetSubValAt(idx);
        if (!v) break;
    }
    carrier = v;
    return true;
}

int32_t CZuPCO::CEventSet::EvaluateValue(const CZuDV* pdu, CEventList* codes, CArrayEx<CString>* names) const
{
    if (!HasCodes() || !pdu) return 0;
    if (m_bRegTypes) return static_cast<const CEventSetRegTypes*>(this)->EvaluateRegType(pdu, codes, names);
    const int32_t count = GetEventCount();
    if (count == 0) return 0;
    // The values that carry the events: the PDU itself, the one value a path of member names
    // reaches through members, or what the general search finds.
    CZuDV* single = const_cast<CZuDV*>(pdu); // both ways only read the values
    std::optional<CZuScratchList> scratch;
    std::span<CZuDV* const> carriers(&single, 1);
    if (!m_path.IsEmpty() && !(m_bPlainPath && FindPlainCarrier(single, single))) {
        std::vector<CZuDV*>& list = *scratch.emplace();
        CZuDVRef(pdu, 1).FindAllByPath(list, m_path, ZU_FIND_CACHE_PATTERNS);
        carriers = list;
    } else if (!single) {
        return 0;
    }
    CHandledSlots handled(count);
    CZuEventIndexList indexes;
    int32_t found = 0;
    for (CZuDV* v : carriers) {
        indexes.RemoveAll();
        try {
            GetEvInds(v, indexes);
        } catch (const CExceptionEx&) {
        }
        for (int32_t k = 0; k < indexes.GetSize(); ++k) {
            const int32_t b = indexes[k];
            const size_t slot = b == CZuEventIndexList::unrecognized ? static_cast<size_t>(count)
                                : (b >= 0 && b < count)              ? static_cast<size_t>(b)
                                                                     : SIZE_MAX;
            if (slot == SIZE_MAX || handled.Mark(slot)) continue;
            if (b == CZuEventIndexList::unrecognized) {
                if (names) names->Add(CString(GetIdText()) + " [UNRECOGNIZED]");
                continue;
            }
            if (codes) codes->Add(GetGlobalEventCode(b));
            if (names) {
                const CZuIdentified* item = count < 2 ? nullptr : GetEventItem(b);
                names->Add(CString(item ? item->GetIdText() : GetIdText()));
            }
            ++found;
        }
    }
    return found;
}

// ---- registered types ----------------------------------------------------------------------

CZuPCO::CEventSetRegTypes::CEventSetRegTypes(int32_t value, const CZuEventCodeRange& range, const CZuIdentified& ident,
                                             CZuPCO* pco)
    : CEventSet(value, range, ident, CZuValPath()), m_pPCO(pco)
{
    m_bRegTypes = true;
}

int32_t CZuPCO::CEventSetRegTypes::EvaluateRegType(const CZuDV* pdu, CEventList* codes, CArrayEx<CString>* names) const
{
    const int32_t count = GetEventCount();
    if (count == 0) return 0;
    // The event index the general walk takes: the registered type's, when it is one of the set's.
    const int32_t b = m_pPCO->FindRegisteredTypeIndex(pdu->GetDTD());
    if (b < 0 || b >= count) return 0;
    if (codes) codes->Add(GetGlobalEventCode(b));
    if (names) {
        const CZuIdentified* item = count < 2 ? nullptr : GetEventItem(b);
        names->Add(CString(item ? item->GetIdText() : GetIdText()));
    }
    return 1;
}

int32_t CZuPCO::CEventSetRegTypes::GetEventCount() const
{
    return m_pPCO->GetRegisteredTypeCount();
}

int64_t CZuPCO::CEventSetRegTypes::GetEventCode(int32_t i) const
{
    const CArrayEx<int64_t>& codes = m_pPCO->GetTypeCodes();
    if (i < codes.GetSize() && static_cast<int32_t>(codes[i]) != -1) return static_cast<int32_t>(codes[i]);
    return i;
}

const CZuIdentified* CZuPCO::CEventSetRegTypes::GetEventItem(int32_t i) const
{
    if (m_pPCO->GetRegisteredTypeCount() > 1) return m_pPCO->GetRegisteredType(i);
    return m_pPCO;
}

void CZuPCO::CEventSetRegTypes::GetEvInds(const CZuDV* val, CZuEventIndexList& indexes) const
{
    const int32_t i = m_pPCO->FindRegisteredTypeIndex(val->GetDTD());
    if (i >= 0) indexes.Add(i);
}

// ---- flags ---------------------------------------------------------------------------------

CZuPCO::CEventSetFlags::CEventSetFlags(int32_t value, const CZuEventCodeRange& range, const CZuIdentified& ident,
                                       const CZuValPath& path, CZuDTDStructured* flagsType, int32_t all,
                                       int32_t reverse)
    : CEventSet(value, range, ident, path), m_pFlagsType(flagsType)
{
    if (!all || !flagsType) return;
    const int32_t n = flagsType->GetMbrCount();
    for (int32_t k = 0; k < n; ++k) {
        const int32_t m = reverse ? n - 1 - k : k;
        m_mbrIdxs.Add(flagsType->GetMbrIdxByName(flagsType->GetMbr(m).ident.GetIdText()));
    }
}

const CZuIdentified* CZuPCO::CEventSetFlags::GetEventItem(int32_t i) const
{
    const int32_t m = m_mbrIdxs[i];
    if (!m_pFlagsType || m < 0 || m >= m_pFlagsType->GetMbrCount()) return nullptr;
    return &m_pFlagsType->GetMbr(m).ident;
}

void CZuPCO::CEventSetFlags::GetEvInds(const CZuDV* val, CZuEventIndexList& indexes) const
{
    const CZuDTDStructured* t = val->GetDTD()->AsStructured();
    // The kind cast answers as a dynamic cast would: exactly the structured kinds are
    // structured values.
    const CZuDVStructured* sv = ZuAsStructuredDV(val);
    if (!t || !sv) {
        ZuTrace("WARNING: CEventSetFlags::GetEvInds(), !t");
        return;
    }
    const int32_t listed = static_cast<int32_t>(m_mbrIdxs.GetSize());
    const int32_t* mbrIdxs = m_mbrIdxs.GetData();
    const int32_t mbrCount = t->GetMbrCount();
    for (int32_t i = 0; i < listed; ++i) {
        const int32_t m = mbrIdxs[i];
        if (m < 0 || mbrCount <= m) {
            ZuTrace("WARNING: CEventSetFlags::GetEvInds(), m > t->GetMemberCount()");
            continue;
        }
        // A deferred flag member (a plain integer) answers with its number without being made.
        if (int64_t number = 0; sv->HasDeferredMbrs() && sv->ReadDeferredMbrNumber(m, number)) {
            if (number != 0) indexes.Add(i);
            continue;
        }
        const CZuDV* member = sv->GetSubVal(m);
        if (!member) continue;
        const CZuDTD* mt = member->GetDTD();
        bool set = false;
        if (mt->AsBoolean() || mt->AsInteger()) {
            set = CZuDVRef(member, 1).GetVal64() != 0;
        } else {
            ZuTrace("WARNING: CEventSetFlags::GetEvInds(), invalid flag type");
            continue;
        }
        if (set) indexes.Add(i);
    }
}

// ---- named constants -----------------------------------------------------------------------

CZuPCO::CEventSetNamedConsts::CEventSetNamedConsts(int32_t value, const CZuEventCodeRange& range,
                                                   const CZuIdentified& ident, const CZuValPath& path,
                                                   CZuDTD* namedValType, int64_t offset, int64_t modulus,
                                                   int32_t fixedCount)
    : CEventSet(value, range, ident, path), m_pType(namedValType), m_nOffset(offset), m_nModulus(modulus),
      m_nFixedCount(fixedCount)
{
}

int32_t CZuPCO::CEventSetNamedConsts::GetEventCount() const
{
    return m_nFixedCount != 0 ? m_nFixedCount : m_pType->GetNamedValCount();
}

int64_t CZuPCO::CEventSetNamedConsts::GetEventCode(int32_t i) const
{
    if (i < 0 || i >= m_pType->GetNamedValCount()) return i;
    const int64_t value = CZuDVRef(m_pType->GetNamedVal(i).GetVal(), 1).GetVal64();
    if (m_nModulus == 0) return value + m_nOffset;
    return value < 0 ? value + m_nModulus : value;
}

const CZuIdentified* CZuPCO::CEventSetNamedConsts::GetEventItem(int32_t i) const
{
    if (i < 0 || i >= m_pType->GetNamedValCount()) return nullptr;
    return &m_pType->GetNamedVal(i).ident;
}

void CZuPCO::CEventSetNamedConsts::GetEvInds(const CZuDV* val, CZuEventIndexList& indexes) const
{
    const int32_t x = m_pType->GetNamedValIdx(val);
    if (m_nFixedCount != 0 && x >= m_nFixedCount) return;
    indexes.Add(x == -1 ? CZuEventIndexList::unrecognized : x);
}
