#include "flowchart/edit/BlockEdit.h"

#include "foundation/text/StringHelpers.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"

namespace {

ZuBlockEditHooks g_hooks;
// The other blocks that the change lists of the running block edit altered.
int32_t g_otherBlocksChanged = 0;

bool IsBusy()
{
    const auto& h = ZuGetSheetEditHooks();
    return h.isBusy && h.isBusy();
}

void Adjust(CZuSDL& model, CZuMSAction& action)
{
    const auto& h = ZuGetSheetEditHooks();
    if (h.adjustAction) h.adjustAction(model, action);
}

void ResolveIncludes(CZuSDL& model)
{
    const auto& h = ZuGetSheetEditHooks();
    if (h.resolveIncludes) h.resolveIncludes(model);
}

void UpdateAllViews()
{
    const auto& h = ZuGetSheetEditHooks();
    if (h.updateAllViews) h.updateAllViews();
}

int32_t ViewSheet()
{
    const auto& h = ZuGetSheetEditHooks();
    return h.viewSheet ? h.viewSheet() : -1;
}

void StoreDefaults(CZuMSAction& a)
{
    if (g_hooks.storeDefaults) g_hooks.storeDefaults(a);
}

void ApplyChanges(CZuSDL& model, const CArrayEx<CString>& paths, bool likeSteps, CZuSDLNode& node,
                  CZuMSChanges& changes, bool currentSheet)
{
    if (!g_hooks.applyChanges) return;
    const bool check = g_hooks.checkAllReceiveAmbiguities && g_hooks.checkAllReceiveAmbiguities();
    g_otherBlocksChanged +=
        g_hooks.applyChanges(model, paths, likeSteps, node, changes, check, currentSheet ? ViewSheet() : -1);
}

// A block edit whose changes reached other blocks modified the document even when the edited
// block itself stayed as it was.
void MarkModifiedByPropagation(CZuDocSDL& doc)
{
    if (g_otherBlocksChanged > 0) doc.SetModifiedFlag();
    g_otherBlocksChanged = 0;
}

bool RunDialog(ZuContentDialog d, CZuMSAction& work, CString* name, CZuMSChanges& changes, bool* likeSteps,
               bool* currentSheet, bool readOnly)
{
    return g_hooks.editContent && g_hooks.editContent(d, work, name, changes, likeSteps, currentSheet, readOnly);
}

CString CellText(CZuSDLNodes& nodes, const CZuSDLCell& cell)
{
    return g_hooks.getCellText ? g_hooks.getCellText(nodes, cell) : cell.m_Text;
}

void SetCellText(CZuSDLNodes& nodes, CZuSDLCell& cell, const CString& text)
{
    if (g_hooks.setCellText) {
        g_hooks.setCellText(nodes, cell, text);
        return;
    }
    if (cell.m_Type == 37 || cell.m_Type == 48) cell.m_Text = text;
}

int32_t CountRefs(const CZuSDLNodes& nodes, int32_t type, const CTID& node, const CString& name)
{
    if (g_hooks.countRefs) return g_hooks.countRefs(nodes, type, node, name);
    int32_t n = 0;
    for (int32_t i = 0; i < nodes.m_Cells.GetSize(); ++i)
        if (nodes.m_Cells[i]->m_Type == type && nodes.m_Cells[i]->m_NodeTID == node) ++n;
    return n;
}

// A node takes a template's content and keeps its own identifier.
template <class N> void TakeContent(N& node, const N& tmpl)
{
    const CTID tid = node.m_TID;
    node = tmpl;
    node.m_TID = tid;
}

// Whether the change application of the kind always goes to like steps on the current sheet.
template <class N> constexpr bool kAlwaysLikeSteps = std::is_same_v<N, CZuSDLNodeProcStart>;

template <class N>
bool Editor(N& node, CZuSDL& model, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet, bool readOnly)
{
    if constexpr (std::is_same_v<N, CZuSDLNodeProcStart>) {
        (void)likeSteps, (void)currentSheet, (void)readOnly;
        return ZuEditContent(node, model.m_IncludeDefs, changes);
    } else {
        (void)model;
        return ZuEditContent(node, changes, likeSteps, currentSheet, readOnly);
    }
}

template <class N> int32_t NewNode(CZuTIDArray<N>& list, CZuSDL& model, CZuSDLCell& cell, const N* tmpl)
{
    CTID tid;
    tid.Generate();
    N* node = list.AddNew(tid);
    bool edit = true;
    if (tmpl) {
        TakeContent(*node, *tmpl);
        if (node->GetAction()->GetEditState() == 2) edit = false;
    }
    if (edit) {
        Adjust(model, *node->GetAction());
        if (!tmpl || node->GetAction()->GetEditState() != 1) {
            CZuMSChanges changes;
            const CArrayEx<CString> paths = model.m_IncludeDefs.m_IncPaths;
            bool likeSteps = true, currentSheet = true;
            if (!Editor(*node, model, changes, &likeSteps, &currentSheet, false)) {
                list.RemoveByTID(tid);
                return 0;
            }
            node = list.GetByTID(tid);
            StoreDefaults(*node->GetAction());
            if (kAlwaysLikeSteps<N>) likeSteps = currentSheet = true;
            ApplyChanges(model, paths, likeSteps, *node, changes, currentSheet);
            node = list.GetByTID(tid);
            if (!node) return 0;
        }
    }
    node->GetAction()->SetEditState(2);
    cell.m_NodeTID = tid;
    node->m_RefCount = 1;
    return 1;
}

template <class N> bool EditNode(CZuTIDArray<N>& list, CZuSDL& model, CZuSDLCell& cell, const N* tmpl)
{
    N* node = nullptr;
    for (int32_t i = 0; i < list.GetSize() && !node; ++i)
        if (list[i]->m_TID == cell.m_NodeTID) node = list[i];
    if (!node) return false;
    const N backup = *node;
    if (tmpl) {
        TakeContent(*node, *tmpl);
        if (node->GetAction()->GetEditState() == 2) return true;
    }
    const bool busy = IsBusy();
    if (!busy) Adjust(model, *node->GetAction());
    if (tmpl && node->GetAction()->GetEditState() == 1) {
        node->GetAction()->SetEditState(2);
        return true;
    }
    CZuMSChanges changes;
    const CArrayEx<CString> paths = model.m_IncludeDefs.m_IncPaths;
    bool likeSteps = true, currentSheet = true;
    if (!Editor(*node, model, changes, &likeSteps, &currentSheet, busy)) {
        *node = backup;
        return false;
    }
    StoreDefaults(*node->GetAction());
    if (kAlwaysLikeSteps<N>) likeSteps = currentSheet = true;
    const CTID tid = node->m_TID;
    ApplyChanges(model, paths, likeSteps, *node, changes, currentSheet);
    if (N* after = list.GetByTID(tid)) after->GetAction()->SetEditState(2);
    return true;
}

} // namespace

