// Shared helpers of the variable tests: variables of a given type and initial value, values of
// the default kinds filled from bytes and texts.
#pragma once

#include "EngineTestStack.h"
#include "FakeFormula.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/text/ObjIdText.h"

#include <string>
#include <vector>

namespace enginetest {

inline CZuEngine::CUDVar MakeVar(const char* name, CZuDTD* dtd, std::unique_ptr<CZuDV> init = nullptr, DWORD flags = 0)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    if (init) v.SetValue(std::move(init));
    v.m_dwFlags = flags;
    return v;
}

// A variable declared like the field at the path of the PDU type.
inline CZuEngine::CUDVar MakeLikeVar(const char* name, const CZuGnrlzdPDUType& pduType,
                                     std::initializer_list<const char*> path)
{
    CZuEngine::CUDVar v = MakeVar(name, nullptr);
    v.m_likeType = pduType;
    for (const char* step : path)
        v.m_likePath.AddStep(step);
    return v;
}

inline std::unique_ptr<CZuDV> IntVal(int64_t n)
{
    auto v = CZuDTDInteger::Default()->CreateDV(0, nullptr, -1);
    ZuAsIntegerDV(v.get())->SetVal(n);
    return v;
}

inline std::unique_ptr<CZuDV> BoolVal(bool b)
{
    auto v = CZuDTDBoolean::Default()->CreateDV(0, nullptr, -1);
    ZuAsBooleanDV(v.get())->SetVal(b ? 1 : 0);
    return v;
}

inline std::unique_ptr<CZuDV> OctetsVal(const std::string& bytes)
{
    auto v = CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1);
    ZuAsOctetStrDV(v.get())->SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    return v;
}

inline std::unique_ptr<CZuDV> BitsVal(const std::string& bytes)
{
    auto v = CZuDTDBitStr::Default()->CreateDV(0, nullptr, -1);
    CZuDVBitStr* b = ZuAsBitStrDV(v.get());
    for (size_t i = 0; i < bytes.size(); ++i)
        b->SetBits(static_cast<UINT>(i * 8), static_cast<unsigned char>(bytes[i]), 8, 0);
    return v;
}

inline std::unique_ptr<CZuDV> CharsVal(const std::string& bytes)
{
    auto v = CZuDTDCharStr::Default()->CreateDV(0, nullptr, -1);
    ZuAsCharStrDV(v.get())->SetChars(CZuCharString(CString(bytes.data(), static_cast<int>(bytes.size()))));
    return v;
}

} // namespace enginetest
