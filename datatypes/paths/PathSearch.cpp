// The search of the values that a value path reaches from a value, read-only (never changes the
// tree) or writable (creates the members, elements, alternatives and pseudo values it names).
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"

#include "foundation/script/ScriptIds.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/trace/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The most steps one search takes (a writable search creates values as it goes, so it gets
// fewer). Pattern steps that match every member (and the empty name) make the walk branch at each
// level, so a path from outside could otherwise ask for a number of steps exponential in its
// length; a search that reaches the limit stops with what it found.
constexpr int64_t kMaxReadOnlySearchSteps = 1000000;
constexpr int64_t kMaxWritableSearchSteps = 200000;

struct CSearch
{
    const CZuValPath& path;
    DWORD flags;
    const std::vector<CZuDV*>* excluded;
    mutable int64_t stepsLeft;

    void Run(CZuDV* v, int32_t ro, int64_t d, DWORD f, std::vector<CZuDV*>& out) const;
    void PatternStep(CZuDV* v, int32_t ro, int64_t d, DWORD f, std::vector<CZuDV*>& out) const;
    void NameStep(CZuDV* v, int32_t ro, int64_t d, DWORD f, std::vector<CZuDV*>& out) const;
    void RemoveExcluded(std::vector<CZuDV*>& list) const
    {
        if (!excluded) return;
        list.erase(std::remove_if(
                       list.begin(), list.end(),
                       [&](CZuDV* v) { return std::find(excluded->begin(), excluded->end(), v) != excluded->end(); }),
                   list.end());
    }
    bool LaterMatchAll(int64_t d) const
    {
        for (int64_t i = d + 1; i < path.GetSize(); ++i)
            if (ZuIsMatchAllStep(path[i])) return true;
        return false;
    }
};

