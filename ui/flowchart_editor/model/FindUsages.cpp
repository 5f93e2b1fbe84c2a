#include "ui/flowchart_editor/model/FindUsages.h"

#include "engine/folders/Folders.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>

namespace {

bool PathMatches(const CString& path, const CZuUsageQuery& q)
{
    if (q.matcher) return q.matcher(path);
    return ZuFindStr(path.GetString(), q.text.GetString(), q.matchCase, q.wholeWord) != nullptr;
}

CString OneLine(CString text)
{
    text.Replace("\r\n", " ");
    text.Replace('\r', ' ');
    text.Replace('\n', ' ');
    return text;
}

// The text the search needs for a named item: a procedure is also found by the calls that name
// it; the other kinds by their identifier only.
CString SearchText(const CZuUsageQuery& q)
{
    if (q.node && q.nodeKind != kZuCellStartProc) return CString();
    if (q.variables) return CString();
    return q.text;
}

bool RunsScript(const CZuEngineRecords::CUDVarOps& ops)
{
    for (int64_t i = 0; i < ops.GetSize(); ++i)
        if (ops[i].m_nKind == 5) return true;
    return false;
}

} // namespace

CString ZuFlowchartLanguageName()
{
    const ZuScriptLangDescr* d = GetScriptLangDescr(0);
    return d ? d->strName : CString("QDL");
}

int32_t ZuListMatches(CZuSDL& model, const CString& file, const ZuUsagePoll& poll, const CZuUsageQuery& query,
                      int32_t firstNumber, IZuUsageOutput* out, CZuDataTypeRegistry* registry)
{
    int32_t n = firstNumber;
    const CString text = SearchText(query);
    if ((!text.IsEmpty() || query.matcher) && out) {
        CZuUsageQuery pathQuery = query;
        pathQuery.text = text;
        const CArrayEx<CString>& includes = model.m_Nodes.m_Includes;
        for (int64_t i = 0; i < includes.GetSize(); ++i)
            if (PathMatches(includes[i], pathQuery))
                out->AddLine(includes[i] + " (path to " + ZuFlowchartLanguageName() + " Include)", 0, CZuScriptPos(),
                             ++n, file);
        const CArrayEx<CZuTextInclude>& texts = model.m_Nodes.m_TextIncludes;
        for (int64_t i = 0; i < texts.GetSize(); ++i) {
            if (PathMatches(texts[i].strFile, pathQuery))
                out->AddLine(texts[i].strFile + " (path to Text file in 'Variables' -> 'Textual definition files')", 0,
                             CZuScriptPos(), ++n, file);
            if (PathMatches(texts[i].strParser, pathQuery))
                out->AddLine(texts[i].strParser +
                                 " (path to Parser script in 'Variables' -> 'Textual definition files')",
                             0, CZuScriptPos(), ++n, file);
        }
    }
    CArrayEx<CZuSDLCell*> found;
    CMapEx<CTID, const CTID&, CString, const CString&> details;
    const int32_t count =
        model.FindCells(found, details, registry, poll, text, query.matcher, query.matchCase ? TRUE : FALSE,
                        query.wholeWord ? TRUE : FALSE, query.node, query.nodeKind, query.variables);
    if (count < 0) return -1;
    if (!out) return count;
    for (int64_t i = 0; i < found.GetSize(); ++i) {
        if (poll && poll(5, 0) == 2) return -1;
        const CZuSDLCell& cell = *found[i];
        CString line = OneLine(model.m_Nodes.GetCellText(cell, FALSE));
        CString detail;
        if (details.Lookup(cell.m_TID, detail)) line += " (" + OneLine(detail) + ")";
        CZuSDLDefSrc defSrc;
        const CZuSDLCellCoords coords = model.GetCellCoords(cell.m_TID, defSrc);
        out->AddLine(line, 0, CZuScriptPos(coords, -1, CZuSDLDefSrc(-1)), ++n, file);
    }
    return count;
}

