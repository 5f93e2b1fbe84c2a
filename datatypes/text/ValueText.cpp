// Each kind's own display text, the display line with the descriptor's decorations, and the
// tree of named lines.
#include "datatypes/text/ValueText.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/text/CharStrEscape.h"
#include "datatypes/text/KindText.h"
#include "datatypes/text/ObjIdText.h"
#include "datatypes/text/ValueFromText.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/script/ScriptIds.h"
#include "foundation/script/VariantConv.h"
#include "foundation/text/StringHelpers.h"

#include <cstdarg>

int32_t ZuRemoveChar(CString& text, char ch)
{
    const int32_t before = text.GetLength();
    text.Remove(ch);
    return before - text.GetLength();
}

CString ZuQuoteValText(const char* text, DWORD dispFlags)
{
    const char q = (dispFlags & ZU_DISP_QUOTE_MASK) == 3 ? '\'' : '"';
    CString s;
    s += q;
    s += text;
    s += q;
    return s;
}

namespace {

ZuPCOIdentifierFn g_pfnPCOIdentifier = nullptr;

CString FreeVariantText(const VARIANT& var)
{
    if (g_pfnPCOIdentifier) {
        VARIANT copy;
        VariantInit(&copy);
        VariantCopy(&copy, &var);
        CString id;
        const bool pco = ZuCoerceVariant(copy, VT_DISPATCH) && copy.pdispVal && g_pfnPCOIdentifier(copy.pdispVal, id);
        VariantClear(&copy);
        if (pco) return "PCO " + id;
    }
    return ZuVariantToDisplayStr(var);
}

bool ReadsUndefined(const CZuDV* v, int64_t& number)
{
    try {
        if (auto* i = ZuAsIntegerDV(v)) {
            if (i->IsUndefined()) return true;
            number = i->GetVal();
        } else if (auto* b = ZuAsBooleanDV(v)) {
            number = b->GetVal() ? 1 : 0;
        }
        return false;
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
        return true;
    }
}

void FormatInteger(const CZuDVInteger* v, CString& text, DWORD flags, int32_t* prefixLen)
{
    int64_t n = 0;
    if (ReadsUndefined(v, n)) {
        text = "[undefined]";
        return;
    }
    text = ZuI64ToStr(n);
    if (flags & ZU_DISP_NO_NAMES) return;
    const CZuDTDInteger* dtd = v->GetIntegerDTD();
    const CZuIdentified* named = nullptr;
    const int32_t count = dtd->GetNamedValCount();
    if (count > 0) {
        if (dtd->GetFlags() & ZU_DTD_CONSECUTIVE) {
            const auto* first = static_cast<const CZuDVInteger*>(dtd->GetNamedVal(0).GetVal());
            const auto* last = static_cast<const CZuDVInteger*>(dtd->GetNamedVal(count - 1).GetVal());
            if (n >= first->GetVal() && n <= last->GetVal())
                named = &dtd->GetNamedVal(static_cast<int32_t>(n - first->GetVal())).ident;
        } else if (const CZuDTD::CNamedVal* nv = dtd->FindNamedVal(v)) {
            named = &nv->ident;
        }
    }
    if (flags & ZU_DISP_EDITABLE) {
        if (named) text = ZuVBizeId(named->GetId());
        return;
    }
    if (dtd->IsConfinedToNamed()) {
        const CString name = named ? named->GetId() : CString("???");
        text = name + " (" + ZuI64ToStr(n) + ")";
        if (prefixLen) *prefixLen = name.GetLength() + 2;
    } else if (named) {
        text += " (" + named->GetId() + ")";
    }
    if (const CZuIdentified* range = dtd->FindNamedRange(n)) text += " -> " + range->GetId();
}

void FormatBoolean(const CZuDVBoolean* v, CString& text, DWORD flags)
{
    int64_t n = 0;
    if (ReadsUndefined(v, n)) {
        text = "[undefined]";
        return;
    }
    switch (flags & ZU_DISP_QUOTE_MASK) {
    case 3: text = n ? "1" : "0"; break;
    case 5: text = n ? "True" : "False"; break;
    default: text = n ? "true" : "false"; break;
    }
}

void FormatUnion(const CZuDVUnion* u, CString& text)
{
    const CZuDTDUnion* dtd = u->GetUnionDTD();
    if (!u->GetChosenVal()) {
        text = "null";
        return;
    }
    const int32_t chosen = u->GetChosen();
    if (chosen >= 0 && chosen < dtd->GetMbrCount()) {
        text = dtd->GetMbr(chosen).GetId();
        return;
    }
    const CZuExtRecord* ext = dtd->GetExtRecord();
    if (!ext) {
        text = "null";
        return;
    }
    text = dtd->GetExtPlaceName(1);
    if (ext->exceptionVal) text += ", !Exception = " + ZuValToStr(ext->exceptionVal, ZU_DISP_PLAIN);
}

} // namespace

