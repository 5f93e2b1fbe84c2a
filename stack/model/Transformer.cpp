#include "stack/model/Transformer.h"

#include "stack/model/PlainPath.h"

#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/model/ConstraintSets.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ScratchList.h"
#include "datatypes/values/Equality.h"
#include "foundation/text/StringHelpers.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <typeinfo>

namespace {

// Path-search option words: read-only searches compile the path's patterns once and keep them
// in the path (one compilation per transformer); writable ones may create members.
constexpr DWORD kFindHosts = ZU_FIND_NO_COND_CREATE | ZU_FIND_CACHE_PATTERNS;
constexpr DWORD kFindCreate = ZU_FIND_NO_COND_CREATE | ZU_FIND_APPEND_ALL;
constexpr DWORD kFindCreateCached = kFindCreate | ZU_FIND_CACHE_PATTERNS;
constexpr DWORD kFindPart = ZU_FIND_CACHE_PATTERNS | ZU_FIND_FIRST;

using CScratch = CZuScratchList;

bool IsWildcardName(const CString& step)
{
    return strcmp(step, ".*") == 0 || strcmp(step, ".+") == 0;
}

bool Contains(const std::vector<CZuDV*>* list, const CZuDV* v)
{
    return list && std::find(list->begin(), list->end(), v) != list->end();
}

bool TestDC(const CZuDC* dc, const CZuDV* v)
{
    try {
        return v && dc->Check(v, 0);
    } catch (const CExceptionEx&) {
        return false;
    }
}

bool EnforceDC(CZuDC* dc, CZuDV* v)
{
    try {
        return v && dc->Conform(v);
    } catch (const CExceptionEx&) {
        return false;
    }
}

} // namespace

// ---- plain paths ------------------------------------------------------------------------------

CZuDV* CZuPCO::CTransformer::FindFirstReadOnly(const CZuDV* from, const CZuValPath& path, const CZuPlainPath* plain)
{
    if (path.IsEmpty()) return const_cast<CZuDV*>(from);
    if (plain) {
        bool handled = false;
        CZuDV* v = plain->Walk(from, handled);
        if (handled) return v;
    }
    CScratch found;
    CZuDVRef(from, 1).FindAllByPath(*found, path, kFindPart, nullptr);
    return found->empty() ? nullptr : found->front();
}

CZuPCO::CTransformer::~CTransformer() = default;

uint32_t CZuPCO::CTransformer::CSDUCacheKey::GetHash() const
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pOwner) >> 2) +
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pCallback) >> 2);
}

CZuDVRef ZuGetAncestor(const CZuDVRef& ref, int32_t levels)
{
    CZuDV* v = ref.GetVal();
    for (int32_t i = 0; v && i < levels; ++i)
        v = v->GetParent();
    return CZuDVRef(v, ref.IsReadOnly());
}

CZuPCO::CTransformer::CTransformer(const CZuPCO* owner, CZuValPath sduPath1, CZuDC* valueCheck, DWORD flags,
                                   const CArrayEx<CZuValPath>& hostPaths, const CArrayEx<CZuDC*>& upperTypeConstraints,
                                   const CArrayEx<CDirMap>& dirMaps, CLengthCallback lengthCallback,
                                   const CTransformer* probe, CZuDC* sendCheck, CZuDC* sendCheckWithHosts,
                                   CZuDC* typeCheck, const CZuBitString& pattern, CZuDC* sduDataCheck,
                                   CZuValPath sduPath2, CZuValPath sduPath3, CZuValPath sduPath4,
                                   int32_t ancestorLevels)
    : CZuIDispatchImplWoTI(0), m_pOwner(owner), m_pProbe(probe), m_pValueCheck(valueCheck), m_pTypeCheck(typeCheck),
      m_pSendCheck(sendCheck), m_pSendCheckWithHosts(sendCheckWithHosts), m_pSDUDataCheck(sduDataCheck),
      m_nAncestorLevels(ancestorLevels), m_hostPaths(hostPaths), m_upperTypeConstraints(upperTypeConstraints),
      m_pLengthCallback(lengthCallback), m_dirMaps(dirMaps), m_dwTransformerFlags(flags), m_pattern(pattern)
{
    if (m_hostPaths.IsEmpty()) m_hostPaths.Add(CZuValPath());
    if (!sduPath3.IsEmpty()) {
        m_sduMaps.Add(CEncMap{sduPath1, sduPath2});
        m_sduMaps.Add(CEncMap{sduPath3, sduPath4});
    } else {
        m_sduMaps.Add(CEncMap{sduPath1, CZuValPath()});
    }
    for (const CZuValPath& p : m_hostPaths)
        for (const CString& step : p)
            if (IsWildcardName(step)) m_dwTransformerFlags |= flagWildcardHosts;
    if ((m_dwTransformerFlags & flagWildcardHosts) || (flags & flagSharedHost) || lengthCallback)
        m_dwTransformerFlags |= flagSeveralSDUs;
    for (const CZuValPath& p : m_hostPaths)
        m_plainHostPaths.push_back(CZuPlainPath::Make(p));
    for (const CEncMap& m : m_sduMaps)
        m_plainPartPaths.push_back(CZuPlainPath::Make(m.partPath));
}

