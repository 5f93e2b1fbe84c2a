// The finishing pass of the registry: the stack relation between all PCOs, the type codes, the
// PCO kinds and several-SDUs flags, the event-code allocation and its trace dump.
#include "stack/registry/DataTypeRegistry.h"

#include "stack/provider/ProviderState.h"

#include <cinttypes>
#include <map>
#include <unordered_set>

// ---- stack relation ----------------------------------------------------------------------------

void CZuPCO::ComputeRelationRow(int32_t n)
{
    if (m_relations.GetSize() < n) m_relations.SetSize(n);
    // Two walks down the transformer graph: one over every transformer, one over those without
    // flag 0x80. A PCO counts as below when a path of at least one transformer reaches it.
    std::vector<const CZuPCO*> queue;
    std::vector<BYTE> seenAny, seenStrong;
    auto mark = [](std::vector<BYTE>& seen, int32_t idx) {
        if (idx < 0) return false;
        if (seen.size() <= static_cast<size_t>(idx)) seen.resize(static_cast<size_t>(idx) + 1, 0);
        if (seen[static_cast<size_t>(idx)]) return false;
        seen[static_cast<size_t>(idx)] = 1;
        return true;
    };
    auto walk = [&](std::vector<BYTE>& seen, bool strongOnly) {
        queue.clear();
        queue.push_back(this);
        for (size_t q = 0; q < queue.size(); ++q)
            for (const CTransformer* t : queue[q]->m_transformersDown) {
                if (strongOnly && (t->GetFlags() & CTransformer::flagWeak)) continue;
                const CZuPCO* lower = t->GetOwner();
                if (mark(seen, lower->m_nRegistryIndex)) queue.push_back(lower);
            }
    };
    walk(seenAny, false);
    walk(seenStrong, true);
    const int32_t size = static_cast<int32_t>(
        std::max<size_t>(static_cast<size_t>(m_relations.GetSize()), std::max(seenAny.size(), seenStrong.size())));
    if (m_relations.GetSize() < size) m_relations.SetSize(size);
    BYTE* row = m_relations.GetData();
    for (int32_t i = 0; i < size; ++i) {
        const size_t k = static_cast<size_t>(i);
        row[i] = k < seenStrong.size() && seenStrong[k] ? relBelow
                 : k < seenAny.size() && seenAny[k]     ? relBelowWeak
                                                        : relNotBelow;
    }
}

namespace {

// The stack relation rows of all PCOs at once: the transformer graph as index arrays (for each
// PCO, the registry indexes of the PCOs its transformers down lead to, weak ones marked), then
// per PCO one walk over every transformer and one over those without flag 0x80. Visits are
// stamped with the walk's number, so no table is cleared between walks.
void ComputeAllRelationRows(CZuPCO* const* pcos, int32_t n)
{
    std::vector<int32_t> first(static_cast<size_t>(n) + 1, 0);
    std::vector<int32_t> target;
    std::vector<BYTE> weak;
    for (int32_t i = 0; i < n; ++i) {
        first[static_cast<size_t>(i)] = static_cast<int32_t>(target.size());
        for (const CZuPCO::CTransformer* t : pcos[i]->GetTransformersDown()) {
            const int32_t lower = t->GetOwner()->GetRegistryIndex();
            if (lower < 0 || lower >= n) continue;
            target.push_back(lower);
            weak.push_back((t->GetFlags() & CZuPCO::CTransformer::flagWeak) ? 1 : 0);
        }
    }
    first[static_cast<size_t>(n)] = static_cast<int32_t>(target.size());
    std::vector<uint32_t> stampAny(static_cast<size_t>(n), 0), stampStrong(static_cast<size_t>(n), 0);
    std::vector<int32_t> queue(static_cast<size_t>(n) + 1); // the start may come again through a cycle
    uint32_t walk = 0;
    auto run = [&](int32_t start, std::vector<uint32_t>& stamp, bool strongOnly) {
        ++walk;
        size_t head = 0, tail = 0;
        queue[tail++] = start;
        while (head < tail) {
            const int32_t v = queue[head++];
            for (int32_t e = first[static_cast<size_t>(v)]; e < first[static_cast<size_t>(v) + 1]; ++e) {
                if (strongOnly && weak[static_cast<size_t>(e)]) continue;
                const int32_t w = target[static_cast<size_t>(e)];
                if (stamp[static_cast<size_t>(w)] == walk) continue;
                stamp[static_cast<size_t>(w)] = walk;
                queue[tail++] = w;
            }
        }
    };
    for (int32_t a = 0; a < n; ++a) {
        run(a, stampAny, false);
        const uint32_t anyWalk = walk;
        run(a, stampStrong, true);
        const uint32_t strongWalk = walk;
        CArrayEx<BYTE>& row = pcos[a]->GetRelationRow();
        if (row.GetSize() < n) row.SetSize(n);
        BYTE* out = row.GetData();
        for (int32_t b = 0; b < n; ++b)
            out[b] = stampStrong[static_cast<size_t>(b)] == strongWalk ? CZuPCO::relBelow
                     : stampAny[static_cast<size_t>(b)] == anyWalk     ? CZuPCO::relBelowWeak
                                                                       : CZuPCO::relNotBelow;
    }
}

} // namespace