void ZuSetPCOIdentifierHook(ZuPCOIdentifierFn fn)
{
    g_pfnPCOIdentifier = fn;
}

void ZuFormatVal(const CZuDV* val, CString& text, DWORD flags, int32_t* prefixLen)
{
    text.Empty();
    if (prefixLen) *prefixLen = 0;
    if (auto* i = ZuAsIntegerDV(val)) return FormatInteger(i, text, flags, prefixLen);
    if (auto* b = ZuAsBooleanDV(val)) return FormatBoolean(b, text, flags);
    if (auto* r = ZuAsRealDV(val)) {
        text = r->IsUndefined() ? CString("[undefined]") : r->GetText();
        return;
    }
    if (auto* fv = ZuAsFreeVariantDV(val)) {
        text = FreeVariantText(fv->GetVariant());
        return;
    }
    if (ZuAsEmptyDV(val)) {
        text = "null";
        return;
    }
    if (auto* any = ZuAsAnyDV(val)) {
        const CZuDV* c = any->GetContained();
        if (!c)
            text = "[undefined]";
        else if (flags & ZU_DISP_EDITABLE)
            ZuValToStr(c, text, flags);
        else
            text = c->GetDTD()->GetKindName();
        return;
    }
    if (auto* arr = ZuAsArrayDV(val)) {
        if (!(flags & ZU_DISP_NO_ELEM_COUNT))
            text.Format(ZuIsLowercaseTextStyle() ? "%d elements" : "%d Elements", arr->GetSize());
        return;
    }
    if (auto* u = ZuAsUnionDV(val)) return FormatUnion(u, text);
    if (auto* o = ZuAsObjIdDV(val)) {
        const CString arcs = ZuObjIdToStr(o->Components(), -1, !(flags & ZU_DISP_NO_ARC_NAMES));
        text = (flags & ZU_DISP_EDITABLE) ? ZuQuoteValText(arcs, flags) : CString("{" + arcs + "}");
        return;
    }
    if (ZuFormatStringKindVal(val, text, flags, prefixLen)) return;
    if (ZuAsMemberedDV(val) || !val->GetDTD()->IsPrimitive()) {
        if (!(flags & ZU_DISP_NO_COMPOSED)) text = "{...}";
        return;
    }
}

namespace {

bool IsOwnKind(const CZuDV* v)
{
    return ZuAsIntegerDV(v) || ZuAsBooleanDV(v) || ZuAsRealDV(v) || ZuAsFreeVariantDV(v) || ZuAsEmptyDV(v) ||
           ZuAsAnyDV(v) || ZuAsArrayDV(v) || ZuAsMemberedDV(v) || ZuAsObjIdDV(v) || ZuAsCharStrDV(v);
}

} // namespace