void CZuPCO::CTransformer::CollectHosts(const CZuDV* lower, BOOL readOnly, DWORD flags, const CUsedHosts* used,
                                        std::vector<CZuDV*>& out) const
{
    const CZuDVRef ref(lower, readOnly ? 1 : 0);
    for (size_t i = 0; i < static_cast<size_t>(m_hostPaths.GetSize()); ++i) {
        const CZuValPath& p = m_hostPaths[static_cast<int64_t>(i)];
        if (p.IsEmpty()) {
            out.push_back(const_cast<CZuDV*>(lower));
            continue;
        }
        if (readOnly && m_plainHostPaths[i]) {
            bool handled = false;
            CZuDV* host = m_plainHostPaths[i]->Walk(lower, handled);
            if (handled) {
                if (host) out.push_back(host);
                continue;
            }
        }
        ref.FindAllByPath(out, p, flags, used);
    }
}

bool CZuPCO::CTransformer::HostPassesValueCheck(const CZuDV* host) const
{
    if (!m_pValueCheck) return true;
    const CZuDV* v = host;
    for (int32_t i = 0; v && i < m_nAncestorLevels; ++i)
        v = v->GetParent();
    return TestDC(m_pValueCheck, v);
}

bool CZuPCO::CTransformer::HostPassesEnforcing(CZuDV* host) const
{
    if (!m_pValueCheck) return true;
    return EnforceDC(m_pValueCheck, ZuGetAncestor(CZuDVRef(host, 0), m_nAncestorLevels).GetVal());
}

// ---- the quick value check --------------------------------------------------------------------

// The value check that most transformers carry ("Protocol = 17"): an inner constraint of the
// plain class with one partial component list of one present member, constrained by an integer
// set of up to four defined single numbers and nothing else. Over a structured value whose member
// is a plain defined integer, it holds when the number is one of them. The form keeps the numbers
// and binds the member's index per descriptor and member-table stamp. Any other value, and the
// check once its lists or numbers grew after the form was made, goes to the general check.
struct CZuPCO::CTransformer::CQuickCheck
{
    static constexpr int32_t kMaxNumbers = 4;
    static constexpr int kSlots = 4;
    struct CSlot
    {
        const CZuDTD* pKey = nullptr; // the descriptor as the values name it
        const CZuDTDMembered* pDTD = nullptr;
        uint64_t nStamp = 0; // GetMbrStamp() of pDTD when bound
        int32_t nIdx = -1;
    };