bool ZuHasExecuteScriptStep(const CZuSDL& model, const ZuUsagePoll& poll)
{
    const CZuSDLNodes& n = model.m_Nodes;
    for (int32_t i = 0; i < n.m_Cells.GetSize(); ++i) {
        if (poll && poll(5, 0) == 2) return false;
        const CZuSDLCell& cell = *n.m_Cells[i];
        if (cell.m_Type != kZuCellOperations && cell.m_Type != kZuCellTrigger) continue;
        const CZuSDLNode* node = n.GetNode(cell);
        if (!node) continue;
        if (cell.m_Type == kZuCellOperations &&
            RunsScript(static_cast<const CZuSDLNodeOperations*>(node)->m_Action.m_Ops))
            return true;
        if (cell.m_Type == kZuCellTrigger && RunsScript(static_cast<const CZuSDLNodeOnProcess*>(node)->m_Action.m_Ops))
            return true;
    }
    return false;
}

bool ZuHasExecuteScriptStepWithIncludes(const CZuSDL& model)
{
    if (ZuHasExecuteScriptStep(model, nullptr)) return true;
    for (int32_t i = 0; i < model.m_IncludedSDLs.GetSize(); ++i)
        if (ZuHasExecuteScriptStep(model.m_IncludedSDLs[i], nullptr)) return true;
    return false;
}

CString ZuUsageDescription(const CZuUsageQuery& query, const CString& textOrName)
{
    if (query.node) return "'" + textOrName + "'";
    if (query.variables) return textOrName;
    return "text '" + textOrName + "'";
}

int32_t ZuFindUsagesIn(CZuSDL& model, const CString& documentPath, const CZuUsageQuery& query,
                       const CString& description, bool scriptsFlag, IZuUsageOutput& out, CZuDataTypeRegistry* registry,
                       const ZuUsagePoll& poll)
{
    out.StartSearchSession(documentPath);
    out.AddLine("Searching for " + description + "...", 2, CZuScriptPos(), -1, CString());
    int32_t total = ZuListMatches(model, CString(), poll, query, 0, &out, registry);
    const CArrayEx<CString>& paths = model.m_IncludeDefs.m_IncPaths;
    for (int32_t i = 0; total >= 0 && i < model.m_IncludedSDLs.GetSize(); ++i) {
        const CString path = i < paths.GetSize() ? paths[i] : CString();
        const int32_t u = ZuListMatches(model.m_IncludedSDLs[i], path, poll, query, total, &out, registry);
        // An interrupted model ends the search; its -1 never joins the total.
        total = u < 0 ? -1 : total + u;
    }
    if (total < 0) {
        out.AddLine("Search interrupted", 0, CZuScriptPos(), -1, CString());
        return -1;
    }
    const bool scripts = scriptsFlag && query.variables;
    const CString lang = ZuFlowchartLanguageName();
    if (total > 0) {
        out.AddLine(CString('-', 20), 0, CZuScriptPos(), -1, CString());
        CString line = ZuFormat("%d occurrence(s) have been found", total);
        if (scripts) line += ". May be also used in child non-" + lang + " scripts";
        out.AddLine(line, 0, CZuScriptPos(), -1, CString());
    } else {
        CString line = "Cannot find " + description;
        if (scripts) line += ". May be used in child non-" + lang + " scripts";
        out.AddLine(line, 0, CZuScriptPos(), -1, CString());
    }
    return total;
}

CString ZuItemUsageLine(const CString& name, int32_t count, bool scriptsFlag)
{
    CString line = name;
    while (line.GetLength() < 30)
        line += '.';
    line += ' ';
    const CString lang = ZuFlowchartLanguageName();
    if (count > 0) {
        line.AppendFormat("%d occurrence(s)", count);
        if (scriptsFlag) line += ". May be also used in child non-" + lang + " scripts";
    } else {
        line += "Not used";
        if (scriptsFlag) line += ". May be used in child non-" + lang + " scripts, check them before deletion";
    }
    return line;
}

int32_t ZuReportItemUsageIn(CZuSDL& model, const CString& name, bool scriptsFlag, IZuUsageOutput& out,
                            CZuDataTypeRegistry* registry)
{
    CArrayEx<CString> names;
    names.Add(name);
    CZuUsageQuery q;
    q.variables = &names;
    int32_t count = std::max(0, ZuListMatches(model, CString(), nullptr, q, 0, nullptr, registry));
    for (int32_t i = 0; i < model.m_IncludedSDLs.GetSize(); ++i)
        count += std::max(0, ZuListMatches(model.m_IncludedSDLs[i], CString(), nullptr, q, 0, nullptr, registry));
    out.AddLine(ZuItemUsageLine(name, count, scriptsFlag), 2, CZuScriptPos(), -1, CString());
    return count;
}
