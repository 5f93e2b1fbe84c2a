// The blocks through which a flowchart handles time and runs operations, as the instance step
// carries them out: Start Timer, Stop Timer, Timeout, Trigger (with its plain Delay form) and
// Operations, and the operation lists that resume after a procedure call.
//
// What they keep in an instance (CZuEngine::CSDLProcessState):
// - current cell: m_nState (the block functions move the instance by setting it);
// - timers: m_pairs, entries {timer index, due time in engine-clock microseconds}; the run's
//   global timers are CZuEngine::GetGlobalTimers();
// - trigger slots: next firing time in m_values64[t] (-1 not armed), remaining repeat count in
//   m_onProcess1[t] (-1 not set), t the trigger's index; flag 0x1 of m_dwFlags: a slot is armed;
// - resume index: m_nIndex, the operation of the current block being executed (-1 none).
#pragma once

#include "engine/core/Engine.h"

#include <climits>

using CZuProcessState = CZuEngine::CSDLProcessState;

// The outcome of one block for the instance step.
struct ZuBlockStep
{
    int64_t now = 0;                     // engine clock, microseconds
    int64_t deadline = INT64_MAX;        // lowered to the earliest due time seen
    DWORD result = 0;                    // step result bits (4: waits for a timer or trigger)
    bool taken = false;                  // the block was taken: the instance moved onto it
    CZuProcessState* instance = nullptr; // who went on: the instance, or one created by a null instance
    bool started = false;                // an instance was created
    bool jumped = false;                 // an operation set a pending jump (procedure call)
    bool stopped = false;                // the engine's stop flag was set by an operation: end the step
};

// What the blocks need of the instance model and the operations subsystem; each has a default.
struct ZuTimerBlockHooks
{
    // A step event (kinds 5, 6, 7, 9, 17). Default: a log event at verbosity 1, 2, 5 or above 8.
    void (*logText)(CZuEngine& engine, DWORD kind, const CZuScriptPos& pos, const CString& text) = nullptr;
    // A new instance as a copy of the null instance, which goes on in its place. Default: none
    // (the null instance goes on itself).
    CZuProcessState* (*createInstance)(CZuEngine& engine, CZuProcessState& nullInstance) = nullptr;
    // One operation of a list (the statement executor). Default: the installed executor.
    int32_t (*executeStatement)(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuEngine::CUDVarOp& op,
                                CZuProcessState& instance, int64_t& now, int32_t& jumped) = nullptr;
    // A trigger formula as an integer of [min, max], multiplied by scale; "invalid value %s used
    // for %s" otherwise. Default: evaluated over the instance's variables.
    int64_t (*evalBoundedInt)(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance,
                              const CFormula& formula, int64_t min, int64_t max, int64_t scale,
                              const char* what) = nullptr;
    // Compiles the three formulas of a trigger; the error text (installed by the operations).
    CString (*compileStartFormulas)(CZuSDLCompiledOnProcess& trigger, const CZuEngine::CUDVars& vars) = nullptr;
    // Bulk mode: every instance of the timer queue back to the timer-state list.
    void (*requeueTimers)(CZuEngine& engine) = nullptr;
};
ZuTimerBlockHooks& ZuGetTimerBlockHooks();

// Start Timer (cell kind 4): (re)starts the cell's timer at now + duration; taken.
void ZuStartTimerBlock(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                       ZuBlockStep& step);
// Stop Timer (5): removes the timer's entries; taken.
void ZuStopTimerBlock(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                      ZuBlockStep& step);
// Timeout (18): taken when the timer (the instance's, then the global one) has expired.
void ZuTimeoutBlock(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                    ZuBlockStep& step);
// Trigger (21), also in its Delay form: arms, fires and runs the trigger's operations.
// resumeIndex is the operation to resume after (-1: not in the middle of the list).
void ZuTriggerBlock(CZuEngine& engine, CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                    int32_t resumeIndex, ZuBlockStep& step);
// Operations (38): moves onto the cell and runs the list from after resumeIndex.
void ZuOperationsBlock(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance, uint16_t cell,
                       CZuEngine::CUDVarOps& ops, int32_t resumeIndex, ZuBlockStep& step);
// Runs the operations after resumeIndex, keeping the resume index in the instance; stops at a
// procedure call (step.jumped) or the engine's stop flag (step.stopped).
void ZuRunOperationList(CZuEngine& engine, const CZuSDLCompiledDefs& defs, CZuProcessState& instance,
                        CZuEngine::CUDVarOps& ops, int32_t resumeIndex, ZuBlockStep& step);
// The text of a Delay that expired: the cell's text, or the initial delay and " ms", then " expired".
CString ZuDelayText(const CZuSDLCompiledCell& cell, const CZuSDLCompiledOnProcess& trigger);
