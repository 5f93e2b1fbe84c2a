// Identifiers of formulas as operands: the two identifier callbacks that the engine hands to the
// formula evaluator (one over the script's names, one over a given value), the conversion of a
// value into an operand that both share, and the value at a member path with a trailing index.
#pragma once

#include "engine/core/Engine.h"
#include "engine/records/Formula.h"

// The user data that the kernel hands to the evaluator's identifier callback: the engine, the
// compiled document and the process instance (either of the last two may be null).
struct ZuEvalContext
{
    ZuEvalContext(CZuEngine* e, const CZuSDLCompiledDefs* d, CZuEngine::CSDLProcessState* i)
        : engine(e), defs(d), instance(i)
    {
    }
    CZuEngine* engine;
    const CZuSDLCompiledDefs* defs;
    CZuEngine::CSDLProcessState* instance;
};

// Index codes of an identifier.
constexpr int32_t ZU_INDEX_VALUE = -1;
constexpr int32_t ZU_INDEX_LENGTH = -2;
constexpr int32_t ZU_INDEX_PRESENCE = -3;

// The formula value of a value (or of none) for an index code: -3 presence, -1 (or another
// negative code) the value itself, -2 the element count, 0 and up one element. With followAny
// the contents of Any values are followed. A real is split into its floor (values within 1e-9
// below an integer counting as that integer) and the fraction. An index outside the value
// raises DISP_E_BADINDEX.
void ZuDVToFormulaValue(const CZuDV* val, CFormula::Value& out, int32_t index, bool followAny = true);

// The values of an instance's variables (null: the run's values); the instance scheduler
// installs the source through CZuEngine::SetInstanceValuesHook.
CZuEngine::CUDVarVals* ZuGetInstanceValues(CZuEngine* engine, CZuEngine::CSDLProcessState* instance);

// The identifier callback over the script's names; context is a ZuEvalContext. The handle is
// not used.
void ZuResolveVariableOperand(CFormula::Value& result, const char* name, int32_t* slot, const CArrayEx<CString>& path,
                              int32_t index, void* context, int64_t handle = 0);
// The identifier callback over a value (the filtered packet); context is the CZuDV. The name,
// slot and handle are not used: the path starts at the value.
void ZuResolveFieldOperand(CFormula::Value& result, const char* name, int32_t* slot, const CArrayEx<CString>& path,
                           int32_t index, void* context, int64_t handle = 0);

// The type of the engine clock ("getTime").
CZuDTD* ZuGetEngineClockDTD();
// Whether elements of values of the type can be addressed by an index written after a field:
// octet, bit and character strings and object identifiers.
bool ZuIsIndexableDTD(const CZuDTD* dtd);