BYTE CZuPCO::GetStackRelation(const CZuPCO* other)
{
    const int32_t idx = other->m_nRegistryIndex;
    if (idx < 0) return relNotBelow;
    if (idx >= m_relations.GetSize() || m_relations[idx] == relUnknown) ComputeRelationRow(idx + 1);
    return m_relations[idx];
}

// ---- the PCO's finishing --------------------------------------------------------------------------

void CZuPCO::Finish()
{
    const int32_t nd = static_cast<int32_t>(m_typeDiscrs.GetSize());
    const int32_t nt = m_regTypes.GetSize();
    // 1. Discriminator binding.
    for (int32_t i = 0; i < nt; ++i) {
        const int32_t k = m_regTypes[i]->GetConstraintSelector();
        if (k >= nd) continue;
        if (m_typeCodes.GetSize() < i + 1) {
            const int64_t old = m_typeCodes.GetSize();
            m_typeCodes.SetSize(i + 1);
            for (int64_t j = old; j <= i; ++j)
                m_typeCodes[j] = 0;
        }
        int64_t code = 0;
        m_typeDiscrs[k]->AddAlternative(m_regTypes[i]->GetType(), i, &code);
        m_typeCodes[i] = code;
    }
    // 2. Code offsets: the codes of the discriminators before a type's own.
    for (int32_t j = 0; j < nt && j < m_typeCodes.GetSize(); ++j) {
        const int32_t k = m_regTypes[j]->GetConstraintSelector();
        if (k >= nd) continue;
        for (int32_t d = 0; d < k; ++d)
            m_typeCodes[j] += m_typeDiscrs[d]->GetValCount();
    }
    // 3. Kind and the several-SDUs flag of the PCOs below.
    auto joinedText = [](const CTransformer* t, int64_t l) {
        CString text = (t->GetHostPaths()[l] + t->GetSDUMaps()[0].partPath).ToStr();
        text.MakeLower();
        return text;
    };
    auto differ = [&](const CTransformer* t, const CTransformer* u) {
        if (t->GetHostPaths().GetSize() != u->GetHostPaths().GetSize()) return true;
        for (int64_t l = 0; l < t->GetHostPaths().GetSize(); ++l)
            if (joinedText(t, l) != joinedText(u, l)) return true;
        return false;
    };
    for (CTransformer* t : m_transformersDown) {
        if (m_nDecodingMode == 0) m_nDecodingMode = t->GetMode();
        CZuPCO* s = const_cast<CZuPCO*>(t->GetOwner());
        if (s->GetFlags() & flagSeveralSDUs) continue;
        if (t->GetFlags() & CTransformer::flagSeveralSDUs) {
            s->AddFlags(flagSeveralSDUs);
            continue;
        }
        for (CTransformer* u : s->m_transformersUp) {
            if (u == t) continue;
            if (differ(t, u)) {
                s->AddFlags(flagSeveralSDUs);
                break;
            }
        }
    }
    // 4. Event codes.
    AllocateEventCodes();
}

// ---- event codes ------------------------------------------------------------------------------------

namespace {

CString CodeText(int64_t code)
{
    return ZuFormatRangeBound(ZuGetFormatStr4EventCode(), code);
}

} // namespace

// Both lists live for the whole process (never destroyed), so that a registry that goes at the
// process's end can still take its entries out of them.
CArrayEx<CZuDataTypeRegistry::CEventCodesRangeDescr>& CZuDataTypeRegistry::GetEventCodeRanges()
{
    static auto* s_ranges = new CArrayEx<CEventCodesRangeDescr>;
    return *s_ranges;
}

