// SAFEARRAY: the automation layer's array of VARIANTs, texts, objects or numbers. Scripts pass
// one-dimensional arrays; more dimensions are kept so that callers can refuse them.
#pragma once

#include "platform/Variant.h"

struct SAFEARRAYBOUND
{
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY
{
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    VARTYPE vt;                  // element type
    SAFEARRAYBOUND rgsabound[1]; // cDims bounds, dimension 1 first
};

// A new array of element type vt (VT_VARIANT, VT_BSTR, VT_DISPATCH, VT_UNKNOWN, VT_BOOL,
// VT_ERROR or a number type), elements zeroed (VT_EMPTY for VARIANTs); null for an element type
// that is not supported, for zero dimensions or when memory runs out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
// Frees the elements (clears VARIANTs, frees texts, releases objects) and the array.
// DISP_E_ARRAYISLOCKED while locked; null is fine.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// A deep copy (elements copied as VariantCopy copies them).
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
// Bounds of dimension nDim (1-based); DISP_E_BADINDEX for another dimension.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* lowerBound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* upperBound);
// Element at the indices (one per dimension): Get copies it out (the caller owns the copy: a
// VARIANT to clear, a BSTR to free, a reference to release); Put stores a copy of *value (for
// VARIANTs, texts and objects, value points at the VARIANT, the BSTR's units or the object).
// DISP_E_BADINDEX for an index outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* value);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