    explicit CQuickCheck(CZuDC* dc);
    // The member's index in the descriptor of val (-1: not answered here).
    int32_t MbrIdx(const CZuDV* val)
    {
        const CZuDTD* key = val->GetDTD();
        const int n = nBound.load(std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
            if (slots[i].pKey == key && slots[i].pDTD->GetMbrStamp() == slots[i].nStamp) return slots[i].nIdx;
        return Bind(key);
    }
    // Binds the index for a descriptor that has no binding for its member table yet.
    [[gnu::noinline]] int32_t Bind(const CZuDTD* key);

    bool bUsable = false;
    const CZuDCInnerMultiple* pCheck = nullptr;
    const CZuDCInnerMultiple::CEntry* pEntry = nullptr;
    const CZuDCInteger* pNumbers = nullptr;
    int32_t nNumbers = 0;
    int64_t numbers[kMaxNumbers] = {};
    // Bindings are added under the lock and published by the count; readers take no lock.
    std::atomic<int> nBound{0};
    CSlot slots[kSlots];
    std::mutex lock;
};

CZuPCO::CTransformer::CQuickCheck::CQuickCheck(CZuDC* dc)
{
    if (!dc || &typeid(*dc) != &typeid(CZuDCInnerMultiple)) return;
    const auto* im = dynamic_cast<const CZuDCInnerMultiple*>(dc);
    if (!im || im->GetListCount() != 1) return;
    const CZuDCInnerMultiple::CComponents& list = im->GetListAt(0);
    if (list.GetMode() != 1 || list.Entries().size() != 1) return;
    const CZuDCInnerMultiple::CEntry& e = list.Entries()[0];
    if (e.nPresence != CZuDCInnerMultiple::present || !e.pConstraint) return;
    if (&typeid(*e.pConstraint) != &typeid(CZuDCInteger)) return;
    const CZuDCInteger* set = e.pConstraint->AsInteger();
    if (!set || !set->m_contained.empty() || !set->m_objSets.empty() || set->m_pType || !set->m_rels.empty() ||
        !set->m_relSets.empty() || set->HasRanges())
        return;
    const int32_t n = set->GetValCount();
    if (n < 1 || n > kMaxNumbers) return;
    for (int32_t i = 0; i < n; ++i) {
        const CZuDV* p = set->GetValAt(i);
        if (!p || p->Kind() != ZuDVKind::integer || &typeid(*p) != &typeid(CZuDVInteger)) return;
        const auto* pv = static_cast<const CZuDVInteger*>(p);
        if (pv->CZuDVInteger::IsUndefined()) return;
        numbers[i] = pv->CZuDVInteger::DoGetVal();
    }
    pCheck = im;
    pEntry = &e;
    pNumbers = set;
    nNumbers = n;
    bUsable = true;
}

int32_t CZuPCO::CTransformer::CQuickCheck::Bind(const CZuDTD* key)
{
    const CZuDTDMembered* dtd = key ? key->AsMembered() : nullptr;
    if (!dtd) return -1;
    std::lock_guard<std::mutex> guard(lock);
    const uint64_t stamp = dtd->GetMbrStamp();
    const int m = nBound.load(std::memory_order_relaxed);
    for (int i = 0; i < m; ++i)
        if (slots[i].pKey == key && slots[i].pDTD == dtd && slots[i].nStamp == stamp) return slots[i].nIdx;
    if (m >= kSlots) return -1;
    const int32_t idx = dtd->GetMbrIdxByName(pEntry->strName);
    slots[m] = CSlot{key, dtd, stamp, idx < dtd->GetMbrCount() ? idx : -1};
    nBound.store(m + 1, std::memory_order_release);
    return slots[m].nIdx;
}

int CZuPCO::CTransformer::QuickValueCheck(const CZuDV* val) const
{
    CQuickCheck* q = m_pQuickReady.load(std::memory_order_acquire);
    if (!q) [[unlikely]] {
        std::call_once(m_quickOnce, [this] {
            m_pQuick = std::make_unique<CQuickCheck>(m_pValueCheck);
            m_pQuickReady.store(m_pQuick.get(), std::memory_order_release);
        });
        q = m_pQuickReady.load(std::memory_order_acquire);
    }
    if (!q->bUsable) return -1;
    // The check as the form read it (its lists and numbers are only ever added to).
    if (q->pCheck->GetListCount() != 1 || q->pCheck->GetListAt(0).Entries().data() != q->pEntry ||
        q->pCheck->GetListAt(0).Entries().size() != 1 || q->pNumbers->GetValCount() != q->nNumbers)
        return -1;
    const CZuDVStructured* s = ZuAsStructuredDV(val);
    if (!s) return -1;
    const int32_t idx = q->MbrIdx(val);
    if (idx < 0 || idx >= s->GetMbrPlaceCount()) return -1;
    const CZuDV* mv = s->GetMbrPlace(idx);
    if (!mv || mv->Kind() != ZuDVKind::integer || &typeid(*mv) != &typeid(CZuDVInteger)) return -1;
    const auto* iv = static_cast<const CZuDVInteger*>(mv);
    if (iv->CZuDVInteger::IsUndefined()) return -1;
    const int64_t number = iv->CZuDVInteger::DoGetVal();
    for (int32_t i = 0; i < q->nNumbers; ++i)
        if (q->numbers[i] == number) return 1;
    return 0;
}

bool CZuPCO::CTransformer::FindParts(const CZuDV* host, BOOL readOnly, CArrayEx<CZuDV*>& parts, int32_t& missing) const
{
    for (int64_t j = 0; j < m_sduMaps.GetSize(); ++j) {
        const CZuValPath& p = m_sduMaps[j].partPath;
        CZuDV* part = nullptr;
        const CZuPlainPath* plain = m_plainPartPaths[static_cast<size_t>(j)].get();
        if (readOnly) {
            part = FindFirstReadOnly(host, p, plain);
        } else if (p.IsEmpty()) {
            part = const_cast<CZuDV*>(host);
        } else if (plain && (part = FindFirstReadOnly(host, p, plain)) != nullptr) {
            // An existing part is found by the fast walk (the same first match as the search).
        } else if (p.IsEmpty()) {
            part = const_cast<CZuDV*>(host);
        } else {
            // The send side: absent members on the way are created.
            CScratch found;
            CZuDVRef(host, 0).FindAllByPath(*found, p, kFindCreate | ZU_FIND_FIRST, nullptr);
            part = found->empty() ? nullptr : found->front();
        }
        if (!part) {
            missing = static_cast<int32_t>(j);
            return false;
        }
        parts.Add(part);
    }
    return true;
}

bool CZuPCO::CTransformer::AppliesTo(const CZuDV* lower, CUsedHosts* used) const
{
    try {
        if (m_pTypeCheck && !m_pTypeCheck->Check(lower, 0)) return false;
        if (HostIsLower()) {
            if (!m_pValueCheck) return true;
            const CZuDV* a = lower;
            for (int32_t i = 0; a && i < m_nAncestorLevels; ++i)
                a = a->GetParent();
            if (!a) return false;
            const int quick = QuickValueCheck(a);
            return quick >= 0 ? quick != 0 : m_pValueCheck->Check(a, 0) != FALSE;
        }
        CScratch hosts;
        CollectHosts(lower, TRUE, kFindHosts, used, *hosts);
        for (CZuDV* h : *hosts) {
            if (!m_pValueCheck) return true;
            const CZuDV* a = h;
            for (int32_t i = 0; a && i < m_nAncestorLevels; ++i)
                a = a->GetParent();
            if (!a) continue;
            const int quick = QuickValueCheck(a);
            if (quick >= 0 ? quick != 0 : m_pValueCheck->Check(a, 0) != FALSE) return true;
        }
    } catch (const CExceptionEx&) {
    }
    return false;
}

bool CZuPCO::CTransformer::CanApplyToExisting(CZuDV* lower, CUsedHosts* used) const
{
    try {
        if (m_pTypeCheck && !m_pTypeCheck->Check(lower, 0)) return false;
        CScratch hosts;
        CollectHosts(lower, TRUE, kFindHosts, used, *hosts);
        for (CZuDV* h : *hosts) {
            if (!m_pValueCheck) return true;
            if (CZuDV* a = ZuGetAncestor(CZuDVRef(h, 0), m_nAncestorLevels).GetVal())
                if (m_pValueCheck->Conform(a)) return true;
        }
    } catch (const CExceptionEx&) {
    }
    return false;
}

bool CZuPCO::CTransformer::CanApplyTo(CZuDV* lower, CUsedHosts* used, BOOL choose) const
{
    if (m_pTypeCheck && !TestDC(m_pTypeCheck, lower) && !EnforceDC(m_pTypeCheck, lower)) return false;
    if (m_hostPaths.GetSize() > 1 || !m_hostPaths[0].IsEmpty()) {
        try {
            std::vector<CZuDV*> hosts;
            CollectHosts(lower, TRUE, kFindHosts, used, hosts);
            bool reused = false;
            FilterSDUHosts(hosts, used, choose, reused);
            for (CZuDV* h : hosts)
                if (HostPassesValueCheck(h)) return true;
            for (CZuDV* h : hosts)
                if (HostPassesEnforcing(h)) return true;
        } catch (const CExceptionEx&) {
        }
    }
    try {
        if (!used && m_pSendCheck && !m_pSendCheck->Conform(lower)) return false;
        if (used && m_pSendCheckWithHosts && !m_pSendCheckWithHosts->Conform(lower)) return false;
        CZuDV* host = nullptr;
        for (const CZuValPath& p : m_hostPaths) {
            if (p.IsEmpty()) {
                host = lower;
            } else {
                std::vector<CZuDV*> found;
                CZuDVRef(lower, 0).FindAllByPath(found, p, kFindCreateCached | ZU_FIND_FIRST, used);
                host = found.empty() ? nullptr : found.front();
            }
            if (host) break;
        }
        if (!host) return false;
        // A value check that already holds is not enforced again (an Or would rewrite the
        // fields of its first operand).
        if (m_pValueCheck && !HostPassesValueCheck(host))
            return m_pValueCheck->Conform(ZuGetAncestor(CZuDVRef(host, 0), m_nAncestorLevels).GetVal()) != FALSE;
        return true;
    } catch (const CExceptionEx&) {
        return false;
    }
}

CArrayEx<CArrayEx<CZuDV*>> CZuPCO::CTransformer::GetSDUs(const CZuDV* lower, CUsedHosts* used) const
{
    CArrayEx<CArrayEx<CZuDV*>> result;
    GetSDUs(lower, used, result);
    return result;
}

int32_t CZuPCO::CTransformer::GetSDUs(const CZuDV* lower, CUsedHosts* used, CArrayEx<CArrayEx<CZuDV*>>& result,
                                      bool applicable) const
{
    result.RemoveAll();
    CScratch flat;
    const int32_t n = GetSDUParts(lower, used, *flat, applicable);
    const size_t perHost = static_cast<size_t>(m_sduMaps.GetSize());
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        CArrayEx<CZuDV*> parts;
        for (size_t k = 0; k < perHost; ++k)
            parts.Add((*flat)[i * perHost + k]);
        result.Add(std::move(parts));
    }
    return n;
}