CArrayEx<const CZuPCO::CEventSet*>& CZuDataTypeRegistry::GetSecondaryEventSets()
{
    static auto* s_sets = new CArrayEx<const CZuPCO::CEventSet*>;
    return *s_sets;
}

void CZuDataTypeRegistry::ResetEventCodeRanges()
{
    GetEventCodeRanges().RemoveAll();
    GetSecondaryEventSets().RemoveAll();
}

void CZuDataTypeRegistry::ForgetEventCodeRanges()
{
    auto& ranges = GetEventCodeRanges();
    auto& secondary = GetSecondaryEventSets();
    if (ranges.IsEmpty() && secondary.IsEmpty()) return;
    std::unordered_set<const CZuPCO*> ours(m_pcos.begin(), m_pcos.end());
    ours.insert(m_removed.begin(), m_removed.end());
    // Only the pointers of the entries that go are compared: the sets they name may be gone.
    for (int64_t m = ranges.GetSize() - 1; m >= 0; --m) {
        CEventCodesRangeDescr& r = ranges[m];
        bool dropped = false;
        for (int64_t k = r.eventSets.GetSize() - 1; k >= 0; --k) {
            if (!ours.count(r.pcos[k])) continue;
            r.eventSets.RemoveAt(k);
            r.names.RemoveAt(k);
            r.pcos.RemoveAt(k);
            dropped = true;
        }
        if (r.eventSets.IsEmpty()) {
            ranges.RemoveAt(m);
        } else if (dropped) {
            bool first = true;
            for (const CZuPCO::CEventSet* s : r.eventSets) {
                const int64_t base = s->GetRange().min;
                for (int32_t e = 0; e < s->GetEventCountChecked(); ++e) {
                    const int64_t code = base + s->GetEventCode(e);
                    if (first) r.occupied = CZuEventCodeRange(ZU_RANGE_CLOSED, code, code);
                    first = false;
                    r.occupied.min = std::min(r.occupied.min, code);
                    r.occupied.max = std::max(r.occupied.max, code);
                }
            }
        }
    }
    // A secondary set stays while an entry of another registry still names it.
    std::unordered_set<const CZuPCO::CEventSet*> named;
    for (const CEventCodesRangeDescr& r : ranges)
        named.insert(r.eventSets.begin(), r.eventSets.end());
    for (int64_t i = secondary.GetSize() - 1; i >= 0; --i)
        if (!named.count(secondary[i])) secondary.RemoveAt(i);
}

void CZuPCO::AllocateEventCodes()
{
    if (!(ZuGetProviderFlags() & 0x10)) return;
    auto& ranges = CZuDataTypeRegistry::GetEventCodeRanges();
    auto& secondary = CZuDataTypeRegistry::GetSecondaryEventSets();
    for (int64_t l = 0; l < m_eventSets.GetSize(); ++l) {
        const CEventSet* s = m_eventSets[l];
        const int32_t count = s->GetEventCountChecked();
        if (count == 0) {
            if (l > 0) ZuTrace("WARNING: empty secondary event set '%s' at PCO '%s'", s->GetIdText(), GetIdText());
            continue;
        }
        if (l > 0) {
            bool present = false;
            for (const CEventSet* x : secondary)
                present = present || x == s;
            if (!present) secondary.Add(s);
        }
        const CZuEventCodeRange& dr = s->GetRange();
        int64_t m = 0;
        while (m < ranges.GetSize() && ranges[m].dedicated.min < dr.min)
            ++m;
        const int64_t c0 = dr.min + s->GetEventCode(0);
        if (m >= ranges.GetSize() || !(ranges[m].dedicated == dr)) {
            if (m < ranges.GetSize() && ranges[m].dedicated.min == dr.min) ++m;
            CZuDataTypeRegistry::CEventCodesRangeDescr rec;
            rec.dedicated = dr;
            rec.occupied = CZuEventCodeRange(ZU_RANGE_CLOSED, c0, c0);
            ranges.InsertAt(m, rec);
        }
        CZuDataTypeRegistry::CEventCodesRangeDescr& r = ranges[m];
        CZuEventCodeRange occupied(ZU_RANGE_CLOSED, c0, c0);
        std::map<int64_t, int32_t> firstUse;
        for (int32_t e = 0; e < count; ++e) {
            const int64_t code = dr.min + s->GetEventCode(e);
            const auto [it, fresh] = firstUse.emplace(code, e);
            if (!fresh)
                ZuTrace("WARNING: '%s' event code %s, first used for event #%d, reused for event #%d", s->GetIdText(),
                        CodeText(code).GetString(), it->second, e);
            occupied.min = std::min(occupied.min, code);
            occupied.max = std::max(occupied.max, code);
        }
        if (!(ZuIntersectRanges(occupied, r.dedicated) == occupied))
            ZuTrace("WARNING: '%s' event codes, occupying range [%s], are out of dedicated range [%s]", s->GetIdText(),
                    ZuFormatRange(occupied).GetString(), ZuFormatRange(r.dedicated).GetString());
        r.eventSets.Add(s);
        r.names.Add(l > 0 ? CString(GetIdText()) : CString());
        r.pcos.Add(this);
        r.occupied.min = std::min(r.occupied.min, occupied.min);
        r.occupied.max = std::max(r.occupied.max, occupied.max);
    }
}

