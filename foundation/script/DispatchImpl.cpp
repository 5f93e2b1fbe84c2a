#include "foundation/script/DispatchImpl.h"

#include "foundation/errors/ExceptionEx.h"
#include "foundation/script/DispatchHooks.h"
#include "foundation/sync/CallMutex.h"
#include "foundation/trace/Trace.h"
#include "platform/Exceptions.h"

#include <new>

namespace {
// Names are handed to GetDispID as narrow text of at most this many bytes.
constexpr size_t kMaxNameLength = 255;

const char kDefaultErrorSource[] = "Marlowin";

CString NarrowName(LPCOLESTR name)
{
    std::u16string_view wide(name ? name : u"");
    if (wide.size() > kMaxNameLength) wide = wide.substr(0, kMaxNameLength);
    return ZuWideToNarrow(wide);
}

void SetText(BSTR& target, const CString& text)
{
    SysFreeString(target);
    target = text.IsEmpty() ? nullptr : ZuSysAllocString(text);
}
} // namespace

HRESULT ZuNoTypeInfoCount(UINT* count)
{
    if (!count) return E_INVALIDARG;
    *count = 0;
    return S_OK;
}

HRESULT ZuNoTypeInfo(UINT index, ITypeInfo**)
{
    return index != 0 ? E_INVALIDARG : E_NOTIMPL;
}

HRESULT ZuExceptionToExcepInfo(const CException& e, EXCEPINFO* info)
{
    if (const auto* ole = dynamic_cast<const COleException*>(&e)) return ole->m_sc;
    HRESULT hr = DISP_E_EXCEPTION;
    EXCEPINFO filled{};
    if (const auto* dispatch = dynamic_cast<const COleDispatchException*>(&e)) {
        WORD code = dispatch->m_wCode;
        if (const auto* coded = dynamic_cast<const CExceptionEx*>(&e);
            coded && code == 0 && coded->GetCode() > 0 && coded->GetCode() <= 0xFFFF)
            code = static_cast<WORD>(coded->GetCode());
        filled.wCode = code;
        filled.scode = code ? 0 : (dispatch->m_scError ? dispatch->m_scError : E_FAIL);
        SetText(filled.bstrDescription, dispatch->m_strDescription);
        SetText(filled.bstrSource,
                dispatch->m_strSource.IsEmpty() ? CString(kDefaultErrorSource) : dispatch->m_strSource);
        SetText(filled.bstrHelpFile, dispatch->m_strHelpFile);
        filled.dwHelpContext = dispatch->m_dwHelpContext;
    } else {
        filled.scode = dynamic_cast<const CMemoryException*>(&e) ? E_OUTOFMEMORY : E_FAIL;
        SetText(filled.bstrDescription, e.GetErrorMessage());
        SetText(filled.bstrSource, CString(kDefaultErrorSource));
    }
    if (info) {
        *info = filled; // an out parameter: whatever it held is not ours to free
    } else {
        ZuClearExcepInfo(&filled);
    }
    return hr;
}

// ---- CZuIDispatchImplWoTI ----

CZuIDispatchImplWoTI& CZuIDispatchImplWoTI::operator=(const CZuIDispatchImplWoTI& src)
{
    m_dwFlags = src.m_dwFlags;
    m_dwFlags2 = src.m_dwFlags2;
    return *this;
}

void CZuIDispatchImplWoTI::ReleaseFace() noexcept
{
    CDispImpl* face = m_pDispImpl;
    m_pDispImpl = nullptr;
    if (face->m_nRefCount <= 0) {
        delete face;
        return;
    }
    if (!(m_dwFlags & flagFaceOutlivesObject))
        ZuTrace("WARNING: IDispatchImplWoTI::~...IDispatchImplWoTI(), DispImpl->RefCount=%d > 0", face->m_nRefCount);
    face->m_pOwner = nullptr;
}

bool CZuIDispatchImplWoTI::IsPropertyDispID(DISPID)
{
    return true;
}

IDispatch* CZuIDispatchImplWoTI::GetIDispatch(bool addRef)
{
    if (!m_pDispImpl) {
        m_pDispImpl = new (std::nothrow) CDispImpl(this);
        if (!m_pDispImpl) AfxThrowMemoryException();
    }
    if (addRef) m_pDispImpl->AddRef();
    return m_pDispImpl;
}

void CZuIDispatchImplWoTI::ToVariant(VARIANT& out, bool addRef)
{
    IDispatch* face = GetIDispatch(addRef);
    VariantClear(&out);
    out.vt = VT_DISPATCH;
    out.pdispVal = face;
}

CZuIDispatchImplWoTI* CZuIDispatchImplWoTI::FromIDispatch(IDispatch* dispatch)
{
    const CDispImpl* face = dynamic_cast<const CDispImpl*>(dispatch);
    return face ? face->m_pOwner : nullptr;
}

