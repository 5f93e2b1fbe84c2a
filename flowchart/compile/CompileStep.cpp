#include "flowchart/compile/CompileStep.h"

#include "flowchart/links/Connections.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint16_t kNoIndex = 0xFFFF;
// Compiled cell indexes are 16-bit, and an Execute Procedure operation keeps its target in a
// signed 16-bit field.
constexpr int32_t kMaxCells = 0x7FFF;

// The compiled kinds that the model has no block type for.
constexpr uint16_t kNextstate = 32;

struct CTIDHash
{
    size_t operator()(const CTID& t) const
    {
        return std::hash<uint64_t>()(t.Low() ^ (t.High() * 0x9E3779B97F4A7C15ULL));
    }
};

// One placed block that takes part in the run.
struct CPlaced
{
    const CZuSDLCell* cell = nullptr;
    CZuSDLCellCoords coords;
    CZuSDLDefSrc defSrc;
    // The grid point of the block's anchor, from which its connection points lie.
    int32_t col = 0;
    int32_t row = 0;
};

bool SameAsses(const CZuEngineRecords::CUDVarAsses& a, const CZuEngineRecords::CUDVarAsses& b)
{
    if (a.GetSize() != b.GetSize()) return false;
    for (int64_t i = 0; i < a.GetSize(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

bool HasEnabled(const CZuEngineRecords::CUDVarAsses& asses)
{
    for (int64_t i = 0; i < asses.GetSize(); ++i)
        if (!asses[i].IsDisabled()) return true;
    return false;
}

template <class T> void AddOnce(CArrayEx<T>& arr, const T& v)
{
    for (int64_t i = 0; i < arr.GetSize(); ++i)
        if (arr[i] == v) return;
    arr.Add(v);
}

class CCompiler
{
public:
    CCompiler(CZuSDLNodes& nodes, CZuSDLVars& defs, const CArrayEx<CString>& incPaths, CArrayEx<CZuSDLSheet>& sheets,
              const ZuIncludeContext& ctx, const CZuSDL& model, const CString& documentPath)
        : m_nodes(nodes), m_defs(defs), m_incPaths(incPaths), m_sheets(sheets), m_ctx(ctx), m_model(model),
          m_doc(documentPath)
    {
    }

    bool Run(CZuSDLCompiled& out)
    {
        CompileStates(out);
        CompileTimers(out);
        Place();
        if (m_errors) return false;
        for (size_t i = 0; i < m_placed.size(); ++i)
            CompileCell(out, static_cast<uint16_t>(i));
        if (m_errors) return false;
        LinkSuccessors(out);
        CheckExits(out);
        if (m_errors) return false;
        ListStateCells(out);
        MarkWaitingBlocks(out);
        ResolveProcedures(out);
        if (m_errors) return false;
        ZuCopyUDVars(out.vars, m_defs.m_AllVars.GetCount() > 0 ? m_defs.m_AllVars : m_nodes.m_UDVars);
        out.includeNames = m_incPaths;
        out.bCompiledPresent = 1;
        return true;
    }

private:
    void Error(const CString& text, const CPlaced* at)
    {
        ++m_errors;
        CString source = m_doc;
        if (at && at->defSrc.m_nValue >= 0 && at->defSrc.m_nValue < m_incPaths.GetSize())
            source = m_incPaths[at->defSrc.m_nValue];
        if (at) {
            const CZuScriptPos pos(at->coords, -1, at->defSrc);
            ZuReportError(m_ctx.log, m_ctx.logData, CZuFormatted(text), &pos, -1, 0, source, -1, -1, -1);
        } else {
            ZuReportError(m_ctx.log, m_ctx.logData, CZuFormatted(text), nullptr, -1, 0, source, -1, -1, -1);
        }
    }

    void CompileStates(CZuSDLCompiled& out)
    {
        const int32_t n = m_nodes.m_States.GetSize();
        if (n >= kNoIndex) {
            Error("The flowchart has too many states", nullptr);
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            const CZuSDLNodeInt* node = m_nodes.m_States[i];
            CZuSDLCompiledState s;
            s.strName = node->m_Name;
            if (const CZuSDLState* info = m_nodes.m_StateInfos.Find(node->m_TID)) {
                s.nValue = info->m_Any ? 1 : 0;
                for (int32_t k = 0; k < info->m_Except.GetSize(); ++k) {
                    const int32_t ex = m_nodes.m_States.FindByTID(info->m_Except[k]->m_TID);
                    if (ex >= 0) AddOnce<uint16_t>(s.cells1, static_cast<uint16_t>(ex));
                }
            }
            out.states.Add(s);
        }
        const int32_t initial =
            m_nodes.m_NullStateTID.IsNull() ? -1 : m_nodes.m_States.FindByTID(m_nodes.m_NullStateTID);
        if (initial < 0) {
            Error("The flowchart has no NULL state", nullptr);
            return;
        }
        out.nInitialState = static_cast<uint16_t>(initial);
    }

    void CompileTimers(CZuSDLCompiled& out)
    {
        for (int32_t i = 0; i < m_nodes.m_Timers.GetSize(); ++i) {
            const CZuSDLNodeInt* node = m_nodes.m_Timers[i];
            CZuSDLCompiledTimer t;
            t.n1 = static_cast<int32_t>(node->m_Flags & 0x1);
            t.n2 = node->m_Value;
            out.timers.Add(t);
        }
    }

    static bool TakesPart(int32_t kind)
    {
        switch (kind) {
        case kZuCellSend:
        case kZuCellStartTimer:
        case kZuCellStopTimer:
        case kZuCellDelay:
        case kZuCellReceive:
        case kZuCellTimeout:
        case kZuCellTrigger:
        case kZuCellState:
        case kZuCellDecision:
        case kZuCellOption:
        case kZuCellOperations:
        case kZuCellStartProc:
        case kZuCellStopProc: return true;
        default: return false;
        }
    }

    // The kinds of blocks that a flowchart holds: those that take part in a run, References and
    // Notes. Any other kind code (a palette tool, a number of no block) is a damaged cell.
    static bool IsBlockKind(int32_t kind) { return TakesPart(kind) || kind == kZuCellReference || kind == kZuCellNote; }

    static CPlaced At(int32_t sheet, const CZuSDLCellOnSheet& on, const CZuSDLDefSrc& defSrc)
    {
        CPlaced at;
        at.col = on.m_X / CZuSDLSheet::kColWidth;
        at.row = on.m_Y / CZuSDLSheet::kRowHeight;
        at.coords = CZuSDLCellCoords(sheet, at.col - 1, at.row - 1);
        at.defSrc = defSrc;
        return at;
    }

    // A placement names its block by identifier: one that names no block of the flowchart leaves
    // a hole in the drawing that the run would take for the end of the flow.
    void MissingBlock(const CTID& tid, const CPlaced& at)
    {
        CString msg;
        msg.Format("Block %s placed here is missing from the flowchart", tid.ToString().GetString());
        Error(msg, &at);
    }

    // The placements of an included flowchart's sheet that the merge found no block for (it copies
    // only the blocks it finds): reported on the merged sheet, at the place they have there.
    void CheckIncludedPlacements(int32_t s)
    {
        const CZuSDLSheet& sheet = m_sheets[s];
        if (s < m_model.m_Sheets.GetSize() || sheet.m_DefSrc.m_nValue < 0 ||
            sheet.m_DefSrc.m_nValue >= m_model.m_IncludedSDLs.GetSize())
            return;
        const CZuSDL& inc = m_model.m_IncludedSDLs[sheet.m_DefSrc.m_nValue];
        if (sheet.m_SrcSheetIndex < 0 || sheet.m_SrcSheetIndex >= inc.m_Sheets.GetSize()) return;
        const CZuSDLSheet& src = inc.m_Sheets[sheet.m_SrcSheetIndex];
        for (int32_t p = 0; p < src.m_CellsOnSheet.GetSize(); ++p) {
            const CZuSDLCellOnSheet* on = src.m_CellsOnSheet[p];
            if (!inc.m_Nodes.m_Cells.Find(on->m_TID)) MissingBlock(on->m_TID, At(s, *on, sheet.m_DefSrc));
        }
    }

    // Every block placed on a sheet, sheet by sheet in placement order; a block placed twice
    // counts once, where it was placed first.
    void Place()
    {
        for (int32_t s = 0; s < m_sheets.GetSize(); ++s) {
            const CZuSDLSheet& sheet = m_sheets[s];
            CheckIncludedPlacements(s);
            for (int32_t p = 0; p < sheet.m_CellsOnSheet.GetSize(); ++p) {
                const CZuSDLCellOnSheet* on = sheet.m_CellsOnSheet[p];
                const CZuSDLCell* cell = m_nodes.m_Cells.Find(on->m_TID);
                const CPlaced at = At(s, *on, sheet.m_DefSrc);
                if (!cell) {
                    MissingBlock(on->m_TID, at);
                    continue;
                }
                if (!IsBlockKind(cell->m_Type)) {
                    CString msg;
                    msg.Format("Block of unknown kind %d", static_cast<int>(cell->m_Type));
                    Error(msg, &at);
                    continue;
                }
                // A Reference joins lines through its reference: without it the lines end there.
                if (cell->m_Type == kZuCellReference && !m_nodes.m_References.Find(cell->m_NodeTID)) {
                    CString msg;
                    msg.Format("%s block without its contents", GetNodeName(cell->m_Type).GetString());
                    Error(msg, &at);
                    continue;
                }
                if (cell->m_Type == kZuCellReference) {
                    ZuGetConnectionPoints(*cell, m_points);
                    for (const CZuSDLConnector& pt : m_points)
                        m_refPoints.emplace(s, at.col + pt.m_dx, at.row + pt.m_dy);
                }
                if (!TakesPart(cell->m_Type) || m_index.count(cell->m_TID)) continue;
                if (static_cast<int32_t>(m_placed.size()) >= kMaxCells) {
                    Error("The flowchart has too many blocks", nullptr);
                    return;
                }
                CPlaced placed = at;
                placed.cell = cell;
                m_index.emplace(cell->m_TID, static_cast<uint16_t>(m_placed.size()));
                m_placed.push_back(placed);
            }
        }
    }

    // The text that the run shows for a block: its one-line cell text; a Send, Receive, Decision
    // or Operations block whose action gives no description shows its node's own text, a Send
    // the type of its packet, a Receive the types it expects.
    CString Text(const CZuSDLCell& cell, const CZuSDLNode* node) const
    {
        const CString text = m_nodes.GetCellText(cell, FALSE);
        if (!text.IsEmpty() || !node) return text;
        switch (cell.m_Type) {
        case kZuCellDelay: {
            const auto* p = static_cast<const CZuSDLNodeOnProcess*>(node);
            return p->m_Name.IsEmpty() ? p->m_Action.m_Delay + " ms" : p->m_Name;
        }
        case kZuCellReceive: {
            const auto* r = static_cast<const CZuSDLNodeReceive*>(node);
            if (!r->m_Text.IsEmpty() || r->m_Action.m_ExpectedTypes.IsEmpty()) return r->m_Text;
            CString t;
            for (int64_t i = 0; i < r->m_Action.m_ExpectedTypes.GetSize(); ++i) {
                if (i) t += ", ";
                t += r->m_Action.m_ExpectedTypes[i].GetName();
            }
            return t;
        }
        case kZuCellSend: {
            const auto* s = static_cast<const CZuSDLNodeSend*>(node);
            if (!s->m_Text.IsEmpty()) return s->m_Text;
            const CZuDV* root = s->m_Action.m_PDUTree.GetValue();
            const CZuGnrlzdPDUType type(root ? root->GetDTD() : nullptr);
            return type.IsEmpty() ? CString() : type.GetName();
        }
        default: return node->m_Text;
        }
    }

    CZuSDLNode* Node(const CZuSDLCell& cell) const
    {
        if (cell.m_Type == kZuCellDelay) return m_nodes.m_Processes.Find(cell.m_NodeTID);
        return m_nodes.GetNode(cell);
    }

    void CompileCell(CZuSDLCompiled& out, uint16_t index)
    {
        const CPlaced& at = m_placed[index];
        const CZuSDLCell& cell = *at.cell;
        CZuSDLNode* node = Node(cell);
        CZuSDLCompiledCell c;
        c.nKind = static_cast<uint16_t>(cell.m_Type);
        c.coords = at.coords;
        c.defSrc = at.defSrc;
        c.n1 = -1;
        c.nMark = cell.m_Breakpoint ? 1 : 0;
        c.strText = Text(cell, node);
        const bool needsNode = cell.m_Type != kZuCellOption && cell.m_Type != kZuCellStopProc;
        if (needsNode && !node) {
            CString msg;
            msg.Format("%s block without its contents", GetNodeName(cell.m_Type).GetString());
            Error(msg, &at);
            out.cells.Add(c);
            return;
        }
        switch (cell.m_Type) {
        case kZuCellSend: {
            auto* send = static_cast<CZuSDLNodeSend*>(node);
            if (!send->m_Action.m_PDUTree.GetValue()) {
                Error("'Send' block without a packet", &at);
                break;
            }
            c.nValue = static_cast<uint16_t>(out.messages.size());
            out.messages.emplace_back();
            out.messages.back().tree = send->m_Action.m_PDUTree;
            out.messages.back().asses = send->m_Action.m_Assignments;
            const CZuGnrlzdPDUType sent(send->m_Action.m_PDUTree.GetValue()->GetDTD());
            if (!sent.IsEmpty()) AddOnce<CZuGnrlzdPDUType>(out.receiveList, sent);
            out.messageFlags.Add(0);
            out.messageContainers.Add(CArrayEx<CZuSDLForcedlyUncachedContainer>());
            break;
        }
        case kZuCellReceive: CompileReceive(out, c, static_cast<CZuSDLNodeReceive*>(node)->m_Action, index, at); break;
        case kZuCellStartTimer:
        case kZuCellStopTimer:
        case kZuCellTimeout: c.nValue = static_cast<uint16_t>(m_nodes.m_Timers.FindByTID(node->m_TID)); break;
        case kZuCellDelay:
        case kZuCellTrigger: {
            const CZuMSActionProcess& action = static_cast<CZuSDLNodeOnProcess*>(node)->m_Action;
            CZuSDLCompiledOnProcess p;
            static_cast<CZuEngineRecords::CUDVarOps&>(p) = action.m_Ops;
            p.m_strText1 = action.m_Delay;
            p.m_strText2 = action.m_Period;
            p.m_strText3 = action.m_Count;
            c.nKind = kZuCellTrigger;
            c.nValue = static_cast<uint16_t>(out.onProcesses.GetSize());
            out.onProcesses.Add(p);
            break;
        }
        case kZuCellState:
            c.nValue = static_cast<uint16_t>(m_nodes.m_States.FindByTID(node->m_TID));
            // A state drawn with an input only is where flow goes to the state and waits there.
            if (cell.m_Variant == 1) c.nKind = kNextstate;
            break;
        case kZuCellDecision: {
            const CZuEngineRecords::CUDVarOps& ops = static_cast<CZuSDLNodeDecision*>(node)->m_Action.m_Ops;
            if (ops.GetSize() == 0) {
                Error("'Decision' block without a condition", &at);
                break;
            }
            CZuSDLCompiledDecision d;
            d.ops = ops;
            c.nValue = static_cast<uint16_t>(out.decisions.GetSize());
            out.decisions.Add(d);
            break;
        }
        case kZuCellOperations:
            c.nValue = static_cast<uint16_t>(out.operations.GetSize());
            out.operations.Add(static_cast<CZuSDLNodeOperations*>(node)->m_Action.m_Ops);
            break;
        case kZuCellStartProc: c.nValue = static_cast<uint16_t>(m_nodes.m_ProcStarts.FindByTID(node->m_TID)); break;
        default: break;
        }
        out.cells.Add(c);
    }

    void CompileReceive(CZuSDLCompiled& out, CZuSDLCompiledCell& c, const CZuMSActionReceive& action, uint16_t index,
                        const CPlaced& at)
    {
        if (action.m_ExpectedTypes.IsEmpty() && action.m_AdditionalPCOs.IsEmpty()) {
            Error("'Receive' block with an empty filter", &at);
            return;
        }
        CZuSDLCompiledOnMessage om;
        for (int64_t i = 0; i < action.m_ExpectedTypes.GetSize(); ++i) {
            if (CZuPCO* pco = action.m_ExpectedTypes[i].GetPCO()) AddOnce<CZuPCO*>(om.parms.waitPCOs, pco);
            AddOnce<CZuGnrlzdPDUType>(out.receiveList, action.m_ExpectedTypes[i]);
        }
        for (int64_t i = 0; i < action.m_AdditionalPCOs.GetSize(); ++i) {
            om.parms.secondPCOs.Add(action.m_AdditionalPCOs[i]);
            // A Receive that names PCOs only waits at them.
            if (action.m_ExpectedTypes.IsEmpty()) AddOnce<CZuPCO*>(om.parms.waitPCOs, action.m_AdditionalPCOs[i]);
        }
        om.parms.keyAsses = action.m_InstanceKey;
        om.parms.ints1.Add(index);
        om.filter = action.m_ExpectedTypes;
        om.asses = action.m_Assignments;
        om.nIndex = index;

        int32_t keySet = -1;
        if (HasEnabled(om.parms.keyAsses)) {
            for (int64_t k = 0; k < out.decodeParms1.GetSize() && keySet < 0; ++k) {
                const CZuSDLMsgDecodeParmsAndFilters& set = out.decodeParms1[k];
                if (set.waitPCOs == om.parms.waitPCOs && set.secondPCOs == om.parms.secondPCOs &&
                    SameAsses(set.keyAsses, om.parms.keyAsses))
                    keySet = static_cast<int32_t>(k);
            }
            if (keySet < 0) {
                keySet = static_cast<int32_t>(out.decodeParms1.GetSize());
                out.decodeParms1.Add(om.parms);
            }
        }
        m_keySets[index] = keySet;
        c.nValue = static_cast<uint16_t>(out.onMessages.GetSize());
        out.onMessages.Add(om);
    }

    void LinkSuccessors(CZuSDLCompiled& out)
    {
        for (size_t i = 0; i < m_placed.size(); ++i) {
            const CZuSDLCell& cell = *m_placed[i].cell;
            CZuSDLCompiledCell& c = out.cells[static_cast<int64_t>(i)];
            int32_t noCount = 0;
            for (int64_t k = 0; k < cell.m_Outs.GetSize(); ++k) {
                const auto it = m_index.find(cell.m_Outs[k]);
                if (it == m_index.end()) continue;
                c.indices.Add(it->second);
                if (k <= cell.m_Aux) ++noCount;
            }
            c.n1 = noCount - 1;
        }
    }

    // Whether a connector line meets grid point (col, row) of a sheet, or a Reference block's point
    // lies there.
    bool LineAt(int32_t s, int32_t col, int32_t row) const
    {
        const CZuSDLSheet& sheet = m_sheets[s];
        const auto link = [&sheet](int32_t c, int32_t r, int which) {
            return c >= 0 && c < CZuSDLSheet::kCols && r >= 0 && r < CZuSDLSheet::kRows &&
                   (sheet.m_LinkMap[static_cast<size_t>((c * CZuSDLSheet::kRows + r) * 2 + which)] & 3) != 0;
        };
        return link(col, row, 0) || link(col - 1, row, 0) || link(col, row, 1) || link(col, row - 1, 1) ||
               m_refPoints.count({s, col, row}) != 0;
    }

    // An exit of a block that the run reaches, with a line drawn from it (or a Reference at it),
    // that leads to no block: the line was meant to go on, and the run would stop there as if the
    // flow ended. An exit with nothing drawn at it is where a flow may end; State blocks lead to
    // the blocks that wait in their state, and a state may wait for nothing.
    void CheckExits(const CZuSDLCompiled& out)
    {
        for (size_t i = 0; i < m_placed.size(); ++i) {
            const CPlaced& at = m_placed[i];
            const CZuSDLCell& cell = *at.cell;
            if (!cell.m_AuxByte4 || cell.m_Type == kZuCellState) continue;
            const CZuSDLCompiledCell& c = out.cells[static_cast<int64_t>(i)];
            const bool decision = cell.m_Type == kZuCellDecision;
            // A Decision's successors from its second exit ("no") come first, up to the split.
            const int64_t noCount = decision ? c.n1 + 1 : 0;
            ZuGetConnectionPoints(cell, m_points);
            for (const CZuSDLConnector& p : m_points) {
                const char* exit = nullptr;
                if (p.m_Role == CZuSDLConnector::Output && c.indices.GetSize() <= noCount)
                    exit = decision ? "\"yes\" exit" : "exit";
                else if (p.m_Role == CZuSDLConnector::SecondOutput && decision && noCount <= 0)
                    exit = "\"no\" exit";
                if (!exit || !LineAt(at.coords.nSheet, at.col + p.m_dx, at.row + p.m_dy)) continue;
                CString msg;
                msg.Format("The line from the %s of the '%s' block leads to no block", exit,
                           GetNodeName(cell.m_Type).GetString());
                Error(msg, &at);
            }
        }
    }

    void ListStateCells(CZuSDLCompiled& out)
    {
        const int64_t nStates = out.states.GetSize();
        for (int64_t i = 0; i < out.cells.GetSize(); ++i) {
            const CZuSDLCompiledCell& c = out.cells[i];
            if (c.nKind == kZuCellState && c.nValue < nStates)
                out.states[c.nValue].cells2.Add(static_cast<uint16_t>(i));
        }
        // The blocks of an any-state wait in every state it does not except, but not in the
        // default state, where the null instance looks for its blocks.
        std::vector<CArrayEx<uint16_t>> own(static_cast<size_t>(nStates));
        for (int64_t s = 0; s < nStates; ++s)
            own[static_cast<size_t>(s)] = out.states[s].cells2;
        for (int64_t a = 0; a < nStates; ++a) {
            const CZuSDLCompiledState& any = out.states[a];
            if (!any.nValue) continue;
            for (int64_t s = 0; s < nStates; ++s) {
                CZuSDLCompiledState& st = out.states[s];
                if (st.nValue || s == out.nInitialState) continue;
                const CArrayEx<uint16_t>& ex = any.cells1;
                if (std::find(ex.GetData(), ex.GetData() + ex.GetSize(), static_cast<uint16_t>(s)) !=
                    ex.GetData() + ex.GetSize())
                    continue;
                for (uint16_t cell : own[static_cast<size_t>(a)])
                    st.cells2.Add(cell);
            }
        }
        // A Nextstate whose state has no State block of its own with an output goes on to the
        // first one the state takes from an any-state.
        for (int64_t i = 0; i < out.cells.GetSize(); ++i) {
            CZuSDLCompiledCell& c = out.cells[i];
            if (c.nKind == kNextstate && c.indices.IsEmpty() && c.nValue < nStates &&
                !out.states[c.nValue].cells2.IsEmpty())
                c.indices.Add(out.states[c.nValue].cells2[0]);
        }
    }

    // What waits under each cell: an instance standing on a State cell waits at the successors of
    // every cell of its state.
    void MarkWaitingBlocks(CZuSDLCompiled& out)
    {
        for (int64_t i = 0; i < out.cells.GetSize(); ++i) {
            CZuSDLCompiledCell& c = out.cells[i];
            std::vector<uint16_t> waiting;
            if (c.nKind == kZuCellState && c.nValue < out.states.GetSize()) {
                for (uint16_t sc : out.states[c.nValue].cells2)
                    for (uint16_t s : out.cells[sc].indices)
                        waiting.push_back(s);
            } else {
                waiting.assign(c.indices.GetData(), c.indices.GetData() + c.indices.GetSize());
            }
            int64_t flags = 0;
            CArrayEx<int> keySets;
            for (uint16_t s : waiting) {
                if (s >= out.cells.GetSize()) continue;
                const uint16_t kind = out.cells[s].nKind;
                if (kind == kZuCellTimeout || kind == kZuCellTrigger) flags |= 1;
                if (kind == kZuCellReceive) {
                    const auto it = m_keySets.find(s);
                    const int32_t set = it == m_keySets.end() ? -1 : it->second;
                    if (set < 0)
                        flags |= 2;
                    else
                        AddOnce<int>(keySets, set);
                }
            }
            c.n2 = flags;
            c.ints = keySets;
        }
    }

    // Execute Procedure operations name the Start Procedure cell of their procedure.
    void ResolveProcedures(CZuSDLCompiled& out)
    {
        std::unordered_map<std::string, uint16_t> starts;
        for (int64_t i = 0; i < out.cells.GetSize(); ++i) {
            const CZuSDLCompiledCell& c = out.cells[i];
            if (c.nKind != kZuCellStartProc) continue;
            if (!starts.emplace(c.strText.GetString(), static_cast<uint16_t>(i)).second) {
                CString msg;
                msg.Format("Procedure \"%s\" is defined more than once", c.strText.GetString());
                Error(msg, &m_placed[static_cast<size_t>(i)]);
            }
        }
        auto resolve = [&](CZuEngineRecords::CUDVarOps& ops, uint16_t cell) {
            for (int64_t k = 0; k < ops.GetSize(); ++k) {
                CZuEngineRecords::CUDVarOp& op = ops[k];
                if (!op.IsExecuteProcedure()) continue;
                CString name = op.m_strX;
                name.Trim();
                const auto it = starts.find(name.GetString());
                if (it == starts.end()) {
                    if (op.m_bOptions & CZuEngineRecords::CUDVarOp::optDisabled) continue;
                    CString msg;
                    msg.Format("Procedure \"%s\" is not defined", name.GetString());
                    Error(msg, &m_placed[cell]);
                    continue;
                }
                op.m_nValue3 = static_cast<int16_t>(it->second);
            }
        };
        for (int64_t i = 0; i < out.cells.GetSize(); ++i) {
            const CZuSDLCompiledCell& c = out.cells[i];
            const uint16_t cell = static_cast<uint16_t>(i);
            if (c.nKind == kZuCellOperations && c.nValue < out.operations.GetSize())
                resolve(out.operations[c.nValue], cell);
            else if (c.nKind == kZuCellDecision && c.nValue < out.decisions.GetSize())
                resolve(out.decisions[c.nValue].ops, cell);
            else if (c.nKind == kZuCellTrigger && c.nValue < out.onProcesses.GetSize())
                resolve(out.onProcesses[c.nValue], cell);
        }
    }

    CZuSDLNodes& m_nodes;
    CZuSDLVars& m_defs;
    const CArrayEx<CString>& m_incPaths;
    CArrayEx<CZuSDLSheet>& m_sheets;
    const ZuIncludeContext& m_ctx;
    const CZuSDL& m_model;
    CString m_doc;
    int32_t m_errors = 0;
    std::vector<CPlaced> m_placed;
    std::unordered_map<CTID, uint16_t, CTIDHash> m_index;
    // The key set of each compiled Receive cell (-1: it compares no instance keys).
    std::unordered_map<uint16_t, int32_t> m_keySets;
    // The grid points of the Reference blocks: sheet, column, row.
    std::set<std::tuple<int32_t, int32_t, int32_t>> m_refPoints;
    std::vector<CZuSDLConnector> m_points;
};

} // namespace

int32_t ZuCompileSDL(CZuSDLNodes& nodes, CZuSDLVars& defs, const CArrayEx<CString>& incPaths,
                     CArrayEx<CZuSDLSheet>& sheets, const ZuIncludeContext& ctx, CZuSDL& model,
                     const CString& documentPath, const CString& secondPath)
{
    (void)secondPath;
    CZuSDLCompiled out;
    CCompiler compiler(nodes, defs, incPaths, sheets, ctx, model, documentPath);
    if (!compiler.Run(out)) return 0;
    // The saved-by texts belong to the file, not to the compile.
    out.strText1 = model.m_Compiled.strText1;
    out.strText2 = model.m_Compiled.strText2;
    out.textIncludes = model.m_Compiled.textIncludes;
    model.m_Compiled = out;
    return 1;
}
