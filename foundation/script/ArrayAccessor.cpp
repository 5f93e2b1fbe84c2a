#include "foundation/script/ArrayAccessor.h"

#include "foundation/script/VariantConv.h"
#include "platform/Exceptions.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace {
// The argument at script position i (the last element of rgvarg is the first argument).
const VARIANT& Arg(const DISPPARAMS* params, UINT i)
{
    return params->rgvarg[params->cArgs - 1 - i];
}

UINT ArgCount(const DISPPARAMS* params)
{
    return params ? params->cArgs : 0;
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// An element number written as an unsigned decimal text: a single digit as it is, otherwise
// the text without white space around, no '-' first, every character used.
bool ParseElementNumber(const char* text, uint64_t& value)
{
    if (text[0] >= '0' && text[0] <= '9' && text[1] == '\0') {
        value = static_cast<uint64_t>(text[0] - '0');
        return true;
    }
    CString t(text);
    t.Trim();
    if (t.IsEmpty() || t[0] == '-') return false;
    for (int i = 0; i < t.GetLength(); ++i)
        if (IsSpace(t[i])) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(t.GetString(), &end, 10);
    if (errno || !end || *end) return false;
    if (t.GetLength() <= 9 && n > UINT32_MAX) return false;
    value = n;
    return true;
}

bool NameIs(const char* name, const char* member)
{
    return ZuStrICmp(name, member) == 0;
}
} // namespace

DISPID CZuArrayAccessorBase::GetDispID(const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    if (NameIs(name, "getsize")) return dispidGetSize;
    if (NameIs(name, "setsize")) return dispidSetSize;
    if (NameIs(name, "insert")) return dispidInsert;
    if (NameIs(name, "remove")) return dispidRemove;
    uint64_t n = 0;
    if (ParseElementNumber(name, n) && n <= static_cast<uint64_t>(INT32_MAX - dispidFirstElement))
        return dispidFirstElement + static_cast<DISPID>(n);
    return DISPID_UNKNOWN;
}

bool CZuArrayAccessorBase::IsPropertyDispID(DISPID dispId)
{
    return dispId < dispidGetSize || dispId > dispidRemove;
}

HRESULT CZuArrayAccessorBase::AccessElement(int32_t index, bool get, DISPPARAMS* params, VARIANT* result)
{
    if (get) {
        GetItem(*result, index);
    } else {
        // The value of a put is the first element of rgvarg (named DISPID_PROPERTYPUT).
        SetItem(params->rgvarg[0], index);
    }
    return S_OK;
}

HRESULT CZuArrayAccessorBase::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    const UINT args = ArgCount(params);
    const bool method = (flags & DISPATCH_METHOD) != 0;
    switch (dispId) {
    case DISPID_NEWENUM: {
        if (!result) return E_INVALIDARG;
        CZuSizedIterator* iterator = new (std::nothrow) CZuSizedIterator(this, GetIDispatch(false));
        if (!iterator) AfxThrowMemoryException();
        VariantClear(result);
        result->vt = VT_UNKNOWN;
        result->punkVal = iterator;
        return S_OK;
    }
    case dispidGetSize:
        if (!result) return DISP_E_BADPARAMCOUNT;
        if (!method) return DISP_E_MEMBERNOTFOUND;
        if (args) return DISP_E_BADPARAMCOUNT;
        ZuSetVariantInt(0, *result);
        result->lVal = GetSize();
        return S_OK;
    case dispidSetSize:
        if (!method) return DISP_E_MEMBERNOTFOUND;
        if (args != 1) return DISP_E_BADPARAMCOUNT;
        SetSize(static_cast<int32_t>(ZuVariantToUInt(Arg(params, 0))));
        return S_OK;
    case dispidInsert:
    case dispidRemove: {
        if (!method) return DISP_E_MEMBERNOTFOUND;
        if (args != 1 && args != 2) return DISP_E_BADPARAMCOUNT;
        const int32_t index = ZuVariantToInt(Arg(params, 0));
        const int32_t count = args == 2 ? ZuVariantToInt(Arg(params, 1)) : 1;
        if (dispId == dispidInsert)
            InsertAt(index, count);
        else
            RemoveAt(index, count);
        return S_OK;
    }
    default: break;
    }
    if (dispId != DISPID_VALUE && dispId < dispidFirstElement) return DISP_E_BADPARAMCOUNT;

    bool get;
    if ((flags & DISPATCH_PROPERTYGET) && result)
        get = true;
    else if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        get = false;
    else
        return DISP_E_MEMBERNOTFOUND;

    if (dispId >= dispidFirstElement) {
        // The index is in the DISPID: a get takes no argument, a put its value.
        if (args != (get ? 0u : 1u)) return DISP_E_BADPARAMCOUNT;
        return AccessElement(dispId - dispidFirstElement, get, params, result);
    }

    if (args != (get ? 1u : 2u)) return DISP_E_BADPARAMCOUNT;
    // rgvarg holds (value, index) for a put and (index) for a get.
    VARIANT index;
    VariantInit(&index);
    struct Clear
    {
        VARIANT& v;
        ~Clear() { VariantClear(&v); }
    } clear{index};
    HRESULT hr = VariantCopy(&index, &params->rgvarg[get ? 0 : 1]);
    if (FAILED(hr)) AfxThrowOleException(hr);
    int32_t element;
    if (ZuCoerceVariant(index, VT_I4)) {
        if (index.lVal < 0) AfxThrowOleException(DISP_E_BADINDEX);
        element = index.lVal;
    } else if (ZuCoerceVariant(index, VT_BSTR)) {
        const DISPID id = GetDispID(ZuBstrToNarrow(index.bstrVal));
        if (id < dispidFirstElement) return DISP_E_BADINDEX;
        element = id - dispidFirstElement;
    } else {
        return DISP_E_BADINDEX;
    }
    return AccessElement(element, get, params, result);
}