int32_t CZuPCO::CTransformer::GetSDUParts(const CZuDV* lower, CUsedHosts* used, std::vector<CZuDV*>& parts,
                                          bool applicable) const
{
    const size_t partsBefore = parts.size();
    const size_t usedSize = used ? used->size() : 0;
    // With the lower value as the one host, AppliesTo answered true only when the type check and
    // the value check held for it: they are not run a second time on the same value.
    const bool checked = applicable && HostIsLower();
    int32_t count = 0;
    try {
        if (!checked && m_pTypeCheck && !m_pTypeCheck->Check(lower, 0)) return 0;
        // The usual one host, the lower value itself, without a host list.
        std::optional<CScratch> hostList;
        CZuDV* const only[1] = {const_cast<CZuDV*>(lower)};
        std::span<CZuDV* const> hosts(only, 1);
        if (!HostIsLower()) {
            CollectHosts(lower, TRUE, kFindHosts, used, *hostList.emplace());
            hosts = std::span<CZuDV* const>(**hostList);
        }
        for (CZuDV* h : hosts) {
            if (m_pValueCheck && !checked) {
                const CZuDV* a = h;
                for (int32_t i = 0; a && i < m_nAncestorLevels; ++i)
                    a = a->GetParent();
                if (!a || !m_pValueCheck->Check(a, 0)) continue;
            }
            if (Contains(used, h)) continue;
            const size_t at = parts.size();
            int32_t missing = -1;
            for (int64_t j = 0; j < m_sduMaps.GetSize() && missing < 0; ++j) {
                CZuDV* part =
                    FindFirstReadOnly(h, m_sduMaps[j].partPath, m_plainPartPaths[static_cast<size_t>(j)].get());
                if (part)
                    parts.push_back(part);
                else
                    missing = static_cast<int32_t>(j);
            }
            if (missing >= 0) {
                parts.resize(at);
                ZuTrace("WARNING: CTransformer::GetSDUs(), j=%d, !dv", missing);
                continue;
            }
            if (used) used->push_back(h);
            ++count;
        }
    } catch (const CExceptionEx&) {
        parts.resize(partsBefore);
        if (used) used->resize(usedSize);
        return 0;
    }
    return count;
}

