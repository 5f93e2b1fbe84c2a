// CZuArrayAccessorBase: the script face of a collection. Derived accessors implement the
// CZuSized operations over their collection; the base answers the script members:
//
//   DISPID -4 (enumeration)  a new enumerator over the collection
//   DISPID 0  (default)      element get or put; the index is a number, or a name that the
//                            accessor's own GetDispID turns into 6 + element number
//   2 "getsize"              method, the count as VT_I4
//   3 "setsize"              method (count)
//   4 "insert", 5 "remove"   methods (index [, count = 1])
//   6 + n  (the text of n)   element n get or put
//
// Accessors are made for a script on demand: owned by their face (flag 0x1).
#pragma once

#include "foundation/script/DispatchImpl.h"
#include "foundation/script/Sized.h"

class CZuArrayAccessorBase : public CZuIDispatchImplWoTI, public CZuSized
{
public:
    CZuArrayAccessorBase() : CZuIDispatchImplWoTI(flagOwnedByFace) {}

    static constexpr DISPID dispidGetSize = 2;
    static constexpr DISPID dispidSetSize = 3;
    static constexpr DISPID dispidInsert = 4;
    static constexpr DISPID dispidRemove = 5;
    static constexpr DISPID dispidFirstElement = 6;

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    bool IsPropertyDispID(DISPID dispId) override;

private:
    HRESULT AccessElement(int32_t index, bool get, DISPPARAMS* params, VARIANT* result);
};