bool IsDigits(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

bool NameMatches(const CZuRegExp* re, const CString& name)
{
    return re && (re->Match(name) || re->Match(ZuVBizeId(name)));
}

void CSearch::Run(CZuDV* v, int32_t ro, int64_t d, DWORD f, std::vector<CZuDV*>& out) const
{
    if (!v || stepsLeft <= 0) return;
    --stepsLeft;
    if (d >= path.GetSize()) {
        out.push_back(v);
        return;
    }
    const CString& s = path[d];
    if (strcmp(s, "..") == 0) {
        Run(v->GetParent(), ro, d + 1, f, out);
        return;
    }
    if (ZuIsRawDataStep(s)) {
        Run(ZuGetPseudoSubVal(v, ZU_IDX_RAW_DATA, !ro), ro, d + 1, f, out);
        return;
    }
    if (const int32_t code = ZuStrayStepCode(s)) {
        Run(ZuGetPseudoSubVal(v, code, !ro), ro, d + 1, f, out);
        return;
    }
    if (ZuLooksLikeRegExp(s)) {
        PatternStep(v, ro, d, f, out);
        return;
    }
    if (IsDigits(s)) {
        if (auto* arr = ZuAsArrayDV(v)) {
            const int64_t i = strtoll(s, nullptr, 10);
            if (i > INT32_MAX || (ro && i >= arr->GetSize())) return;
            Run(CZuDVRef(arr, ro).GetSubValByIdx(static_cast<int32_t>(i)).GetVal(), ro, d + 1, f, out);
            return;
        }
        auto* any = ZuAsAnyDV(v);
        if ((f & ZU_FIND_THROUGH_ANY) && any && any->GetContained()) Run(any->GetContained(), ro, d, f, out);
        return;
    }
    NameStep(v, ro, d, f, out);
}

void CSearch::NameStep(CZuDV* v, int32_t ro, int64_t d, DWORD f, std::vector<CZuDV*>& out) const
{
    const CString& s = path[d];
    if (auto* m = ZuAsMemberedDV(v)) {
        CZuDTDMembered* dtd = m->GetMemberedDTD();
        if (dtd->IsExtensible() && (strncmp(s, "extension", 9) == 0 || strncmp(s, "...extension", 12) == 0) &&
            (strcmp(s, dtd->GetExtPlaceName(1)) == 0 || strcmp(s, dtd->GetExtPlaceName(0)) == 0)) {
            Run(ZuGetExtVal(m, !ro), ro, d + 1, f, out);
            return;
        }
        const int32_t idx = (f & ZU_FIND_CACHE_IDXS)
                                ? path.GetCachedMbrIdx(d, [dtd](const CString& n) { return dtd->GetMbrIdxByName(n); })
                                : dtd->GetMbrIdxByName(s);
        if (idx < 0 || idx >= dtd->GetMbrCount()) {
            // Kinds that take members outside their definition answer by name themselves.
            if ((f & ZU_FIND_NO_EXTRA_NAMES) || !dtd->GetKindExtra()) return;
            CZuDV* extra = nullptr;
            try {
                if (ro) {
                    const int32_t i = m->GetSubValIdxByName(s);
                    extra = i >= 0 ? m->GetSubValAt(i) : nullptr;
                } else if (auto* st = ZuAsStructuredDV(m)) {
                    extra = st->CreateSubValByName(s, m->GetFlags() & ZU_DV_CHILD_FLAGS);
                }
            } catch (const CException&) {
                extra = nullptr;
            }
            Run(extra, ro, d + 1, f, out);
            return;
        }
        CZuDV* present = m->GetSubValAt(idx);
        if (ro) {
            Run(present, ro, d + 1, f, out);
            return;
        }
        if (!present && (f & ZU_FIND_NO_COND_CREATE) && ZuAsStructuredDV(m) &&
            dtd->GetMbr(idx).nKind == ZU_MBR_CONDITIONAL)
            return;
        Run(ZuCreateSubVal(m, idx), ro, d + 1, f, out);
        return;
    }
    if (auto* any = ZuAsAnyDV(v)) {
        CZuDTD* alt = nullptr;
        for (CZuDTD* a : any->GetDTD()->AsAny()->GetRegisteredDTDs())
            if (ZuVBizeIdEqual(a->GetKindName(), s)) {
                alt = a;
                break;
            }
        CZuDV* c = any->GetContained();
        if (!alt) {
            if (!c) return;
            if (ZuStrICmp(s, c->GetDTD()->GetKindName()) == 0)
                Run(c, ro, d + 1, f, out);
            else if (f & ZU_FIND_THROUGH_ANY)
                Run(c, ro, d, f, out);
            return;
        }
        if (ro) {
            if (c && c->GetDTD() == alt) Run(c, ro, d + 1, f, out);
            return;
        }
        Run(ZuAnySelectAlt(any, alt), ro, d + 1, f, out);
        return;
    }
    // Other kinds with named sub-values.
    const int32_t idx = v->GetSubValIdxByName(s);
    if (idx < 0) return;
    CZuDV* sub = v->GetSubValAt(idx);
    if (!sub && !ro && v->IsSubValOptional(idx)) {
        v->_21_SetSubValPresence(idx, TRUE);
        sub = v->GetSubValAt(idx);
    }
    Run(sub, ro, d + 1, f, out);
}

void CSearch::PatternStep(CZuDV* v, int32_t ro, int64_t d, DWORD f, std::vector<CZuDV*>& out) const
{
    const CString& s = path[d];
    const bool matchAll = ZuIsMatchAllStep(s);
    std::shared_ptr<const CZuRegExp> re;
    if (!matchAll) {
        re = path.GetPattern(d, (f & ZU_FIND_CACHE_PATTERNS) != 0);
        if (!re) return; // a pattern that does not compile reaches nothing
    }
    // A step whose pattern matches the empty name may skip a level: ".*" does, ".+" does not.
    auto emptyNameRule = [&]() {
        const bool matchesEmpty = matchAll ? strcmp(s, ".*") == 0 : re && re->Match("");
        if (matchesEmpty) Run(v, ro, d + 1, f | ZU_FIND_NO_COND_CREATE, out);
    };

    if (auto* arr = ZuAsArrayDV(v)) {
        auto matches = [&](int32_t i) { return matchAll || re->Match(ZuFormat("%d", i)); };
        std::vector<CZuDV*> tmp;
        if (!ro) {
            for (int32_t i = 0; i < arr->GetSize(); ++i) {
                if (!matches(i)) continue;
                Run(arr->GetElement(i), 1, d + 1, f, tmp);
                RemoveExcluded(tmp);
                if ((f & ZU_FIND_FIRST) && !tmp.empty()) break;
            }
            if (!tmp.empty()) {
                out.insert(out.end(), tmp.begin(), tmp.end());
                return;
            }
        }
        if (!((f & ZU_FIND_APPEND_ALL) && !ro && matchAll && !LaterMatchAll(d))) {
            for (int32_t i = 0; i < arr->GetSize(); ++i) {
                if (!matches(i)) continue;
                Run(arr->GetElement(i), ro, d + 1, f, tmp);
                RemoveExcluded(tmp);
                if ((f & ZU_FIND_FIRST) && !tmp.empty()) break;
            }
        }
        if (!ro && tmp.empty()) {
            const int32_t n = arr->GetSize();
            Run(CZuDVRef(arr, 0).GetSubValByIdx(n).GetVal(), ro, d + 1, f, out);
            return;
        }
        out.insert(out.end(), tmp.begin(), tmp.end());
        return;
    }

    if (auto* m = ZuAsMemberedDV(v)) {
        CZuDTDMembered* dtd = m->GetMemberedDTD();
        auto* u = ZuAsUnionDV(m);
        bool memberLoop = true;
        if (u) {
            if (u->GetChosenVal()) {
                const int32_t chosen = u->GetChosen();
                const CString name =
                    chosen >= 0 && chosen < dtd->GetMbrCount() ? dtd->GetMbr(chosen).GetId() : dtd->GetExtPlaceName(1);
                if (matchAll || NameMatches(re.get(), name)) {
                    std::vector<CZuDV*> tmp;
                    Run(u->GetChosenVal(), ro, d + 1, f, tmp);
                    if (!tmp.empty()) {
                        out.insert(out.end(), tmp.begin(), tmp.end());
                        return;
                    }
                }
            } else if (ro) {
                memberLoop = false;
            }
        }
        if (memberLoop) {
            for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
                CZuDV* present = m->GetSubValAt(i);
                if (!present && (ro || matchAll)) continue;
                if (!matchAll && !NameMatches(re.get(), dtd->GetMbr(i).GetId())) continue;
                std::vector<CZuDV*> tmp;
                if (ro) {
                    Run(present, ro, d + 1, f, tmp);
                } else {
                    if (!present && (f & ZU_FIND_NO_COND_CREATE) && !u && dtd->GetMbr(i).nKind == ZU_MBR_CONDITIONAL)
                        continue;
                    Run(ZuCreateSubVal(m, i), ro, d + 1, f, tmp);
                }
                if (!tmp.empty()) {
                    out.insert(out.end(), tmp.begin(), tmp.end());
                    return;
                }
            }
        }
        emptyNameRule();
        return;
    }
    emptyNameRule();
}

} // namespace

void CZuDVRef::FindAllByPath(std::vector<CZuDV*>& out, const CZuValPath& path, DWORD flags,
                             const std::vector<CZuDV*>* excluded) const
{
    const size_t start = out.size();
    const int64_t budget = m_nReadOnly ? kMaxReadOnlySearchSteps : kMaxWritableSearchSteps;
    CSearch search{path, flags, excluded, budget};
    search.Run(m_pVal, m_nReadOnly, 0, flags, out);
    if (search.stepsLeft <= 0)
        ZuTrace("WARNING: value path search stopped at its limit of %lld steps, %lld values found: %s",
                static_cast<long long>(budget), static_cast<long long>(out.size() - start), path.ToStr().GetString());
    if ((flags & ZU_FIND_FIRST) && out.size() > start + 1) out.resize(start + 1);
}
