// The VARIANT forms of values (what a script reads as a value's default member) and the
// installation of the script layer's bodies.
#include "datatypes/script/ScriptAccessors.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/LayerHooks.h"
#include "datatypes/text/ObjIdText.h"
#include "datatypes/values/SizedItems.h"
#include "foundation/script/VariantConv.h"

#include <mutex>

DISPID ZuDTDGetDispID(CZuDTD* dtd, const char* name);
HRESULT ZuDTDInvoke(CZuDTD* dtd, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);
DISPID ZuDVGetDispID(CZuDV* val, const char* name);
HRESULT ZuDVInvoke(CZuDV* val, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);

namespace {

// Structured kinds, arrays and their field variants have no VARIANT form.
[[noreturn]] void ZuNoVariantForm() { AfxThrowOleException(DISP_E_TYPEMISMATCH); }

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
    if (const auto* b = dynamic_cast<const CZuDVBoolean*>(val)) {
        ZuSetVariantBool(b->GetVal() != FALSE, out);
    } else if (const auto* i = dynamic_cast<const CZuDVInteger*>(val)) {
        ZuSetVariantInt(i->GetVal(), out);
    } else if (const auto* r = dynamic_cast<const CZuDVReal*>(val)) {
        ZuSetVariantDouble(r->GetVal(), out);
    } else if (const auto* c = dynamic_cast<const CZuDVCharStr*>(val)) {
        ZuSetVariantChars(c->GetChars(), out);
    } else if (const auto* bits = dynamic_cast<const CZuDVBitStr*>(val)) {
        ZuSetVariantStr(bits->Format(false, false), out);
    } else if (const auto* octets = dynamic_cast<const CZuDVOctetStr*>(val)) {
        ZuSetVariantStr(octets->Format(false, true), out);
    } else if (const auto* oid = dynamic_cast<const CZuDVObjId*>(val)) {
        ZuSetVariantStr(ZuObjIdToStr(oid->Components(), -1, TRUE), out);
    } else if (const auto* fv = dynamic_cast<const CZuDVFreeVariant*>(val)) {
        VariantClear(&out);
        const HRESULT hr = VariantCopy(&out, &fv->GetVariant());
        if (FAILED(hr)) AfxThrowOleException(hr);
    } else if (dynamic_cast<const CZuDVEmpty*>(val)) {
        VariantClear(&out);
        out.vt = VT_NULL;
    } else if (const auto* any = dynamic_cast<const CZuDVAny*>(val)) {
        CZuDV* held = any->GetContained();
        if (!held) ZuNoVariantForm();
        ZuValToDispVariant(held, out);
    } else {
        ZuNoVariantForm();
    }
}

void ZuInstallDataTypeScriptLayer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CZuDataTypeHooks& hooks = ZuDataTypeHooks();
        hooks.dtdGetDispID = ZuDTDGetDispID;
        hooks.dtdInvoke = ZuDTDInvoke;
        hooks.dvGetDispID = ZuDVGetDispID;
        hooks.dvInvoke = ZuDVInvoke;
        hooks.getItem = [](CZuDV* val, VARIANT& result, int32_t index) { ZuSizedGetItem(val, result, index); };
        if (!hooks.toVariant) hooks.toVariant = ZuValToVariant;
    });
}

namespace {
const bool s_installed = (ZuInstallDataTypeScriptLayer(), true);
} // namespace
