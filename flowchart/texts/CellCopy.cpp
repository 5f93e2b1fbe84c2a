#include "flowchart/texts/CellCopy.h"

#include "flowchart/compile/CompileDriver.h"

#include <unordered_set>

namespace {

struct CTIDHash
{
    size_t operator()(const CTID& t) const
    {
        return std::hash<uint64_t>()(t.Low() ^ (t.High() * 0x9E3779B97F4A7C15ull));
    }
};
using CTIDSet = std::unordered_set<CTID, CTIDHash>;

// The node of a name in a list (exact, case-sensitive), or null.
CZuSDLNodeInt* FindByName(const CZuTIDArray<CZuSDLNodeInt>& list, const CString& name)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
        if (list[i]->m_Name == name) return list[i];
    return nullptr;
}

// Appends a copy of the source node under a new identifier.
template <class N> N* AddNodeCopy(CZuTIDArray<N>& list, const N& source)
{
    CTID tid;
    tid.Generate();
    return list.AddCopy(tid, source);
}

// Copies the node that the source cell owns into this store's list; false when the source store
// has no such node.
template <class N>
bool CopyOwnedNode(CZuTIDArray<N>& list, const CZuTIDArray<N>& sourceList, const CZuSDLCell& source, CZuSDLCell& cell)
{
    const N* node = sourceList.Find(source.m_NodeTID);
    if (!node) return false;
    const N copy = *node; // the source may lie in the same list
    N* added = AddNodeCopy(list, copy);
    added->m_RefCount = 1; // the changed mark of a copied node
    cell.m_NodeTID = added->m_TID;
    return true;
}

// A copied timer or reference: the node of the source's name and suffix, made when missing.
void FindOrMakeNamed(CZuTIDArray<CZuSDLNodeInt>& list, const CZuTIDArray<CZuSDLNodeInt>& sourceList,
                     const CTID& sourceNode, const CString& suffix, CZuSDLCell& cell)
{
    cell.m_NodeTID = CTID();
    const CZuSDLNodeInt* src = sourceList.Find(sourceNode);
    if (!src) return;
    const CString name = src->m_Name + suffix;
    if (CZuSDLNodeInt* found = FindByName(list, name)) {
        cell.m_NodeTID = found->m_TID;
        return;
    }
    CZuSDLNodeInt* added = AddNodeCopy(list, *src);
    added->m_Name = name;
    cell.m_NodeTID = added->m_TID;
}

// A copied state: the state of the source's name, made with its attribute and its excepted
// states when missing.
void FindOrMakeState(CZuSDLNodes& nodes, const CZuSDLNodes& source, const CTID& sourceNode, CZuSDLCell& cell)
{
    cell.m_NodeTID = CTID();
    const CZuSDLNodeInt* src = source.m_States.Find(sourceNode);
    if (!src) return;
    if (CZuSDLNodeInt* found = FindByName(nodes.m_States, src->m_Name)) {
        cell.m_NodeTID = found->m_TID;
        return;
    }
    CZuSDLNodeInt* added = AddNodeCopy(nodes.m_States, *src);
    cell.m_NodeTID = added->m_TID;
    const CTID stateTID = added->m_TID;
    const CZuSDLState* srcAttr = source.m_StateInfos.Find(sourceNode);
    CZuSDLState* attr = nodes.m_StateInfos.AddNew(stateTID);
    attr->m_Any = srcAttr ? srcAttr->m_Any : 0;
    if (!srcAttr) return;
    for (int32_t i = 0; i < srcAttr->m_Except.GetSize(); ++i) {
        const CTID& exceptTID = srcAttr->m_Except[i]->m_TID;
        const CZuSDLState* exceptAttr = source.m_StateInfos.Find(exceptTID);
        if (exceptAttr && exceptAttr->m_Any) continue;
        const CZuSDLNodeInt* exceptName = source.m_States.Find(exceptTID);
        if (!exceptName) continue;
        CZuSDLNodeInt* target = FindByName(nodes.m_States, exceptName->m_Name);
        if (!target) {
            target = AddNodeCopy(nodes.m_States, *exceptName);
            nodes.m_StateInfos.AddNew(target->m_TID)->m_Any = 0;
        }
        CZuSDLState* self = nodes.m_StateInfos.Find(stateTID);
        if (self && !self->m_Except.Find(target->m_TID)) self->m_Except.AddNew(target->m_TID);
    }
}

