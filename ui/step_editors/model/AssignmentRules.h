// The rules of the assignment editor that need no window: the variables its combo offers, the
// variable a record takes when it has none or lost its own, the formula as shown and the one
// cleared on opening, the renames of the variables dialog applied to the record, the tooltips
// of the two faces and the outcome of the record check at OK.
#pragma once

#include "engine/records/UserVariables.h"
#include "flowchart/model/MSChanges.h"

#include <vector>

// The variables in name order (case-insensitive), as the combo lists them.
CZuEngineRecords::CUDVars ZuSortedVarsView(const CZuEngineRecords::CUDVars& vars);
// The positions in the list that the combo offers: all, except constants on the Receive face
// for records that are not comparisons.
std::vector<int32_t> ZuAssVariableChoices(const CZuEngineRecords::CUDVars& list, bool receiveFace, bool comparison);
// The name of the first variable that is not a constant; empty when there is none.
CString ZuFirstNonConstVar(const CZuEngineRecords::CUDVars& list);

// On loading: with a formula possible, a formula that is exactly "Packet_field" is cleared;
// without, the formula is cleared. Answers the field text: the formula with every
// "Packet_field" (any case) replaced by the path text, else the path text.
CString ZuAssLoadFieldText(CZuEngineRecords::CUDVarAss& record, bool formulaPossible, const CString& pathText);

// After the variables dialog: the renames are applied to the record (editedOrDeleted), and a
// record whose variable is not in the list takes the first variable that is not a constant.
void ZuAssAfterVariablesList(CZuEngineRecords::CUDVarAss& record, const CZuMSChanges& renames, bool editedOrDeleted,
                             const CZuEngineRecords::CUDVars& list);

// The tooltips of 1034 to 1037 on the Send or Receive face; empty for others.
CString ZuAssToolTip(int32_t id, bool sendFace);

// The check of OK: accepted, a warning to ask as a question, or an error.
enum class ZuAssCheckOutcome
{
    accept,
    askWarning,
    error
};
ZuAssCheckOutcome ZuAssCheckOutcomeOf(const CString& message, CString& text);
