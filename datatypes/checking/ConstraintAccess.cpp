// Accessors shared by the constraint operations, and the joiner of description pieces.
#include "datatypes/checking/ConstraintAccess.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "foundation/bits/TextStyle.h"

#include <cctype>
#include <cinttypes>

int64_t ZuGetValSize(const CZuDV* val)
{
    if (const auto* s = ZuAsSizedDV(val)) return s->GetSize();
    return 0;
}

namespace {

void ZuTakeSmallest(bool& any, int64_t& best, int64_t n)
{
    if (!any || n < best) best = n;
    any = true;
}

} // namespace

BOOL ZuGetSmallestNumber(const CZuDCHeterogenous1<CZuDVInteger, CZuDCIntRange>& set, int64_t& n)
{
    bool any = false;
    int64_t best = 0;
    if (set.HasRanges()) {
        bool all = true;
        int64_t lo = 0;
        bool anyRange = false;
        for (int32_t i = 0; i < set.GetRangeCount(); ++i) {
            const CZuRangeInt& r = set.GetRangeAt(i);
            if (!r.HasMin()) {
                all = false;
                break;
            }
            ZuTakeSmallest(anyRange, lo, r.min + ((r.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0));
        }
        if (all && anyRange) ZuTakeSmallest(any, best, lo);
    }
    for (int32_t i = 0; i < set.GetValCount(); ++i) {
        const auto* v = ZuAsIntegerDV(set.GetValAt(i));
        if (v && !v->IsUndefined()) ZuTakeSmallest(any, best, v->GetVal());
    }
    for (const auto* c : set.m_contained) {
        int64_t cn = 0;
        if (c && ZuGetSmallestNumber(*c, cn)) ZuTakeSmallest(any, best, cn);
    }
    if (any) n = best;
    return any;
}

CZuDV* ZuGetMbrVal(const CZuDV* val, int32_t idx)
{
    if (const auto* s = ZuAsStructuredDV(val)) {
        if (idx < 0 || idx >= s->GetMemberedDTD()->GetMbrCount()) return nullptr;
        return s->GetSubVal(idx);
    }
    if (const auto* u = ZuAsUnionDV(val)) return u->GetChosen() == idx ? u->GetChosenVal() : nullptr;
    return nullptr;
}

CZuDV* ZuCreateMbrVal(CZuDV* val, int32_t idx)
{
    if (auto* s = ZuAsStructuredDV(val)) {
        CZuDV* had = s->GetSubVal(idx);
        CZuDV* v = s->GetOrCreateSubVal(idx, s->GetFlags() & ZU_DV_CHILD_FLAGS);
        if (!had) s->OnSubValChanged(idx);
        return v;
    }
    if (auto* u = ZuAsUnionDV(val)) {
        if (u->GetChosen() == idx && u->GetChosenVal()) return u->GetChosenVal();
        return u->SelectAlt(idx, u->GetFlags() & ZU_DV_CHILD_FLAGS);
    }
    ZuThrowDispError(DISP_E_TYPEMISMATCH);
}

void ZuRemoveMbrVal(CZuDV* val, int32_t idx)
{
    if (ZuAsUnionDV(val)) throw CZuExceptionDV(val, ZuErr::unionAltNotRemovable);
    auto* s = ZuAsStructuredDV(val);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const CZuDTDMembered* dtd = s->GetMemberedDTD();
    if (idx < 0 || idx >= dtd->GetMbrCount()) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    const CZuDTDMembered::CMbr& m = dtd->GetMbr(idx);
    if (m.nKind != ZU_MBR_OPTIONAL)
        throw CZuExceptionDV(val, ZuErr::memberNotOptional, static_cast<const char*>(m.GetId()));
    if (!s->GetSubVal(idx)) return;
    s->DeleteSubVal(idx);
    s->OnSubValChanged(idx);
}

CZuFormatted ZuDescribeDC(const CZuDC* dc)
{
    CZuFormattedList out;
    if (dc) dc->Describe(out);
    if (out.GetSize() == 0) return CZuFormatted();
    if (out.GetSize() == 1) return out[0];
    std::vector<CZuFormatted> pieces;
    for (int64_t i = 0; i < out.GetSize(); ++i)
        pieces.push_back(out[i]);
    return ZuJoinDescriptions(pieces, " | ");
}

CZuFormatted ZuJoinDescriptions(const std::vector<CZuFormatted>& pieces, const char* prefix, const char* label,
                                bool parenthesise, const char* separator)
{
    int32_t n = 0;
    bool allLeaves = true;
    for (const CZuFormatted& p : pieces) {
        if (p.IsEmpty()) continue;
        ++n;
        if (!p.IsLeaf()) allLeaves = false;
    }
    if (n == 0) return CZuFormatted();
    if (allLeaves) {
        CString text;
        bool first = true;
        for (const CZuFormatted& p : pieces) {
            if (p.IsEmpty()) continue;
            if (!first) text += separator;
            text += prefix;
            text += p.GetText();
            first = false;
        }
        if (parenthesise && n > 1) text = "(" + text + ")";
        return CZuFormatted(text);
    }
    const CString lab = label ? label : "";
    CZuFormatted result;
    int32_t pos = 0;
    for (const CZuFormatted& src : pieces) {
        ++pos;
        if (src.IsEmpty()) continue;
        CZuFormatted p = src;
        if (!p.GetText().IsEmpty() && !lab.IsEmpty()) {
            if (n > 1)
                p.SetText(ZuFormat("%s #%d = %s", lab.GetString(), pos, p.GetText().GetString()));
            else
                p.SetText(lab + " = " + p.GetText());
        }
        if (n == 1) return p;
        if (!p.GetText().IsEmpty())
            result.Add(p);
        else
            result.Append(p);
    }
    return result;
}

CString ZuFormatIntRange(const CZuRangeInt& r)
{
    const bool minExcl = (r.kind & ZU_RANGE_MIN_EXCL) != 0;
    const bool maxExcl = (r.kind & ZU_RANGE_MAX_EXCL) != 0;
    if (r.HasMin() && r.HasMax() && !minExcl && !maxExcl && r.min == r.max) return ZuFormat("%" PRId64, r.min);
    CString text = r.HasMin() ? ZuFormat("%" PRId64, r.min) : CString("MIN");
    if (minExcl) text += "<";
    text += "..";
    if (maxExcl) text += "<";
    text += r.HasMax() ? ZuFormat("%" PRId64, r.max) : CString("MAX");
    return text;
}

CString ZuFormatCharBound(DWORD code)
{
    if (code < 256 && (std::isprint(static_cast<int>(code)) || code == ' '))
        return ZuFormat("'%c'", static_cast<int>(code));
    return ZuFormat(ZuIsLowercaseTextStyle() ? "'\\%02x'" : "'\\%02X'", static_cast<unsigned>(code));
}
