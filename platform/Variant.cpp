#include "platform/Variant.h"

#include "platform/Automation.h"

#include <cstring>

void VariantInit(VARIANTARG* v)
{
    std::memset(v, 0, sizeof(VARIANT));
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* v)
{
    if (!v) return E_INVALIDARG;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(v->parray);
            if (FAILED(hr)) return hr;
        } else {
            switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_DISPATCH:
            case VT_UNKNOWN:
                if (v->punkVal) v->punkVal->Release();
                break;
            default: break;
            }
        }
    }
    VariantInit(v);
    return S_OK;
}

namespace {
// Copies src into the empty dest.
HRESULT CopyInto(VARIANT* dest, const VARIANT* src)
{
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            SAFEARRAY* copy = nullptr;
            const HRESULT hr = SafeArrayCopy(src->parray, &copy);
            if (FAILED(hr)) return hr;
            dest->vt = src->vt;
            dest->parray = copy;
            return S_OK;
        }
        switch (src->vt) {
        case VT_BSTR: {
            BSTR copy = nullptr;
            if (src->bstrVal) {
                copy = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
                if (!copy) return E_OUTOFMEMORY;
            }
            dest->vt = VT_BSTR;
            dest->bstrVal = copy;
            return S_OK;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (src->punkVal) src->punkVal->AddRef();
            break;
        default: break;
        }
    }
    std::memcpy(static_cast<void*>(dest), src, sizeof(VARIANT));
    return S_OK;
}
} // namespace

namespace {
// Copies src into a fresh VARIANT first, so that dest is only cleared once the copy succeeded.
HRESULT ReplaceWithCopy(VARIANT* dest, const VARIANT* src)
{
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = CopyInto(&copy, src);
    if (FAILED(hr)) return hr;
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    std::memcpy(static_cast<void*>(dest), &copy, sizeof(VARIANT));
    return S_OK;
}
} // namespace

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src)
{
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    return ReplaceWithCopy(dest, src);
}

const VARIANT* ZuVariantDeref(const VARIANT* v, VARIANT& view)
{
    if (!(v->vt & VT_BYREF)) return v;
    const VARTYPE base = v->vt & static_cast<VARTYPE>(~VT_BYREF);
    if (base == VT_VARIANT) {
        const VARIANT* inner = v->pvarVal;
        if (inner && !(inner->vt & VT_BYREF)) return inner;
        VariantInit(&view);
        view.vt = VT_EMPTY;
        if (inner) return ZuVariantDeref(inner, view);
        return &view;
    }
    VariantInit(&view);
    view.vt = base;
    if (!v->byref) {
        view.vt = VT_EMPTY;
        return &view;
    }
    if (base & VT_ARRAY) {
        view.parray = *v->pparray;
        return &view;
    }
    switch (base) {
    case VT_I1:
    case VT_UI1: view.bVal = *v->pbVal; break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: view.iVal = *v->piVal; break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: view.lVal = *v->plVal; break;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: view.llVal = *v->pllVal; break;
    case VT_BSTR: view.bstrVal = *v->pbstrVal; break;
    case VT_DISPATCH:
    case VT_UNKNOWN: view.punkVal = *v->ppunkVal; break;
    default: view.vt = VT_EMPTY; break;
    }
    return &view;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src)
{
    if (!dest || !src) return E_INVALIDARG;
    VARIANT view;
    const VARIANT* value = ZuVariantDeref(src, view);
    if (value == dest) return S_OK;
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = CopyInto(&copy, value);
    if (FAILED(hr)) return hr;
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    std::memcpy(static_cast<void*>(dest), &copy, sizeof(VARIANT));
    return S_OK;
}
