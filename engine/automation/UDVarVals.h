// CZuEngine::CUDVarVals: the run-time values of one set of user variables, as scripts see them.
// Identifier i (1..count) is the variable at position i - 1 of the set; every identifier is a
// property. A value is made the first time it is needed (from the variable's type and initial
// value) and kept until the accessor is reset or destroyed.
#pragma once

#include "engine/records/CompiledRecords.h"
#include "foundation/script/DispatchImpl.h"

#include <memory>

class CZuEngineRecords::CUDVarVals : public CZuIDispatchImplWoTI
{
public:
    // Serves the engine's variable set, or the variable list of a compiled flowchart; neither
    // is owned.
    explicit CUDVarVals(const CUDVars* vars);
    explicit CUDVarVals(const CZuSDLCompiledDefs* compiled);
    CUDVarVals(const CUDVarVals&) = delete;
    CUDVarVals& operator=(const CUDVarVals&) = delete;
    ~CUDVarVals() override;

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    bool IsPropertyDispID(DISPID) override { return true; }

    // The served set (null when it has none).
    const CUDVars* GetVars() const;
    int32_t GetCount() const;
    // The value of the variable at the position, made on first use; null for a position outside
    // the set. Raises when the variable's type cannot be found.
    CZuDV* GetValue(int32_t position);
    // The value of the variable of that name (script-identifier comparison), or null.
    CZuDV* GetValueByName(const char* name);
    // The value already made at the position, or null (nothing is made).
    CZuDV* PeekValue(int32_t position) const;
    // Forgets every value made; the next use makes it again.
    void Reset();

private:
    const CUDVars* m_pCompiled = nullptr; // the compiled set's list
    const CUDVars* m_pVars = nullptr;
    CArrayEx<std::unique_ptr<CZuDV>> m_values;
};
