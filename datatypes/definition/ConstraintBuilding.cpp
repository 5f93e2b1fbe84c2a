// Filling constraint sets while definitions are built.
#include "datatypes/definition/ConstraintBuilding.h"

#include "datatypes/records/IORecords.h"

#include <algorithm>

namespace {

std::unique_ptr<CZuDV> DeepCopy(const CZuDV* val)
{
    std::unique_ptr<CZuDV> copy = val->GetDTD()->CreateDV(0, nullptr, -1);
    copy->CopyFrom(val, 0);
    return copy;
}

} // namespace

void ZuAddValCopy(CZuDCSingleVal& sv, const CZuDV* val)
{
    sv.AddOwnedVal(DeepCopy(val));
}

void ZuAddVals(CZuDCSingleVal& sv, const std::vector<CZuDV*>& vals)
{
    for (CZuDV* v : vals)
        sv.AddVal(v);
}

void ZuAddRangeUnsorted(CZuRangeSetInt& set, const CZuRangeInt& range)
{
    set.Add(range);
}

void ZuAddSizeRange(CZuDCSize& size, const CZuRangeInt& range)
{
    if (range.kind == ZU_RANGE_CLOSED && range.min == range.max && range.min >= 0) {
        size.AddSize(static_cast<uint32_t>(range.min));
        return;
    }
    ZuAddRangeUnsorted(size.GetSizeDC(), range);
}

CZuDCInteger* ZuGetLastEntry(CZuDCIntegerSubtypeable& list)
{
    const int32_t n = list.GetSetCount();
    return n == 0 ? list.GetNewSetTyped() : list.GetSetAt(n - 1);
}

void ZuAppendAlphabet(CZuDCAlphabetAlt& alt, const CZuDCAlphabetAlt& other)
{
    for (const auto& r : other.m_codeRanges)
        alt.m_codeRanges.push_back(r);
    for (int32_t i = 0; i < other.GetValCount(); ++i)
        if (const CZuDV* v = other.GetValAt(i)) ZuAddValCopy(alt, v);
    for (auto* set : other.m_nestedSets)
        alt.m_nestedSets.push_back(set);
}

void ZuInvertRanges(CZuDCAlphabetAlt& alt, DWORD lo, DWORD hi)
{
    std::vector<std::pair<int64_t, int64_t>> covered;
    for (const auto& r : alt.m_codeRanges) {
        int64_t a =
            (r.kind & ZU_RANGE_MIN) ? static_cast<int64_t>(r.first) + ((r.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0) : lo;
        int64_t b =
            (r.kind & ZU_RANGE_MAX) ? static_cast<int64_t>(r.last) - ((r.kind & ZU_RANGE_MAX_EXCL) ? 1 : 0) : hi;
        a = std::max<int64_t>(a, lo);
        b = std::min<int64_t>(b, hi);
        if (a <= b) covered.emplace_back(a, b);
    }
    std::sort(covered.begin(), covered.end());
    alt.m_codeRanges.clear();
    int64_t next = lo; // the first code not known to be covered
    for (const auto& [a, b] : covered) {
        if (a > next)
            alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, static_cast<DWORD>(next), static_cast<DWORD>(a - 1)});
        next = std::max(next, b + 1);
    }
    if (next <= static_cast<int64_t>(hi)) alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, static_cast<DWORD>(next), hi});
}

int32_t ZuAddAlphabet(CZuDCAlphabet& alphabet, const CZuDCAlphabetAlt& alt)
{
    alphabet.m_alphabets.push_back(alt);
    return static_cast<int32_t>(alphabet.m_alphabets.size()) - 1;
}

void ZuAddComponentEntry(CZuDCInnerMultiple::CComponents& list, const char* name, int32_t presence,
                         std::shared_ptr<CZuDC> constraint)
{
    CZuDCInnerMultiple::CEntry e;
    e.strName = name ? name : "";
    e.nPresence = presence;
    e.pConstraint = std::move(constraint);
    list.Entries().push_back(std::move(e));
}

