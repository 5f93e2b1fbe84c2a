#include "foundation/script/IdentifiedAccessor.h"

#include "platform/Exceptions.h"

#include <new>

namespace {
// Refusals shared by both accessors: arguments, anything but a property get, no result place.
HRESULT CheckPropertyGet(DISPID dispId, WORD flags, const DISPPARAMS* params, const VARIANT* result)
{
    if (params && params->cArgs) return DISP_E_BADPARAMCOUNT;
    if (!(flags & DISPATCH_PROPERTYGET) || !result || dispId < 0) return DISP_E_MEMBERNOTFOUND;
    return S_OK;
}

// A text as VT_BSTR; none (the empty text) is a null BSTR, which scripts see as empty.
void SetText(VARIANT& out, const char* text)
{
    VariantClear(&out);
    out.vt = VT_BSTR;
    if (*text) {
        out.bstrVal = ZuSysAllocString(text);
        if (!out.bstrVal) AfxThrowMemoryException();
    }
}
} // namespace

// ---- CZuIdentifiedAccessor ----

CZuIdentifiedAccessor::CZuIdentifiedAccessor(const CZuIdentified& record)
    : CZuIDispatchImplWoTI(flagOwnedByFace), m_own(record)
{
}

CZuIdentifiedAccessor::CZuIdentifiedAccessor(CZuIdentified* record)
    : CZuIDispatchImplWoTI(flagOwnedByFace), m_pShown(record)
{
}

DISPID CZuIdentifiedAccessor::GetDispID(const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    if (ZuStrICmp(name, "id") == 0) return dispidId;
    if (ZuStrICmp(name, "alias") == 0) return dispidAlias;
    if (ZuStrICmp(name, "description") == 0) return dispidDescription;
    if (ZuStrICmp(name, "docref") == 0) return dispidDocRef;
    return DISPID_UNKNOWN;
}

HRESULT CZuIdentifiedAccessor::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    const HRESULT refused = CheckPropertyGet(dispId, flags, params, result);
    if (FAILED(refused)) return refused;
    const CZuIdentified& shown = Shown();
    switch (dispId) {
    case DISPID_VALUE:
    case dispidId: SetText(*result, shown.GetIdText()); return S_OK;
    case dispidAlias: SetText(*result, shown.GetAliasText()); return S_OK;
    case dispidDescription: SetText(*result, shown.GetDescriptionRaw()); return S_OK;
    case dispidDocRef: {
        CZuDocReferenceAccessor* accessor = new (std::nothrow) CZuDocReferenceAccessor(shown.GetDocRef());
        if (!accessor) AfxThrowMemoryException();
        accessor->ToVariant(*result, true);
        return S_OK;
    }
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

// ---- CZuDocReferenceAccessor ----

CZuDocReferenceAccessor::CZuDocReferenceAccessor(const CZuDocReference& ref)
    : CZuIDispatchImplWoTI(flagOwnedByFace), m_ref(ref)
{
}

DISPID CZuDocReferenceAccessor::GetDispID(const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    if (ZuStrICmp(name, "docname") == 0) return dispidDocName;
    if (ZuStrICmp(name, "chapter") == 0) return dispidChapter;
    return DISPID_UNKNOWN;
}

HRESULT CZuDocReferenceAccessor::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    const HRESULT refused = CheckPropertyGet(dispId, flags, params, result);
    if (FAILED(refused)) return refused;
    switch (dispId) {
    case dispidDocName: SetText(*result, m_ref.GetDocNameText()); return S_OK;
    case dispidChapter: SetText(*result, m_ref.GetChapterText()); return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
    }
}
