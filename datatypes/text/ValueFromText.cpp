// Values from text and from VARIANTs for the scalar and composed kinds.
#include "datatypes/text/ValueFromText.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/model/DVStrings.h"
#include "datatypes/text/KindText.h"
#include "datatypes/text/ObjIdText.h"
#include "foundation/script/VariantConv.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SafeArray.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool IntegerFromText(const char* text, int64_t& n)
{
    if (strlen(text) > 2 && text[0] == '0' && text[1] == 'x') return ZuParseHexInt(text, n);
    return ZuParseInt(text, n);
}

bool RealTextOk(const char* text)
{
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    (void)strtod(text, &end);
    return *end == '\0' && errno != ERANGE;
}

bool IsFloatType(VARTYPE vt)
{
    return vt == VT_R4 || vt == VT_R8 || vt == VT_DECIMAL || vt == VT_CY || vt == VT_DATE;
}

// A text VARIANT takes part in a numeric step only when made of the allowed characters.
bool TextAllowed(const VARIANT& v, const char* allowed)
{
    if (v.vt != VT_BSTR) return true;
    CString s;
    ZuBstrToStr(v.bstrVal, s);
    for (const char* p = s; *p; ++p)
        if (!strchr(allowed, *p)) return false;
    return true;
}

bool IntegerFromVariant(const VARIANT& v, int64_t& n)
{
    if (!IsFloatType(v.vt)) {
        if (v.vt != VT_UI4 && TextAllowed(v, "0123456789+-")) {
            int32_t i = 0;
            if (ZuVariantTryInt(v, i)) return n = i, true;
        }
        if (TextAllowed(v, "0123456789+")) {
            uint32_t u = 0;
            if (ZuVariantTryUInt(v, u)) return n = u, true;
        }
        if (TextAllowed(v, "0123456789+-")) {
            int64_t l = 0;
            if (ZuVariantTryInt64(v, l)) return n = l, true;
        }
    }
    if (TextAllowed(v, "0123456789+-.eE")) {
        double d = 0;
        if (ZuVariantTryDouble(v, d) && std::isfinite(d)) {
            const double whole = std::trunc(d);
            if (std::fabs(d - whole) <= 1e-9 && whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)
                return n = static_cast<int64_t>(whole), true;
        }
    }
    const CString text = ZuVariantToStr(v);
    return IntegerFromText(text, n);
}

// A real takes its new text like every other kind takes its value: the cached encodings up to
// the root are dropped and the value is marked changed, so that no stale bytes are sent.
void SetRealText(CZuDVReal* r, const CString& text)
{
    r->SetText(text);
    if (!r->IsSuspended()) r->MarkChanged(1);
}

} // namespace

bool ZuGetVariantVector(const VARIANT& var, std::vector<VARIANT>& elems)
{
    VARIANT view;
    const VARIANT* v = ZuVariantDeref(&var, view);
    SAFEARRAY* sa = nullptr;
    if (v->vt == (VT_ARRAY | VT_VARIANT))
        sa = v->parray;
    else if (v->vt == (VT_ARRAY | VT_VARIANT | VT_BYREF) && v->pparray)
        sa = *v->pparray;
    if (!sa || SafeArrayGetDim(sa) != 1) return false;
    LONG lo = 0;
    LONG hi = -1;
    if (FAILED(SafeArrayGetLBound(sa, 1, &lo)) || lo != 0 || FAILED(SafeArrayGetUBound(sa, 1, &hi))) return false;
    for (LONG i = 0; i <= hi; ++i) {
        VARIANT e;
        VariantInit(&e);
        SafeArrayGetElement(sa, &i, &e);
        elems.push_back(e);
    }
    return true;
}