ZuBlockEditHooks ZuSetBlockEditHooks(const ZuBlockEditHooks& hooks)
{
    ZuBlockEditHooks old = g_hooks;
    g_hooks = hooks;
    return old;
}

// ---- Content editors ------------------------------------------------------------------------

bool ZuEditContent(CZuSDLNodeDecision& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet, bool readOnly)
{
    CZuMSActionOperations work(node.m_Action);
    if (!RunDialog(ZuContentDialog::VarOp, work, nullptr, changes, likeSteps, currentSheet, readOnly)) return false;
    node.m_Action = work;
    return true;
}

bool ZuEditContent(CZuSDLNodeOperations& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet,
                   bool readOnly)
{
    CZuMSActionProcess work;
    work.m_Ops = node.m_Action.m_Ops;
    if (!RunDialog(ZuContentDialog::Operations, work, nullptr, changes, likeSteps, currentSheet, readOnly))
        return false;
    node.m_Action.m_Ops = work.m_Ops;
    return true;
}

bool ZuEditContent(CZuSDLNodeOnProcess& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet, bool readOnly)
{
    CZuMSActionProcess work(node.m_Action);
    CString name = node.m_Name;
    const ZuContentDialog d = node.IsDelay() ? ZuContentDialog::Delay : ZuContentDialog::Process;
    if (!RunDialog(d, work, &name, changes, likeSteps, currentSheet, readOnly)) return false;
    node.m_Name = name;
    node.m_Action = work;
    return true;
}

