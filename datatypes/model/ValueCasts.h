// Casts of values by their kind code: one compare or switch, then a static cast to the class that
// the code names (the value base is a non-virtual base of every kind, so the cast is exact).
#pragma once

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"

// The concrete class behind a value pointer; a null pointer stays null.
#define ZU_DV_CASTS(Name, Class, test)                                                                                 \
    inline Class* Name(CZuDV* v)                                                                                       \
    {                                                                                                                  \
        return v && v->test() ? static_cast<Class*>(v) : nullptr;                                                      \
    }                                                                                                                  \
    inline const Class* Name(const CZuDV* v)                                                                           \
    {                                                                                                                  \
        return v && v->test() ? static_cast<const Class*>(v) : nullptr;                                                \
    }

ZU_DV_CASTS(ZuAsIntegerDV, CZuDVInteger, IsIntegerKind)
ZU_DV_CASTS(ZuAsBooleanDV, CZuDVBoolean, IsBooleanKind)
ZU_DV_CASTS(ZuAsArrayDV, CZuDVArray, IsArrayKind)
ZU_DV_CASTS(ZuAsStructDV, CZuDVStruct, IsStructKind)
ZU_DV_CASTS(ZuAsUnionDV, CZuDVUnion, IsUnionKind)
ZU_DV_CASTS(ZuAsStructuredDV, CZuDVStructured, IsStructuredKind)
ZU_DV_CASTS(ZuAsMemberedDV, CZuDVMembered, IsMemberedKind)
ZU_DV_CASTS(ZuAsFieldedDV, CZuDVFielded, IsFieldedKind)
ZU_DV_CASTS(ZuAsCharStrDV, CZuDVCharStr, IsCharStrKind)
ZU_DV_CASTS(ZuAsAnyDV, CZuDVAny, IsAnyKind)
ZU_DV_CASTS(ZuAsRealDV, CZuDVReal, IsRealKind)
ZU_DV_CASTS(ZuAsObjIdDV, CZuDVObjId, IsObjIdKind)
ZU_DV_CASTS(ZuAsEmptyDV, CZuDVEmpty, IsEmptyKind)
ZU_DV_CASTS(ZuAsFreeVariantDV, CZuDVFreeVariant, IsFreeVariantKind)
ZU_DV_CASTS(ZuAsOpenDV, CZuDVOpen, IsOpenKind)
#undef ZU_DV_CASTS

inline CZuDVOctetStr* ZuAsOctetStrDV(CZuDV* v)
{
    return v && v->Kind() == ZuDVKind::octetStr ? static_cast<CZuDVOctetStr*>(v) : nullptr;
}
inline const CZuDVOctetStr* ZuAsOctetStrDV(const CZuDV* v)
{
    return v && v->Kind() == ZuDVKind::octetStr ? static_cast<const CZuDVOctetStr*>(v) : nullptr;
}
inline CZuDVBitStr* ZuAsBitStrDV(CZuDV* v)
{
    return v && v->Kind() == ZuDVKind::bitStr ? static_cast<CZuDVBitStr*>(v) : nullptr;
}
inline const CZuDVBitStr* ZuAsBitStrDV(const CZuDV* v)
{
    return v && v->Kind() == ZuDVKind::bitStr ? static_cast<const CZuDVBitStr*>(v) : nullptr;
}

// The bits of a bit or octet string value.
inline const CZuBitString* ZuAsBitsDV(const CZuDV* v)
{
    if (const CZuDVBitStr* b = ZuAsBitStrDV(v)) return b;
    if (const CZuDVOctetStr* o = ZuAsOctetStrDV(v)) return o;
    return nullptr;
}
inline CZuBitString* ZuAsBitsDV(CZuDV* v)
{
    return const_cast<CZuBitString*>(ZuAsBitsDV(static_cast<const CZuDV*>(v)));
}

// The sized-collection face of a value.
inline CZuDVSized* ZuAsSizedDV(CZuDV* v)
{
    if (!v) return nullptr;
    switch (v->Kind()) {
    case ZuDVKind::objId: return static_cast<CZuDVObjId*>(v);
    case ZuDVKind::array:
    case ZuDVKind::arrayField: return static_cast<CZuDVArray*>(v);
    case ZuDVKind::charStr:
    case ZuDVKind::charStrField: return static_cast<CZuDVCharStr*>(v);
    case ZuDVKind::bitStr:
    case ZuDVKind::octetStr: return static_cast<CZuDVFielded*>(v);
    default: return nullptr;
    }
}
inline const CZuDVSized* ZuAsSizedDV(const CZuDV* v)
{
    return ZuAsSizedDV(const_cast<CZuDV*>(v));
}

// The field face of a value living in its fielded parent's bits.
inline CZuDVField* ZuAsFieldDV(CZuDV* v)
{
    if (!v) return nullptr;
    switch (v->Kind()) {
    case ZuDVKind::integerField: return static_cast<CZuDVIntegerField*>(v);
    case ZuDVKind::booleanField: return static_cast<CZuDVBooleanField*>(v);
    case ZuDVKind::arrayField: return static_cast<CZuDVArrayField*>(v);
    case ZuDVKind::structField: return static_cast<CZuDVStructField*>(v);
    case ZuDVKind::unionField: return static_cast<CZuDVUnionField*>(v);
    case ZuDVKind::openField: return static_cast<CZuDVOpenField*>(v);
    case ZuDVKind::charStrField: return static_cast<CZuDVCharStrField*>(v);
    default: return nullptr;
    }
}
inline const CZuDVField* ZuAsFieldDV(const CZuDV* v)
{
    return ZuAsFieldDV(const_cast<CZuDV*>(v));
}

// Field values of composed kinds (they write their encoding back into their container).
inline bool ZuIsComplexFieldDV(const CZuDV* v)
{
    return v && v->IsFieldKind() && !v->IsIntegerKind() && !v->IsBooleanKind();
}
