#include "foundation/script/Sized.h"

#include "foundation/script/DispatchImpl.h"
#include "platform/Exceptions.h"

#include <new>

void CZuSized::SetSize(int32_t)
{
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

void CZuSized::InsertAt(int32_t, int32_t)
{
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

void CZuSized::RemoveAt(int32_t, int32_t)
{
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

void CZuSized::SetItem(const VARIANT&, int32_t)
{
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

namespace {
void ThrowArrayError(HRESULT hr)
{
    if (hr == E_OUTOFMEMORY) AfxThrowMemoryException();
    AfxThrowOleException(hr);
}

// The array of VARIANTs a script passed, or null.
SAFEARRAY* ScriptArray(const VARIANT& v)
{
    const VARIANT* holder = &v;
    if (holder->vt == (VT_BYREF | VT_VARIANT)) {
        holder = holder->pvarVal;
        if (!holder) return nullptr;
    }
    if (holder->vt == (VT_ARRAY | VT_VARIANT)) return holder->parray;
    if (holder->vt == (VT_BYREF | VT_ARRAY | VT_VARIANT)) return holder->pparray ? *holder->pparray : nullptr;
    return nullptr;
}
} // namespace

bool CZuSized::FromSafeArray(const VARIANT& v)
{
    SAFEARRAY* psa = ScriptArray(v);
    if (!psa || SafeArrayGetDim(psa) != 1) return false;
    LONG lower = 0, upper = 0;
    HRESULT hr = SafeArrayGetLBound(psa, 1, &lower);
    if (FAILED(hr)) ThrowArrayError(hr);
    if (lower != 0) return false;
    hr = SafeArrayGetUBound(psa, 1, &upper);
    if (FAILED(hr)) ThrowArrayError(hr);
    SetSize(upper + 1);
    for (LONG i = 0; i <= upper; ++i) {
        VARIANT element;
        VariantInit(&element);
        struct Clear
        {
            VARIANT& v;
            ~Clear() { VariantClear(&v); }
        } clear{element};
        hr = SafeArrayGetElement(psa, &i, &element);
        if (FAILED(hr)) ThrowArrayError(hr);
        SetItem(element, i);
    }
    return true;
}

// ---- CZuSizedIterator ----

CZuSizedIterator::CZuSizedIterator(CZuSized* sized, IDispatch* keepAlive) : m_pSized(sized), m_pKeepAlive(keepAlive)
{
    if (m_pKeepAlive) m_pKeepAlive->AddRef();
}

CZuSizedIterator::~CZuSizedIterator()
{
    if (m_pKeepAlive) m_pKeepAlive->Release();
}

CZuSized* CZuSizedIterator::Collection() const
{
    if (m_pKeepAlive && !CZuIDispatchImplWoTI::FromIDispatch(m_pKeepAlive)) return nullptr;
    return m_pSized;
}

HRESULT CZuSizedIterator::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumVARIANT) {
        *object = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CZuSizedIterator::AddRef()
{
    return ++m_nRefCount;
}

ULONG CZuSizedIterator::Release()
{
    const uint32_t count = --m_nRefCount;
    if (count == 0) delete this;
    return count;
}

HRESULT CZuSizedIterator::Next(ULONG count, VARIANT* items, ULONG* fetched)
{
    if (!fetched && count > 1) return E_INVALIDARG;
    if (count && !items) return E_POINTER;
    for (ULONG i = 0; i < count; ++i)
        VariantInit(&items[i]);
    ULONG delivered = 0;
    try {
        for (CZuSized* sized = Collection(); delivered < count && sized; sized = Collection()) {
            if (static_cast<int64_t>(m_nPosition) >= sized->GetSize()) break;
            sized->GetItem(items[delivered], static_cast<int32_t>(m_nPosition));
            ++delivered;
            ++m_nPosition;
        }
    } catch (const CException& e) {
        for (ULONG i = 0; i <= delivered && i < count; ++i)
            VariantClear(&items[i]);
        if (fetched) *fetched = 0;
        return ZuExceptionToExcepInfo(e, nullptr);
    } catch (const std::bad_alloc&) {
        for (ULONG i = 0; i <= delivered && i < count; ++i)
            VariantClear(&items[i]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
    }
    if (fetched) *fetched = delivered;
    return delivered == count ? S_OK : S_FALSE;
}

HRESULT CZuSizedIterator::Skip(ULONG count)
{
    ULONG skipped = 0;
    try {
        for (CZuSized* sized = Collection(); skipped < count && sized; sized = Collection()) {
            if (static_cast<int64_t>(m_nPosition) >= sized->GetSize()) break;
            ++m_nPosition;
            ++skipped;
        }
    } catch (const CException& e) {
        return ZuExceptionToExcepInfo(e, nullptr);
    }
    return skipped == count ? S_OK : S_FALSE;
}

HRESULT CZuSizedIterator::Reset()
{
    m_nPosition = 0;
    return S_OK;
}

HRESULT CZuSizedIterator::Clone(IEnumVARIANT** out)
{
    if (!out) return E_POINTER;
    CZuSizedIterator* copy = new (std::nothrow) CZuSizedIterator(m_pSized, m_pKeepAlive);
    if (!copy) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    copy->m_nPosition = m_nPosition;
    *out = copy;
    return S_OK;
}
