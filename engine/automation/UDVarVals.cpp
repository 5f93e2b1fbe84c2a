#include "engine/automation/UDVarVals.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "foundation/errors/ExceptionEx.h"

namespace {
// Growth step of the value array.
constexpr int64_t kGrowBy = 16;
} // namespace

CZuEngineRecords::CUDVarVals::CUDVarVals(const CUDVars* vars)
    : CZuIDispatchImplWoTI(flagFaceOutlivesObject), m_pVars(vars)
{
    m_values.SetSize(GetCount(), kGrowBy);
}

CZuEngineRecords::CUDVarVals::CUDVarVals(const CZuSDLCompiledDefs* compiled)
    : CZuIDispatchImplWoTI(flagFaceOutlivesObject), m_pCompiled(compiled ? &compiled->vars : nullptr)
{
    m_values.SetSize(GetCount(), kGrowBy);
}

CZuEngineRecords::CUDVarVals::~CUDVarVals() = default;

const CZuEngineRecords::CUDVars* CZuEngineRecords::CUDVarVals::GetVars() const
{
    return m_pVars ? m_pVars : m_pCompiled;
}

int32_t CZuEngineRecords::CUDVarVals::GetCount() const
{
    const CUDVars* vars = GetVars();
    return vars ? vars->GetCount() : 0;
}

DISPID CZuEngineRecords::CUDVarVals::GetDispID(const char* name)
{
    const CUDVars* vars = GetVars();
    if (!vars || !name) return DISPID_UNKNOWN;
    const int32_t i = vars->Find(name);
    return i < 0 ? DISPID_UNKNOWN : i + 1;
}

HRESULT CZuEngineRecords::CUDVarVals::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if (dispId < 1 || dispId > GetCount()) return DISP_E_MEMBERNOTFOUND;
    const UINT argc = params ? params->cArgs : 0;
    if ((flags & DISPATCH_PROPERTYGET) && result) {
        if (argc != 0) return DISP_E_BADPARAMCOUNT;
        GetValue(dispId - 1)->ToVariant(*result, true);
        return S_OK;
    }
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (argc != 1) return DISP_E_BADPARAMCOUNT;
        GetValue(dispId - 1)->SetFromVariant(params->rgvarg[0]);
        return S_OK;
    }
    // A property get without a result slot.
    if (flags & DISPATCH_PROPERTYGET) return DISP_E_BADPARAMCOUNT;
    return DISP_E_MEMBERNOTFOUND;
}

CZuDV* CZuEngineRecords::CUDVarVals::PeekValue(int32_t position) const
{
    if (position < 0 || position >= m_values.GetSize()) return nullptr;
    return m_values[position].get();
}

CZuDV* CZuEngineRecords::CUDVarVals::GetValue(int32_t position)
{
    if (position < 0 || position >= GetCount()) return nullptr;
    // The set may have grown since the accessor was made.
    if (position >= m_values.GetSize()) m_values.SetSize(GetCount(), kGrowBy);
    if (CZuDV* made = m_values[position].get()) return made;
    const CUDVar& var = GetVars()->GetAt(position);
    CZuDTD* dtd = var.GetDTD();
    if (!dtd) {
        const CString text = "variable '" + var.GetName() + "' has no type: its field type cannot be found";
        AfxThrowOleDispatchException(0, text.GetString());
    }
    std::unique_ptr<CZuDV> val =
        dtd->CreateDV((var.m_dwFlags & CUDVar::flagReadOnly) ? ZU_DV_READONLY : 0, nullptr, -1);
    if (var.m_pVal) val->Assign(var.m_pVal.get());
    m_values[position] = std::move(val);
    return m_values[position].get();
}

CZuDV* CZuEngineRecords::CUDVarVals::GetValueByName(const char* name)
{
    const CUDVars* vars = GetVars();
    if (!vars || !name) return nullptr;
    const int32_t i = vars->Find(name);
    return i < 0 ? nullptr : GetValue(i);
}

void CZuEngineRecords::CUDVarVals::Reset()
{
    for (int64_t i = 0; i < m_values.GetSize(); ++i)
        m_values[i].reset();
}
