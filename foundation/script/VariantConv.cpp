#include "foundation/script/VariantConv.h"

#include "platform/Exceptions.h"

#include <cstring>

namespace {
const char kSignedChars[] = "0123456789+-";
const char kUnsignedChars[] = "0123456789+";
const char kDoubleChars[] = "0123456789+-.eE";

// The text of a string argument, or null when the VARIANT is no string argument.
const BSTR* StringArgument(const VARIANT& v)
{
    if (v.vt == VT_BSTR) return &v.bstrVal;
    if (v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal) return v.pbstrVal;
    return nullptr;
}

// False when a string argument holds a character outside the allowed set.
bool StringCharsAllowed(const VARIANT& v, const char* allowed)
{
    const BSTR* text = StringArgument(v);
    if (!text) return true;
    for (char16_t c : ZuBstrView(*text))
        if (c == 0 || c >= 256 || !std::strchr(allowed, static_cast<char>(c))) return false;
    return true;
}

// A copy of v changed to vt; the status of the change.
HRESULT Changed(const VARIANT& v, VARTYPE vt, VARIANT& out, uint16_t flags = 0)
{
    VariantInit(&out);
    return VariantChangeType(&out, &v, flags, vt);
}

// Reads a number of type vt: directly, or after the character check through a changed copy.
template <typename T> HRESULT ReadNumber(const VARIANT& v, VARTYPE vt, const char* allowed, T& out, T VARIANT::*field)
{
    if (v.vt == vt) {
        out = v.*field;
        return S_OK;
    }
    if (!StringCharsAllowed(v, allowed)) return DISP_E_TYPEMISMATCH;
    VARIANT copy;
    const HRESULT hr = Changed(v, vt, copy);
    if (SUCCEEDED(hr)) out = copy.*field;
    VariantClear(&copy);
    return hr;
}

void ThrowIfFailed(HRESULT hr)
{
    if (FAILED(hr)) AfxThrowOleException(hr);
}

void SetBstr(BSTR bstr, VARIANT& out)
{
    VariantClear(&out);
    out.vt = VT_BSTR;
    out.bstrVal = bstr;
}
} // namespace

void ZuBstrToStr(BSTR bstr, CString& out)
{
    // Units up to 255 are copied one for one; any other unit cannot be shown in narrow text
    // and becomes '?', whatever the length.
    out = ZuBstrToNarrow(bstr);
}

bool ZuVariantTryStr(const VARIANT& v, CString& out)
{
    if (v.vt == VT_BSTR) {
        ZuBstrToStr(v.bstrVal, out);
        return true;
    }
    VARIANT copy;
    const HRESULT hr = Changed(v, VT_BSTR, copy);
    if (SUCCEEDED(hr)) ZuBstrToStr(copy.bstrVal, out);
    VariantClear(&copy);
    return SUCCEEDED(hr);
}

CString ZuVariantToStr(const VARIANT& v)
{
    if (v.vt == VT_BSTR) return ZuBstrToNarrow(v.bstrVal);
    VARIANT copy;
    const HRESULT hr = Changed(v, VT_BSTR, copy);
    if (FAILED(hr)) AfxThrowOleException(hr);
    CString text = ZuBstrToNarrow(copy.bstrVal);
    VariantClear(&copy);
    return text;
}

CString ZuVariantToDisplayStr(const VARIANT& v)
{
    if (v.vt == VT_BSTR) return ZuBstrToNarrow(v.bstrVal);
    try {
        VARIANT copy;
        const HRESULT hr = Changed(v, VT_BSTR, copy, VARIANT_ALPHABOOL);
        if (FAILED(hr)) return "??? (generic VARIANT)";
        CString text = ZuBstrToNarrow(copy.bstrVal);
        VariantClear(&copy);
        return text;
    } catch (...) {
        return "??? (generic VARIANT)";
    }
}

