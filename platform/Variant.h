// VARIANT: the automation layer's tagged value, with the type codes, the by-reference and array
// forms, and the functions that initialise, clear, copy, convert and compare it.
//
// Conversions (VariantChangeType) follow the automation rules the program relies on:
// - floating point to integer rounds half to even; a result outside the target's range gives
//   DISP_E_OVERFLOW, as does any integer that does not fit its target;
// - numbers read from text in the C locale (white space around, sign, digits, '.', exponent);
//   text that is no number gives DISP_E_TYPEMISMATCH;
// - numbers become text in the C locale: integers in decimal, doubles with 15 significant
//   digits ("0.1", "1E+20"), floats with 7;
// - Booleans are -1 (true) and 0 (false) as numbers and "-1"/"0" as text, "True"/"False" with
//   VARIANT_ALPHABOOL; text becomes a Boolean from "True"/"False" (any case) or a number;
// - an object converts through its default member (DISPID 0) unless VARIANT_NOVALUEPROP is set;
// - VT_NULL and VT_ERROR convert to nothing but themselves; VT_EMPTY is 0, "" or false.
#pragma once

#include "platform/Bstr.h"
#include "platform/HResult.h"
#include "platform/Types.h"

class IUnknown;
class IDispatch;
struct SAFEARRAY;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using FLOAT = float;
using DOUBLE = double;
using CHAR = char;
using LCID = uint32_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_DECIMAL = 14;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// Locales (accepted and ignored: numbers and texts always use the C locale).
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_INVARIANT = 0x007F;

// Flags of VariantChangeType.
constexpr uint16_t VARIANT_NOVALUEPROP = 0x01;
constexpr uint16_t VARIANT_ALPHABOOL = 0x02;
constexpr uint16_t VARIANT_NOUSEROVERRIDE = 0x04;
constexpr uint16_t VARIANT_LOCALBOOL = 0x10;

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
    };
};
using VARIANTARG = VARIANT;

#define V_VT(X) ((X)->vt)
#define V_ISBYREF(X) ((V_VT(X) & VT_BYREF) != 0)
#define V_ISARRAY(X) ((V_VT(X) & VT_ARRAY) != 0)
#define V_I1(X) ((X)->cVal)
#define V_I2(X) ((X)->iVal)
#define V_I4(X) ((X)->lVal)
#define V_I8(X) ((X)->llVal)
#define V_UI1(X) ((X)->bVal)
#define V_UI2(X) ((X)->uiVal)
#define V_UI4(X) ((X)->ulVal)
#define V_UI8(X) ((X)->ullVal)
#define V_INT(X) ((X)->intVal)
#define V_UINT(X) ((X)->uintVal)
#define V_R4(X) ((X)->fltVal)
#define V_R8(X) ((X)->dblVal)
#define V_BOOL(X) ((X)->boolVal)
#define V_ERROR(X) ((X)->scode)
#define V_BSTR(X) ((X)->bstrVal)
#define V_BSTRREF(X) ((X)->pbstrVal)
#define V_DISPATCH(X) ((X)->pdispVal)
#define V_UNKNOWN(X) ((X)->punkVal)
#define V_ARRAY(X) ((X)->parray)
#define V_ARRAYREF(X) ((X)->pparray)
#define V_VARIANTREF(X) ((X)->pvarVal)
#define V_BYREF(X) ((X)->byref)

// Sets VT_EMPTY (the value bits are zeroed too).
void VariantInit(VARIANTARG* v);
// Releases what the VARIANT owns (BSTR, interface reference, array; nothing for by-reference
// forms) and leaves it VT_EMPTY. DISP_E_ARRAYISLOCKED for a locked array (nothing changes).
HRESULT VariantClear(VARIANTARG* v);
// dest becomes a deep copy of src (new BSTR, new reference, copied array; by-reference forms
// copy the pointer). dest is cleared first; dest == src is allowed.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// As VariantCopy, but a by-reference source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src);
// dest becomes src converted to type vt (a by-reference source is read through). dest == src
// converts in place. On failure dest is left as it was (in place: src unchanged).
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, uint16_t flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID lcid, uint16_t flags, VARTYPE vt);

// A by-reference VARIANT looked through: the result points at a VARIANT that is not by
// reference and holds the referenced value (the referenced VARIANT itself, or view filled with a
// shallow copy that owns nothing: never clear it). Other VARIANTs are returned as they are.
const VARIANT* ZuVariantDeref(const VARIANT* v, VARIANT& view);

// Comparison of two VARIANTs: VARCMP_NULL when either is VT_NULL; two texts compare by code
// unit (NORM_IGNORECASE folds A-Z); two numbers (Booleans, VT_EMPTY as 0) by value; a text and a
// number: the number is less; objects compare through their default member.
constexpr HRESULT VARCMP_LT = 0;
constexpr HRESULT VARCMP_EQ = 1;
constexpr HRESULT VARCMP_GT = 2;
constexpr HRESULT VARCMP_NULL = 3;
constexpr uint32_t NORM_IGNORECASE = 0x00000001;
HRESULT VarCmp(const VARIANT* left, const VARIANT* right, LCID lcid, uint32_t flags);
