// Script face of type descriptors: members and alternatives by name, the serial number as the
// default member, the meta accessor "zu_" and the list of enumerable values.
#include "datatypes/script/ScriptAccessors.h"

#include "foundation/script/IdentifiedAccessor.h"
#include "foundation/script/VariantConv.h"

namespace {

UINT ArgCount(const DISPPARAMS* params)
{
    return params ? params->cArgs : 0;
}

// The argument at script position i.
const VARIANT& Arg(const DISPPARAMS* params, UINT i)
{
    return params->rgvarg[params->cArgs - 1 - i];
}

bool IsGet(WORD flags)
{
    return (flags & DISPATCH_PROPERTYGET) != 0;
}

// The values a script can enumerate for a type: the single values of its last constraint set
// when that set has any, else its named values, else true and false for Booleans.
const CZuDCSingleVal* ZuLastSingleVals(const CZuDTD* dtd)
{
    const int32_t n = dtd->GetCount();
    if (n <= 0) return nullptr;
    CZuDC* last = dtd->GetAt(n - 1);
    CZuDCSingleVal* sv = last ? last->AsSingleVal() : nullptr;
    return sv && sv->HasSingleVals() ? sv : nullptr;
}

} // namespace

int32_t ZuGetEnumValCount(const CZuDTD* dtd)
{
    if (const CZuDCSingleVal* sv = ZuLastSingleVals(dtd)) return sv->GetValCount();
    if (dtd->GetNamedValCount() > 0) return dtd->GetNamedValCount();
    return dtd->AsBoolean() ? 2 : 0;
}

CZuDV* ZuGetEnumVal(const CZuDTD* dtd, int32_t idx, const CZuIdentified** ident)
{
    if (ident) *ident = nullptr;
    if (idx < 0) return nullptr;
    if (const CZuDCSingleVal* sv = ZuLastSingleVals(dtd)) {
        if (idx >= sv->GetValCount()) return nullptr;
        CZuDV* v = sv->GetValAt(idx);
        if (ident) {
            const CZuDTD::CNamedVal* named = nullptr;
            try {
                named = dtd->FindNamedVal(v);
            } catch (const CException&) {
            }
            if (named) *ident = &named->ident;
        }
        return v;
    }
    if (dtd->GetNamedValCount() > 0) {
        if (idx >= dtd->GetNamedValCount()) return nullptr;
        if (ident) *ident = &dtd->GetNamedVal(idx).ident;
        return dtd->GetNamedVal(idx).GetVal();
    }
    if (dtd->AsBoolean() && idx < 2) return idx == 0 ? CZuDVBoolean::SharedTrue() : CZuDVBoolean::SharedFalse();
    return nullptr;
}

void ZuHandOut(CZuIDispatchImplWoTI* accessor, VARIANT& result)
{
    accessor->ToVariant(result, true);
}

void ZuHandOutValue(std::unique_ptr<CZuDV> val, VARIANT& result)
{
    val.release()->ToVariant(result, true); // the face owns the value from here
}

// Descriptors.

DISPID ZuDTDGetDispID(CZuDTD* dtd, const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    if (const CZuDTDAny* any = dtd->AsAny()) {
        const std::vector<CZuDTD*>& alts = any->GetRegisteredDTDs();
        for (size_t i = 0; i < alts.size(); ++i)
            if (alts[i] && ZuStrICmp(alts[i]->GetKindName(), name) == 0)
                return ZuScriptDispIds::firstTypeMember + static_cast<DISPID>(i);
    } else if (const CZuDTDMembered* m = dtd->AsMembered()) {
        const int32_t idx = m->GetMbrIdxByName(name);
        if (idx >= 0) return ZuScriptDispIds::firstTypeMember + idx;
    }
    if (ZuStrICmp(name, "zu_") == 0) return ZuScriptDispIds::zu;
    return DISPID_UNKNOWN;
}

