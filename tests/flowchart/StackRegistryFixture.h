// The fixture of the flowchart tests that run on the engine's test stack (its registry is the
// current one for the test, and the kernel's step seams are reset afterwards), and the records
// they build: variables, operations, assignments of 'TCP/IP Control' fields.
#pragma once

#include "../engine/EngineTestStack.h"
#include "engine/step/StepSeams.h"
#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"

#include <gtest/gtest.h>

class CStackRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldRegistry = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    }
    void TearDown() override
    {
        ZuResetStepSeams();
        ZuSetCurrentRegistry(m_oldRegistry);
    }
    CZuDataTypeRegistry* m_oldRegistry = nullptr;
};

namespace flowtest {

inline CZuEngine::CUDVar Var(const char* name, CZuDTD* dtd, DWORD flags = 0, std::unique_ptr<CZuDV> init = nullptr)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    v.m_dwFlags = flags;
    if (init) v.SetValue(std::move(init));
    return v;
}

inline CZuEngine::CUDVarOp Op(int32_t kind, const char* x, const char* y = "")
{
    CZuEngine::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

inline CZuDTD* Primitive(int code)
{
    return CZuIPControlTypes::Get().GetPrimitive(code);
}

// An assignment between a variable and a field of a 'TCP/IP Control' PDU type.
inline CZuEngine::CUDVarAss Ass(const char* var, CZuDTD* pduType, const char* field)
{
    CZuEngine::CUDVarAss a;
    a.m_strVarName = var;
    a.m_pduType = CZuGnrlzdPDUType(enginetest::Stack().control, pduType);
    a.m_path.AddStep(field);
    return a;
}

} // namespace flowtest
