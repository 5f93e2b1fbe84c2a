// The meta accessor of values ("zu_") and the accessors it hands out: the sub-value list, one
// sub-value place, the encoding position and a stored range.
#include "datatypes/model/ValueCasts.h"
#include "datatypes/script/ScriptAccessors.h"

#include "datatypes/paths/ValRef.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/ViewText.h"
#include "foundation/script/IdentifiedAccessor.h"
#include "foundation/script/VariantConv.h"

namespace {

UINT ArgCount(const DISPPARAMS* params)
{
    return params ? params->cArgs : 0;
}
const VARIANT& Arg(const DISPPARAMS* params, UINT i)
{
    return params->rgvarg[params->cArgs - 1 - i];
}
bool IsGet(WORD flags)
{
    return (flags & DISPATCH_PROPERTYGET) != 0;
}
bool IsPut(WORD flags)
{
    return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
}
bool IsMethod(WORD flags)
{
    return (flags & DISPATCH_METHOD) != 0;
}

// An optional argument at script position i (absent, or omitted by the script).
const VARIANT* OptArg(const DISPPARAMS* params, UINT i)
{
    if (i >= ArgCount(params)) return nullptr;
    const VARIANT& v = Arg(params, i);
    return ZuIsMissingArg(v) ? nullptr : &v;
}

// The text of a failure of the class library's exception family.
CString ZuErrorText(const CException& e)
{
    if (const auto* d = dynamic_cast<const COleDispatchException*>(&e)) return d->m_strDescription;
    return e.GetErrorMessage();
}

const char* const kC21Names[] = {
    "type",  "encpos",   "subvalues",    "getvalue", "setvalue",  "setvalueex", "setsubvaluepresence",
    "clone", "recreate", "getsubvalidx", "abspath",  "primitive", "autocalc"};

const char* const kSVNames[] = {"id",          "optional", "presentif",   "present",
                                "controlling", "value",    "conditional", "defaultvalue"};

// Sets a sub-value's presence; the message of a failure, or an empty result on success.
BOOL ZuSetPresence(CZuDV* val, int32_t idx, BOOL present, CString& message)
{
    try {
        if (val->_21_SetSubValPresence(idx, present, &message)) return TRUE;
        if (message.IsEmpty()) message = ZuFormat("presence of sub-value %d cannot be changed", idx);
    } catch (const CException& e) {
        message = ZuErrorText(e);
    }
    return FALSE;
}

} // namespace

// Holding a value through its face.

CZuDVFaceHolder::CZuDVFaceHolder(CZuDV* val) : m_pFace(val->GetIDispatch(true)) {}

CZuDVFaceHolder::~CZuDVFaceHolder()
{
    m_pFace->Release();
}

CZuDV* CZuDVFaceHolder::Resolve() const
{
    return dynamic_cast<CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(m_pFace));
}

CZuDV* CZuDVFaceHolder::ResolveOrThrow() const
{
    CZuDV* val = Resolve();
    if (!val) AfxThrowOleException(DISP_E_TYPEMISMATCH);
    return val;
}

// The meta accessor.

DISPID CZuDV::C21::GetDispID(const char* name)
{
    ResolveOrThrow();
    if (!name) return DISPID_UNKNOWN;
    for (DISPID i = 0; i < 13; ++i)
        if (ZuStrICmp(name, kC21Names[i]) == 0) return i + 1;
    return DISPID_UNKNOWN;
}

// Creation flags of "clone" and "recreate": bits 4 to 7 of the argument, low bits 3 (owned by
// the script references).
static DWORD ZuScriptCreationFlags(const VARIANT* arg)
{
    return (arg ? (ZuVariantToUInt(*arg) & 0xF0) : 0) | 3;
}