bool ZuEditContent(CZuSDLNodeReceive& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet, bool readOnly)
{
    CZuMSActionReceive work(node.m_Action);
    if (!RunDialog(ZuContentDialog::Receive, work, nullptr, changes, likeSteps, currentSheet, readOnly)) return false;
    node.m_Action = work;
    return true;
}

bool ZuEditContent(CZuSDLNodeSend& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet, bool readOnly)
{
    CZuMSActionSend work;
    work = node.m_Action; // keeps the value texts, keyed into the working copy's tree
    if (!RunDialog(ZuContentDialog::Send, work, nullptr, changes, likeSteps, currentSheet, readOnly)) return false;
    node.m_Action = work;
    return true;
}

bool ZuEditContent(CZuSDLNodeProcStart& node, const CZuSDLVars& includeDefs, CZuMSChanges& changes)
{
    if (!g_hooks.choose6) return false;
    CZuChoose6Request req;
    req.m_Title = "Specify Procedure";
    req.m_Type = 40;
    req.m_Columns = req.m_Rows = 1;
    req.m_Variant = 0;
    req.m_WithText = true;
    req.m_Text = node.m_Name;
    req.m_Flag = node.m_Flags & 1;
    const auto& procs = includeDefs.m_IncProcStarts;
    for (int32_t i = 0; i < procs.GetSize(); ++i)
        if (procs[i]->m_Name != node.m_Name) req.m_TakenNames.push_back(procs[i]->m_Name);
    if (!g_hooks.choose6(req)) return false;
    const CString old = node.m_Name;
    node.m_Name = req.m_Text;
    node.m_Flags = (node.m_Flags & ~1u) | (req.m_Flag & 1);
    changes.Add(std::make_unique<CZuMSChangeProcIds>(old, node.m_Name));
    return true;
}

// ---- Node creation and editing --------------------------------------------------------------

int32_t ZuNewDecisionNode(CZuTIDArray<CZuSDLNodeDecision>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeDecision* t)
{
    return NewNode(l, m, c, t);
}
int32_t ZuNewProcessNode(CZuTIDArray<CZuSDLNodeOnProcess>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeOnProcess* t)
{
    return NewNode(l, m, c, t);
}
int32_t ZuNewOperationsNode(CZuTIDArray<CZuSDLNodeOperations>& l, CZuSDL& m, CZuSDLCell& c,
                            const CZuSDLNodeOperations* t)
{
    return NewNode(l, m, c, t);
}
int32_t ZuNewProcStartNode(CZuTIDArray<CZuSDLNodeProcStart>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeProcStart* t)
{
    return NewNode(l, m, c, t);
}
int32_t ZuNewReceiveNode(CZuTIDArray<CZuSDLNodeReceive>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeReceive* t)
{
    return NewNode(l, m, c, t);
}
int32_t ZuNewSendNode(CZuTIDArray<CZuSDLNodeSend>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeSend* t)
{
    return NewNode(l, m, c, t);
}
bool ZuEditDecisionNode(CZuTIDArray<CZuSDLNodeDecision>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeDecision* t)
{
    return EditNode(l, m, c, t);
}
bool ZuEditProcessNode(CZuTIDArray<CZuSDLNodeOnProcess>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeOnProcess* t)
{
    return EditNode(l, m, c, t);
}
bool ZuEditOperationsNode(CZuTIDArray<CZuSDLNodeOperations>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeOperations* t)
{
    return EditNode(l, m, c, t);
}
bool ZuEditProcStartNode(CZuTIDArray<CZuSDLNodeProcStart>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeProcStart* t)
{
    return EditNode(l, m, c, t);
}
bool ZuEditReceiveNode(CZuTIDArray<CZuSDLNodeReceive>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeReceive* t)
{
    return EditNode(l, m, c, t);
}
bool ZuEditSendNode(CZuTIDArray<CZuSDLNodeSend>& l, CZuSDL& m, CZuSDLCell& c, const CZuSDLNodeSend* t)
{
    return EditNode(l, m, c, t);
}