void CZuDataTypeRegistry::DumpEventCodeRanges() const
{
    const auto& ranges = GetEventCodeRanges();
    if (!(ZuGetProviderFlags() & 0x10) || m_pcos.GetSize() == 0 || ranges.IsEmpty()) return;
    int64_t runningEnd = 271;
    for (int64_t l = 0; l < ranges.GetSize(); ++l) {
        const CEventCodesRangeDescr& r = ranges[l];
        CString sets;
        for (int64_t k = 0; k < r.eventSets.GetSize(); ++k) {
            if (!r.names[k].IsEmpty()) sets += "\"" + r.names[k] + "\"/";
            sets += CString("\"") + r.eventSets[k]->GetIdText() + "\",";
        }
        while (sets.GetLength() < 30)
            sets += " ";
        if (l > 0 && runningEnd + 1 < r.dedicated.min) {
            const CZuEventCodeRange gap(ZU_RANGE_CLOSED, runningEnd + 1, r.dedicated.min - 1);
            ZuTrace("FREE      range [%s] (len=%4d) FREE", ZuFormatRange(gap).GetString(),
                    static_cast<int>(ZuRangeLength(gap)));
        }
        runningEnd = std::max(runningEnd, r.dedicated.max);
        const int64_t dedicatedLen = ZuRangeLength(r.dedicated);
        const int64_t occupiedLen = ZuRangeLength(r.occupied);
        const int64_t used = r.eventSets.GetSize() == 1 ? r.eventSets[0]->GetEventCountChecked() : occupiedLen;
        auto single = [](const CZuEventCodeRange& x) { return ZuRangeLength(x) == 1 ? "            " : ""; };
        ZuTrace("dedicated range [%s] %s(len=%4d),\tevent set(s): %s\tactually occupied range = [%s] %s(len=%4d),\t%4d "
                "codes unoccupied",
                ZuFormatRange(r.dedicated).GetString(), single(r.dedicated), static_cast<int>(dedicatedLen),
                sets.GetString(), ZuFormatRange(r.occupied).GetString(), single(r.occupied),
                static_cast<int>(occupiedLen), static_cast<int>(dedicatedLen - used));
        for (int64_t q = 0; q < l; ++q) {
            const CEventCodesRangeDescr& o = ranges[q];
            if (ZuRangesDisjoint(r.dedicated, o.dedicated)) continue;
            ZuTrace("WARNING:  range [%s], dedicated for '%s'..., and range [%s], dedicated for '%s'..., clash",
                    ZuFormatRange(r.dedicated).GetString(), r.eventSets[0]->GetIdText(),
                    ZuFormatRange(o.dedicated).GetString(), o.eventSets[0]->GetIdText());
        }
    }
}

// ---- the registry's finishing -----------------------------------------------------------------------

void CZuDataTypeRegistry::Finish(int32_t /*reserved*/)
{
    m_bFinished = true;
    auto trim = [](auto& arr) {
        const int32_t n = arr.GetSize();
        arr.SetSize(n, n);
    };
    trim(m_pcos);
    trim(m_namedValues);
    const int32_t n = m_pcos.GetSize();
    for (CZuPCO* p : m_pcos) {
        CArrayEx<BYTE>& row = p->GetRelationRow();
        row.SetSize(n);
        for (int32_t i = 0; i < n; ++i)
            row[i] = CZuPCO::relUnknown;
    }
    ComputeAllRelationRows(m_pcos.GetData(), n);
    for (CZuPCO* p : m_pcos)
        p->Finish();
    m_pcosWithSegRules.RemoveAll();
    for (CZuPCO* p : m_pcos)
        if (!p->GetSegRules().IsEmpty()) m_pcosWithSegRules.Add(p);
    DumpEventCodeRanges();
}
