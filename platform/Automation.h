// The automation layer: interfaces with intrusive reference counts (IUnknown, IDispatch,
// IEnumVARIANT), interface identifiers, the call record of late-bound calls (DISPPARAMS), the
// error record (EXCEPINFO) and, through the headers it includes, BSTR, VARIANT and SAFEARRAY.
//
// These are plain C++ abstract classes: nothing outside the program calls in, so no binary
// layout is kept. An object recognises its own interfaces by dynamic type.
//
// Late-bound call conventions:
// - DISPPARAMS lists the arguments last-first: rgvarg[cArgs - 1] is the first argument.
// - A property put passes the new value as rgvarg[0] and names it DISPID_PROPERTYPUT in
//   rgdispidNamedArgs (cNamedArgs 1).
// - An omitted optional argument is VT_ERROR carrying DISP_E_PARAMNOTFOUND.
#pragma once

#include "platform/Bstr.h"
#include "platform/HResult.h"
#include "platform/SafeArray.h"
#include "platform/Types.h"
#include "platform/Variant.h"

#include <cstring>

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool IsEqualIID(REFIID a, REFIID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b)
{
    return !IsEqualGUID(a, b);
}

inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A new random identifier (random bytes from the system, version 4 and variant bits set).
HRESULT CoCreateGuid(GUID* guid);

using DISPID = int32_t;
using MEMBERID = DISPID;

constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;
constexpr DISPID DISPID_EVALUATE = -5;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

struct DISPPARAMS
{
    VARIANTARG* rgvarg;        // arguments, last first
    DISPID* rgdispidNamedArgs; // DISPIDs of the named arguments (rgvarg[0] first)
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO
{
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};
// Frees the texts of an error record and zeroes it.
void ZuClearExcepInfo(EXCEPINFO* info);

class ITypeInfo; // no object of the program carries type information

class IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IDispatch : public IUnknown
{
public:
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispIds) = 0;
    virtual HRESULT Invoke(DISPID dispId, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

class IEnumVARIANT : public IUnknown
{
public:
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** out) = 0;
};