void ZuSetVariantStr(const char* text, VARIANT& out)
{
    BSTR bstr = ZuSysAllocString(text);
    if (!bstr) AfxThrowMemoryException();
    SetBstr(bstr, out);
}

bool ZuVariantTryInt(const VARIANT& v, int32_t& out)
{
    return SUCCEEDED(ReadNumber<LONG>(v, VT_I4, kSignedChars, out, &VARIANT::lVal));
}

bool ZuVariantTryInt64(const VARIANT& v, int64_t& out)
{
    return SUCCEEDED(ReadNumber<LONGLONG>(v, VT_I8, kSignedChars, out, &VARIANT::llVal));
}

bool ZuVariantTryDouble(const VARIANT& v, double& out)
{
    return SUCCEEDED(ReadNumber<DOUBLE>(v, VT_R8, kDoubleChars, out, &VARIANT::dblVal));
}

bool ZuVariantTryUInt(const VARIANT& v, uint32_t& out)
{
    return SUCCEEDED(ReadNumber<ULONG>(v, VT_UI4, kUnsignedChars, out, &VARIANT::ulVal));
}

int32_t ZuVariantToInt(const VARIANT& v)
{
    LONG value = 0;
    ThrowIfFailed(ReadNumber<LONG>(v, VT_I4, kSignedChars, value, &VARIANT::lVal));
    return value;
}

uint32_t ZuVariantToUInt(const VARIANT& v)
{
    ULONG value = 0;
    ThrowIfFailed(ReadNumber<ULONG>(v, VT_UI4, kUnsignedChars, value, &VARIANT::ulVal));
    return value;
}

BYTE ZuVariantToByte(const VARIANT& v)
{
    BYTE value = 0;
    ThrowIfFailed(ReadNumber<BYTE>(v, VT_UI1, kUnsignedChars, value, &VARIANT::bVal));
    return value;
}

VARIANT_BOOL ZuVariantToBool(const VARIANT& v)
{
    if (v.vt == VT_BOOL) return v.boolVal;
    VARIANT copy;
    const HRESULT hr = Changed(v, VT_BOOL, copy);
    if (FAILED(hr)) AfxThrowOleException(hr);
    return copy.boolVal;
}

IDispatch* ZuVariantToDispatch(const VARIANT& v)
{
    if (v.vt == VT_DISPATCH) return v.pdispVal;
    VARIANT copy;
    const HRESULT hr = Changed(v, VT_DISPATCH, copy);
    if (FAILED(hr)) AfxThrowOleException(hr);
    // The object stays alive through the reference that v holds.
    IDispatch* dispatch = copy.pdispVal;
    VariantClear(&copy);
    return dispatch;
}

bool ZuCoerceVariant(VARIANT& v, VARTYPE vt)
{
    if (v.vt == vt) return true;
    return SUCCEEDED(VariantChangeType(&v, &v, 0, vt));
}

bool ZuIsMissingArg(const VARIANT& v)
{
    return (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) || v.vt == VT_NULL;
}

void ZuSetVariantInt(int64_t value, VARIANT& out)
{
    VariantClear(&out);
    if (value >= INT32_MIN && value <= INT32_MAX) {
        out.vt = VT_I4;
        out.lVal = static_cast<LONG>(value);
    } else if (value >= 0 && value <= UINT32_MAX) {
        out.vt = VT_UI4;
        out.ulVal = static_cast<ULONG>(value);
    } else {
        out.vt = VT_I8;
        out.llVal = value;
    }
}

void ZuSetVariantBool(bool value, VARIANT& out)
{
    VariantClear(&out);
    out.vt = VT_BOOL;
    out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void ZuSetVariantDouble(double value, VARIANT& out)
{
    VariantClear(&out);
    out.vt = VT_R8;
    out.dblVal = value;
}

void ZuSetVariantByte(BYTE value, VARIANT& out)
{
    VariantClear(&out);
    out.vt = VT_UI1;
    out.bVal = value;
}
