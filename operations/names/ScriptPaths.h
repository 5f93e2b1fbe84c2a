// Script file names as users type them: cleaning of a typed path and the file extensions of the
// script kinds. Resolving such a name against the referring file and the include folders is
// ResolveScriptPath (flowchart/compile/Includes.h).
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"
#include "platform/Types.h"

// The path without surrounding white space, a trailing run of double quotes and leading double
// quotes, then without surrounding white space again. Quotes inside the text stay.
CString ZuCleanPathText(const char* path);

// Fills exts with the file extensions of the selected script kinds: ".qdl" for flowcharts, the
// only kind that has one. Nothing selected gives an empty list.
void MakeScriptExtList(CArrayEx<CString>& exts, BOOL flowcharts, BOOL secondKind, BOOL thirdKind);
