#include "foundation/script/DispatchMultiplex.h"

#include "foundation/script/DispatchImpl.h"

HRESULT CZuIDispatchImplMultiplex::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CZuIDispatchImplMultiplex::GetTypeInfoCount(UINT* count)
{
    return ZuNoTypeInfoCount(count);
}

HRESULT CZuIDispatchImplMultiplex::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    return ZuNoTypeInfo(index, info);
}

HRESULT CZuIDispatchImplMultiplex::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispIds)
{
    if (count && (!names || !dispIds)) return E_INVALIDARG;
    bool unknown = false;
    for (UINT i = 0; i < count; ++i) {
        DISPID found = DISPID_UNKNOWN;
        for (int64_t part = 0; part < m_parts.GetSize(); ++part) {
            DISPID id = DISPID_UNKNOWN;
            const HRESULT hr = m_parts[part]->GetIDsOfNames(riid, &names[i], 1, lcid, &id);
            if (hr == DISP_E_UNKNOWNNAME) continue;
            if (FAILED(hr)) return hr;
            if (id != DISPID_UNKNOWN) found = id | static_cast<DISPID>(static_cast<uint32_t>(part) << m_nShift);
            break;
        }
        dispIds[i] = found;
        if (found == DISPID_UNKNOWN) unknown = true;
    }
    return unknown ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT CZuIDispatchImplMultiplex::Invoke(DISPID dispId, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                          VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    if (dispId <= 0) return DISP_E_MEMBERNOTFOUND;
    const int64_t part = static_cast<uint32_t>(dispId) >> m_nShift;
    if (part >= m_parts.GetSize()) return DISP_E_MEMBERNOTFOUND;
    const DISPID local = static_cast<DISPID>(static_cast<uint32_t>(dispId) & ((uint32_t(1) << m_nShift) - 1));
    return m_parts[part]->Invoke(local, riid, lcid, flags, params, result, excepInfo, argErr);
}
