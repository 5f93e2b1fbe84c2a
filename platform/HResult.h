// Status codes of the automation layer. The numeric values are the well-known ones, so they can
// be shown to users and compared with what scripts report.
#pragma once

#include "platform/Types.h"

constexpr HRESULT ZuMakeHResult(uint32_t value)
{
    return static_cast<HRESULT>(value);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

constexpr HRESULT E_NOTIMPL = ZuMakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = ZuMakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = ZuMakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = ZuMakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = ZuMakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = ZuMakeHResult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = ZuMakeHResult(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = ZuMakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = ZuMakeHResult(0x80070057u);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = ZuMakeHResult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = ZuMakeHResult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = ZuMakeHResult(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = ZuMakeHResult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = ZuMakeHResult(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = ZuMakeHResult(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = ZuMakeHResult(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = ZuMakeHResult(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = ZuMakeHResult(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = ZuMakeHResult(0x8002000Bu);
constexpr HRESULT DISP_E_UNKNOWNLCID = ZuMakeHResult(0x8002000Cu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = ZuMakeHResult(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = ZuMakeHResult(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = ZuMakeHResult(0x8002000Fu);
constexpr HRESULT DISP_E_NOTACOLLECTION = ZuMakeHResult(0x80020011u);
constexpr HRESULT DISP_E_DIVBYZERO = ZuMakeHResult(0x80020012u);

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