// ---- The document's block operations --------------------------------------------------------

namespace {

void VariantGrid(int32_t type, int32_t& columns, int32_t& rows)
{
    columns = rows = 1;
    switch (type) {
    case 33: columns = 3; break;
    case 34: columns = 3, rows = 2; break;
    case 37: columns = 2; break;
    case 39: columns = 2, rows = 2; break;
    default: break;
    }
}

} // namespace

CTID CZuBlockEditor::AddBlock(int32_t sheet, int64_t position, int32_t paletteCode)
{
    CZuSDL& model = m_Doc.m_SDL;
    if (sheet < 0 || sheet >= model.m_Sheets.GetSize()) return CTID();
    g_otherBlocksChanged = 0;
    CTID tid;
    tid.Generate();
    CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNew(tid);
    CZuSDLNodeOnProcess tmpl;
    tmpl.m_Action.SetEditState(0);
    if (paletteCode == 6) {
        cell->m_Type = 21;
        tmpl.m_Action.m_Period = "271828";
        tmpl.m_Action.m_Count = "1";
        tmpl.m_Action.m_Delay = "1000";
        cell->m_Variant = 1;
    } else {
        cell->m_Type = paletteCode;
    }
    CZuSDLCellOnSheet* place = model.m_Sheets[sheet].m_CellsOnSheet.AddNew(tid);
    place->m_X = static_cast<int32_t>(static_cast<uint64_t>(position) & 0xFFFFFFFFu);
    place->m_Y = static_cast<int32_t>(static_cast<uint64_t>(position) >> 32);
    UpdateAllViews();

    const int32_t type = cell->m_Type;
    if (type == 33 || type == 34 || type == 37 || type == 39) {
        CZuChoose6Request req;
        req.m_Type = type;
        VariantGrid(type, req.m_Columns, req.m_Rows);
        req.m_WithText = type == 37;
        req.m_Variant = cell->m_Variant;
        if (!g_hooks.choose6 || !g_hooks.choose6(req)) {
            m_Sheets.DeleteCell(tid);
            return CTID();
        }
        cell = model.m_Nodes.m_Cells.GetByTID(tid);
        cell->m_Variant = static_cast<BYTE>(req.m_Variant);
        if (type == 37) cell->m_Text = req.m_Text;
    }

    CZuSDLNodes& n = model.m_Nodes;
    bool ok = true;
    switch (type) {
    case 3: ok = ZuNewSendNode(n.m_Sends, model, *cell, nullptr) != 0; break;
    case 17: ok = ZuNewReceiveNode(n.m_Receives, model, *cell, nullptr) != 0; break;
    case 21: ok = ZuNewProcessNode(n.m_Processes, model, *cell, &tmpl) != 0; break;
    case 34: ok = ZuNewDecisionNode(n.m_Decisions, model, *cell, nullptr) != 0; break;
    case 38: ok = ZuNewOperationsNode(n.m_Operations, model, *cell, nullptr) != 0; break;
    case 40:
        ok = ZuNewProcStartNode(n.m_ProcStarts, model, *cell, nullptr) != 0;
        if (ok) ResolveIncludes(model);
        break;
    case 37:
    case 41: break;
    default: ok = EditBlock(tid); break;
    }
    MarkModifiedByPropagation(m_Doc);
    if (!ok) {
        m_Sheets.DeleteCell(tid); // resolves the includes again for a Start Procedure block
        return CTID();
    }
    UpdateAllViews();
    return tid;
}

