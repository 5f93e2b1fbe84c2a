// The formula editor's rules without a window: the items of its name list (enumerated values,
// the variables, the setting paths) with the item to select, the text an item inserts, and the
// check of OK (an empty text when allowed, else the formula must compile against the variables,
// in whole-variable mode with each identifier standing for its variable's own type).
#pragma once

#include "datatypes/paths/ValPath.h"
#include "engine/records/UserVariables.h"

#include <utility>
#include <vector>

// An enumerated value: the text to insert and the text to show.
using ZuFormulaValuePair = std::pair<CString, CString>;

struct CZuFormulaListFill
{
    std::vector<CString> items;
    // The first valueItems items are the value pairs' shown texts.
    int32_t valueItems = 0;
    // The remembered item, or -1; topIndex puts it fourth from the top.
    int32_t selected = -1;
    int32_t topIndex = 0;
};

// Fills the list: the value pairs (may be null), then the own set's variables in order when
// there is one (ownVars), else names; a single blank parts the groups. The item equal to the
// formula text is remembered only at the first fill (itemsBefore 0) and never among an own
// set's variables.
CZuFormulaListFill ZuFillFormulaList(int32_t itemsBefore, const std::vector<ZuFormulaValuePair>* values,
                                     const CZuEngineRecords::CUDVars* ownVars, const std::vector<CString>& names,
                                     const CString& formulaText);

// The text that inserting an item puts at the caret: a value pair's text to insert, else the
// item's own text; empty for a blank item or none.
CString ZuFormulaItemInsertText(const CZuFormulaListFill& fill, const std::vector<ZuFormulaValuePair>* values,
                                int32_t item);

// The value list of a type with enumerated values: each value's script text (to insert) and its
// display text (to show); empty for a type without them or none.
std::vector<ZuFormulaValuePair> ZuFormulaValueList(const CZuDTD* type);

// The text that inserting a field of a variable puts at the caret: the name followed by the
// field's path, each element that is not all digits in its script form.
CString ZuFieldInsertText(const CString& name, const CZuValPath& path);

// The names of the formula editor's list: all variables in name order, then the setting paths
// ("Settings", and "Results" when the native functions define it) after a blank when variable
// names precede.
std::vector<CString> ZuFormulaEditorNames(const CZuEngineRecords::CUDVars* vars, bool resultsDefined);

// The check of OK: an empty error text when the dialog may close.
CString ZuCheckFormulaForOK(const CString& text, const CZuEngineRecords::CUDVars& vars, bool emptyAllowed,
                            bool wholeVariable);

// The parse-time resolver of whole-variable mode (context: const CUDVars*): an identifier
// denotes its variable's own type; an element path after it is not followed.
int64_t ZuResolveIdentifierIgnoringPath(const char* name, int32_t& slot, CArrayEx<CString>& names, int32_t& index,
                                        void* context, CString& error, uint32_t& kind);