BOOL ZuValFromStr(CZuDV* val, const char* text)
{
    if (!text) text = "";
    if (auto* i = ZuAsIntegerDV(val)) {
        int64_t n = 0;
        if (!IntegerFromText(text, n)) return FALSE;
        i->SetVal(n);
        return TRUE;
    }
    if (auto* b = ZuAsBooleanDV(val)) {
        if (ZuStrICmp(text, "true") == 0)
            b->SetVal(1);
        else if (ZuStrICmp(text, "false") == 0)
            b->SetVal(0);
        else
            return FALSE;
        return TRUE;
    }
    if (auto* r = ZuAsRealDV(val)) {
        if (!RealTextOk(text)) return FALSE;
        SetRealText(r, text);
        return TRUE;
    }
    if (auto* o = ZuAsObjIdDV(val)) return ZuObjIdFromStr(o, text);
    const int32_t r = ZuStringKindFromStr(val, text);
    return r > 0 ? TRUE : FALSE;
}

void ZuValFromVariant(CZuDV* val, const VARIANT& varIn)
{
    VARIANT view;
    const VARIANT& var = *ZuVariantDeref(&varIn, view);
    if (auto* i = ZuAsIntegerDV(val)) {
        int64_t n = 0;
        if (!IntegerFromVariant(var, n)) ZuThrowDispError(DISP_E_TYPEMISMATCH);
        i->SetVal(n);
        return;
    }
    if (auto* b = ZuAsBooleanDV(val)) {
        b->SetVal(ZuVariantToBool(var) != VARIANT_FALSE ? 1 : 0);
        return;
    }
    if (auto* r = ZuAsRealDV(val)) {
        double d = 0;
        if (!TextAllowed(var, "0123456789+-.eE") || !ZuVariantTryDouble(var, d)) ZuThrowDispError(DISP_E_TYPEMISMATCH);
        SetRealText(r, ZuVariantToStr(var));
        return;
    }
    if (auto* fv = ZuAsFreeVariantDV(val)) {
        fv->SetVariant(var);
        return;
    }
    if ((ZuAsMemberedDV(val) && !ZuAsFieldedDV(val)) || ZuAsEmptyDV(val)) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    std::vector<VARIANT> elems;
    const bool isVector = ZuGetVariantVector(var, elems);
    struct CClear
    {
        std::vector<VARIANT>& e;
        ~CClear()
        {
            for (VARIANT& v : e)
                VariantClear(&v);
        }
    } clear{elems};
    if (auto* arr = ZuAsArrayDV(val)) {
        if (!isVector) ZuThrowDispError(DISP_E_TYPEMISMATCH);
        arr->SetSize(static_cast<int32_t>(elems.size()));
        for (size_t i = 0; i < elems.size(); ++i)
            arr->GetElement(static_cast<int32_t>(i))->SetFromVariant(elems[i]);
        return;
    }
    if (auto* o = ZuAsObjIdDV(val); o && isVector) {
        std::vector<CZuDVObjId::CComponent> arcs;
        for (const VARIANT& e : elems) {
            int64_t n = 0;
            if (!IntegerFromVariant(e, n) || n < 0) ZuThrowDispError(DISP_E_TYPEMISMATCH);
            CZuDVObjId::CComponent c;
            c.nArc = static_cast<uint64_t>(n);
            arcs.push_back(c);
        }
        o->Components() = arcs;
        o->MarkChanged(1);
        return;
    }
    if (ZuStringKindFromVariant(val, var)) return;
    if (!ZuValFromStr(val, ZuVariantToStr(var))) ZuThrowDispError(DISP_E_TYPEMISMATCH);
}

BOOL ZuTryFromStr(CZuDV* val, const char* text, CString* error, BOOL validate)
{
    std::unique_ptr<CZuDV> fresh(val->GetDTD()->CreateDV(0, nullptr, -1));
    CString raised;
    bool ok = false;
    try {
        ok = fresh->FromStr(text, nullptr) != FALSE;
    } catch (const CException& e) {
        raised = ZuGetExceptionText(e);
        ok = false;
    }
    if (!ok) {
        if (error)
            *error = ZuFormat("invalid syntax%s.\nValid syntax is: %s",
                              raised.IsEmpty() ? "" : static_cast<const char*>(", " + raised),
                              static_cast<const char*>(val->GetDTD()->GetSyntaxDescr()));
        return FALSE;
    }
    if (validate) {
        try {
            fresh->Validate(0);
        } catch (const CException& e) {
            if (error) *error = ZuGetExceptionText(e);
            return FALSE;
        }
    }
    val->CopyFrom(fresh.get(), 0);
    return TRUE;
}