bool CZuBlockEditor::EditBlock(const CTID& tid)
{
    CZuSDL& model = m_Doc.m_SDL;
    CZuSDLNodes& n = model.m_Nodes;
    CZuSDLCell* cell = n.m_Cells.GetByTID(tid);
    if (!cell) return false;
    g_otherBlocksChanged = 0;
    const bool busy = IsBusy();
    bool ok = false;
    switch (cell->m_Type) {
    case 3: ok = ZuEditSendNode(n.m_Sends, model, *cell, nullptr); break;
    case 17: ok = ZuEditReceiveNode(n.m_Receives, model, *cell, nullptr); break;
    case 21: ok = ZuEditProcessNode(n.m_Processes, model, *cell, nullptr); break;
    case 34: ok = ZuEditDecisionNode(n.m_Decisions, model, *cell, nullptr); break;
    case 38:
        UpdateProcRefCounts();
        ok = ZuEditOperationsNode(n.m_Operations, model, *cell, nullptr);
        break;
    case 40:
        ok = ZuEditProcStartNode(n.m_ProcStarts, model, *cell, nullptr);
        if (ok) ResolveIncludes(model);
        break;
    case 41: ZuMessageBox("This is \"Stop Procedure\" Block", MB_ICONINFORMATION, 1); return false;
    case 37: return false;
    case 48: {
        if (!g_hooks.editNote) return false;
        CZuNoteEditData note;
        note.m_Text = CellText(n, *cell);
        note.m_Font = cell->m_Font;
        note.m_TextColor = cell->m_TextColor;
        note.m_NoFill = cell->m_FillColor == -1;
        note.m_FillColor = note.m_NoFill ? 0xFFFFFF : cell->m_FillColor;
        note.m_Border = cell->m_Border;
        note.m_Align = cell->m_Align;
        if (!g_hooks.editNote(note, busy)) return false;
        cell = n.m_Cells.GetByTID(tid);
        if (!cell) return false;
        SetCellText(n, *cell, note.m_Text);
        cell->m_Font = note.m_Font;
        cell->m_TextColor = note.m_TextColor;
        cell->m_FillColor = note.m_NoFill ? -1 : note.m_FillColor;
        cell->m_Border = note.m_Border;
        cell->m_Align = note.m_Align;
        return true;
    }
    case 4:
    case 5:
    case 18:
    case 33:
    case 39: {
        const int32_t type = cell->m_Type;
        CZuTIDArray<CZuSDLNodeInt>& list = type == 33 ? n.m_States : type == 39 ? n.m_References : n.m_Timers;
        for (int32_t i = 0; i < list.GetSize(); ++i)
            list[i]->m_RefCount = CountRefs(n, type, list[i]->m_TID, list[i]->m_Name);
        CTID chosen = cell->m_NodeTID;
        CTID nullState = n.m_NullStateTID;
        if (!g_hooks.chooseNode || !g_hooks.chooseNode(type, list, chosen, type == 33 ? &nullState : nullptr, busy))
            return false;
        cell = n.m_Cells.GetByTID(tid);
        if (!cell) return false;
        cell->m_NodeTID = chosen;
        if (type == 33) n.m_NullStateTID = nullState;
        UpdateAllViews();
        return true;
    }
    default: return false;
    }
    MarkModifiedByPropagation(m_Doc);
    UpdateAllViews();
    return ok;
}

bool CZuBlockEditor::EditSelection()
{
    CZuTIDSet& sel = m_Doc.m_Selection;
    CZuSDLNodes& n = m_Doc.m_SDL.m_Nodes;
    if (sel.GetSize() == 0) return false;
    if (sel.GetSize() == 1) {
        const CZuSDLCell* cell = n.m_Cells.GetByTID(sel[0]);
        if (cell && cell->m_Type == 37) return EditConnectors(true);
        return EditBlock(sel[0]);
    }
    CZuSDLCell* first = n.m_Cells.GetByTID(sel[0]);
    if (!first) return false;
    const CTID saved = first->m_NodeTID;
    for (int32_t i = 1; i < sel.GetSize(); ++i) {
        const CZuSDLCell* c = n.m_Cells.GetByTID(sel[i]);
        if (c && c->m_NodeTID != saved) {
            first->m_NodeTID = CTID();
            break;
        }
    }
    const CTID firstTID = sel[0];
    if (EditBlock(firstTID)) {
        first = n.m_Cells.GetByTID(firstTID);
        const CTID chosen = first ? first->m_NodeTID : CTID();
        for (int32_t i = 0; i < sel.GetSize(); ++i)
            if (CZuSDLCell* c = n.m_Cells.GetByTID(sel[i])) c->m_NodeTID = chosen;
        UpdateAllViews();
        return true;
    }
    if ((first = n.m_Cells.GetByTID(firstTID))) first->m_NodeTID = saved;
    return false;
}

