// The texts and checks of the variable editors that need no window: a description as stored and
// as listed, the scope column, the name check of OK (own duplicates and included names), the
// warnings of type changes and deletions, and the "warning: " question of the record checks.
#pragma once

#include "engine/records/UserVariables.h"
#include "platform/String.h"

#include <vector>

// The description as stored: each line trimmed of white space, empty lines dropped, the rest
// joined with CR LF.
CString ZuNormalizeVarDescription(const CString& text);
// The description as the list shows it: every CR LF, then every LF, made one blank.
CString ZuVarDescriptionListText(const CString& description);
// "Const" (bit 4), else "Global" (bit 2), else "Instance".
CString ZuVarScopeText(const CZuEngineRecords::CUDVar& var);

// The text the initial-value field holds while the user edits it: the initial value's text form,
// which parses back to the same value (the field shows the display line otherwise, which is no
// input: a character string's shows its length and quotes). Empty without an initial value.
CString ZuVarInitialEditText(const CZuEngineRecords::CUDVar& var);

// The name check of the variable editor's OK: the edited variable (name already set) against
// the set shown by the list (row: its row there, -1 for a new one). Empty when the name may be
// used, else the message to show.
CString ZuCheckEditedVarName(const CZuEngineRecords::CUDVars& shown, int32_t row,
                             const CZuEngineRecords::CUDVar& edited);

// Whether an edit changes the variable's type: one has a type and the other not, or the new
// type does not accept the old one.
bool ZuVarTypeChanged(const CZuEngineRecords::CUDVar& before, const CZuEngineRecords::CUDVar& after);
CString ZuVarTypeChangeWarning(const CString& oldName);

// "variable 'a'" for one name, "variables 'a', ..., 'z'" with the first and the last for more.
CString ZuVarsSubject(const std::vector<CString>& names);
CString ZuVarsDeleteWarning(const std::vector<CString>& names);
CString ZuTextIncludeDeleteWarning(const CString& textFile);

// A check message that begins with "warning: " becomes the question to ask: the prefix removed,
// a full stop added when missing, "\nReturn to editing?" appended; true then. Any other message
// answers false (an error that keeps the dialog open).
bool ZuWarningQuestion(const CString& message, CString& question);

// Replaces the variables of dst by copies of those of src.
void ZuAssignVars(CZuEngineRecords::CUDVars& dst, const CZuEngineRecords::CUDVars& src);

// Sorts the variables by name without regard to case.
void ZuSortVarsByName(CZuEngineRecords::CUDVars& vars);

// The "Definition source" text of a variable: empty for one the document defines; else the
// names of the included flowcharts that define it (includeNames by definition-source index),
// "???" for an index without a name, several joined with ", ".
CString ZuVarDefSourceText(const CZuEngineRecords::CUDVar& var, const CArrayEx<CString>& includeNames);