HRESULT CZuDV::C21::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    CZuDV* val = ResolveOrThrow();
    if (id < 1 || id > 13) return DISP_E_MEMBERNOTFOUND;
    const UINT args = ArgCount(params);
    const bool property = id <= 3 || id >= 11;
    if (property) {
        if (!IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
        if (args || !result) return DISP_E_BADPARAMCOUNT;
        switch (id) {
        case 1: val->GetDTD()->ToVariant(*result, true); break;
        case 2: ZuHandOut(new CZuDV::C21::CEncPosAccessor(val), *result); break;
        case 3: ZuHandOut(new CZuDV::C21::CSVsAccessor(val), *result); break;
        case 11: {
            CZuValPath path;
            CZuDVRef(val, 0).GetAbsPath(path);
            ZuSetVariantStr(path.ToStr(), *result);
            break;
        }
        case 12: ZuSetVariantBool(val->IsPrimitive() != FALSE, *result); break;
        default: ZuSetVariantBool(val->IsAutoCalc() != 0, *result); break;
        }
        return S_OK;
    }
    if (!IsMethod(flags)) return DISP_E_MEMBERNOTFOUND;
    switch (id) {
    case 4: { // getvalue
        if (!result) return DISP_E_MEMBERNOTFOUND;
        if (args > 1) return DISP_E_BADPARAMCOUNT;
        const VARIANT* detailed = OptArg(params, 0);
        CString text;
        if (detailed && ZuVariantToBool(*detailed))
            text = ZuGetViewText(val, TRUE);
        else
            text = val->GetTextEx(FALSE);
        ZuSetVariantStr(text, *result);
        return S_OK;
    }
    case 5:   // setvalue
    case 6: { // setvalueex
        if (args != 1) return DISP_E_BADPARAMCOUNT;
        const CString text = ZuVariantToStr(Arg(params, 0));
        CString message;
        const BOOL ok = val->TryFromStr(text, &message, TRUE);
        if (result) {
            if (id == 5)
                ZuSetVariantBool(ok != FALSE, *result);
            else if (ok)
                result->vt = VT_NULL;
            else
                ZuSetVariantStr(message, *result);
        }
        return S_OK;
    }
    case 7: { // setsubvaluepresence
        if (args != 2) return DISP_E_BADPARAMCOUNT;
        int32_t idx = -1;
        int32_t number = -1;
        if (ZuVariantTryInt(Arg(params, 0), number) && number >= 0)
            idx = number;
        else
            idx = val->GetSubValIdxByName(ZuVariantToStr(Arg(params, 0)));
        if (idx < 0) return DISP_E_MEMBERNOTFOUND;
        const BOOL present = ZuVariantToBool(Arg(params, 1)) != VARIANT_FALSE;
        CString message;
        const BOOL ok = ZuSetPresence(val, idx, present, message);
        if (!ok)
            ZuTrace("WARNING: DV::C21::Invoke(), _21_SetSubValPresence() failed, errMsg=%s",
                    static_cast<const char*>(message));
        if (result) {
            if (ok)
                result->vt = VT_NULL;
            else
                ZuSetVariantStr(message, *result);
        }
        return S_OK;
    }
    case 8:   // clone
    case 9: { // recreate
        if (id == 8 && !result) return DISP_E_MEMBERNOTFOUND;
        if (args > 2) return DISP_E_BADPARAMCOUNT;
        const DWORD creation = ZuScriptCreationFlags(OptArg(params, 0));
        const VARIANT* copyArg = OptArg(params, 1);
        const DWORD copy = copyArg ? ZuVariantToUInt(*copyArg) : 0;
        if (id == 9) return Recreate(val, creation, copy);
        ZuHandOutValue(val->Clone(creation, copy), *result);
        return S_OK;
    }
    default: { // getsubvalidx
        if (!result) return DISP_E_MEMBERNOTFOUND;
        if (args != 1) return DISP_E_BADPARAMCOUNT;
        ZuSetVariantInt(val->GetSubValIdxByName(ZuVariantToStr(Arg(params, 0))), *result);
        return S_OK;
    }
    }
}

// A value that only its script references own is replaced by its clone: the script face moves to
// the clone and the old value goes. A value that a tree, a variable or a table holds stays in
// place (its holder keeps a valid pointer) and takes the clone's content instead.
HRESULT CZuDV::C21::Recreate(CZuDV* val, DWORD creationFlags, DWORD copyFlags)
{
    std::unique_ptr<CZuDV> clone(val->Clone(creationFlags, copyFlags));
    const bool ownedByScript = (val->GetDispFlags() & flagOwnedByFace) != 0 && !val->GetParent();
    if (ownedByScript) {
        val->MoveIDispatchTo(clone.release());
        delete val;
        return S_OK;
    }
    // Constants (named values, shared values) keep their content.
    if (val->GetFlags() & ZU_DV_READONLY) throw CZuExceptionDV(val, ZU_ERR_READ_ONLY);
    val->CopyFrom(clone.get(), copyFlags);
    return S_OK;
}

// The sub-value list.

DISPID CZuDV::C21::CSVsAccessor::GetDispID(const char* name)
{
    CZuDV* val = Resolve();
    if (!val || !name) return DISPID_UNKNOWN;
    const DISPID id = CZuArrayAccessorBase::GetDispID(name);
    if (id >= 0) return id;
    const int32_t idx = val->GetSubValIdxByName(name);
    return idx >= 0 ? dispidFirstElement + idx : DISPID_UNKNOWN;
}

HRESULT CZuDV::C21::CSVsAccessor::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    ResolveOrThrow();
    return CZuArrayAccessorBase::Invoke(id, flags, params, result, argErr);
}

int32_t CZuDV::C21::CSVsAccessor::GetSize()
{
    return ResolveOrThrow()->GetSubValCount();
}

