// The operation editor's rules without a window: which kinds its Type list offers and how they
// read, what each kind shows, the exchange between an operation record and the editor's fields,
// the argument rows of Print, script and API calls (enumerated API arguments shown by their
// display text and stored in their script form), the argument commands, the API function
// change, the default print format and the "Element..." rule.
#pragma once

#include "engine/functions/FunRegistry.h"
#include "engine/records/UserVariables.h"

#include <vector>

// The X text that stands for an API call's result left unstored.
inline constexpr const char* kZuDoNotStoreResult = "Do NOT store result";

// Control ids of the operation editor (template 373) that the rules name.
enum : int
{
    kZuOpIdType = 1047,
    kZuOpIdXLabel = 1040,
    kZuOpIdX = 1043,
    kZuOpIdElement = 1141,
    kZuOpIdYLabel = 1041,
    kZuOpIdY = 1046,
    kZuOpIdApi = 1048,
    kZuOpIdFormula = 1039,
    kZuOpIdBrowse = 2426,
    kZuOpIdArgsLabel = 1045,
    kZuOpIdArgs = 1092,
    kZuOpIdArgAdd = 1028,
    kZuOpIdArgEdit = 1044,
    kZuOpIdArgDelete = 1042,
    kZuOpIdArgUp = 1054,
    kZuOpIdArgDown = 1055,
    kZuOpIdInColumn = 1075,
    kZuOpIdDuplicateLabel = 1130,
    kZuOpIdReport = 1076,
    kZuOpIdWatch = 1077,
    kZuOpIdFormatOn = 1134,
    kZuOpIdFormat = 1133,
    kZuOpIdFormats = 1056,
    kZuOpIdApiHelp = 1124,
    kZuOpIdWatchNote = 1125,
    kZuOpIdCellCombo = 1142,
    kZuOpIdCellEdit = 1143,
    kZuOpIdVariables = 1037,
};

// What a kind has, read from its syntax (all false outside the table).
struct ZuOpKindTraits
{
    bool hasX = false;          // names a target or compared value
    bool xOptional = false;     // calls whose result may stay unstored (5, 6)
    bool xMandatory = false;    // has X and is not a call
    bool hasY = false;          // has a value formula
    bool secondField = false;   // Y, the script path, the API name, the stop code or the expression
    bool formulaButton = false; // the second field is a formula (Y, 13, 14)
    bool hasArgs = false;       // Print and the calls (3, 5, 6)
};
ZuOpKindTraits ZuOpKindTraitsOf(int32_t kind);
// Decisions compare (7 to 12, 14); every other kind of the table acts.
bool ZuOpIsDecisionKind(int32_t kind);
// A kind's text in the Type list: its syntax when that names both X and Y, else its name.
CString ZuOpTypeListText(int32_t kind);
// The kinds the Type list offers, in order: the operation class 0 to 4, 6, 13 and 15, the decision
// class 7 to 12 and 14. An edited Execute Script (5) is offered too, so that reading the
// controls keeps its kind.
std::vector<int32_t> ZuOpTypeListKinds(bool operationClass, int32_t editedKind);
// The caption of the dialog and the labels 1040, 1041 and 1037 by kind.
CString ZuOpEditorCaption(bool operationClass, bool isNew);
CString ZuOpXLabel(int32_t kind);
CString ZuOpYLabel(int32_t kind);
CString ZuOpVariablesButtonText(int32_t kind);
CString ZuOpEditorToolTip(int id, int32_t kind);
// Whether a control of the template is shown for the kind.
bool ZuOpControlShown(int id, int32_t kind);

// The API functions: the current protocol's registry first (when there is one), then the
// engine's native functions.
const CZuFunRegistry::CRegisteredFun* ZuFindApiFunction(const CString& name);
// The API list: every function of those registries that scripts may call and that is not
// hidden, in registry order.
std::vector<const CZuFunRegistry::CRegisteredFun*> ZuApiFunctionList();
// Found and without a result.
bool ZuApiReturnsNoValue(const CZuFunRegistry::CRegisteredFun* fun);