void CZuIDispatchImplWoTI::MoveIDispatchTo(CZuIDispatchImplWoTI* other)
{
    if (!other || other == this) return;
    if (other->m_pDispImpl) AfxThrowInvalidArgException(); // the receiver must be a new object
    other->m_pDispImpl = m_pDispImpl;
    if (m_pDispImpl) m_pDispImpl->m_pOwner = other;
    m_pDispImpl = nullptr;
}

// ---- CZuIDispatchImplWoTI::CDispImpl ----

HRESULT CZuIDispatchImplWoTI::CDispImpl::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!m_pOwner) return E_NOINTERFACE;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG CZuIDispatchImplWoTI::CDispImpl::AddRef()
{
    return static_cast<ULONG>(++m_nRefCount);
}

ULONG CZuIDispatchImplWoTI::CDispImpl::Release()
{
    const int32_t count = --m_nRefCount;
    if (count <= 0) {
        if (!m_pOwner)
            delete this;
        else if (m_pOwner->m_dwFlags & flagOwnedByFace)
            delete m_pOwner; // its destructor frees this face
    }
    return static_cast<ULONG>(count);
}

HRESULT CZuIDispatchImplWoTI::CDispImpl::GetTypeInfoCount(UINT* count)
{
    return ZuNoTypeInfoCount(count);
}

HRESULT CZuIDispatchImplWoTI::CDispImpl::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    return ZuNoTypeInfo(index, info);
}

HRESULT CZuIDispatchImplWoTI::CDispImpl::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* dispIds)
{
    if (count && (!names || !dispIds)) return E_INVALIDARG;
    if (!m_pOwner) {
        for (UINT i = 0; i < count; ++i)
            dispIds[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    bool unknown = false;
    for (UINT i = 0; i < count; ++i) {
        DISPID id = DISPID_UNKNOWN;
        try {
            id = m_pOwner->GetDispID(NarrowName(names[i]));
        } catch (const COleException& e) {
            return e.m_sc;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception&) {
            return E_UNEXPECTED;
        }
        dispIds[i] = id;
        if (id == DISPID_UNKNOWN) unknown = true;
    }
    return unknown ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT CZuIDispatchImplWoTI::CDispImpl::CallOwner(DISPID dispId, REFIID riid, LCID lcid, WORD flags,
                                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                                                   UINT* argErr)
{
    const UINT args = params ? params->cArgs : 0;
    const bool property = (flags & (DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const UINT plainArgs = (flags & DISPATCH_PROPERTYGET) ? 0 : 1;
    if (dispId != DISPID_VALUE && property && args > plainArgs && m_pOwner->IsPropertyDispID(dispId)) {
        // The property's value takes the call through its default member.
        VARIANT value;
        VariantInit(&value);
        struct Clear
        {
            VARIANT& v;
            ~Clear() { VariantClear(&v); }
        } clear{value};
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        const HRESULT hr = m_pOwner->Invoke(dispId, DISPATCH_PROPERTYGET, &none, &value, nullptr);
        if (FAILED(hr)) return hr;
        if (value.vt != VT_DISPATCH || !value.pdispVal) return DISP_E_BADPARAMCOUNT;
        return value.pdispVal->Invoke(DISPID_VALUE, riid, lcid, flags, params, result, excepInfo, argErr);
    }
    return m_pOwner->Invoke(dispId, flags, params, result, argErr);
}

HRESULT CZuIDispatchImplWoTI::CDispImpl::Invoke(DISPID dispId, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                                VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    if (!m_pOwner) return DISP_E_MEMBERNOTFOUND;
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    // The caller's reference keeps this face alive through the call, even when the owner goes.
    const bool locked = (m_pOwner->m_dwFlags & flagOwnedByFace) != 0;
    if (locked && !CZuMutex::Disp().Enter("Disp", CZuMutex::DispInterrupter(), 50)) return E_FAIL;
    // An error of the call fills EXCEPINFO and becomes the run's last error text.
    auto report = [excepInfo](const CException& e) {
        const HRESULT status = ZuExceptionToExcepInfo(e, excepInfo);
        if (status == DISP_E_EXCEPTION) {
            if (CString* runError = ZuGetRunErrorText()) {
                const auto* dispatch = dynamic_cast<const COleDispatchException*>(&e);
                *runError = dispatch ? dispatch->m_strDescription : e.GetErrorMessage();
            }
        }
        return status;
    };
    HRESULT hr = S_OK;
    try {
        if (CString* runError = ZuGetRunErrorText()) runError->Empty();
        if (result) VariantInit(result);
        hr = CallOwner(dispId, riid, lcid, flags, params, result, excepInfo, argErr);
    } catch (const CException& e) {
        hr = report(e);
    } catch (const std::bad_alloc&) {
        hr = report(CMemoryException());
    } catch (const std::exception& e) {
        // Not an error of the class library: reported like one, never passed across the face.
        hr = report(CSimpleException(e.what()));
    }
    if (locked) CZuMutex::Disp().Leave("Disp");
    return hr;
}