void CZuDV::C21::CSVsAccessor::GetItem(VARIANT& result, int32_t index)
{
    CZuDV* val = ResolveOrThrow();
    if (index < 0 || index >= val->GetSubValCount()) AfxThrowOleException(DISP_E_BADINDEX);
    ZuHandOut(new CZuDV::C21::CSVAccessor(val, index), result);
}

// One sub-value place.

DISPID CZuDV::C21::CSVAccessor::GetDispID(const char* name)
{
    if (!Resolve() || !name) return DISPID_UNKNOWN;
    for (DISPID i = 0; i < 8; ++i)
        if (ZuStrICmp(name, kSVNames[i]) == 0) return i + 1;
    return DISPID_UNKNOWN;
}

HRESULT CZuDV::C21::CSVAccessor::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    CZuDV* val = ResolveOrThrow();
    if (id < 1 || id > 8) return DISP_E_MEMBERNOTFOUND;
    if (m_nIdx >= val->GetSubValCount()) return DISP_E_BADINDEX;
    const UINT args = ArgCount(params);
    if (id == 4 && IsPut(flags)) {
        if (args != 1) return DISP_E_BADPARAMCOUNT;
        const BOOL present = ZuVariantToBool(params->rgvarg[0]) != VARIANT_FALSE;
        CString message;
        if (!ZuSetPresence(val, m_nIdx, present, message))
            ZuTrace("WARNING: DV::C21::CSVAccessor::Invoke(), _21_SetSubValPresence() failed, errMsg=%s",
                    static_cast<const char*>(message));
        return S_OK;
    }
    if (!IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
    if (args || !result) return DISP_E_BADPARAMCOUNT;
    switch (id) {
    case 1: {
        CZuIdentified ident(val->GetSubValName(m_nIdx, FALSE), CString(), CString(), CZuDocReference());
        if (const auto* m = ZuAsMemberedDV(val)) {
            const CZuDTDMembered* dtd = m->GetMemberedDTD();
            if (!val->HoldsRawData() && m_nIdx < dtd->GetMbrCount()) ident = dtd->GetMbr(m_nIdx).ident;
        }
        ZuHandOut(new CZuIdentifiedAccessor(ident), *result);
        break;
    }
    case 2: ZuSetVariantBool(val->IsSubValOptional(m_nIdx) != FALSE, *result); break;
    case 3: ZuSetVariantStr(val->GetSubValPresenceCond(m_nIdx), *result); break;
    case 4: ZuSetVariantBool(val->GetSubValAt(m_nIdx) != nullptr, *result); break;
    case 5: ZuSetVariantBool(val->IsSubValControlling(m_nIdx) != FALSE, *result); break;
    case 6: ZuValToDispVariant(val->GetSubValAt(m_nIdx), *result); break;
    case 7: ZuSetVariantBool(val->IsSubValConditional(m_nIdx) != FALSE, *result); break;
    default: {
        CZuDV* def = val->GetSubValDefault(m_nIdx);
        if (def)
            def->ToVariant(*result, true);
        else
            result->vt = VT_NULL;
        break;
    }
    }
    return S_OK;
}

// The encoding position.

DISPID CZuDV::C21::CEncPosAccessor::GetDispID(const char* name)
{
    if (!Resolve() || !name) return DISPID_UNKNOWN;
    return ZuStrICmp(name, "valpos") == 0 ? 1 : DISPID_UNKNOWN;
}

HRESULT CZuDV::C21::CEncPosAccessor::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    CZuDV* val = ResolveOrThrow();
    if (id != 1 || !IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
    if (ArgCount(params) || !result) return DISP_E_BADPARAMCOUNT;
    const CZuEncRange& r = val->GetEncPos().valuePos;
    CZuRangeSize range(r.kind, static_cast<uint32_t>(r.first), static_cast<uint32_t>(r.last));
    ZuHandOut(new CZuRangeAccessorStoring(range), *result);
    return S_OK;
}

// A stored range.

DISPID CZuRangeAccessorStoring::GetDispID(const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    if (ZuStrICmp(name, "min") == 0) return 1;
    if (ZuStrICmp(name, "max") == 0) return 2;
    return DISPID_UNKNOWN;
}

HRESULT CZuRangeAccessorStoring::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if (id != 1 && id != 2) return DISP_E_MEMBERNOTFOUND;
    uint32_t& bound = id == 1 ? m_range.min : m_range.max;
    const UINT args = ArgCount(params);
    if (IsGet(flags) && result) {
        if (args) return DISP_E_BADPARAMCOUNT;
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = static_cast<int32_t>(bound);
        return S_OK;
    }
    if (!IsPut(flags)) return DISP_E_MEMBERNOTFOUND;
    if (args != 1) return DISP_E_BADPARAMCOUNT;
    bound = static_cast<uint32_t>(ZuVariantToInt(params->rgvarg[0]));
    return S_OK;
}
