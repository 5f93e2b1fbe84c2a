// The descriptor base: construction, named values, encoding seams and the constraint look-ups.
#include "datatypes/model/DVKinds.h"

namespace {

// Process-wide serial-number counter of descriptors; the first descriptor gets 1.
int32_t g_nDTDSerial = 0;

} // namespace

int32_t ZuDrawSerialNo()
{
    return ++g_nDTDSerial;
}

std::string ZuNormalizeScriptId(const char* name)
{
    std::string id;
    ZuLowerScriptIdInto(name, id);
    return id;
}

bool ZuScriptIdEqual(const char* a, const char* b)
{
    return ZuVBizeIdEqual(a, b);
}

CZuDTD::CZuDTD(DWORD flags) : CZuIDispatchImplWoTI(flags), m_nSerialNo(++g_nDTDSerial) {}

CZuDTD::CZuDTD(const CZuDTD& src)
    : CZuDCMultiple(src), CZuIDispatchImplWoTI(src.m_dwFlags & ~ZU_DTD_FINISHED), m_namedVals(src.m_namedVals),
      m_nSerialNo(++g_nDTDSerial), m_kind(src.m_kind), m_dwComputedFlags(src.m_dwComputedFlags), m_owned(src.m_owned)
{
    m_dwFlags = src.m_dwFlags & ~ZU_DTD_FINISHED;
    if (src.m_pNamedValIndex) BuildNamedValIndex();
}

CZuDTD::~CZuDTD() = default;

void CZuDTD::GetEncMethods(std::vector<CEncMethodDescr>& methods) const
{
    methods.push_back({"specific", 1});
    methods.push_back({"generic", 8});
}

void CZuDTD::CollectSubDTDRefs(std::vector<CZuDTD**>&) {}

void CZuDTD::CollectSubDTDs(std::vector<CZuDTD*>& dtds)
{
    std::vector<CZuDTD**> refs;
    CollectSubDTDRefs(refs);
    for (CZuDTD** r : refs)
        dtds.push_back(*r);
}

CZuDTD* CZuDTD::GetDefaultPlaceHolder() const
{
    return CZuDTDDefaultPlaceHolder::Instance();
}

void CZuDTD::FinishDef(int32_t opts)
{
    if (opts & 1) TrimArray(m_namedVals);
    AddFlags(ZU_DTD_FINISHED);
}

// A closed list of values: single values in the last constraint set; else, with named values,
// integers answer their confinement bit and other kinds no; else only booleans.
BOOL CZuDTD::IsEnumerated() const
{
    const int32_t n = GetCount();
    if (n > 0) {
        CZuDC* last = GetAt(n - 1);
        CZuDCSingleVal* sv = last ? last->AsSingleVal() : nullptr;
        if (sv && sv->HasSingleVals()) return TRUE;
    }
    if (GetNamedValCount() > 0) {
        const CZuDTDInteger* i = AsInteger();
        return i ? static_cast<BOOL>(i->IsConfinedToNamed()) : FALSE;
    }
    return AsBoolean() != nullptr;
}

const CZuDTD::CNamedVal* CZuDTD::FindNamedVal(const CZuDV* val) const
{
    const int32_t i = GetNamedValIdx(val);
    return i < 0 ? nullptr : &m_namedVals[i];
}

int32_t CZuDTD::GetNamedValIdx(const CZuDV* val) const
{
    if (!val) return -1;
    if (m_pNamedValIndex) {
        auto range = m_pNamedValIndex->equal_range(val->GetHash());
        int32_t best = -1;
        for (auto it = range.first; it != range.second; ++it)
            if (m_namedVals[it->second].GetVal()->IsEqualTo(val, 0x3) && (best < 0 || it->second < best))
                best = it->second;
        return best;
    }
    for (int32_t i = 0; i < m_namedVals.GetSize(); ++i)
        if (m_namedVals[i].GetVal()->IsEqualTo(val, 0x3)) return i;
    return -1;
}

const CZuDTD::CNamedVal* CZuDTD::FindNamedValByName(const char* name) const
{
    for (int32_t i = 0; i < m_namedVals.GetSize(); ++i)
        if (ZuScriptIdEqual(m_namedVals[i].ident.GetId(), name)) return &m_namedVals[i];
    return nullptr;
}