const CZuSegRules* CZuPCO::CTransformer::SelectSegRule(const CZuDV* host) const
{
    for (const CZuSegRules& r : m_pOwner->GetSegRules()) {
        if (m_pLengthCallback) {
            if (!r.m_pSegCond) return &r;
        } else if (r.m_pSegCond && TestDC(r.m_pSegCond, host)) {
            return &r;
        }
    }
    return nullptr;
}

void CZuPCO::CTransformer::FilterSDUHosts(std::vector<CZuDV*>& hosts, const CUsedHosts* used, BOOL choose,
                                          bool& reused) const
{
    if (used)
        for (size_t i = hosts.size(); i-- > 0;)
            if (Contains(used, hosts[i])) hosts.erase(hosts.begin() + static_cast<std::ptrdiff_t>(i));
    if (!choose) return;
    if ((m_dwTransformerFlags & flagSharedHost) && used && !used->empty()) {
        CZuDV* last = used->back();
        if (hosts.empty()) {
            hosts.push_back(last);
            reused = true;
        }
        if (m_sduMaps.GetSize() == 1) {
            CArrayEx<CZuDV*> parts;
            int32_t missing = -1;
            if (FindParts(last, TRUE, parts, missing)) {
                const CZuDV* part = parts[0];
                if (part->HasEncPos()) {
                    const CZuEncRange r = part->GetEncPos().valuePos;
                    if (r.first >= 0 && r.last >= 0 && r.first < r.last) {
                        try {
                            CZuBitString bits;
                            part->Encode(bits, 0);
                            if (static_cast<int64_t>(bits.GetLengthInBits()) < r.last - r.first + 1) {
                                hosts.assign(1, last);
                                reused = true;
                                return;
                            }
                        } catch (const CExceptionEx&) {
                        }
                    }
                }
            }
        }
    }
    if (!m_pOwner->GetSegRules().IsEmpty() && hosts.size() >= 2) {
        CZuDV* firstWhole = nullptr;
        CZuDV* firstPiece = nullptr;
        for (CZuDV* h : hosts) {
            const CZuSegRules* r = SelectSegRule(h);
            bool whole = !r || !r->m_pFirstCond || !r->m_pLastCond;
            if (!whole) whole = TestDC(r->m_pFirstCond, h) == TestDC(r->m_pLastCond, h);
            if (whole && !firstWhole) firstWhole = h;
            if (!whole && !firstPiece) firstPiece = h;
            if (firstWhole && firstPiece) {
                hosts.assign(1, firstWhole);
                return;
            }
        }
    }
}

