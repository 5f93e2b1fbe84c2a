// Look-ups and bookkeeping of the model: the node-name table, the node of a cell, reference
// counts, cell coordinates, the cell at a place and the removal of a cell.
#include "flowchart/model/SDL.h"

#include <array>

namespace {

struct NodeName
{
    int32_t number = 0;
    CString name;
};

// Built once, in the table's order; the Trigger entry takes the process action's description.
const std::array<NodeName, 17>& NodeNames()
{
    static const std::array<NodeName, 17> table = [] {
        std::array<NodeName, 17> t;
        const std::pair<int32_t, const char*> rows[17] = {
            {0, "Selector"},   {1, "Connector"},   {33, "State"},     {21, "Trigger"}, {17, "Receive"},
            {3, "Send"},       {38, "Operations"}, {34, "Decision"},  {18, "Timeout"}, {4, "Start Timer"},
            {5, "Stop Timer"}, {6, "Delay"},       {39, "Reference"}, {37, "Option"},  {40, "Start Proc"},
            {41, "Stop Proc"}, {48, "Note"}};
        for (size_t i = 0; i < t.size(); ++i) {
            t[i].number = rows[i].first;
            t[i].name = rows[i].second;
        }
        return t;
    }();
    return table;
}

void DefaultProgramVersion(int32_t& major, int32_t& minor, int32_t& build)
{
    major = 1;
    minor = 0;
    build = 0;
}

ZuSDLProgramVersionHook g_versionHook = DefaultProgramVersion;

// Timer cells (start, stop, timeout) count as one kind.
int32_t TimerKindAsOne(int32_t kind)
{
    return (kind == kZuCellStartTimer || kind == kZuCellStopTimer) ? kZuCellTimeout : kind;
}

} // namespace

CString GetNodeName(int32_t kind)
{
    for (const NodeName& e : NodeNames())
        if (e.number == kind) return e.name;
    return "Block";
}

ZuSDLProgramVersionHook ZuSetSDLProgramVersionHook(ZuSDLProgramVersionHook hook)
{
    const ZuSDLProgramVersionHook old = g_versionHook;
    g_versionHook = hook ? hook : DefaultProgramVersion;
    return old;
}

CZuSDLNode* CZuSDLNodes::GetNode(const CZuSDLCell& cell) const
{
    const CTID& id = cell.m_NodeTID;
    switch (cell.m_Type) {
    case kZuCellSend: return m_Sends.Find(id);
    case kZuCellStartTimer:
    case kZuCellStopTimer:
    case kZuCellTimeout: return m_Timers.Find(id);
    case kZuCellReceive: return m_Receives.Find(id);
    case kZuCellTrigger: return m_Processes.Find(id);
    case kZuCellState: return m_States.Find(id);
    case kZuCellDecision: return m_Decisions.Find(id);
    case kZuCellOperations: return m_Operations.Find(id);
    case kZuCellReference: return m_References.Find(id);
    case kZuCellStartProc: return m_ProcStarts.Find(id);
    default: return nullptr;
    }
}

int32_t CZuSDLNodes::CountRefs(int32_t kind, const CTID& node, const CString& procName) const
{
    const int32_t want = TimerKindAsOne(kind);
    int32_t n = 0;
    for (int32_t i = 0; i < m_Cells.GetSize(); ++i) {
        const CZuSDLCell* c = m_Cells[i];
        if (c->m_NodeTID == node && TimerKindAsOne(c->m_Type) == want) ++n;
    }
    if (kind == kZuCellStartProc) {
        for (int32_t i = 0; i < m_Operations.GetSize(); ++i) {
            const CZuEngineRecords::CUDVarOps& ops = m_Operations[i]->m_Action.m_Ops;
            for (int64_t j = 0; j < ops.GetSize(); ++j)
                if (ops[j].m_nKind == 4 && ops[j].m_strX == procName) ++n;
        }
    }
    return n;
}

void CZuSDL::PrepareSave()
{
    int32_t major = 0, minor = 0, build = 0;
    g_versionHook(major, minor, build);
    m_Compiled.strText1 = "Marlowin";
    m_Compiled.strText2.Format("%d.%02d", major, minor);
    CString b;
    b.Format(".%d", build);
    m_Compiled.strText2 += b;
}

CZuSDLCellCoords CZuSDL::GetCellCoords(const CTID& cell, CZuSDLDefSrc& defSrc) const
{
    for (int64_t i = 0; i < m_Sheets.GetSize(); ++i) {
        const CZuSDLSheet& sheet = m_Sheets[i];
        const CZuSDLCellOnSheet* pos = sheet.m_CellsOnSheet.Find(cell);
        if (!pos) continue;
        int32_t number = static_cast<int32_t>(i);
        if (sheet.m_DefSrc.m_nValue == -1 || sheet.m_SrcSheetIndex == -1) {
            defSrc = CZuSDLDefSrc();
        } else {
            number = sheet.m_SrcSheetIndex;
            defSrc = sheet.m_DefSrc;
        }
        return CZuSDLCellCoords(number, pos->m_X / CZuSDLSheet::kColWidth - 1, pos->m_Y / CZuSDLSheet::kRowHeight - 1);
    }
    defSrc = CZuSDLDefSrc();
    return CZuSDLCellCoords();
}

CZuSDLCell* CZuSDL::FindCellAt(const CZuSDLCellCoords& coords) const
{
    if (coords.nSheet < 0 || coords.nSheet >= m_Sheets.GetSize()) return nullptr;
    const CZuSDLSheet& sheet = m_Sheets[coords.nSheet];
    for (int32_t i = 0; i < sheet.m_CellsOnSheet.GetSize(); ++i) {
        const CZuSDLCellOnSheet* pos = sheet.m_CellsOnSheet[i];
        if (pos->m_X / CZuSDLSheet::kColWidth - 1 == coords.nCol &&
            pos->m_Y / CZuSDLSheet::kRowHeight - 1 == coords.nRow)
            return m_Nodes.m_Cells.Find(pos->m_TID);
    }
    return nullptr;
}

void CZuSDL::DeleteCell(const CTID& id)
{
    for (int64_t i = 0; i < m_Sheets.GetSize(); ++i)
        m_Sheets[i].m_CellsOnSheet.Delete(id);
    CZuSDLCell* cell = m_Nodes.m_Cells.Find(id);
    if (!cell) return;
    const CTID node = cell->m_NodeTID;
    switch (cell->m_Type) {
    case kZuCellSend: m_Nodes.m_Sends.Delete(node); break;
    case kZuCellReceive: m_Nodes.m_Receives.Delete(node); break;
    case kZuCellTrigger: m_Nodes.m_Processes.Delete(node); break;
    case kZuCellDecision: m_Nodes.m_Decisions.Delete(node); break;
    case kZuCellOperations: m_Nodes.m_Operations.Delete(node); break;
    case kZuCellStartProc: m_Nodes.m_ProcStarts.Delete(node); break;
    default: break;
    }
    m_Nodes.m_Cells.Delete(id);
}
