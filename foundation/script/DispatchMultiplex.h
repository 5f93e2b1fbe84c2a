// CZuIDispatchImplMultiplex: one IDispatch over several. Each part keeps its DISPIDs; the part's
// index is put into the DISPID at bit position shift, so the parts must use DISPIDs above 0 and
// below 2^shift. Names go to the parts in order, the first that knows one decides.
//
// A multiplex is an ordinary member of its owner: AddRef and Release do nothing, and the parts
// are not reference counted (their owner keeps them alive as long as the multiplex).
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/Automation.h"

class CZuIDispatchImplMultiplex : public IDispatch
{
public:
    explicit CZuIDispatchImplMultiplex(int32_t shift) : m_nShift(shift) {}
    ~CZuIDispatchImplMultiplex() override = default;
    CZuIDispatchImplMultiplex(const CZuIDispatchImplMultiplex&) = delete;
    CZuIDispatchImplMultiplex& operator=(const CZuIDispatchImplMultiplex&) = delete;

    void Add(IDispatch* part) { m_parts.Add(part); }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispIds) override;
    HRESULT Invoke(DISPID dispId, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    CArrayEx<IDispatch*> m_parts;
    int32_t m_nShift;
};