CArrayEx<CZuDV*> CZuPCO::CTransformer::GetSDUs4TX(CZuDV* lower, CUsedHosts* used, BOOL choose) const
{
    CArrayEx<CZuDV*> parts;
    GetSDUs4TX(lower, used, choose, parts);
    return parts;
}

void CZuPCO::CTransformer::GetSDUs4TX(CZuDV* lower, CUsedHosts* used, BOOL choose, CArrayEx<CZuDV*>& parts) const
{
    if (parts.GetSize()) parts.RemoveAt(0, parts.GetSize()); // keeps the storage
    if (m_pTypeCheck && !TestDC(m_pTypeCheck, lower) && !EnforceDC(m_pTypeCheck, lower)) return;
    if (m_hostPaths.GetSize() > 1 || !m_hostPaths[0].IsEmpty()) {
        try {
            std::vector<CZuDV*> hosts;
            CollectHosts(lower, TRUE, ZU_FIND_NO_COND_CREATE, used, hosts);
            bool reused = false;
            FilterSDUHosts(hosts, used, choose, reused);
            for (int pass = 0; pass < 2; ++pass) {
                for (CZuDV* h : hosts) {
                    const bool ok = pass == 0 ? HostPassesValueCheck(h) : HostPassesEnforcing(h);
                    if (!ok) continue;
                    if (parts.GetSize()) parts.RemoveAt(0, parts.GetSize());
                    int32_t missing = -1;
                    if (!FindParts(h, FALSE, parts, missing)) continue;
                    if (used && !reused) used->push_back(h);
                    return;
                }
            }
            parts.RemoveAll();
        } catch (const CExceptionEx&) {
            parts.RemoveAll();
        }
    }
    try {
        for (const CZuValPath& p : m_hostPaths) {
            CZuDV* host = nullptr;
            if (p.IsEmpty()) {
                host = lower;
            } else {
                std::vector<CZuDV*> found;
                CZuDVRef(lower, 0).FindAllByPath(found, p, kFindCreate | ZU_FIND_FIRST, used);
                host = found.empty() ? nullptr : found.front();
            }
            if (!host) continue;
            int32_t missing = -1;
            if (!FindParts(host, FALSE, parts, missing)) {
                parts.RemoveAll();
                return;
            }
            if (used && !Contains(used, host)) used->push_back(host);
            return;
        }
    } catch (const CExceptionEx&) {
        parts.RemoveAll();
    }
    return;
}

CArrayEx<CZuDV*> CZuPCO::CTransformer::CollectGovernedVals(CZuDV* lower, BOOL sduPartsOnly) const
{
    CArrayEx<CZuDV*> out;
    auto append = [&out](const std::vector<CZuDV*>& list) {
        for (CZuDV* v : list)
            out.Add(v);
    };
    if (!sduPartsOnly && m_pTypeCheck) {
        std::vector<CZuDV*> list;
        m_pTypeCheck->EnumVals(list, lower);
        append(list);
    }
    std::vector<CZuDV*> hosts;
    try {
        for (const CZuValPath& p : m_hostPaths)
            CZuDVRef(lower, 1).FindAllByPath(hosts, p, ZU_FIND_NO_COND_CREATE);
        append(hosts);
        for (CZuDV* h : hosts) {
            if (!sduPartsOnly && m_pValueCheck) {
                std::vector<CZuDV*> list;
                m_pValueCheck->EnumVals(list, ZuGetAncestor(CZuDVRef(h, 1), m_nAncestorLevels).GetVal());
                append(list);
            }
            for (const CEncMap& m : m_sduMaps) {
                std::vector<CZuDV*> list;
                CZuDVRef(h, 1).FindAllByPath(list, m.partPath, ZU_FIND_NO_COND_CREATE);
                append(list);
            }
        }
    } catch (const CExceptionEx&) {
    }
    if (!sduPartsOnly)
        for (const CDirMap& d : m_dirMaps) {
            std::vector<CZuDV*> list;
            try {
                CZuDVRef(lower, 1).FindAllByPath(list, d.sourcePath, ZU_FIND_NO_COND_CREATE);
            } catch (const CExceptionEx&) {
            }
            append(list);
        }
    return out;
}

