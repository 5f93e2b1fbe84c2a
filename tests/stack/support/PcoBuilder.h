// Registration of single PCOs with only the arguments a test cares about.
#pragma once

#include "stack/stack.h"

namespace stacktest {

struct CPcoArgs
{
    DWORD flags = 0;
    CZuEventCodeRange codes{ZU_RANGE_CLOSED, -1, -1};
    CArrayEx<CZuTypeDiscr*> discrs;
    CArrayEx<CZuPCO::CTransformer*> down;
    CArrayEx<CZuPCO::CTransceiver*> transceivers;
    CArrayEx<CZuPCO::CEventSet*> eventSets;
    CZuPCO::CEncocoGroupDescr* group = nullptr;
    CArrayEx<CZuSegRules> segRules;
    const char* alias = nullptr;
};

inline CZuPCO* AddTestPCO(CZuDataTypeRegistry& reg, const char* id, const CPcoArgs& a = CPcoArgs())
{
    return reg.AddPCO("IP", CZuIdentified(id, a.alias, "described"), a.flags, a.codes, a.discrs, a.down, a.transceivers,
                      a.eventSets, CArrayEx<CZuPCO::CPrimitiveMap>(), a.group, a.segRules,
                      CArrayEx<CZuSegStreamIdExtender>());
}

// A transformer with a lower PCO and an SDU path; the other arguments empty.
inline std::unique_ptr<CZuPCO::CTransformer>
NewTestTransformer(const CZuPCO* owner, const CZuValPath& sdu, CZuDC* check = nullptr, DWORD flags = 0,
                   const CArrayEx<CZuValPath>& hosts = {}, int32_t ancestorLevels = 0,
                   const CZuValPath& sdu2 = CZuValPath(), const CZuValPath& sdu3 = CZuValPath())
{
    return std::make_unique<CZuPCO::CTransformer>(
        owner, sdu, check, flags, hosts, CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr,
        nullptr, nullptr, nullptr, nullptr, CZuBitString(), nullptr, sdu2, sdu3, CZuValPath(), ancestorLevels);
}

template <class T> CArrayEx<T> ListOf(std::initializer_list<T> items)
{
    CArrayEx<T> list;
    for (const T& x : items)
        list.Add(x);
    return list;
}

} // namespace stacktest
