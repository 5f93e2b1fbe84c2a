// The VARIANT forms of values (what a script reads as a value's default member) and the script
// layer's members of descriptors and values.
#include "datatypes/model/ValueCasts.h"
#include "datatypes/script/ScriptAccessors.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/text/ObjIdText.h"
#include "datatypes/text/ValueFromText.h"
#include "datatypes/values/SizedItems.h"
#include "foundation/script/VariantConv.h"

#include <mutex>

DISPID ZuDTDGetDispID(CZuDTD* dtd, const char* name);
HRESULT ZuDTDInvoke(CZuDTD* dtd, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);
DISPID ZuDVGetDispID(CZuDV* val, const char* name);
HRESULT ZuDVInvoke(CZuDV* val, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);

namespace {

// Structured kinds, arrays and their field variants have no VARIANT form.
[[noreturn]] void ZuNoVariantForm()
{
    AfxThrowOleException(DISP_E_TYPEMISMATCH);
}

void ZuSetVariantChars(const CZuCharString& chars, VARIANT& out)
{
    if (!chars.IsWide()) {
        ZuSetVariantStr(chars.GetStr(), out);
        return;
    }
    std::u16string wide;
    for (int32_t i = 0; i < chars.GetLength(); ++i) {
        const int32_t code = chars.GetAt(i);
        wide.push_back(code > 0xFFFF ? u'?' : static_cast<char16_t>(code));
    }
    VariantClear(&out);
    out.vt = VT_BSTR;
    out.bstrVal = ZuSysAllocString(std::u16string_view(wide));
}

} // namespace

void ZuValToVariant(const CZuDV* val, VARIANT& out)
{
    if (const auto* b = ZuAsBooleanDV(val)) {
        ZuSetVariantBool(b->GetVal() != FALSE, out);
    } else if (const auto* i = ZuAsIntegerDV(val)) {
        ZuSetVariantInt(i->GetVal(), out);
    } else if (const auto* r = ZuAsRealDV(val)) {
        ZuSetVariantDouble(r->GetVal(), out);
    } else if (const auto* c = ZuAsCharStrDV(val)) {
        ZuSetVariantChars(c->GetChars(), out);
    } else if (const auto* bits = ZuAsBitStrDV(val)) {
        ZuSetVariantStr(bits->Format(false, false), out);
    } else if (const auto* octets = ZuAsOctetStrDV(val)) {
        ZuSetVariantStr(octets->Format(false, true), out);
    } else if (const auto* oid = ZuAsObjIdDV(val)) {
        ZuSetVariantStr(ZuObjIdToStr(oid->Components(), -1, TRUE), out);
    } else if (const auto* fv = ZuAsFreeVariantDV(val)) {
        VariantClear(&out);
        const HRESULT hr = VariantCopy(&out, &fv->GetVariant());
        if (FAILED(hr)) AfxThrowOleException(hr);
    } else if (ZuAsEmptyDV(val)) {
        VariantClear(&out);
        out.vt = VT_NULL;
    } else if (const auto* any = ZuAsAnyDV(val)) {
        CZuDV* held = any->GetContained();
        if (!held) ZuNoVariantForm();
        ZuValToDispVariant(held, out);
    } else {
        ZuNoVariantForm();
    }
}

// Any-type values: the held value takes the VARIANT when it can; otherwise the alternative is
// the only possible type or the one the descriptor picks for the VARIANT, and a value of it
// takes the VARIANT. Other kinds convert as the text layer does.
void ZuValFromVariantScript(CZuDV* val, const VARIANT& var)
{
    auto* any = ZuAsAnyDV(val);
    if (!any) {
        ZuValFromVariant(val, var);
        return;
    }
    if (CZuDV* held = any->GetContained()) {
        try {
            held->SetFromVariant(var);
            any->MarkChanged(1);
            return;
        } catch (const CException&) {
            // the held value refuses: another alternative is chosen below
        }
    }
    const CZuDTDAny* dtd = any->GetDTD()->AsAny();
    const std::vector<CZuDTD*>& types = dtd->GetRegisteredDTDs();
    CZuDTD* type = types.size() == 1 ? types[0] : dtd->DTDForVariant(var);
    if (!type) AfxThrowOleException(DISP_E_TYPEMISMATCH);
    ZuAnySelectAlt(any, type)->SetFromVariant(var);
    any->MarkChanged(1);
}

// The script layer's members of descriptors and values.

DISPID CZuDTD::GetDispID(const char* name)
{
    return ZuDTDGetDispID(this, name);
}
HRESULT CZuDTD::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    return ZuDTDInvoke(this, id, flags, params, result, argErr);
}
DISPID CZuDV::GetDispID(const char* name)
{
    return ZuDVGetDispID(this, name);
}
HRESULT CZuDV::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    return ZuDVInvoke(this, id, flags, params, result, argErr);
}
void CZuDV::ToVariant(VARIANT& var) const
{
    ZuValToVariant(this, var);
}
void CZuDV::FromVariant(const VARIANT& var)
{
    ZuValFromVariantScript(this, var);
}