void CZuDTD::BuildNamedValIndex()
{
    m_pNamedValIndex = std::make_unique<std::unordered_multimap<uint64_t, int32_t>>();
    for (int32_t i = 0; i < m_namedVals.GetSize(); ++i)
        IndexNamedVal(i);
}

void CZuDTD::IndexNamedVal(int32_t pos)
{
    m_pNamedValIndex->emplace(m_namedVals[pos].GetVal()->GetHash(), pos);
}

void CZuDTD::AppendNamedVal(CNamedVal&& rec)
{
    const int32_t n = m_namedVals.GetSize();
    m_namedVals.SetSize(n + 1);
    m_namedVals[n] = std::move(rec);
    if (m_pNamedValIndex) IndexNamedVal(n);
}

void CZuDTD::AddNamedValDV(std::unique_ptr<CZuDV> val, const CZuIdentified& ident)
{
    std::shared_ptr<CZuDV> owned(std::move(val));
    if (CZuDTDInteger* i = AsInteger()) {
        i->AddNamedVal(static_cast<CZuDVInteger*>(owned.get())->GetVal(), ident);
        return;
    }
    if (!m_pNamedValIndex && m_namedVals.GetSize() > 5) BuildNamedValIndex();
    AppendNamedVal(CNamedVal{ident, std::move(owned)});
}

namespace {
// Descriptors being deep-cloned on this thread, with their copies (innermost last).
thread_local std::vector<std::pair<const CZuDTD*, CZuDTD*>> t_cloning;
} // namespace

CZuDTD::CCloneScope::CCloneScope(const CZuDTD* original, CZuDTD* copy)
{
    t_cloning.emplace_back(original, copy);
}
CZuDTD::CCloneScope::~CCloneScope()
{
    t_cloning.pop_back();
}

void CZuDTD::CloneSubDTDs(CZuDTD* dtd)
{
    std::vector<CZuDTD**> refs;
    dtd->CollectSubDTDRefs(refs);
    for (CZuDTD** r : refs) {
        if (!*r) continue;
        CZuDTD* ancestorCopy = nullptr;
        for (const auto& e : t_cloning)
            if (e.first == *r) ancestorCopy = e.second;
        *r = ancestorCopy ? ancestorCopy : dtd->Adopt((*r)->Clone(TRUE));
    }
}

namespace {

// Whether a constraint set holds a table constraint with an object set: its simple-table part or
// its component relation.
bool HasTableWithSets(CZuDC* set)
{
    if (!set) return false;
    CZuDCSimpleTable* t = set->AsSimpleTable();
    if (t && !t->m_objSets.empty()) return true;
    CZuDCComponentRelation* r = set->AsComponentRelation();
    return r && !r->m_relSets.empty();
}

} // namespace

CZuDCSimpleTable* CZuDTD::FindLastTableDC() const
{
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        CZuDC* set = GetAt(i);
        if (HasTableWithSets(set)) return set->AsSimpleTable();
    }
    return nullptr;
}

CZuDCComponentRelation* CZuDTD::FindLastCompRelDC() const
{
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        CZuDC* set = GetAt(i);
        if (!HasTableWithSets(set)) break;
        CZuDCComponentRelation* r = set->AsComponentRelation();
        if (r && !r->m_rels.empty() && !r->m_relSets.empty()) return r;
    }
    return nullptr;
}

void CZuDTD::FindTableDCs() const
{
    // The generation is read first: a change made while the sets are read leaves the answers
    // marked with the older generation, so the next question works them out again.
    const uint64_t gen = ZuGetTableDCGeneration();
    m_pLastTableDC.store(FindLastTableDC(), std::memory_order_relaxed);
    m_pLastCompRelDC.store(FindLastCompRelDC(), std::memory_order_relaxed);
    m_nTableDCsGen.store(gen, std::memory_order_release);
}

BOOL CZuDTDField::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    minBits = 0;
    maxBits = 0;
    return FALSE;
}

CZuDTD* CZuDTD::GetDefaultPlaceHolderShared()
{
    return CZuDTDDefaultPlaceHolder::Instance();
}