CArrayEx<CZuDV*> CZuPCO::CTransformer::CollectGovernedValsOfNode(CZuDV* lower, CZuPDUNode* node, CZuPDUNode* onlyChild,
                                                                 BOOL sduPartsOnly) const
{
    CArrayEx<CZuDV*> out;
    CZuCurrentPDUNodeScope scope(node ? node->GetParent() : nullptr);
    std::vector<CZuDV*> usedHosts;
    bool typeListDone = false;
    for (int64_t c = 0; node && c < node->GetChildCount(); ++c) {
        CZuPDUNode* child = node->GetChild(c);
        if (!child || (onlyChild && child != onlyChild) || !child->GetValue()) continue;
        CTransformer* t = ZuFindTransformerTo(child->GetValue(), lower);
        if (!t) continue;
        if (!sduPartsOnly && t->m_pTypeCheck && !typeListDone) {
            std::vector<CZuDV*> list;
            t->m_pTypeCheck->EnumVals(list, lower);
            for (CZuDV* v : list)
                out.Add(v);
            typeListDone = true;
        }
        try {
            std::vector<CZuDV*> hosts;
            for (const CZuValPath& p : t->m_hostPaths)
                CZuDVRef(lower, 1).FindAllByPath(hosts, p, ZU_FIND_NO_COND_CREATE);
            for (size_t i = hosts.size(); i-- > 0;)
                if (Contains(&usedHosts, hosts[i])) hosts.erase(hosts.begin() + static_cast<std::ptrdiff_t>(i));
            for (CZuDV* h : hosts) {
                if (t->m_pValueCheck && !t->HostPassesValueCheck(h)) continue;
                CArrayEx<CZuDV*> gathered;
                bool all = true;
                for (const CEncMap& m : t->m_sduMaps) {
                    std::vector<CZuDV*> list;
                    CZuDVRef(h, 1).FindAllByPath(list, m.partPath, ZU_FIND_NO_COND_CREATE);
                    if (list.empty()) all = false;
                    for (CZuDV* v : list)
                        gathered.Add(v);
                }
                if (!all) continue;
                if (!sduPartsOnly && t->m_pValueCheck) {
                    std::vector<CZuDV*> list;
                    t->m_pValueCheck->EnumVals(list, ZuGetAncestor(CZuDVRef(h, 1), t->m_nAncestorLevels).GetVal());
                    for (CZuDV* v : list)
                        out.Add(v);
                }
                for (CZuDV* v : gathered)
                    out.Add(v);
                usedHosts.push_back(h);
            }
        } catch (const CExceptionEx&) {
        }
        if (!(sduPartsOnly && (t->m_dwTransformerFlags & flagNoDirMaps)))
            for (const CDirMap& d : t->m_dirMaps) {
                if (d.sourcePath.IsEmpty()) continue;
                std::vector<CZuDV*> list;
                try {
                    CZuDVRef(lower, 1).FindAllByPath(list, d.sourcePath, ZU_FIND_NO_COND_CREATE);
                } catch (const CExceptionEx&) {
                }
                for (CZuDV* v : list)
                    out.Add(v);
            }
    }
    return out;
}

// ---- between PDU values -----------------------------------------------------------------------

namespace {

const CZuPCO* PCOOfValue(const CZuDV* v)
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    if (!reg || !v || !reg->LookupType(v->GetDTD(), where)) return nullptr;
    return where.pPCO;
}

} // namespace