HRESULT ZuDTDInvoke(CZuDTD* dtd, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    const UINT args = ArgCount(params);
    if (id == DISPID_VALUE) {
        if (!IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
        if (!result) return DISP_E_BADPARAMCOUNT;
        if (args == 0) {
            ZuSetVariantInt(dtd->GetSerialNo(), *result);
            return S_OK;
        }
        const CZuDTDArray* arr = dtd->AsArray();
        if (args == 1 && arr) {
            arr->GetElementDTD()->ToVariant(*result, true);
            return S_OK;
        }
        return DISP_E_BADPARAMCOUNT;
    }
    if (id == ZuScriptDispIds::zu) {
        if (!IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
        if (args || !result) return DISP_E_BADPARAMCOUNT;
        ZuHandOut(new CZuDTD::C21(dtd), *result);
        return S_OK;
    }
    const int32_t i = id - ZuScriptDispIds::firstTypeMember;
    CZuDTD* sub = nullptr;
    if (const CZuDTDAny* any = dtd->AsAny()) {
        const std::vector<CZuDTD*>& alts = any->GetRegisteredDTDs();
        if (i >= 0 && static_cast<size_t>(i) < alts.size()) sub = alts[static_cast<size_t>(i)];
    } else if (const CZuDTDMembered* m = dtd->AsMembered()) {
        if (i >= 0 && i < m->GetMbrCount()) sub = m->GetMbr(i).pDTD;
    }
    if (!sub || !IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
    if (args) return DISP_E_BADPARAMCOUNT;
    if (!result) return DISP_E_MEMBERNOTFOUND;
    sub->ToVariant(*result, true);
    return S_OK;
}

// The meta accessor of a descriptor.

DISPID CZuDTD::C21::GetDispID(const char* name)
{
    static const char* const kNames[] = {
        "id", "uid", "primitive", "specvalues", "fixed", "create", "aresubvalsmutuallyexclusive"};
    if (!name) return DISPID_UNKNOWN;
    for (DISPID i = 0; i < 7; ++i)
        if (ZuStrICmp(name, kNames[i]) == 0) return i + 1;
    return DISPID_UNKNOWN;
}

HRESULT CZuDTD::C21::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    const UINT args = ArgCount(params);
    if (id < 1 || id > 7) return DISP_E_MEMBERNOTFOUND;
    if (id == 6) {
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (args > 1 || !result) return DISP_E_BADPARAMCOUNT;
        DWORD creation = 3;
        if (args == 1 && !ZuIsMissingArg(Arg(params, 0))) creation |= ZuVariantToUInt(Arg(params, 0)) & 0xF0;
        ZuHandOutValue(m_pDTD->CreateDV(creation, nullptr, -1), *result);
        return S_OK;
    }
    if (!IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
    if (args || !result) return DISP_E_BADPARAMCOUNT;
    switch (id) {
    case 1: ZuSetVariantStr(m_pDTD->GetKindName(), *result); break;
    case 2: ZuSetVariantInt(m_pDTD->GetSerialNo(), *result); break;
    case 3: ZuSetVariantBool(m_pDTD->IsPrimitive() != FALSE, *result); break;
    case 4: ZuHandOut(new CZuDTD::CSVsAccessor(m_pDTD), *result); break;
    case 5: ZuSetVariantBool(m_pDTD->IsEnumerated() != FALSE, *result); break;
    default: ZuSetVariantBool(m_pDTD->AreSubValsMutuallyExclusive() != FALSE, *result); break;
    }
    return S_OK;
}

// The list of enumerable values.

int32_t CZuDTD::CSVsAccessor::GetSize()
{
    return ZuGetEnumValCount(m_pDTD);
}

void CZuDTD::CSVsAccessor::GetItem(VARIANT& result, int32_t index)
{
    if (index < 0 || index >= GetSize()) AfxThrowOleException(DISP_E_BADINDEX);
    const CZuIdentified* ident = nullptr;
    CZuDV* val = ZuGetEnumVal(m_pDTD, index, &ident);
    ZuHandOut(new CZuDTD::CSVAccessor(val, ident), result);
}

DISPID CZuDTD::CSVAccessor::GetDispID(const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    if (ZuStrICmp(name, "id") == 0) return 1;
    if (ZuStrICmp(name, "value") == 0) return 2;
    return DISPID_UNKNOWN;
}

HRESULT CZuDTD::CSVAccessor::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if ((id != 1 && id != 2) || !IsGet(flags)) return DISP_E_MEMBERNOTFOUND;
    if (ArgCount(params) || !result) return DISP_E_BADPARAMCOUNT;
    if (id == 1) {
        ZuHandOut(new CZuIdentifiedAccessor(m_pIdent ? *m_pIdent : CZuIdentified()), *result);
    } else if (m_pVal) {
        m_pVal->ToVariant(*result, true);
    } else {
        result->vt = VT_NULL;
    }
    return S_OK;
}
