// The names that a formula may use, as the formula editor lists them: the variables sorted by
// name, constants only when all names are asked for.
#pragma once

#include "operations/records/VariableRecords.h"

#include <vector>

// Compares two variables' names without regard to case (<0, 0, >0).
int ZuCompareVarNames(const char* a, const char* b);

// Fills names from the variable set in name order (ties keep their order in the set); answers
// whether the set holds no variable at all.
bool ZuBuildNameList(const CZuEngineRecords::CUDVars& vars, bool allNames, std::vector<CString>& names);