CZuPCO::CTransformer* ZuFindTransformerTo(const CZuDV* upper, const CZuDV* lower, const CZuPCO* upperPCO,
                                          const CZuPCO* lowerPCO)
{
    if (!upperPCO) upperPCO = PCOOfValue(upper);
    if (!lowerPCO) lowerPCO = PCOOfValue(lower);
    if (!upperPCO || !lowerPCO) return nullptr;
    CZuPCO::CTransformer* only = nullptr;
    int32_t count = 0;
    for (CZuPCO::CTransformer* t : upperPCO->GetTransformersDown())
        if (t->GetOwner() == lowerPCO) {
            if (!only) only = t;
            ++count;
        }
    if (count <= 1) return only;
    for (CZuPCO::CTransformer* t : upperPCO->GetTransformersDown())
        if (t->GetOwner() == lowerPCO && t->AppliesTo(lower, nullptr)) return t;
    return nullptr;
}

bool ZuPrepareSDUs(CZuPDUNode* upperNode, CZuDV* lower, BOOL tryAppliesFirst)
{
    CArrayEx<CZuPDUNode*> nodes;
    nodes.Add(upperNode);
    return ZuPrepareSDUs(nodes, lower, tryAppliesFirst);
}

bool ZuPrepareSDUs(const CArrayEx<CZuPDUNode*>& upperNodes, CZuDV* lower, BOOL tryAppliesFirst)
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    if (!reg || !lower) return false;
    CZuPCO::CTransformer::CUsedHosts used;
    const bool several = upperNodes.GetSize() > 1;
    const CZuPCO* firstUpper = nullptr;
    for (int64_t n = 0; n < upperNodes.GetSize(); ++n) {
        CZuPDUNode* node = upperNodes[n];
        const CZuDV* upperVal = node ? node->GetValue() : nullptr;
        CZuDataTypeRegistry::CPCOAndRegTypeInd up, low;
        if (!upperVal || !reg->LookupType(upperVal->GetDTD(), up) || !reg->LookupType(lower->GetDTD(), low))
            return false;
        const CZuPCO* U = up.pPCO;
        const CZuPCO* L = low.pPCO;
        const int32_t t = U->GetRegisteredType(up.nIndex)->GetConstraintSelector();
        std::vector<CZuPCO::CTransformer*> candidates;
        for (CZuPCO::CTransformer* x : U->GetTransformersDown())
            if (x->GetOwner() == L) candidates.push_back(x);
        if (U->GetTypeDiscrs().GetSize() > 1) {
            std::vector<CZuPCO::CTransformer*> passing, failing;
            for (CZuPCO::CTransformer* x : candidates) {
                CZuDC* c = x->GetUpperTypeConstraint(t);
                (c && !TestDC(c, lower) ? failing : passing).push_back(x);
            }
            if (passing.empty() && !failing.empty() && n == 0) EnforceDC(failing[0]->GetUpperTypeConstraint(t), lower);
            candidates = passing;
            candidates.insert(candidates.end(), failing.begin(), failing.end());
        }
        CZuPCO::CTransformer* chosen = nullptr;
        if (tryAppliesFirst)
            for (CZuPCO::CTransformer* x : candidates)
                if (x->AppliesTo(lower, several ? &used : nullptr)) {
                    chosen = x;
                    break;
                }
        if (!chosen)
            for (CZuPCO::CTransformer* x : candidates)
                if (x->CanApplyToExisting(lower, several ? &used : nullptr)) {
                    chosen = x;
                    break;
                }
        if (!chosen)
            for (CZuPCO::CTransformer* x : candidates)
                if (x->CanApplyTo(lower, several ? &used : nullptr, FALSE)) {
                    chosen = x;
                    break;
                }
        if (!chosen) return false;
        const size_t before = used.size();
        const CArrayEx<CZuDV*> parts = chosen->GetSDUs4TX(lower, &used, FALSE);
        if (parts.IsEmpty()) return false;
        if (several) {
            if (!(L->GetFlags() & CZuPCO::flagSeveralSDUs)) return false;
            if (n == 0) firstUpper = chosen->GetUpper();
            if (used.size() == before && chosen->GetUpper() != firstUpper) return false;
        }
        // 2g. A value error of the prepared lower PDU is not the caller's concern here, but the
        // discrimination of the parts' ancestors is brought up to date: a union that now holds the
        // upper PDU in another alternative gets its discriminating member set to agree.
        if (std::unique_ptr<CZuExceptionDV> e = CZuDVRef(lower, 1).Validate(0))
            for (CZuDV* part : parts)
                for (CZuDV* a = part; a && a->GetParent(); a = a->GetParent())
                    ZuRefreshRelatedKey(a);
        if (CZuDC* c = chosen->GetUpperTypeConstraint(t))
            if (!TestDC(c, lower)) return false;
    }
    return true;
}
