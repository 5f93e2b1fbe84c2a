// Shared pieces of the construction files of the IP layer (IPv4, IPv6, AH, ESP, UDP, TCP and
// 'TCP/IP Control'): small descriptor makers and the empty argument arrays of AddPCO.
#pragma once

#include "protocols/ip/IPFamily.h"

namespace ipbuild {

inline const CArrayEx<CZuTypeDiscr*>& NoDiscrs()
{
    static const CArrayEx<CZuTypeDiscr*> a;
    return a;
}
inline const CArrayEx<CZuPCO::CTransformer*>& NoTransformers()
{
    static const CArrayEx<CZuPCO::CTransformer*> a;
    return a;
}
inline const CArrayEx<CZuPCO::CTransceiver*>& NoTransceivers()
{
    static const CArrayEx<CZuPCO::CTransceiver*> a;
    return a;
}
inline const CArrayEx<CZuPCO::CEventSet*>& NoEventSets()
{
    static const CArrayEx<CZuPCO::CEventSet*> a;
    return a;
}
inline const CArrayEx<CZuPCO::CPrimitiveMap>& NoMaps()
{
    static const CArrayEx<CZuPCO::CPrimitiveMap> a;
    return a;
}
inline const CArrayEx<CZuSegRules>& NoRules()
{
    static const CArrayEx<CZuSegRules> a;
    return a;
}
inline const CArrayEx<CZuSegStreamIdExtender>& NoExtenders()
{
    static const CArrayEx<CZuSegStreamIdExtender> a;
    return a;
}

// An unsigned integer type of the width, most significant bit first, owned by the builder.
inline CZuDTDInteger* UInt(CPr_IPFamily& ip, int32_t bits, bool confined = false)
{
    return ip.Own(new CZuDTDInteger(confined ? TRUE : FALSE, bits, TRUE, 0));
}

// The same, permitting only the one number.
inline CZuDTDInteger* UIntOnly(CPr_IPFamily& ip, int32_t bits, int64_t only)
{
    CZuDTDInteger* t = UInt(ip, bits);
    t->GetLastEntry()->AddNumber(only);
    return t;
}

// The same, permitting the numbers from the lower bound on.
inline CZuDTDInteger* UIntAtLeast(CPr_IPFamily& ip, int32_t bits, int64_t lower)
{
    CZuDTDInteger* t = UInt(ip, bits);
    t->GetLastEntry()->AddRange(CZuRangeInt(ZU_RANGE_MIN, lower, 0));
    return t;
}

// A default integer value owned by the structure.
inline CZuDV* IntDefault(CZuDTD* owner, int64_t n)
{
    return owner->Adopt(new CZuDVInteger(n, nullptr));
}

// A member with an optional default, alias and description.
inline void Mbr(CZuDTDStruct* s, const char* name, CZuDTD* type, CZuDV* def = nullptr, bool optional = false,
                const char* alias = nullptr, const char* description = nullptr)
{
    s->AddMbr(CZuIdentified(name, alias, description), type, optional ? TRUE : FALSE, def);
}

inline CArrayEx<CZuPCO::CTransformer*> OneTransformer(CZuPCO::CTransformer* t)
{
    CArrayEx<CZuPCO::CTransformer*> a;
    a.Add(t);
    return a;
}

} // namespace ipbuild

// The published IP layer types (the pseudo-header checksum, the IPv6 chain look-up and the
// code-13 layout of 'TCP/IP Control' data), and their withdrawal when the builder goes.
void ZuPublishIPHeaderTypes(const CPr_IPFamily* ip);
void ZuUnpublishIPHeaderTypes(const CPr_IPFamily* ip);
