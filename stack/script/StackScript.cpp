#include "stack/script/StackScript.h"

#include "datatypes/datatypes.h"
#include "foundation/script/IdentifiedAccessor.h"
#include "stack/registry/DataTypeRegistry.h"

#include <cstring>

namespace {

UINT ArgCount(const DISPPARAMS* params)
{
    return params ? params->cArgs : 0;
}

bool NameIs(const char* name, const char* member)
{
    return name && ZuStrICmp(name, member) == 0;
}

// A read: a property get without arguments and with a result place.
HRESULT CheckRead(WORD flags, const DISPPARAMS* params, const VARIANT* result)
{
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (ArgCount(params) != 0 || !result) return DISP_E_BADPARAMCOUNT;
    return S_OK;
}

void HandOut(CZuIDispatchImplWoTI* object, VARIANT& result)
{
    VariantClear(&result);
    if (object)
        object->ToVariant(result, true);
    else
        result.vt = VT_EMPTY;
}

void SetBool(VARIANT& result, bool b)
{
    VariantClear(&result);
    result.vt = VT_BOOL;
    result.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetI4(VARIANT& result, int32_t v)
{
    VariantClear(&result);
    result.vt = VT_I4;
    result.lVal = v;
}

[[noreturn]] void ThrowOverflow()
{
    AfxThrowOleException(DISP_E_OVERFLOW);
}

[[noreturn]] void ThrowNotFound()
{
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

} // namespace

// ---- registry -------------------------------------------------------------------------------

DISPID CZuDataTypeRegistry::GetDispID(const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    const int32_t i = FindPCOIndex(name);
    if (i >= 0 && !GetPCO(i)->IsHidden()) return i + 1;
    const int32_t v = FindNamedValueIndex(name);
    if (v >= 0) return GetPCOCount() + v + 1;
    return DISPID_UNKNOWN;
}

HRESULT CZuDataTypeRegistry::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    const int32_t n = GetPCOCount();
    const int32_t m = GetNamedValueCount();
    if (dispId >= 1 && dispId <= n) {
        if (const HRESULT hr = CheckRead(flags, params, result); hr != S_OK) return hr;
        HandOut(GetPCO(dispId - 1), *result);
        return S_OK;
    }
    if (dispId > n && dispId <= n + m) {
        const CNamedValue& nv = GetNamedValue(dispId - n - 1);
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (ArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
            if (!nv.pVal) return DISP_E_MEMBERNOTFOUND;
            nv.pVal->SetFromVariant(params->rgvarg[0]);
            return S_OK;
        }
        if (const HRESULT hr = CheckRead(flags, params, result); hr != S_OK) return hr;
        VariantClear(result);
        if (nv.pScriptObject) {
            nv.pScriptObject->AddRef();
            result->vt = VT_DISPATCH;
            result->pdispVal = nv.pScriptObject;
        } else if (nv.pVal && (nv.dwFlags & CNamedValue::flagByValue)) {
            nv.pVal->ToVariant(*result);
        } else if (nv.pVal) {
            nv.pVal->CZuIDispatchImplWoTI::ToVariant(*result, true);
        }
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// ---- PCO ------------------------------------------------------------------------------------

DISPID CZuPCO::GetDispID(const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    if (!*name) return DISPID_VALUE;
    if (NameIs(name, "zu_")) return 1;
    const int32_t i = FindRegisteredTypeIndexByName(name);
    return i >= 0 ? i + 2 : DISPID_UNKNOWN;
}

HRESULT CZuPCO::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    const int32_t count = GetRegisteredTypeCount();
    if (dispId < 0 || dispId > count + 1) return DISP_E_MEMBERNOTFOUND;
    if (const HRESULT hr = CheckRead(flags, params, result); hr != S_OK) return hr;
    if (dispId == DISPID_VALUE) {
        SetI4(*result, GetSerialNo());
    } else if (dispId == 1) {
        HandOut(new C21(this), *result);
    } else {
        CZuDTD* type = GetRegisteredType(dispId - 2)->GetType();
        HandOut(type, *result);
    }
    return S_OK;
}

DISPID CZuPCO::C21::GetDispID(const char* name)
{
    if (NameIs(name, "id")) return dispidId;
    if (NameIs(name, "domain")) return dispidDomain;
    if (NameIs(name, "types")) return dispidTypes;
    if (NameIs(name, "trfs")) return dispidTrfs;
    if (NameIs(name, "trfsup")) return dispidTrfsUp;
    if (NameIs(name, "pduish")) return dispidPduish;
    return DISPID_UNKNOWN;
}

HRESULT CZuPCO::C21::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if (dispId < dispidId || dispId > dispidPduish) return DISP_E_MEMBERNOTFOUND;
    if (const HRESULT hr = CheckRead(flags, params, result); hr != S_OK) return hr;
    switch (dispId) {
    case dispidId: HandOut(new CZuIdentifiedAccessor(static_cast<const CZuIdentified&>(*m_pPCO)), *result); break;
    case dispidDomain: {
        VariantClear(result);
        result->vt = VT_BSTR;
        result->bstrVal = ZuSysAllocString(m_pPCO->GetDomain().GetString());
        break;
    }
    case dispidTypes: HandOut(new CZuArrayMNOfIDispAccessor(&m_pPCO->GetRegisteredTypes()), *result); break;
    case dispidTrfs: HandOut(new CZuArrayOfIDispAccessorIndirect(&m_pPCO->GetTransformersDown()), *result); break;
    case dispidTrfsUp: HandOut(new CZuArrayOfIDispAccessorIndirect(&m_pPCO->GetTransformersUp()), *result); break;
    case dispidPduish: SetBool(*result, m_pPCO->IsUserVisible()); break;
    default: return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

// ---- registered types, transformers, event sets ----------------------------------------------

DISPID CZuPCO::CRegisteredType::GetDispID(const char* name)
{
    if (NameIs(name, "id")) return 1;
    if (NameIs(name, "type")) return 2;
    return DISPID_UNKNOWN;
}

HRESULT CZuPCO::CRegisteredType::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if (dispId != 1 && dispId != 2) return DISP_E_MEMBERNOTFOUND;
    if (const HRESULT hr = CheckRead(flags, params, result); hr != S_OK) return hr;
    if (dispId == 1) {
        const CZuIdentified* held = GetIdentified();
        HandOut(new CZuIdentifiedAccessor(held ? *held : static_cast<const CZuIdentified&>(*this)), *result);
    } else {
        HandOut(GetType(), *result);
    }
    return S_OK;
}

DISPID CZuPCO::CTransformer::GetDispID(const char* name)
{
    if (NameIs(name, "lower")) return 1;
    if (NameIs(name, "upper")) return 2;
    if (NameIs(name, "mutex")) return 3;
    return DISPID_UNKNOWN;
}

HRESULT CZuPCO::CTransformer::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if (dispId < 1 || dispId > 3) return DISP_E_MEMBERNOTFOUND;
    if (const HRESULT hr = CheckRead(flags, params, result); hr != S_OK) return hr;
    switch (dispId) {
    case 1: HandOut(const_cast<CZuPCO*>(GetOwner()), *result); break;
    case 2: HandOut(const_cast<CZuPCO*>(GetUpper()), *result); break;
    default: SetBool(*result, (GetFlags() & flagMutex) != 0); break;
    }
    return S_OK;
}

DISPID CZuPCO::CEventSet::GetDispID(const char* name)
{
    if (NameIs(name, "id")) return 1;
    if (NameIs(name, "events")) return 2;
    return DISPID_UNKNOWN;
}

HRESULT CZuPCO::CEventSet::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    // The names are known, but an event set has no readable members.
    if ((dispId == 1 || dispId == 2) && (flags & DISPATCH_PROPERTYGET) && (ArgCount(params) != 0 || !result))
        return DISP_E_BADPARAMCOUNT;
    return DISP_E_MEMBERNOTFOUND;
}

