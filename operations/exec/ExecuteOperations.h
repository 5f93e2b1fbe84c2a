// Executing one operation of a flowchart for one process instance: the common frame (compile on
// first run, again after a failed compile), the X and Y operands, the operators of the kind
// table, indexed assignment into vectors, logical expressions, Remove, Execute Procedure and the
// log text. Print, Execute Script, Execute API Call and Stop are carried out by handlers that
// their subsystem installs.
#pragma once

#include "engine/core/Engine.h"

using CZuUDVarOp = CZuEngineRecords::CUDVarOp;

// Runs the operation; the result of its kind (1 for a disabled operation). Every failure is an
// exception: 62023 with the message, 61230 for a read-only target, value errors unchanged.
int32_t ExecuteOperations(CZuEngine* engine, const CZuSDLCompiledDefs* defs, CZuUDVarOp& op,
                          CZuEngine::CSDLProcessState* instance, int64_t& now, CZuFormatted* logText, int32_t* jumped);

// What a handler of kinds 3 (Print), 5 (Execute Script), 6 (Execute API Call) and 13 (Stop) gets:
// the operands as the frame found them (x null when unused, index -1 without an element, y the
// stored value of a value Y or null) and the event position of the operation.
struct ZuOperationCall
{
    CZuEngine* engine = nullptr;
    const CZuSDLCompiledDefs* defs = nullptr;
    CZuUDVarOp* op = nullptr;
    CZuEngine::CSDLProcessState* instance = nullptr;
    int64_t* now = nullptr;
    CZuFormatted* logText = nullptr;
    CZuDV* x = nullptr;
    int32_t index = -1;
    CZuDV* y = nullptr;
    CZuScriptPos pos;
};
using ZuOperationKindHandler = int32_t (*)(ZuOperationCall& call);
// Installs the handler of kind 3, 5, 6 or 13 (null: none). Without a handler such an operation
// raises 62023 "operation '%s' is not available".
void ZuSetOperationKindHandler(int32_t kind, ZuOperationKindHandler handler);

// The procedure call of kind 4: pushes the return position (the instance's current cell and the
// index of the operation in its block) and the procedure's name, and sets the pending jump to the
// procedure's start cell with operation index 0. The instance model installs it; the default
// sets the pending jump only (m_nNext := cell, m_nNext2 := 0).
using ZuProcedureCallFn = void (*)(CZuEngine* engine, CZuEngine::CSDLProcessState* instance, uint16_t returnCell,
                                   int32_t operationIndex, const CString& procedureName, uint16_t procedureCell);
void ZuSetProcedureCallHook(ZuProcedureCallFn fn);

// The current cell of an instance as the operations read it (m_nState).
inline uint16_t ZuCurrentCell(const CZuEngine::CSDLProcessState& instance)
{
    return instance.m_nState;
}
