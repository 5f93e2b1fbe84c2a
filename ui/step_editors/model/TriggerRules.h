// The operations list and trigger editor's rules without a window: the repeat text and the
// "Activate" choice, the list buttons, moving, enabling and disabling several rows, the row
// images, and the "CZuEngineCUDVarOps" clipboard payload with the paste that keeps only the
// operations that pass their check against the target's variables.
#pragma once

#include "engine/records/UserVariables.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/MSChanges.h"

#include <cstddef>
#include <vector>

// The "Activate" radio group: 0 "Never", 1 "Always", 2 "Exact number of times:".
int32_t ZuTriggerActivateOf(const CString& repeat);
// The repeat text of a choice: "0", "-1", or the count text.
CString ZuTriggerRepeatText(int32_t activate, const CString& count);

// The fields the trigger editor exchanges with its controls.
struct CZuTriggerFields
{
    CString delay = "0";
    CString period = "1000";
    CString count = "1";
    int32_t activate = -1;
};
CZuTriggerFields ZuTriggerLoadFields(const CZuMSActionProcess& action);
void ZuTriggerSaveFields(const CZuTriggerFields& fields, CZuMSActionProcess& action);
// A new choice of the radio group: choosing "Exact number of times:" afresh sets the count to 1.
void ZuTriggerActivateChanged(CZuTriggerFields& fields, int32_t choice);

// The list buttons for a selection of rows (in any order).
struct ZuOpListButtons
{
    bool add = false;
    bool edit = false;
    bool del = false;
    bool copy = false;
    bool paste = false;
    bool up = false;
    bool down = false;
    bool toggle = false;
    bool toggleEnables = false; // the toggle reads "Enable" (some selected operation is disabled)
};
ZuOpListButtons ZuOpListButtonStates(const CZuEngineRecords::CUDVarOps& ops, const std::vector<int32_t>& selected,
                                     bool readOnly, bool pastable);
CString ZuOpToggleCaption(bool enables);

// Up or Down of every selected operation by one place (a block of rows moves together); answers
// the selection afterwards (nothing moves when the first selected row is the first for Up, or
// the last selected row is the last for Down).
std::vector<int32_t> ZuMoveOps(CZuEngineRecords::CUDVarOps& ops, std::vector<int32_t> selected, bool up);
// Marks every selected operation disabled (disable) or enabled.
void ZuSetOpsDisabled(CZuEngineRecords::CUDVarOps& ops, const std::vector<int32_t>& selected, bool disable);

// The image of a row by kind: 0 script, 1 procedure, 2 API call, 3 network API call, 4 Print,
// 5 any other kind.
int32_t ZuOpRowImage(const CZuEngineRecords::CUDVarOp& op);

// The clipboard payload: the operation list by value under its class name. Payloads above the
// limit are not read.
constexpr size_t ZU_OPS_PAYLOAD_MAX = 16u << 20;
std::vector<BYTE> ZuStoreOpsPayload(const CZuEngineRecords::CUDVarOps& ops);
// Reads the operations of a payload; false (ops empty) for a payload that is not an operation
// list, is damaged, too big, or has bytes after the list.
bool ZuLoadOpsPayload(const BYTE* data, size_t size, CZuEngineRecords::CUDVarOps& ops);
// The operations at the selected rows, in row order.
CZuEngineRecords::CUDVarOps ZuCopyOps(const CZuEngineRecords::CUDVarOps& ops, std::vector<int32_t> selected);
// Whether some operation passes its check against the variables.
bool ZuAnyOpPasses(const CZuEngineRecords::CUDVarOps& ops, const CZuEngineRecords::CUDVars& vars);
// Appends the operations that pass their check; answers the rows they got.
std::vector<int32_t> ZuPasteOps(CZuEngineRecords::CUDVarOps& target, const CZuEngineRecords::CUDVarOps& pasted,
                                const CZuEngineRecords::CUDVars& vars);

// After an edit of the working copy's operations or texts made elsewhere (the Operation dialog,
// the formula editor, the variables list): the change records reach the working copy (renames
// in its operations and texts), and every operation that no longer passes its check against the
// variables is disabled, not removed.
void ZuApplyProcessChanges(CZuMSActionProcess& work, const CZuMSChanges& changes,
                           const CZuEngineRecords::CUDVars& vars);

// A process-start block is a Delay block when its period text is "271828" and its repeat text
// "1"; the Delay editor keeps both.
inline constexpr const char* kZuDelayPeriodMark = "271828";
inline constexpr const char* kZuDelayRepeatMark = "1";
bool ZuIsDelayAction(const CZuMSActionProcess& action);
