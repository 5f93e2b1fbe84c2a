#include "stack/model/EventSets.h"

#include "datatypes/paths/ScratchList.h"
#include "datatypes/paths/ValRef.h"

// ---- base ----------------------------------------------------------------------------------

CZuPCO::CEventSet::CEventSet(int32_t value, const CZuEventCodeRange& range, const CZuIdentified& ident,
                             const CZuValPath& path)
    : CZuIDispatchImplWoTI(0), CZuIdentified(ident), m_nValue(value), m_range(range), m_path(path)
{
}

int32_t CZuPCO::CEventSet::EvaluateValue(const CZuDV* pdu, CEventList* codes, CArrayEx<CString>* names) const
{
    if (!HasCodes() || GetEventCount() == 0 || !pdu) return 0;
    CZuScratchList scratch;
    std::vector<CZuDV*>& carriers = *scratch;
    if (m_path.IsEmpty())
        carriers.push_back(const_cast<CZuDV*>(pdu));
    else
        CZuDVRef(pdu, 1).FindAllByPath(carriers, m_path, ZU_FIND_CACHE_PATTERNS);
    const int32_t count = GetEventCount();
    // Which events were found already; the last slot: unrecognised. Small sets keep it on the stack.
    bool small[64] = {};
    std::vector<bool> large(count < 64 ? 0 : static_cast<size_t>(count) + 1, false);
    auto handled = [&](size_t slot) -> bool {
        if (count < 64) {
            const bool was = small[slot];
            small[slot] = true;
            return was;
        }
        const bool was = large[slot];
        large[slot] = true;
        return was;
    };
    int32_t found = 0;
    for (CZuDV* v : carriers) {
        CZuEventIndexList indexes;
        try {
            GetEvInds(v, indexes);
        } catch (const CExceptionEx&) {
        }
        for (int32_t k = 0; k < indexes.GetSize(); ++k) {
            const int32_t b = indexes[k];
            const size_t slot = b == CZuEventIndexList::unrecognized ? static_cast<size_t>(count)
                                : (b >= 0 && b < count)              ? static_cast<size_t>(b)
                                                                     : SIZE_MAX;
            if (slot == SIZE_MAX || handled(slot)) continue;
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
    const auto* sv = dynamic_cast<const CZuDVStructured*>(val);
    if (!t || !sv) {
        ZuTrace("WARNING: CEventSetFlags::GetEvInds(), !t");
        return;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(m_mbrIdxs.GetSize()); ++i) {
        const int32_t m = m_mbrIdxs[i];
        if (m < 0 || t->GetMbrCount() <= m) {
            ZuTrace("WARNING: CEventSetFlags::GetEvInds(), m > t->GetMemberCount()");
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
