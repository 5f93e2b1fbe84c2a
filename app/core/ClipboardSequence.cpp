#include "app/core/ClipboardSequence.h"

#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceToFlowchart.h"

CString ZuClipboardImportQuestion(int64_t steps)
{
    CString q;
    q.Format("Import %lld steps from the clipboard into this flowchart?", static_cast<long long>(steps));
    return q;
}

int32_t ZuAddSequenceToFlowchart(CZuMS& ms, CZuSDL& model, const CZuEngineRecords::CUDVars& combinedVars)
{
    CZuEngineRecords::CUDVars vars(ms.m_Vars);
    for (int32_t i = 0; i < combinedVars.GetCount(); ++i)
        vars.AddIfAbsent(combinedVars.GetAt(i));
    CZuMSAdjustContext ctx;
    ctx.vars = &vars;
    ctx.procStarts = &model.m_Nodes.m_ProcStarts;
    for (const auto& action : ms.m_Actions) {
        if (action->GetEditState() == CZuMSAction::kStateAdjusted) continue;
        action->Adjust(ctx);
        action->SetEditState(CZuMSAction::kStateAdjusted);
    }

    // The blocks as the conversion lays them out in a flowchart of their own, then copied sheet by
    // sheet into the model with their connectors.
    CZuSDL imported;
    ZuMSToFlowchart(ms, imported);
    int32_t added = 0;
    for (int64_t s = 0; s < imported.m_Sheets.GetSize(); ++s) {
        const CZuSDLSheet& from = imported.m_Sheets[s];
        if (from.m_CellsOnSheet.GetSize() == 0) continue;
        CZuSDLSheet sheet(from);
        sheet.m_CellsOnSheet.RemoveAll();
        sheet.m_DefSrc = CZuSDLDefSrc();
        sheet.m_SrcSheetIndex = -1;
        sheet.m_TID.Generate();
        sheet.m_Name = ZuFormat("Imported %d", static_cast<int>(s + 1));
        for (int64_t k = 0; k < from.m_CellsOnSheet.GetSize(); ++k) {
            const CZuSDLCellOnSheet& place = *from.m_CellsOnSheet[k];
            const CZuSDLCell* cell = imported.m_Nodes.m_Cells.GetByTID(place.m_TID);
            if (!cell) continue;
            model.m_Nodes.CopyCell(*cell, &imported.m_Nodes, sheet, place.m_X, place.m_Y, CString());
            ++added;
        }
        model.m_Sheets.Add(sheet);
    }
    // A flowchart without a NULL state (a new one) takes the sequence's first state as its NULL
    // state, found by name as the copy found or made it: without one it would not compile.
    if (model.m_Nodes.m_NullStateTID.IsNull() && added > 0)
        if (const CZuSDLNodeInt* first = imported.m_Nodes.m_States.GetByTID(imported.m_Nodes.m_NullStateTID))
            for (int32_t i = 0; i < model.m_Nodes.m_States.GetSize(); ++i)
                if (model.m_Nodes.m_States[i]->m_Name == first->m_Name) {
                    model.m_Nodes.m_NullStateTID = model.m_Nodes.m_States[i]->m_TID;
                    break;
                }
    for (int32_t i = 0; i < imported.m_Nodes.m_UDVars.GetCount(); ++i) {
        const CZuEngineRecords::CUDVar& v = imported.m_Nodes.m_UDVars.GetAt(i);
        if (combinedVars.Find(v.GetName()) < 0) model.m_Nodes.m_UDVars.AddIfAbsent(v);
    }
    return added;
}