// ---- accessors ------------------------------------------------------------------------------

template <class TArray> int32_t CZuReadOnlyArraysAccessor<TArray>::GetSize()
{
    int64_t n = 0;
    for (const CArray* a : m_arrays)
        n += a->GetSize();
    return static_cast<int32_t>(n);
}

template <class TArray> void CZuReadOnlyArraysAccessor<TArray>::GetItem(VARIANT& result, int32_t index)
{
    if (index < 0) ThrowOverflow();
    int64_t i = index;
    for (const CArray* a : m_arrays) {
        if (i < a->GetSize()) {
            HandOut((*a)[static_cast<int32_t>(i)], result);
            return;
        }
        i -= a->GetSize();
    }
    ThrowOverflow();
}

template <class TArray> void CZuReadOnlyArraysAccessor<TArray>::SetSize(int32_t)
{
    ThrowNotFound();
}

template <class TArray> void CZuReadOnlyArraysAccessor<TArray>::InsertAt(int32_t, int32_t)
{
    ThrowNotFound();
}

template <class TArray> void CZuReadOnlyArraysAccessor<TArray>::RemoveAt(int32_t, int32_t)
{
    ThrowNotFound();
}

template <class TArray> void CZuReadOnlyArraysAccessor<TArray>::SetItem(const VARIANT&, int32_t)
{
    ThrowNotFound();
}

template class CZuReadOnlyArraysAccessor<CZuPCO::CRegisteredTypes>;
template class CZuReadOnlyArraysAccessor<CArrayEx<CZuPCO::CTransformer*>>;

DISPID CZuArrayMNOfIDispAccessor::GetDispID(const char* name)
{
    const DISPID base = CZuArrayAccessorBase::GetDispID(name);
    if (base != DISPID_UNKNOWN || !name) return base;
    int64_t before = 0;
    for (const CArray* a : m_arrays) {
        const int32_t i = a->GetIdxById(name);
        if (i >= 0) return static_cast<DISPID>(dispidFirstElement + before + i);
        before += a->GetSize();
    }
    return DISPID_UNKNOWN;
}

bool ZuPCOIdentifierOf(IDispatch* disp, CString& id)
{
    auto* pco = dynamic_cast<CZuPCO*>(CZuIDispatchImplWoTI::FromIDispatch(disp));
    if (!pco) return false;
    id = pco->GetIdText();
    return true;
}