void ZuFormatValDecorations(const CZuDTD* dtd, const CZuDV* val, CString& text, DWORD flags)
{
    if (dtd->AsInteger()) flags |= ZU_DISP_NO_NAMES;
    if ((flags & ZU_DISP_ENCPOS) && val->HasEncPos()) {
        const CZuDV::EncPos pos = val->GetEncPos();
        auto oct = [](int32_t p) { return p / 8; };
        auto bit = [](int32_t p) { return p % 8; };
        for (size_t i = 0; i < pos.tagPos.size(); ++i) {
            const CZuEncRange& t = pos.tagPos[i];
            const CZuEncRange l = i < pos.lenPos.size() ? pos.lenPos[i] : CZuEncRange{};
            const int32_t n = static_cast<int32_t>(i);
            text.AppendFormat("(tag[%d]: %d:%d..%d:%d, len[%d]: %d:%d..%d:%d) ", n, oct(t.first), bit(t.first),
                              oct(t.last), bit(t.last), n, oct(l.first), bit(l.first), oct(l.last), bit(l.last));
        }
        const CZuEncRange& v = pos.valuePos;
        text.AppendFormat("(%d:%d..%d:%d)     ", oct(v.first), bit(v.first), oct(v.last), bit(v.last));
    }
    if (flags & (ZU_DISP_EDITABLE | ZU_DISP_NO_NAMES)) return;
    if (dtd->GetNamedValCount() == 0) return;
    try {
        if (const CZuDTD::CNamedVal* nv = dtd->FindNamedVal(val)) text += " (" + nv->ident.GetId() + ")";
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
    }
}

void ZuValToStr(const CZuDV* val, CString& out, DWORD flags, const void* fmtOpts, int32_t* prefixLen)
{
    if (prefixLen) *prefixLen = 0;
    if (val->HoldsRawData() && !(flags & ZU_DISP_EDITABLE)) {
        ZuValToStr(val->GetRawData(), out, flags, fmtOpts, nullptr);
        return;
    }
    // Only the kinds of this layer report where the value proper starts; a kind of a higher
    // layer writes its own text.
    if (prefixLen && IsOwnKind(val))
        ZuFormatVal(val, out, flags, prefixLen);
    else
        val->FormatVal(out, flags);
    val->GetDTD()->FormatValDecorations(val, out, flags);
}

CString ZuValToStr(const CZuDV* val, DWORD flags)
{
    CString s;
    ZuValToStr(val, s, flags);
    return s;
}

CString ZuGetDisplayText(const CZuDV* val, BOOL detailed, const void* fmtOpts)
{
    if (val->HoldsRawData()) return "[raw data]";
    CString s;
    ZuValToStr(val, s, detailed ? ZU_DISP_DETAILED : ZU_DISP_PLAIN, fmtOpts);
    return s;
}

namespace {

// The sub-value places of a value, first to last, with their display names; the extension
// value of a structure and a union's extension content included.
template <class F> void ForEachSubVal(const CZuDV* val, F visit)
{
    if (auto* any = ZuAsAnyDV(val); any && !any->HoldsRawData()) {
        if (const CZuDV* c = any->GetContained()) visit(c->GetDTD()->GetKindName(), c, false);
        return;
    }
    const bool isArray = ZuAsArrayDV(val) && !val->HoldsRawData();
    const auto* u = ZuAsUnionDV(val);
    int32_t first = val->HoldsRawData() ? 0 : val->GetChosenAltIdx();
    int32_t last = val->HoldsRawData() ? val->GetSubValCount() - 1 : val->GetLastSubValIdx();
    if (u && !u->HoldsRawData() && u->GetChosen() < 0) {
        if (!u->GetChosenVal()) return;
        first = last = u->GetUnionDTD()->GetMbrCount();
    }
    if (first < 0) first = 0;
    for (int32_t i = first; i <= last; ++i) {
        if (val->IsAbsentExtension(i)) continue;
        const CString name = isArray ? ZuFormat("[%d]", i) : val->GetSubValName(i, FALSE);
        visit(name, val->GetSubValAt(i), true);
    }
    if (auto* s = ZuAsStructDV(val); s && !s->HoldsRawData() && s->GetExtVal())
        visit(s->GetStructDTD()->GetExtPlaceName(1), s->GetExtVal(), true);
}

} // namespace

