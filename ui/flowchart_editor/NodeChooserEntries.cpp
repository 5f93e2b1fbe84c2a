// The entry functions of the choosers and editors, and their installation into the block
// editing and the step editors' services.
#include "flowchart/document/DocSDL.h"
#include "flowchart/edit/BlockEdit.h"
#include "ui/flowchart_editor/FindUsagesOutput.h"
#include "ui/flowchart_editor/NodeChooser.h"
#include "ui/flowchart_editor/NoteEditor.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/step_editors/StepEditorServices.h"

#include <memory>

namespace {

std::unique_ptr<CZuSDLNodeChooser> MakeChooser(EZuChooserKind kind, bool choosing, bool readOnly, wxWindow* parent)
{
    switch (kind) {
    case EZuChooserKind::States: return std::make_unique<CZuSDLStateChooser>(choosing, readOnly, parent);
    case EZuChooserKind::Timers: return std::make_unique<CZuSDLTimerChooser>(choosing, readOnly, parent);
    case EZuChooserKind::References: return std::make_unique<CZuSDLRefChooser>(choosing, readOnly, parent);
    case EZuChooserKind::Procedures: return std::make_unique<CZuSDLProcStartChooser>(readOnly, parent);
    }
    return nullptr;
}

bool IsBusy()
{
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    return s.isBusy && s.isBusy();
}

CZuDocSDL* ActiveDocument()
{
    CZuViewSDLSheet* view = CZuViewSDLSheet::GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

CZuSDLNodeChooser::FindBlocks FindBlocksIn(CZuDocSDL* doc)
{
    if (!doc) return nullptr;
    return [doc](const CString& name, const CTID& item, int32_t kind) { ZuFindItemUsages(*doc, name, item, kind); };
}

void AfterListEdit(CZuDocSDL& doc)
{
    doc.SetModifiedFlag(true);
    CZuViewSDLSheet* view = CZuViewSDLSheet::GetActiveView();
    if (!view || view->GetDocument() != &doc) return;
    view->RecordUndoStep(-1);
    if (view->m_updateAllViews) view->m_updateAllViews();
    view->Refresh(false);
}

bool EditList(CZuDocSDL& doc, EZuChooserKind kind)
{
    CZuSDLNodes& n = doc.m_SDL.m_Nodes;
    CZuTIDArray<CZuSDLNodeInt>& list = kind == EZuChooserKind::States   ? n.m_States
                                       : kind == EZuChooserKind::Timers ? n.m_Timers
                                                                        : n.m_References;
    auto dlg = MakeChooser(kind, false, IsBusy(), wxGetActiveWindow());
    CZuNodeChooserModel& m = dlg->Model();
    for (int32_t i = 0; i < list.GetSize(); ++i)
        list[i]->m_RefCount = n.CountRefs(m.ItemKind(), list[i]->m_TID, list[i]->m_Name);
    m.SetItems(list);
    if (kind == EZuChooserKind::States) m.SetStates(n.m_StateInfos, n.m_NullStateTID);
    dlg->m_findBlocks = FindBlocksIn(&doc);
    if (dlg->DoModal() != wxID_OK) return false;
    list = m.Items();
    if (kind == EZuChooserKind::States) {
        n.m_StateInfos = m.StateInfos();
        n.m_NullStateTID = m.NullState();
    }
    AfterListEdit(doc);
    return true;
}

} // namespace

bool ZuEditStates(CZuDocSDL& doc)
{
    return EditList(doc, EZuChooserKind::States);
}

bool ZuEditTimers(CZuDocSDL& doc)
{
    return EditList(doc, EZuChooserKind::Timers);
}

bool ZuEditReferences(CZuDocSDL& doc)
{
    return EditList(doc, EZuChooserKind::References);
}

void ZuShowProcedures(CZuDocSDL& doc)
{
    CZuBlockEditor(doc).UpdateProcRefCounts();
    CZuSDLProcStartChooser dlg(IsBusy(), wxGetActiveWindow());
    dlg.Model().SetProcedures(doc.m_SDL.m_Nodes.m_ProcStarts, doc.m_SDL.m_IncludeDefs.m_IncProcStarts,
                              doc.m_SDL.m_IncludeDefs.m_IncPaths);
    dlg.m_findBlocks = FindBlocksIn(&doc);
    dlg.DoModal();
}

bool ZuChooseNode(int32_t cellType, CZuTIDArray<CZuSDLNodeInt>& list, CTID& chosen, CTID* nullState, bool readOnly)
{
    const EZuChooserKind kind = cellType == kZuCellState       ? EZuChooserKind::States
                                : cellType == kZuCellReference ? EZuChooserKind::References
                                                               : EZuChooserKind::Timers;
    auto dlg = MakeChooser(kind, true, readOnly, wxGetActiveWindow());
    CZuNodeChooserModel& m = dlg->Model();
    m.SetItems(list);
    m.SetChosen(chosen);
    CZuDocSDL* doc = ActiveDocument();
    // The state details live beside the state list in the document's node store.
    CZuTIDArray<CZuSDLState>* infos =
        doc && &doc->m_SDL.m_Nodes.m_States == &list ? &doc->m_SDL.m_Nodes.m_StateInfos : nullptr;
    if (kind == EZuChooserKind::States)
        m.SetStates(infos ? *infos : CZuTIDArray<CZuSDLState>(), nullState ? *nullState : CTID());
    dlg->m_findBlocks = FindBlocksIn(doc);
    if (dlg->DoModal() != wxID_OK) return false;
    list = m.Items();
    chosen = m.Chosen();
    if (nullState) *nullState = m.NullState();
    if (infos) *infos = m.StateInfos();
    return true;
}

void ZuInstallChooserHooks()
{
    ZuBlockEditHooks b = ZuSetBlockEditHooks({});
    if (!b.chooseNode) b.chooseNode = ZuChooseNode;
    if (!b.editNote) b.editNote = ZuEditNote;
    ZuSetBlockEditHooks(b);
    ZuStepEditorServices s = ZuGetStepEditorServices();
    if (!s.findUsages)
        s.findUsages = [](const CString& text, const CZuEngineRecords::CUDVars& set) {
            CZuDocSDL* doc = ActiveDocument();
            if (!doc) return;
            CArrayEx<CString> names;
            for (int32_t i = 0; i < set.GetCount(); ++i)
                names.Add(set.GetAt(i).GetName());
            ZuFindVariableUsages(*doc, text, names);
        };
    if (!s.reportItemUsage)
        s.reportItemUsage = [](const CZuEngineRecords::CUDVars& set) {
            CZuDocSDL* doc = ActiveDocument();
            if (!doc || set.GetCount() == 0) return false;
            return ZuReportItemUsage(*doc, set.GetAt(0).GetName()) > 0;
        };
    ZuSetStepEditorServices(s);
}
