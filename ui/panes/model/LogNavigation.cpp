#include "ui/panes/model/LogNavigation.h"

#include "flowchart/compile/Includes.h"
#include "foundation/text/StringHelpers.h"

namespace {

// A path that names its folder from the root (or a drive or share, which do not resolve here).
bool IsAbsoluteText(const CString& path)
{
    const char* p = path.GetString();
    if (p[0] == '/') return true;
    if (p[0] && p[1] == ':') return true;
    return p[0] == '\\' && p[1] == '\\';
}

} // namespace

bool CZuLogNavigation::Resolve(const CZuScriptLocation& loc, CString& resolved) const
{
    if (loc.path.IsEmpty()) return false;
    resolved = loc.path;
    const CString referrer = m_log.GetScriptPath();
    return ResolveScriptPath(resolved, referrer, m_app.IncludeDirs(), nullptr, true) == 1;
}

bool CZuLogNavigation::IsOpenFlowchart(const CString& resolved) const
{
    const CString open = m_app.OpenFlowchartPath();
    return !open.IsEmpty() && ZuFileIdentity(open) == ZuFileIdentity(resolved);
}

CZuLogCore::CCommandState CZuLogNavigation::OpenScriptState() const
{
    CZuLogCore::CCommandState st;
    st.text = "Open script";
    const CZuScriptLocation loc = m_log.GetSourceLocation(nullptr);
    CString resolved;
    if (!Resolve(loc, resolved) || IsOpenFlowchart(resolved)) return st;
    st.enabled = true;
    st.text += " \"";
    if (!IsAbsoluteText(loc.path)) st.text += ".../";
    st.text += loc.path;
    st.text += "\"";
    if (!loc.cell.IsNull()) st.text += ZuFormat(" and go to %s", loc.cell.Format().GetString());
    if (loc.line != -1) st.text += ZuFormat(" and go to line %d", loc.line + 1);
    return st;
}

void CZuLogNavigation::ShowIfFlowchart(const CZuScriptLocation& loc)
{
    if (m_app.IsFlowchartProgram() && !loc.cell.IsNull()) m_app.ShowCell(loc.cell);
}

void CZuLogNavigation::OpenScript()
{
    const CZuScriptLocation loc = m_log.GetSourceLocation(nullptr);
    if (loc.path.IsEmpty()) return;
    CString resolved;
    if (!Resolve(loc, resolved)) {
        m_app.ShowError(ZuFormat("Invalid path: %s", loc.path.GetString()));
        return;
    }
    if (IsOpenFlowchart(resolved)) return;
    if (m_app.OpenDocument(resolved)) ShowIfFlowchart(loc);
}

void CZuLogNavigation::ShowLineInSheet(HTREEITEM row)
{
    if (!row || !m_app.IsFlowchartProgram()) return;
    const CZuScriptLocation loc = m_log.GetSourceLocation(row);
    CString resolved;
    if (Resolve(loc, resolved) && IsOpenFlowchart(resolved) && !loc.cell.IsNull()) m_app.ShowCell(loc.cell);
}

void CZuLogNavigation::GoToRow(HTREEITEM row)
{
    if (!row) return;
    const CZuScriptLocation loc = m_log.GetSourceLocation(row);
    CString resolved;
    if (!Resolve(loc, resolved)) return;
    if (!IsOpenFlowchart(resolved) && !m_app.OpenDocument(resolved)) return;
    ShowIfFlowchart(loc);
}

void CZuLogNavigation::GoToLocatedRow(HTREEITEM row)
{
    if (!row) return;
    const CZuScriptLocation loc = m_log.GetSourceLocation(row);
    if (loc.path.IsEmpty()) {
        // The listing of a flowchart that has no file yet: its own blocks.
        ShowIfFlowchart(loc);
        return;
    }
    CString resolved;
    if (!Resolve(loc, resolved)) return;
    if (!IsOpenFlowchart(resolved) && !m_app.OpenDocument(resolved)) return;
    ShowIfFlowchart(loc);
}

bool CZuLogNavigation::OnDoubleClick(HTREEITEM row)
{
    auto* event = row ? dynamic_cast<const CZuLogItemDataEvent*>(m_log.TreeCore().GetItemData(row)) : nullptr;
    if (!event) return false;
    const bool error = event->m_nKind == 15;
    const bool message = event->m_nKind == 16 && event->m_nValue5 == 0;
    if (!error && !message) return false;
    const CZuScriptLocation loc = m_log.GetSourceLocation(row);
    CString resolved;
    if (Resolve(loc, resolved)) {
        bool open = IsOpenFlowchart(resolved);
        if (!open) {
            if (error && !m_app.AskYesNo(ZuFormat(kZuOpenIncludedErrorQuestion, resolved.GetString()))) return true;
            open = m_app.OpenDocument(resolved);
        }
        if (open) ShowIfFlowchart(loc);
    }
    return true;
}
