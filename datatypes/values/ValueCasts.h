// Casts of values on hot paths (decoding, size members): the common concrete kinds are taken by
// their exact type first, one pointer compare (the libraries are linked statically, so a type has
// one type_info object), before falling back to dynamic_cast for every other kind.
#pragma once

#include "datatypes/model/DVStrings.h"

#include <typeinfo>

inline CZuDVStructured* ZuAsStructuredDV(CZuDV* v)
{
    if (!v) return nullptr;
    if (&typeid(*v) == &typeid(CZuDVStruct)) return static_cast<CZuDVStruct*>(v);
    return dynamic_cast<CZuDVStructured*>(v);
}

inline CZuDVSized* ZuAsSizedDV(CZuDV* v)
{
    if (!v) return nullptr;
    const std::type_info* t = &typeid(*v);
    if (t == &typeid(CZuDVOctetStr)) return static_cast<CZuDVOctetStr*>(v);
    if (t == &typeid(CZuDVBitStr)) return static_cast<CZuDVBitStr*>(v);
    return dynamic_cast<CZuDVSized*>(v);
}

inline CZuDVFielded* ZuAsFieldedDV(CZuDV* v)
{
    if (!v) return nullptr;
    const std::type_info* t = &typeid(*v);
    if (t == &typeid(CZuDVOctetStr)) return static_cast<CZuDVOctetStr*>(v);
    if (t == &typeid(CZuDVBitStr)) return static_cast<CZuDVBitStr*>(v);
    return dynamic_cast<CZuDVFielded*>(v);
}

inline CZuDVOctetStr* ZuAsOctetStrDV(CZuDV* v)
{
    if (v && &typeid(*v) == &typeid(CZuDVOctetStr)) return static_cast<CZuDVOctetStr*>(v);
    return dynamic_cast<CZuDVOctetStr*>(v);
}

inline CZuDVBitStr* ZuAsBitStrDV(CZuDV* v)
{
    if (v && &typeid(*v) == &typeid(CZuDVBitStr)) return static_cast<CZuDVBitStr*>(v);
    return dynamic_cast<CZuDVBitStr*>(v);
}