void ZuValToFormattedLine(const CZuDV* val, CZuFormatted& out, DWORD flags, const char* name, const void* fmtOpts)
{
    if (val->HoldsRawData() && !(flags & ZU_DISP_EDITABLE)) {
        ZuValToFormattedLine(val->GetRawData(), out, flags, name, fmtOpts);
        return;
    }
    CString text;
    ZuValToStr(val, text, flags, fmtOpts);
    const CString n = name ? name : "";
    if (!n.IsEmpty()) text = text.IsEmpty() ? n : n + " = " + text;
    out = CZuFormatted(text);
    if (val->HoldsRawData()) return;
    ForEachSubVal(val, [&](const CString& subName, const CZuDV* sub, bool) {
        if (sub) {
            CZuFormatted piece;
            ZuValToFormattedLine(sub, piece, flags, subName, fmtOpts);
            out.Add(piece);
        } else {
            out.Add(CZuFormatted(subName + ": absent"));
        }
    });
}

void ZuCollectPlaceHolderVals(const CZuDV* val, std::vector<CZuDV*>& out)
{
    if (val->GetDTD()->GetFlags() & 0x8) {
        out.push_back(const_cast<CZuDV*>(val));
        return;
    }
    ForEachSubVal(val, [&](const CString&, const CZuDV* sub, bool) {
        if (sub) ZuCollectPlaceHolderVals(sub, out);
    });
}

CZuDV* ZuDVFromDispatch(IDispatch* disp)
{
    return disp ? dynamic_cast<CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(disp)) : nullptr;
}

CZuDTD* ZuDTDFromDispatch(IDispatch* disp)
{
    return disp ? dynamic_cast<CZuDTD*>(CZuIDispatchImplWoTI::FromIDispatch(disp)) : nullptr;
}

// The text layer's members of descriptors and values.

void CZuDTD::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    ZuFormatValDecorations(this, val, text, dispFlags);
}

CString CZuDTDCharStr::CharToText(DWORD code, DWORD dispFlags) const
{
    return ZuCharToText(this, code, dispFlags);
}

int32_t CZuDTDCharStr::NextCharFromText(const CString& text, int32_t& pos, DWORD& code) const
{
    return ZuReadTextChar(this, text, text.GetLength(), pos, code) ? 1 : 0;
}

void CZuDV::FormatVal(CString& text, DWORD dispFlags) const
{
    ZuFormatVal(this, text, dispFlags);
}

BOOL CZuDV::FromStr(const char* text, CString*)
{
    return ZuValFromStr(this, text);
}

CString CZuDV::GetTextEx(BOOL detailed) const
{
    return ZuValToStr(this, detailed ? ZU_DISP_DETAILED : ZU_DISP_PLAIN);
}

BOOL CZuDV::TryFromStr(const char* text, CString* error, BOOL validate)
{
    return ZuTryFromStr(this, text, error, validate);
}

// The value's members of the display layer.

void CZuDV::ToStr(CString& out, DWORD dispFlags, const void* fmtOpts, int32_t* prefixLen) const
{
    ZuValToStr(this, out, dispFlags, fmtOpts, prefixLen);
}

void CZuDV::ToFormattedLine(CZuFormatted& out, DWORD dispFlags, const char* name, const void* fmtOpts) const
{
    ZuValToFormattedLine(this, out, dispFlags, name, fmtOpts);
}

CString CZuDV::GetDisplayText(BOOL detailed, const void* fmtOpts) const
{
    return ZuGetDisplayText(this, detailed, fmtOpts);
}

CString CZuDV::GetText() const
{
    return ZuValToStr(this, ZU_DISP_PLAIN);
}

void CZuDV::CollectPlaceHolderVals(std::vector<CZuDV*>& out) const
{
    ZuCollectPlaceHolderVals(this, out);
}

BOOL CZuDV::SetValueFromText(const char* text, CString* error, BOOL validate)
{
    return ZuSetValueFromText(this, text, error, validate);
}

CZuDV* CZuDV::FromDispatch(IDispatch* disp)
{
    return ZuDVFromDispatch(disp);
}

CZuDTD* CZuDTD::FromDispatch(IDispatch* disp)
{
    return ZuDTDFromDispatch(disp);
}
