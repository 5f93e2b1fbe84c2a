// Script face of values: the value itself as the default member, "zu_", the array methods and
// items of sized kinds, members of structured kinds, alternatives of any-type values and the
// object held by generic VARIANT values.
//
// Identifier lay-out, the same for every kind: 0 the value itself, 1 "zu_", 2 to 5 the array
// methods, 6 onwards members (structured kinds) or elements; fielded strings with f fields have
// their fields at 6.. and their elements from 6 + f on.
#include "datatypes/model/ValueCasts.h"
#include "datatypes/script/ScriptAccessors.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/values/SizedItems.h"
#include "foundation/script/VariantConv.h"

namespace {

constexpr DISPID kFirst = ZuScriptDispIds::firstValueMember;

UINT ArgCount(const DISPPARAMS* params)
{
    return params ? params->cArgs : 0;
}

bool IsGet(WORD flags)
{
    return (flags & DISPATCH_PROPERTYGET) != 0;
}
bool IsPut(WORD flags)
{
    return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
}

// The sized-collection interface of the kinds whose items scripts reach by index.
CZuDVSized* ZuSizedOf(CZuDV* val)
{
    if (ZuAsFieldedDV(val)) return ZuAsSizedDV(val);
    if (ZuAsArrayDV(val) || ZuAsCharStrDV(val) || ZuAsObjIdDV(val)) return ZuAsSizedDV(val);
    return nullptr;
}

// The number of fields of a fielded string (0 for other kinds).
int32_t ZuFieldCount(CZuDV* val)
{
    auto* f = ZuAsFieldedDV(val);
    return f ? f->GetFieldedDTD()->GetMbrCount() : 0;
}

// The array methods over one value's items, made for one call.
class CZuDVItemsAccessor : public CZuArrayAccessorBase
{
public:
    CZuDVItemsAccessor(CZuDV* val, CZuDVSized* sized) : m_pVal(val), m_pSized(sized) {}
    // Values refuse item access by name.
    DISPID GetDispID(const char*) override { return DISPID_UNKNOWN; }
    int32_t GetSize() override { return m_pSized->GetSize(); }
    void SetSize(int32_t count) override { m_pSized->SetSize(count); }
    void InsertAt(int32_t index, int32_t count) override { m_pSized->InsertAt(index, count); }
    void RemoveAt(int32_t index, int32_t count) override { ZuSizedRemoveAt(m_pVal, index, count); }
    void GetItem(VARIANT& result, int32_t index) override { ZuSizedGetItem(m_pVal, result, index); }
    void SetItem(const VARIANT& value, int32_t index) override { ZuSizedSetItem(m_pVal, value, index); }

private:
    CZuDV* m_pVal;
    CZuDVSized* m_pSized;
};

HRESULT ZuInvokeItems(CZuDV* val, CZuDVSized* sized, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                      UINT* argErr)
{
    if (id == DISPID_NEWENUM) {
        if (!result) return E_INVALIDARG;
        auto* iterator = new CZuSizedIterator(sized, val->GetIDispatch(false));
        VariantClear(result);
        result->vt = VT_UNKNOWN;
        result->punkVal = iterator;
        return S_OK;
    }
    CZuDVItemsAccessor items(val, sized);
    return items.CZuArrayAccessorBase::Invoke(id, flags, params, result, argErr);
}

// Array-accessor names and decimal indexes; -1 when the name is neither.
DISPID ZuItemsDispID(const char* name)
{
    CZuDVItemsAccessor probe(nullptr, nullptr);
    return probe.CZuArrayAccessorBase::GetDispID(name);
}

// The extension names a membered type accepts: "extension..." or "...extension..." equal to one of
// the names of its extension place.
bool ZuIsExtName(const CZuDTDMembered* dtd, const char* name)
{
    if (!dtd->IsExtensible()) return false;
    if (ZuStrNICmp(name, "extension", 9) != 0 && ZuStrNICmp(name, "...extension", 12) != 0) return false;
    for (int32_t form = 0; form < 3; ++form)
        if (ZuStrICmp(name, dtd->GetExtPlaceName(form)) == 0) return true;
    return false;
}

// Member i of a membered value (i = member count: the extension value); null when absent.
CZuDV* ZuMemberAt(CZuDVMembered* val, int32_t i)
{
    const int32_t n = val->GetMemberedDTD()->GetMbrCount();
    if (i == n) return ZuGetExtVal(val, FALSE);
    if (auto* u = ZuAsUnionDV(val)) return u->GetChosen() == i ? u->GetChosenVal() : nullptr;
    return val->GetSubValAt(i);
}

// Get or put of member i (i = member count: the extension value).
HRESULT ZuInvokeMember(CZuDVMembered* val, int32_t i, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    const UINT args = ArgCount(params);
    if (IsGet(flags) && result) {
        if (args) return DISP_E_BADPARAMCOUNT;
        ZuValToDispVariant(ZuMemberAt(val, i), *result);
        return S_OK;
    }
    if (!IsPut(flags)) return DISP_E_MEMBERNOTFOUND;
    if (args != 1) return DISP_E_BADPARAMCOUNT;
    const VARIANT& arg = params->rgvarg[0];
    VARIANT view;
    const VARIANT* v = ZuVariantDeref(&arg, view);
    const int32_t n = val->GetMemberedDTD()->GetMbrCount();
    if (v->vt == VT_NULL || v->vt == VT_EMPTY) {
        // Removal: only optional members and the extension.
        if (i < n && !val->IsSubValOptional(i))
            throw CZuExceptionDV(val, ZuErr::memberNotOptional,
                                 static_cast<const char*>(val->GetMemberedDTD()->GetMbr(i).GetId()));
        if (i == n) {
            if (auto* s = ZuAsStructDV(val)) s->DeleteExtVal();
        } else if (auto* s = ZuAsStructuredDV(val)) {
            s->DeleteSubVal(i);
        }
        val->OnSubValChanged(i);
        return S_OK;
    }
    CZuDV* member = ZuCreateSubVal(val, i);
    const bool indicator = v->vt == VT_DISPATCH && v->pdispVal &&
                           CZuIDispatchImplWoTI::FromIDispatch(v->pdispVal) == CZuDVMembered::CPresenceIndicator::Get();
    if (!indicator && member) member->SetFromVariant(*v);
    return S_OK;
}

// Any-type values.

DISPID ZuAnyGetDispID(CZuDVAny* any, const char* name)
{
    if (ZuStrICmp(name, "zu_") == 0) return ZuScriptDispIds::zu;
    const std::vector<CZuDTD*>& alts = any->GetDTD()->AsAny()->GetRegisteredDTDs();
    const DISPID n = static_cast<DISPID>(alts.size());
    if (ZuStrICmp(name, "getvalue") == 0) return kFirst + n;
    for (DISPID i = 0; i < n; ++i)
        if (alts[static_cast<size_t>(i)] && ZuStrICmp(alts[static_cast<size_t>(i)]->GetKindName(), name) == 0)
            return kFirst + i;
    if (CZuDV* held = any->GetContained()) {
        const DISPID j = held->GetDispID(name);
        if (j >= 0) return kFirst + 1 + n + j;
    }
    return DISPID_UNKNOWN;
}

HRESULT ZuAnyInvoke(CZuDVAny* any, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    const std::vector<CZuDTD*>& alts = any->GetDTD()->AsAny()->GetRegisteredDTDs();
    const DISPID n = static_cast<DISPID>(alts.size());
    const UINT args = ArgCount(params);
    CZuDV* held = any->GetContained();
    if (id >= kFirst && id < kFirst + n) {
        CZuDTD* alt = alts[static_cast<size_t>(id - kFirst)];
        if (IsGet(flags) && result) {
            if (args) return DISP_E_BADPARAMCOUNT;
            ZuValToDispVariant(held && held->GetDTD() == alt ? held : nullptr, *result);
            return S_OK;
        }
        if (!IsPut(flags)) return DISP_E_MEMBERNOTFOUND;
        if (args != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT view;
        const VARIANT* v = ZuVariantDeref(&params->rgvarg[0], view);
        CZuDV* chosen = ZuAnySelectAlt(any, alt);
        const bool indicator =
            v->vt == VT_DISPATCH && v->pdispVal &&
            CZuIDispatchImplWoTI::FromIDispatch(v->pdispVal) == CZuDVMembered::CPresenceIndicator::Get();
        if (!indicator) chosen->SetFromVariant(*v);
        any->MarkChanged(1);
        return S_OK;
    }
    if (id == kFirst + n) {
        if (!IsGet(flags) || !result) return DISP_E_MEMBERNOTFOUND;
        if (args) return DISP_E_BADPARAMCOUNT;
        ZuValToDispVariant(held, *result);
        return S_OK;
    }
    if (id == DISPID_VALUE || id < 0 || id >= kFirst + 1 + n) {
        if (!held) return DISP_E_MEMBERNOTFOUND;
        const DISPID forwarded = id >= kFirst + 1 + n ? id - (kFirst + 1 + n) : id;
        return held->Invoke(forwarded, flags, params, result, argErr);
    }
    return DISP_E_MEMBERNOTFOUND;
}

// Generic VARIANT values: the held dispatch object's names from identifier 2 on.
IDispatch* ZuHeldObject(CZuDVFreeVariant* fv)
{
    VARIANT view;
    const VARIANT* v = ZuVariantDeref(&fv->GetVariant(), view);
    return v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
}

} // namespace

void ZuValToDispVariant(CZuDV* val, VARIANT& result)
{
    while (val && val->HoldsRawData())
        val = val->GetRawData();
    if (!val) {
        VariantClear(&result);
        result.vt = VT_NULL;
        return;
    }
    val->ToVariant(result, true);
}

DISPID ZuDVGetDispID(CZuDV* val, const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    if (auto* any = ZuAsAnyDV(val)) return ZuAnyGetDispID(any, name);
    if (auto* fv = ZuAsFreeVariantDV(val)) {
        if (ZuStrICmp(name, "zu_") == 0) return ZuScriptDispIds::zu;
        IDispatch* held = ZuHeldObject(fv);
        if (!held) return DISPID_UNKNOWN;
        std::u16string wide = ZuNarrowToWide(name);
        LPOLESTR names[1] = {wide.data()};
        DISPID j = DISPID_UNKNOWN;
        if (FAILED(held->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &j)) || j < 0) return DISPID_UNKNOWN;
        return 1 + j;
    }
    if (auto* fielded = ZuAsFieldedDV(val)) {
        const int32_t f = ZuFieldCount(val);
        if (auto* bits = ZuAsBitStrDV(val)) {
            for (const CZuDTDBitStr::CNamedBit& nb : bits->GetDTD()->AsBitStr()->m_namedBits)
                if (ZuStrICmp(nb.ident.GetIdText(), name) == 0) return kFirst + f + nb.nBit;
        }
        const DISPID items = ZuItemsDispID(name);
        if (items >= kFirst) return items + f;
        if (items >= 0) return items;
        const CZuDTDMembered* dtd = fielded->GetMemberedDTD();
        const int32_t idx = dtd->GetMbrIdxByName(name);
        if (idx >= 0) return kFirst + idx;
        if (ZuIsExtName(dtd, name)) return kFirst + f;
    } else if (auto* m = ZuAsMemberedDV(val)) {
        const CZuDTDMembered* dtd = m->GetMemberedDTD();
        const int32_t idx = dtd->GetMbrIdxByName(name);
        if (idx >= 0) return kFirst + idx;
        if (ZuIsExtName(dtd, name)) return kFirst + dtd->GetMbrCount();
    } else if (ZuSizedOf(val)) {
        const DISPID items = ZuItemsDispID(name);
        if (items >= 0) return items;
    }
    if (ZuStrICmp(name, "zu_") == 0) return ZuScriptDispIds::zu;
    return DISPID_UNKNOWN;
}

