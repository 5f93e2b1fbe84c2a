// The usage searches of the open flowchart: a text (the sheet view's Find), a named item (the
// choosers' Find Blocks), a set of variables and the usage line of one variable (the variables
// list). The lines go to the Output pane, whose face the application installs.
#pragma once

#include "ui/flowchart_editor/model/FindUsages.h"

class CZuDocSDL;

// The Output face the searches write to: the one set here (tests), else the one the installed
// provider answers (the application's Output pane); none: the searches write nothing and answer
// their counts.
void ZuSetUsageOutput(IZuUsageOutput* output);
using ZuUsageOutputProvider = IZuUsageOutput* (*)();
void ZuSetUsageOutputProvider(ZuUsageOutputProvider provider);
IZuUsageOutput* ZuGetUsageOutput();

// The searches over the document's flowchart and its included flowcharts; each answers the
// number of blocks found (-1 when interrupted).
int32_t ZuFindUsages(CZuDocSDL& doc, const CString& text, bool matchCase, bool wholeWord);
int32_t ZuFindItemUsages(CZuDocSDL& doc, const CString& name, const CTID& item, int32_t kind);
int32_t ZuFindVariableUsages(CZuDocSDL& doc, const CString& subject, const CArrayEx<CString>& names);
// One Output line for the variable; answers its count.
int32_t ZuReportItemUsage(CZuDocSDL& doc, const CString& name);