bool CZuBlockEditor::EditConnectors(bool withText)
{
    if (IsBusy()) {
        if (g_hooks.beep) g_hooks.beep();
        return false;
    }
    CZuTIDSet& sel = m_Doc.m_Selection;
    CZuSDLNodes& n = m_Doc.m_SDL.m_Nodes;
    if (sel.GetSize() == 0 || !g_hooks.choose6) return false;
    const CZuSDLCell* first = n.m_Cells.GetByTID(sel[0]);
    if (!first) return false;
    CZuChoose6Request req;
    req.m_Type = first->m_Type;
    VariantGrid(first->m_Type, req.m_Columns, req.m_Rows);
    req.m_WithText = withText;
    req.m_Variant = first->m_Variant;
    for (int32_t i = 1; i < sel.GetSize(); ++i) {
        const CZuSDLCell* c = n.m_Cells.GetByTID(sel[i]);
        if (c && c->m_Variant != first->m_Variant) req.m_Variant = -1;
    }
    req.m_Text = CellText(n, *first);
    if (!g_hooks.choose6(req)) return false;
    for (int32_t i = 0; i < sel.GetSize(); ++i) {
        CZuSDLCell* c = n.m_Cells.GetByTID(sel[i]);
        if (!c) continue;
        if (req.m_Variant >= 0) c->m_Variant = static_cast<BYTE>(req.m_Variant);
        if (withText) SetCellText(n, *c, req.m_Text);
        if (c->m_Type == 39 || (c->m_Type == 33 && c->m_Variant == 0)) c->m_Breakpoint = 0;
    }
    m_Sheets.RecomputeLinkSelection();
    return true;
}

bool CZuBlockEditor::RenameBlock()
{
    CZuTIDSet& sel = m_Doc.m_Selection;
    CZuSDLNodes& n = m_Doc.m_SDL.m_Nodes;
    if (sel.GetSize() != 1 || !g_hooks.inputBox) return false;
    CZuSDLCell* cell = n.m_Cells.GetByTID(sel[0]);
    if (!cell) return false;
    CString text = CellText(n, *cell);
    if (!g_hooks.inputBox("Enter Block name or leave blank space for default name", text)) return false;
    if ((cell = n.m_Cells.GetByTID(sel[0]))) SetCellText(n, *cell, ZuTrim(text));
    return true;
}

void CZuBlockEditor::UpdateProcRefCounts()
{
    CZuSDL& model = m_Doc.m_SDL;
    CZuSDLNodes& n = model.m_Nodes;
    for (int32_t i = 0; i < n.m_ProcStarts.GetSize(); ++i) {
        CZuSDLNodeProcStart* p = n.m_ProcStarts[i];
        p->m_RefCount = CountRefs(n, 40, p->m_TID, p->m_Name);
    }
    auto& inc = model.m_IncludeDefs.m_IncProcStarts;
    for (int32_t i = 0; i < inc.GetSize(); ++i) {
        CZuSDLNodeProcStart* p = inc[i];
        p->m_RefCount = CountRefs(n, 40, p->m_TID, p->m_Name) + p->m_LocalRefCount;
    }
}

void CZuBlockEditor::ExportTextReport(const char* path)
{
    CString error;
    void* file = g_hooks.openReport ? g_hooks.openReport(path, error) : nullptr;
    if (!file) {
        if (error.IsEmpty()) error = "The report could not be written.";
        ZuMessageBox(error, MB_ICONERROR, 1);
        return;
    }
    ZuBuildLinks(m_Doc.m_SDL.m_Nodes, m_Doc.m_SDL.m_Sheets);
    try {
        if (g_hooks.writeReport) g_hooks.writeReport(m_Doc.m_SDL, file);
    } catch (...) {
        if (g_hooks.closeReport) g_hooks.closeReport(file);
        throw;
    }
    if (g_hooks.closeReport) g_hooks.closeReport(file);
}
