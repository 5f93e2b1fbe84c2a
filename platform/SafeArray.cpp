#include "platform/SafeArray.h"

#include "platform/Automation.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
UINT ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

size_t ElementCount(const SAFEARRAY* psa)
{
    size_t n = 1;
    for (USHORT d = 0; d < psa->cDims; ++d)
        n *= psa->rgsabound[d].cElements;
    return n;
}

// The flat position of an element, or false when an index lies outside its dimension.
bool FlatIndex(const SAFEARRAY* psa, const LONG* indices, size_t& flat)
{
    flat = 0;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = psa->rgsabound[d];
        const int64_t offset = int64_t(indices[d]) - b.lLbound;
        if (offset < 0 || offset >= int64_t(b.cElements)) return false;
        flat = flat * b.cElements + size_t(offset);
    }
    return true;
}

void* ElementAt(const SAFEARRAY* psa, size_t flat)
{
    return static_cast<char*>(psa->pvData) + flat * psa->cbElements;
}

void ReleaseElement(VARTYPE vt, void* element)
{
    switch (vt) {
    case VT_BSTR: {
        BSTR* p = static_cast<BSTR*>(element);
        SysFreeString(*p);
        *p = nullptr;
        break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown** p = static_cast<IUnknown**>(element);
        if (*p) (*p)->Release();
        *p = nullptr;
        break;
    }
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(element)); break;
    default: break;
    }
}

// Copies one element into an empty (zeroed or VT_EMPTY) slot.
HRESULT CopyElement(VARTYPE vt, void* target, const void* source, UINT size)
{
    switch (vt) {
    case VT_BSTR: {
        BSTR from = *static_cast<const BSTR*>(source);
        BSTR copy = nullptr;
        if (from) {
            copy = SysAllocStringLen(from, SysStringLen(from));
            if (!copy) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(target) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* from = *static_cast<IUnknown* const*>(source);
        if (from) from->AddRef();
        *static_cast<IUnknown**>(target) = from;
        return S_OK;
    }
    case VT_VARIANT:
        VariantInit(static_cast<VARIANT*>(target));
        return VariantCopy(static_cast<VARIANT*>(target), static_cast<const VARIANT*>(source));
    default: std::memcpy(target, source, size); return S_OK;
    }
}
} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds)
{
    const UINT size = ElementSize(vt);
    if (size == 0 || cDims == 0 || cDims > 0xFFFF || !bounds) return nullptr;
    const size_t header = offsetof(SAFEARRAY, rgsabound) + sizeof(SAFEARRAYBOUND) * cDims;
    SAFEARRAY* psa = static_cast<SAFEARRAY*>(std::calloc(1, header));
    if (!psa) return nullptr;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->cbElements = size;
    psa->vt = vt;
    for (UINT d = 0; d < cDims; ++d)
        psa->rgsabound[d] = bounds[d];
    const size_t count = ElementCount(psa);
    if (count && count > SIZE_MAX / 2 / size) {
        std::free(psa);
        return nullptr;
    }
    if (count) {
        psa->pvData = std::calloc(count, size); // zero bits are VT_EMPTY, null texts and objects
        if (!psa->pvData) {
            std::free(psa);
            return nullptr;
        }
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count)
{
    SAFEARRAYBOUND bound{count, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    if (psa->pvData) {
        const size_t count = ElementCount(psa);
        for (size_t i = 0; i < count; ++i)
            ReleaseElement(psa->vt, ElementAt(psa, i));
        std::free(psa->pvData);
    }
    std::free(psa);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out)
{
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!psa) return S_OK;
    SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, psa->rgsabound);
    if (!copy) return E_OUTOFMEMORY;
    const size_t count = ElementCount(psa);
    for (size_t i = 0; i < count; ++i) {
        const HRESULT hr = CopyElement(psa->vt, ElementAt(copy, i), ElementAt(psa, i), psa->cbElements);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa)
{
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa)
{
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt)
{
    if (!psa || !vt) return E_INVALIDARG;
    *vt = psa->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* lowerBound)
{
    if (!psa || !lowerBound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *lowerBound = psa->rgsabound[nDim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* upperBound)
{
    if (!psa || !upperBound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = psa->rgsabound[nDim - 1];
    *upperBound = static_cast<LONG>(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* value)
{
    if (!psa || !indices || !value) return E_INVALIDARG;
    size_t flat = 0;
    if (!FlatIndex(psa, indices, flat)) return DISP_E_BADINDEX;
    return CopyElement(psa->vt, value, ElementAt(psa, flat), psa->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* value)
{
    if (!psa || !indices) return E_INVALIDARG;
    size_t flat = 0;
    if (!FlatIndex(psa, indices, flat)) return DISP_E_BADINDEX;
    void* slot = ElementAt(psa, flat);
    switch (psa->vt) {
    case VT_VARIANT: return VariantCopy(static_cast<VARIANT*>(slot), static_cast<const VARIANT*>(value));
    case VT_BSTR: {
        const OLECHAR* text = static_cast<const OLECHAR*>(value);
        BSTR copy = nullptr;
        if (text) {
            copy = SysAllocString(text);
            if (!copy) return E_OUTOFMEMORY;
        }
        ReleaseElement(psa->vt, slot);
        *static_cast<BSTR*>(slot) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* object = static_cast<IUnknown*>(const_cast<void*>(value));
        if (object) object->AddRef();
        ReleaseElement(psa->vt, slot);
        *static_cast<IUnknown**>(slot) = object;
        return S_OK;
    }
    default:
        if (!value) return E_INVALIDARG;
        std::memcpy(slot, value, psa->cbElements);
        return S_OK;
    }
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data)
{
    if (!psa || !data) return E_INVALIDARG;
    ++psa->cLocks;
    *data = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa)
{
    return SafeArrayUnlock(psa);
}