void ImportForCompile(CZuSDLNodes& nodes, CZuSDLSheet& sheet, const CZuSDLCell& cell, int32_t x, int32_t y,
                      const CZuSDLNodes& source, const CString& suffix)
{
    nodes.CopyCell(cell, &source, sheet, x, y, suffix);
}

CTID ImportOnSheet(CZuSDL& model, const CTID& cell, int32_t sheet)
{
    if (sheet < 0 || sheet >= model.m_Sheets.GetSize()) return CTID();
    CZuSDLSheet& s = model.m_Sheets[sheet];
    const CZuSDLCell* src = model.m_Nodes.m_Cells.Find(cell);
    if (!src) return CTID();
    int32_t x = 0, y = 0;
    if (const CZuSDLCellOnSheet* p = s.m_CellsOnSheet.Find(cell)) {
        x = p->m_X;
        y = p->m_Y;
    }
    return model.m_Nodes.CopyCell(*src, nullptr, s, x, y, CString());
}

int32_t ApplyChangesHook(CZuSDL& model, const CArrayEx<CString>& includePaths, bool likeSteps, CZuSDLNode& node,
                         CZuMSChanges& changes, bool checkAllReceiveAmbiguities, int32_t sheet)
{
    return model.PropagateEdit(&includePaths, likeSteps ? TRUE : FALSE, &node, changes,
                               checkAllReceiveAmbiguities ? 1 : 0, sheet);
}

CString CellTextHook(CZuSDLNodes& nodes, const CZuSDLCell& cell)
{
    return nodes.GetCellText(cell, FALSE);
}

bool IsRename(const CZuMSChange& c)
{
    return dynamic_cast<const CZuMSChangeVarId*>(&c) || dynamic_cast<const CZuMSChangeProcIds*>(&c);
}

} // namespace

CTID CZuSDLNodes::CopyCell(const CZuSDLCell& source, const CZuSDLNodes* sourceNodes, CZuSDLSheet& sheet, int32_t x,
                           int32_t y, const CString& suffix)
{
    const bool other = sourceNodes && sourceNodes != this;
    const CZuSDLNodes& src = other ? *sourceNodes : *this;
    const CZuSDLCell from = source; // the source may be a cell of this store's list
    CTID tid;
    tid.Generate();
    CZuSDLCell* cell = m_Cells.AddNew(tid);
    cell->m_Type = from.m_Type;
    CZuSDLCellOnSheet* place = sheet.m_CellsOnSheet.AddNew(tid);
    place->m_X = x;
    place->m_Y = y;
    cell->m_Variant = from.m_Variant;
    cell->m_Breakpoint = from.m_Breakpoint;
    cell->m_Text = from.m_Text;
    cell->m_FillColor = from.m_FillColor;

    bool owned = true;
    switch (from.m_Type) {
    case kZuCellSend: owned = CopyOwnedNode(m_Sends, src.m_Sends, from, *cell); break;
    case kZuCellReceive: owned = CopyOwnedNode(m_Receives, src.m_Receives, from, *cell); break;
    case kZuCellTrigger: owned = CopyOwnedNode(m_Processes, src.m_Processes, from, *cell); break;
    case kZuCellDecision: owned = CopyOwnedNode(m_Decisions, src.m_Decisions, from, *cell); break;
    case kZuCellOperations: owned = CopyOwnedNode(m_Operations, src.m_Operations, from, *cell); break;
    case kZuCellStartProc: owned = CopyOwnedNode(m_ProcStarts, src.m_ProcStarts, from, *cell); break;
    default: owned = false; break;
    }
    if (owned) return tid;
    const bool ownsNode = from.m_Type == kZuCellSend || from.m_Type == kZuCellReceive ||
                          from.m_Type == kZuCellTrigger || from.m_Type == kZuCellDecision ||
                          from.m_Type == kZuCellOperations || from.m_Type == kZuCellStartProc;
    if (from.m_Type != kZuCellOption && from.m_Type != kZuCellStopProc) {
        *cell = from;
        cell->m_TID = tid;
    }
    // A node-owning cell whose node is missing keeps its fields but refers to nothing.
    if (ownsNode) {
        cell->m_NodeTID = CTID();
        return tid;
    }
    if (!other) return tid;
    switch (from.m_Type) {
    case kZuCellStartTimer:
    case kZuCellStopTimer:
    case kZuCellTimeout: FindOrMakeNamed(m_Timers, src.m_Timers, from.m_NodeTID, suffix, *cell); break;
    case kZuCellReference: FindOrMakeNamed(m_References, src.m_References, from.m_NodeTID, suffix, *cell); break;
    case kZuCellState: FindOrMakeState(*this, src, from.m_NodeTID, *cell); break;
    default: break;
    }
    return tid;
}