HRESULT ZuDVInvoke(CZuDV* val, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    const UINT args = ArgCount(params);
    if (id == ZuScriptDispIds::zu) {
        if (!IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
        if (args || !result) return DISP_E_BADPARAMCOUNT;
        ZuHandOut(new CZuDV::C21(val), *result);
        return S_OK;
    }
    if (auto* any = ZuAsAnyDV(val)) {
        if (id == DISPID_VALUE && IsPut(flags) && args == 1) {
            val->SetFromVariant(params->rgvarg[0]);
            return S_OK;
        }
        return ZuAnyInvoke(any, id, flags, params, result, argErr);
    }
    if (auto* fv = ZuAsFreeVariantDV(val); fv && id >= 2) {
        IDispatch* held = ZuHeldObject(fv);
        if (!held) return DISP_E_MEMBERNOTFOUND;
        return held->Invoke(id - 1, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, nullptr, argErr);
    }
    auto* membered = ZuAsMemberedDV(val);
    const bool fielded = ZuAsFieldedDV(val) != nullptr;
    if (membered && !fielded) {
        const int32_t n = membered->GetMemberedDTD()->GetMbrCount();
        const int32_t last = membered->GetMemberedDTD()->IsExtensible() ? n : n - 1;
        if (id < kFirst || id - kFirst > last) return DISP_E_MEMBERNOTFOUND;
        return ZuInvokeMember(membered, id - kFirst, flags, params, result);
    }
    CZuDVSized* sized = ZuSizedOf(val);
    if (fielded) {
        const int32_t f = ZuFieldCount(val);
        const int32_t last = membered->GetMemberedDTD()->IsExtensible() ? f : f - 1;
        if (id >= kFirst && id - kFirst <= last) return ZuInvokeMember(membered, id - kFirst, flags, params, result);
        if (id >= kFirst + f) id -= f;
    }
    if (id == DISPID_VALUE && args == 0 && IsGet(flags) && result) {
        val->ToVariant(*result);
        return S_OK;
    }
    if (id == DISPID_VALUE && args == 1 && IsPut(flags)) {
        val->SetFromVariant(params->rgvarg[0]);
        return S_OK;
    }
    if (sized && (id == DISPID_VALUE || id == DISPID_NEWENUM || (id >= 2 && id <= 5) || id >= kFirst))
        return ZuInvokeItems(val, sized, id, flags, params, result, argErr);
    if (id == DISPID_VALUE) return IsGet(flags) || IsPut(flags) ? DISP_E_BADPARAMCOUNT : DISP_E_MEMBERNOTFOUND;
    return DISP_E_MEMBERNOTFOUND;
}
