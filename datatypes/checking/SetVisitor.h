// Calls a function with a constraint set as its own set class: the full constraint sets of the
// value kinds share no non-template base that exposes their kind parts, so the operations that
// walk the parts find the class first.
#pragma once

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"

using CZuDCAlphabetAlt = CZuDCSingleValTyped<CZuDVCharStr>;
using CZuDCIntegerSet = CZuDCHeterogenous1<CZuDVInteger, CZuDCIntRange>;
using CZuDCStructSet = CZuDCHeterogenous1<CZuDVStruct, CZuDCInnerMultiple>;
using CZuDCUnionSet = CZuDCHeterogenous1<CZuDVUnion, CZuDCInnerMultiple>;
using CZuDCArraySet = CZuDCHeterogenous2<CZuDVArray, CZuDCSize, CZuDCInnerSingle>;
using CZuDCBitStrSet = CZuDCHeterogenous2<CZuDVBitStr, CZuDCSize, CZuDCInnerMultiple>;
using CZuDCOctetStrSet = CZuDCHeterogenous2<CZuDVOctetStr, CZuDCSize, CZuDCInnerMultiple>;
using CZuDCCharStrSet = CZuDCHeterogenous2<CZuDVCharStr, CZuDCSize, CZuDCAlphabet>;
using CZuDCRealSet = CZuDCHeterogenous<CZuDVReal>;
using CZuDCBooleanSet = CZuDCHeterogenous<CZuDVBoolean>;
using CZuDCObjIdSet = CZuDCHeterogenous<CZuDVObjId>;

// Calls f(set) with the set's class and answers true, or answers false when dc is no full set.
template <class DC, class F> bool ZuVisitSet(DC* dc, F&& f)
{
    using C = std::remove_const_t<DC>;
    constexpr bool isConst = std::is_const_v<DC>;
    auto tryAs = [&](auto* tag) -> bool {
        using S = std::remove_pointer_t<decltype(tag)>;
        using P = std::conditional_t<isConst, const S*, S*>;
        if (P s = dynamic_cast<P>(dc)) {
            f(*s);
            return true;
        }
        return false;
    };
    static_assert(std::is_same_v<C, CZuDC>, "sets are visited from their constraint base");
    return tryAs(static_cast<CZuDCIntegerSet*>(nullptr)) || tryAs(static_cast<CZuDCCharStrSet*>(nullptr)) ||
           tryAs(static_cast<CZuDCStructSet*>(nullptr)) || tryAs(static_cast<CZuDCUnionSet*>(nullptr)) ||
           tryAs(static_cast<CZuDCArraySet*>(nullptr)) || tryAs(static_cast<CZuDCBitStrSet*>(nullptr)) ||
           tryAs(static_cast<CZuDCOctetStrSet*>(nullptr)) || tryAs(static_cast<CZuDCRealSet*>(nullptr)) ||
           tryAs(static_cast<CZuDCBooleanSet*>(nullptr)) || tryAs(static_cast<CZuDCObjIdSet*>(nullptr));
}