// The fields the editor exchanges with its controls.
struct CZuOpEditorFields
{
    int32_t kind = 0; // -1: no item of the Type list selected
    CString x;
    CString y;
    CString api;
    bool inColumn = false;
    bool report = false;
    bool watch = false;
    bool formatOn = false;
    CString format;
};
CZuOpEditorFields ZuOpLoadFields(const CZuEngineRecords::CUDVarOp& op);
// Kind (0 without a selection), X ("Do NOT store result" stores empty), Y (the API name for
// kind 6), the print flags and the format (empty when "Format:" is off).
void ZuOpSaveFields(const CZuOpEditorFields& fields, CZuEngineRecords::CUDVarOp& op);
// The X box is enabled unless the call's function returns nothing.
bool ZuOpXEnabled(const CZuEngineRecords::CUDVarOp& op);

// One row of the argument list.
struct CZuOpArgRow
{
    CString caption;              // "???" or the API argument's id and two blanks; empty else
    CString value;                // the value column's text
    bool enumText = false;        // value shows an enumerated value's display text
    const CZuDTD* type = nullptr; // the API argument's type
    bool optional = false;        // an optional API argument (state icon 153, else 158)
    bool apiArgument = false;     // the row belongs to a known API argument
    bool valueImage = false;      // icon 345: filled in or mandatory
};
std::vector<CZuOpArgRow> ZuOpArgumentRows(const CZuEngineRecords::CUDVarOp& op);
// Stores the rows' value texts as the arguments; for an API argument of an enumerated type a
// display text of one of its values is stored in its script form.
void ZuOpStoreArgumentRows(const std::vector<CString>& rowTexts, CZuEngineRecords::CUDVarOp& op);

// The argument buttons for the selected row (-1: none).
struct ZuOpArgButtons
{
    bool add = false;
    bool edit = false;
    bool del = false;
    bool up = false;
    bool down = false;
};
ZuOpArgButtons ZuOpArgButtonStates(int32_t kind, int32_t selected, int32_t argCount, int32_t rowCount);
// Delete: an API argument is only emptied (its function fixes the count); another is removed.
// Answers the row to select afterwards (-1: none).
int32_t ZuOpDeleteArgument(CZuEngineRecords::CUDVarOp& op, int32_t row);
// Up or Down: swaps with the neighbour; answers the moved row's new index (-1: nothing moved).
int32_t ZuOpMoveArgument(CZuEngineRecords::CUDVarOp& op, int32_t row, bool up);

// After a change of the Type list: the X text for the new kind given the X list's items (kept
// when it is an item; else cleared, or the first item for kinds whose X is mandatory and for
// procedures).
CString ZuOpXAfterTypeChange(int32_t kind, const CString& x, const std::vector<CString>& items, bool hasVariables);
// The Y text survives a change only between kinds that both have Y (or are expressions).
bool ZuOpKeepsYOnTypeChange(int32_t oldKind, int32_t newKind);
// The X text at opening: the first item for mandatory X and procedures when X is empty.
CString ZuOpXAtOpening(int32_t kind, const CString& x, const std::vector<CString>& items, bool hasVariables);

// A new API function chosen (op.m_strY holds its name): the arguments become one empty text per
// argument of the function (none when it is unknown); X is cleared when it returns nothing, and
// takes the first non-constant variable by name when its result must be stored and X is empty.
void ZuOpApiFunctionChanged(CZuEngineRecords::CUDVarOp& op, const CZuEngineRecords::CUDVars& sortedVars);

// "Format:" checked on an empty format: "%FLQs" for an argument that names a variable or an
// element, else "%s", joined by ", "; empty when the operation does not pass its check.
CString ZuOpDefaultPrintFormat(CZuEngineRecords::CUDVarOp op, const CZuEngineRecords::CUDVars& vars);

// "Element..." is enabled when X names a variable (or an element of one) whose type is a
// structure with members or an array.
bool ZuOpElementEnabled(const CString& x, const CZuEngineRecords::CUDVars& vars);
// The variable and element path that X names: from the compiled reference, else the text up to
// the first "." or "[" with no path.
void ZuOpSplitElement(const CString& x, const CZuEngineRecords::CUDVars& vars, CString& name, CArrayEx<CString>& path);

// OK's verdict on the check message: 0 close, 1 ask the question (Yes keeps editing), 2 error.
struct ZuOpOKVerdict
{
    int32_t action = 0;
    CString text;
};
ZuOpOKVerdict ZuOpCheckForOK(CZuEngineRecords::CUDVarOp& op, const CZuEngineRecords::CUDVars& vars);
