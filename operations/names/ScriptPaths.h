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

// The texts with which the open, save and find dialogs offer script files.
// The extensions of the selection joined by ";" ("; " with space), each after "*" with star.
CString ZuBuildExtensionList(BOOL flowcharts, BOOL secondKind, BOOL thirdKind, BOOL withStar, BOOL withSpace);
// "QDL Flowchart" (with "s" when plural), "QDL Flowcharts and Scripts", "Scripts" or empty.
CString ZuBuildScriptKindName(BOOL flowcharts, BOOL scripts, BOOL plural);
// The kind name and its patterns: "QDL Flowcharts (*.qdl)".
CString ZuBuildScriptKindTitle(BOOL flowcharts, BOOL secondKind, BOOL thirdKind);
// A dialog filter entry: the title, "|", the patterns joined by ";", "|".
CString BuildFileFilter(BOOL flowcharts, BOOL secondKind, BOOL thirdKind);