// a.b.c: an entry for a, present, constrained by a partial inner constraint on b, and so on
// down to c, which carries the constraint.
void ZuAddComponentPath(CZuDCInnerMultiple::CComponents& list, const std::vector<CString>& path,
                        std::shared_ptr<CZuDC> constraint)
{
    if (path.empty()) return;
    if (path.size() > 1) {
        CZuDCInnerMultiple::CComponents rest(1);
        ZuAddComponentPath(rest, std::vector<CString>(path.begin() + 1, path.end()), std::move(constraint));
        auto nested = std::make_shared<CZuDCInnerMultiple>();
        ZuAddComponent(*nested, 1, rest);
        constraint = std::move(nested);
    }
    ZuAddComponentEntry(list, path.front(), CZuDCInnerMultiple::present, std::move(constraint));
}

void ZuAddComponentPath(CZuDCInnerMultiple::CComponents& list, const std::vector<CString>& path, int64_t number)
{
    ZuAddComponentPath(list, path, std::make_shared<CZuDCInteger>(number));
}

void ZuAddComponent(CZuDCInnerMultiple& inner, int32_t mode, const CZuDCInnerMultiple::CComponents& list)
{
    CZuDCInnerMultiple::CComponents copy(mode);
    for (const auto& e : list.Entries())
        copy.Entries().push_back(e);
    inner.AddComponents(copy);
}

void ZuAddTableSet(CZuDCSimpleTable& table, CZuIOSet* set)
{
    table.m_objSets.push_back(set);
    if (CZuDTD* dtd = table.GetOwner() ? table.GetOwner()->AsDescriptor() : nullptr)
        dtd->CheckTableColumn(set, table.GetFieldIdx(), nullptr);
}

// The adding operations as members of the constraint classes.

void CZuDCSingleVal::AddValCopy(const CZuDV* val)
{
    ZuAddValCopy(*this, val);
}

void CZuDCSingleVal::AddVals(const std::vector<CZuDV*>& vals)
{
    ZuAddVals(*this, vals);
}

void CZuDCSize::AddRange(const CZuRangeInt& range)
{
    ZuAddSizeRange(*this, range);
}

void CZuDCSingleValTyped<CZuDVCharStr>::Append(const CZuDCSingleValTyped& other)
{
    ZuAppendAlphabet(*this, other);
}

void CZuDCSingleValTyped<CZuDVCharStr>::InvertRanges(DWORD lo, DWORD hi)
{
    ZuInvertRanges(*this, lo, hi);
}

int32_t CZuDCAlphabet::Add(const CZuDCSingleValTyped<CZuDVCharStr>& alt)
{
    return ZuAddAlphabet(*this, alt);
}

void CZuDCInnerMultiple::AddComponent(int32_t mode, const CComponents& comps)
{
    ZuAddComponent(*this, mode, comps);
}

void CZuDCInnerMultiple::CComponents::AddEntry(const char* name, int32_t presence, std::shared_ptr<CZuDC> constraint)
{
    ZuAddComponentEntry(*this, name, presence, std::move(constraint));
}

void CZuDCInnerMultiple::CComponents::AddPath(const std::vector<CString>& path, std::shared_ptr<CZuDC> constraint)
{
    ZuAddComponentPath(*this, path, std::move(constraint));
}

void CZuDCInnerMultiple::CComponents::AddPath(const std::vector<CString>& path, int64_t number)
{
    ZuAddComponentPath(*this, path, number);
}

void CZuDCSimpleTable::AddSet(CZuIOSet* set)
{
    ZuAddTableSet(*this, set);
}

void CZuDCComponentRelation::AddSet(CZuIOSet* set, const std::vector<CCompRel>& rels)
{
    if (m_rels.empty()) m_rels = rels;
    m_setRels.resize(m_relSets.size());
    m_setRels.push_back(rels);
    m_relSets.push_back(set);
    if (CZuDTD* dtd = GetOwner() ? GetOwner()->AsDescriptor() : nullptr)
        dtd->CheckTableColumn(set, GetFieldIdx(), nullptr);
}

void CZuDCComponentRelation::AddSet(CZuIOSet* set, const char* path)
{
    AddSet(set, std::vector<CCompRel>{CCompRel(0, path ? path : "")});
}
