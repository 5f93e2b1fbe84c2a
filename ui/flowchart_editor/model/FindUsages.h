// Where a text, a named item (state, timer, reference, procedure) or a set of variables is used:
// the per-model search that lists numbered hit lines (also the one Find in Files uses), the
// search over a flowchart and its included flowcharts with its header and result lines, and the
// one-line usage report of a variable. The lines go to an output face; the Output pane is one.
#pragma once

#include "flowchart/model/SDL.h"

#include <functional>

class CZuDataTypeRegistry;

// Where the lines of a search go (the Output pane in the program, a recorder in tests).
class IZuUsageOutput
{
public:
    virtual ~IZuUsageOutput() = default;
    // Shows the output and starts a session in search mode for the document's path.
    virtual void StartSearchSession(const CString& documentPath) = 0;
    // One line: text, message type, position (null: none), number (-1: none), file path (empty:
    // the open document or no file).
    virtual void AddLine(const CString& text, int32_t type, const CZuScriptPos& pos, int32_t number,
                         const CString& file) = 0;
};

// The interrupt callback: asked with (5, 0) before each block; the answer 2 stops.
using ZuUsagePoll = std::function<int32_t(int32_t, int32_t)>;

// What is searched: a text (with a matcher in its place when one is given), or a named item by
// identifier and cell kind, or a set of variables by name.
struct CZuUsageQuery
{
    CString text;
    std::function<bool(const CString&)> matcher;
    bool matchCase = false;
    bool wholeWord = false;
    const CTID* node = nullptr;
    int32_t nodeKind = 0;
    const CArrayEx<CString>* variables = nullptr;
};

// The per-model search (the model's ListMatches): lists, when out is given, the matching include
// paths and textual-definition paths (numbered, not counted) and the matching blocks, numbered
// from firstNumber + 1 with file and cell position; answers the number of matching blocks, or -1
// when poll stopped it. registry: the data types that sent packets are read with (may be null).
int32_t ZuListMatches(CZuSDL& model, const CString& file, const ZuUsagePoll& poll, const CZuUsageQuery& query,
                      int32_t firstNumber, IZuUsageOutput* out, CZuDataTypeRegistry* registry);

// Whether an Operations or Process block of the model runs an "Execute Script" operation (false
// when poll answers 2).
bool ZuHasExecuteScriptStep(const CZuSDL& model, const ZuUsagePoll& poll);
// The same over the model and every included flowchart.
bool ZuHasExecuteScriptStepWithIncludes(const CZuSDL& model);

// The search's description: "'name'" for a named item, the given text for variables (the caller
// words it), else "text '...'".
CString ZuUsageDescription(const CZuUsageQuery& query, const CString& textOrName);

// The whole search (the sheet view's FindUsages): session, "Searching for ...", the document's
// model and then every included flowchart, then the result line. An interrupted search says
// "Search interrupted" instead of a count. Answers the number of hits (-1 when interrupted).
int32_t ZuFindUsagesIn(CZuSDL& model, const CString& documentPath, const CZuUsageQuery& query,
                       const CString& description, bool scriptsFlag, IZuUsageOutput& out, CZuDataTypeRegistry* registry,
                       const ZuUsagePoll& poll = nullptr);

// The usage line of one variable: the name padded with '.' to 30 characters, a blank, then
// "%d occurrence(s)" or "Not used" with the scripts note. Answers the count.
CString ZuItemUsageLine(const CString& name, int32_t count, bool scriptsFlag);
int32_t ZuReportItemUsageIn(CZuSDL& model, const CString& name, bool scriptsFlag, IZuUsageOutput& out,
                            CZuDataTypeRegistry* registry);

// The flowchart language's name ("QDL").
CString ZuFlowchartLanguageName();
