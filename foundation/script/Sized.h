// The script face of collections: CZuSized is what a collection answers (size, items, and
// optionally resizing and item puts); CZuSizedIterator walks one for a script's For Each.
#pragma once

#include "platform/Automation.h"

class CZuSized
{
public:
    virtual ~CZuSized() = default;

    virtual int32_t GetSize() = 0;
    // The defaults of the changing operations raise DISP_E_MEMBERNOTFOUND (COleException), so
    // a read-only collection implements GetSize and GetItem only.
    virtual void SetSize(int32_t count);
    virtual void InsertAt(int32_t index, int32_t count);
    virtual void RemoveAt(int32_t index, int32_t count);
    // result is initialised; the item is written into it.
    virtual void GetItem(VARIANT& result, int32_t index) = 0;
    virtual void SetItem(const VARIANT& value, int32_t index);

    // Fills the collection from a script array: a one-dimensional SAFEARRAY of VARIANTs with
    // lower bound 0, directly or by reference, also inside a VARIANT reached by reference.
    // SetSize(upper bound + 1), then SetItem for every element. False (nothing changed) for
    // any other VARIANT. A failing array call raises its status.
    bool FromSafeArray(const VARIANT& v);
};

// The enumerator of a collection. It holds a reference to the face of the object that the
// collection belongs to (keepAlive), so that a script's enumerator keeps a collection made for
// it alive; when that object is gone all the same (its face detached), the enumerator is
// exhausted instead of reaching into freed memory.
class CZuSizedIterator final : public IEnumVARIANT
{
public:
    // Starts at position 0 with one reference. keepAlive (may be null) gets a reference of its own.
    CZuSizedIterator(CZuSized* sized, IDispatch* keepAlive);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** out) override;

private:
    ~CZuSizedIterator() override;
    // The collection, or null when the object it belongs to is gone.
    CZuSized* Collection() const;

    CZuSized* m_pSized;
    IDispatch* m_pKeepAlive;
    uint32_t m_nPosition = 0;
    uint32_t m_nRefCount = 1;
};