int32_t CZuSDL::PropagateEdit(const CArrayEx<CString>* includeNames, BOOL propagate, const CZuSDLNode* edited,
                              const CZuMSChanges& changes, DWORD receiveFlags, int32_t sheet)
{
    if (includeNames) {
        // Each kept name goes with the model loaded for it: a removed name takes its own model
        // along, and no remaining name changes its model.
        CArrayEx<CString>& names = m_IncludeDefs.m_IncPaths;
        while (m_IncludedSDLs.GetSize() > names.GetSize())
            m_IncludedSDLs.RemoveAt(m_IncludedSDLs.GetSize() - 1);
        for (int64_t i = names.GetSize() - 1; i >= 0; --i) {
            bool kept = false;
            for (int64_t j = 0; j < includeNames->GetSize() && !kept; ++j)
                kept = (*includeNames)[j] == names[i];
            if (kept) continue;
            names.RemoveAt(i);
            if (i < m_IncludedSDLs.GetSize()) m_IncludedSDLs.RemoveAt(static_cast<int32_t>(i));
        }
    }
    if (!propagate) return 0;

    const bool bySheet = sheet >= 0 && sheet < m_Sheets.GetSize();
    CZuMSChanges renames;
    CTIDSet shownNodes;
    if (bySheet) {
        for (const auto& c : changes.m_Items)
            if (c && IsRename(*c)) renames.Add(c->Clone());
        const CZuSDLSheet& s = m_Sheets[sheet];
        for (int32_t i = 0; i < s.m_CellsOnSheet.GetSize(); ++i)
            if (const CZuSDLCell* cell = m_Nodes.m_Cells.Find(s.m_CellsOnSheet[i]->m_TID))
                shownNodes.insert(cell->m_NodeTID);
    }
    const ZuMSActionServices& services = ZuGetMSActionServices();
    int32_t changedBlocks = 0;
    const auto adjust = ZuGetSheetEditHooks().adjustAction;
    auto visit = [&](auto& list, DWORD flags) {
        for (int32_t i = 0; i < list.GetSize(); ++i) {
            CZuSDLNode* node = list[i];
            if (edited && (node == edited || node->m_TID == edited->m_TID)) continue;
            CZuMSAction* action = node->GetAction();
            if (!action) continue;
            const bool shown = !bySheet || shownNodes.count(node->m_TID) > 0;
            const CZuMSChanges& apply = shown ? changes : renames;
            int32_t altered = 0;
            if (services.applyChange)
                for (const auto& c : apply.m_Items)
                    if (c) altered |= services.applyChange(*action, *c, flags);
            if (altered) ++changedBlocks;
            if (adjust) adjust(*this, *action);
        }
    };
    visit(m_Nodes.m_Sends, 0);
    visit(m_Nodes.m_Receives, receiveFlags);
    visit(m_Nodes.m_Processes, 0);
    visit(m_Nodes.m_Decisions, 0);
    visit(m_Nodes.m_Operations, 0);
    return changedBlocks;
}

void ZuInstallCellCopyHooks()
{
    ZuCompileHooks compile = ZuSetCompileHooks(ZuCompileHooks());
    compile.importCell = ImportForCompile;
    ZuSetCompileHooks(compile);

    ZuSheetEditHooks sheet = ZuGetSheetEditHooks();
    sheet.importCell = ImportOnSheet;
    ZuSetSheetEditHooks(sheet);

    ZuBlockEditHooks block = ZuSetBlockEditHooks(ZuBlockEditHooks());
    block.applyChanges = ApplyChangesHook;
    block.getCellText = CellTextHook;
    ZuSetBlockEditHooks(block);
}
