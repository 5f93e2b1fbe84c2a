// The names that a formula may use, as the step editors' name lists and the formula editor show
// them: the variables sorted by name (constants only when all names are asked for), each with
// the image of its type, then the setting paths; and the image of a formula text that names a
// variable or a field of one.
#pragma once

#include "operations/records/VariableRecords.h"

#include <vector>

class CZuDataTypeIconIndexes;

// Compares two variables' names without regard to case (<0, 0, >0).
int ZuCompareVarNames(const char* a, const char* b);

// Fills names from the variable set in name order (ties keep their order in the set); answers
// whether the set holds no variable at all.
bool ZuBuildNameList(const CZuEngineRecords::CUDVars& vars, bool allNames, std::vector<CString>& names);

struct ZuNameListRequest
{
    bool allNames = false;
    bool withSettingPaths = false;
    // The engine's predefined setting paths, taken first when given.
    const std::vector<CZuValPath>* predefinedPaths = nullptr;
    // The native functions define "Results" (added with all names).
    bool resultsDefined = false;
};

// The whole list: the variables with the image of their type (icons may be null: -1), then
// with setting paths the predefined ones, "Settings" and, with all names, "Results", each with
// ZuGetFormulaImage's image, a blank (image -1) before them when variable names precede.
// Answers 1 when no variable was added before the paths.
int32_t ZuBuildNameList(const CZuEngineRecords::CUDVars& vars, const ZuNameListRequest& request,
                        const CZuDataTypeIconIndexes* icons, std::vector<CString>& names, std::vector<int32_t>& images);

// The image of a formula text: when it compiles against the variables and is a reference to a
// variable or to an element of one without a computed element index, the image of the type it
// names; else -1.
int32_t ZuGetFormulaImage(const CString& text, const CZuEngineRecords::CUDVars& vars,
                          const CZuDataTypeIconIndexes* icons);
