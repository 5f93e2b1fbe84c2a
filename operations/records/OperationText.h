// The operand rules of operations (which operands each kind takes, uses and stores to), their
// one-line texts and kind labels, and the upgrade of older operation lists that adds the
// receive-side constraint check beside the send-side one. The rules are pure functions of the
// record; a kind outside the table answers false everywhere.
#pragma once

#include "engine/records/UserVariables.h"

using CZuUDVarOp = CZuEngineRecords::CUDVarOp;

// Whether the template text of the kind names the part ("X", "Y"); false outside the table.
bool ZuOpTemplateHas(int32_t kind, const char* part);
bool ZuOpIsExecuteProcedure(const CZuUDVarOp& op);
bool ZuOpHasXOrProcedure(const CZuUDVarOp& op);
bool ZuOpHasXOperand(const CZuUDVarOp& op);
bool ZuOpHasYOperand(const CZuUDVarOp& op);
bool ZuOpNeedsYFormula(const CZuUDVarOp& op);
bool ZuOpUsesX(const CZuUDVarOp& op);
bool ZuOpUsesY(const CZuUDVarOp& op);
bool ZuOpHasValueY(const CZuUDVarOp& op);
bool ZuOpStoresToX(const CZuUDVarOp& op);
// The one-line text: with withArgs the argument texts take the place of "<Args>" (else it
// stays for the executor); spaceBeforeArgs writes " (" before them; checkBrackets passes the Y
// and argument texts through the bracket check first.
CString ZuOpGetText(const CZuUDVarOp& op, bool withArgs, bool spaceBeforeArgs, bool checkBrackets);
// The label under which the editors list a kind (empty for a kind outside the table).
CString ZuOpGetKindLabel(int32_t kind);
// After loading an older list: a copy of the first Assign to the send-side "Check constraints"
// setting, aimed at the receive-side one, right after it, unless one assigns that already.
void ZuAddReceiveSideCheckConstraints(CZuEngineRecords::CUDVarOps& ops);
