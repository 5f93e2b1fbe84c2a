// The script face of the stack model: the registry's members are its PCOs and named values; a
// PCO's members are its serial number (default member), its registered types and "zu_", whose
// meta object offers the PCO's identification, domain, registered types and transformers; a
// registered type offers "id" and "type", a transformer "lower", "upper" and "mutex". Lists are
// shown through read-only array accessors.
#pragma once

#include "foundation/script/ArrayAccessor.h"
#include "stack/model/EventSets.h"
#include "stack/model/Transformer.h"

// The meta object of one PCO, made for each read of its "zu_" member (owned by its face).
class CZuPCO::C21 : public CZuIDispatchImplWoTI
{
public:
    static constexpr DISPID dispidId = 1;
    static constexpr DISPID dispidDomain = 2;
    static constexpr DISPID dispidTypes = 3;
    static constexpr DISPID dispidTrfs = 4;
    static constexpr DISPID dispidTrfsUp = 5;
    static constexpr DISPID dispidPduish = 6;

    explicit C21(CZuPCO* pco) : CZuIDispatchImplWoTI(flagOwnedByFace), m_pPCO(pco) {}
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

private:
    CZuPCO* m_pPCO;
};

// A read-only list over arrays, shown one after another; the arrays belong to their PCOs (which
// live as long as the process).
template <class TArray> class CZuReadOnlyArraysAccessor : public CZuArrayAccessorBase
{
public:
    using CArray = TArray;
    explicit CZuReadOnlyArraysAccessor(const CArray* array) { m_arrays.push_back(array); }
    void AddArray(const CArray* array) { m_arrays.push_back(array); }
    int32_t GetSize() override;
    void GetItem(VARIANT& result, int32_t index) override;
    void SetSize(int32_t) override;
    void InsertAt(int32_t, int32_t) override;
    void RemoveAt(int32_t, int32_t) override;
    void SetItem(const VARIANT&, int32_t) override;

protected:
    std::vector<const CArray*> m_arrays;
};

extern template class CZuReadOnlyArraysAccessor<CZuPCO::CRegisteredTypes>;
extern template class CZuReadOnlyArraysAccessor<CArrayEx<CZuPCO::CTransformer*>>;

// A read-only list over named-member arrays of registered types.
using CZuArrayOfIDispAccessor = CZuReadOnlyArraysAccessor<CZuPCO::CRegisteredTypes>;

// The same, whose elements can also be read by their names as members.
class CZuArrayMNOfIDispAccessor : public CZuArrayOfIDispAccessor
{
public:
    using CZuArrayOfIDispAccessor::CZuArrayOfIDispAccessor;
    DISPID GetDispID(const char* name) override;
};

// A read-only list over arrays of transformer pointers.
using CZuArrayOfIDispAccessorIndirect = CZuReadOnlyArraysAccessor<CArrayEx<CZuPCO::CTransformer*>>;

// The identifier of the PCO behind a script object; false when the object is no PCO. The stack
// model installs it as the data-type system's PCO-identifier hook.
bool ZuPCOIdentifierOf(IDispatch* disp, CString& id);
