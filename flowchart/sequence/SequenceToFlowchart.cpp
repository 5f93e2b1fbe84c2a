#include "flowchart/sequence/SequenceToFlowchart.h"

namespace {

constexpr int32_t kTop = 84;        // y of the state cell and of a column's top slot
constexpr int32_t kStepHeight = 84; // one step

const CZuSDLSheet& SheetGeometry()
{
    static const CZuSDLSheet sheet;
    return sheet;
}

CZuSDLCell* PlaceCell(CZuSDL& model, int32_t kind, BYTE mark, const CTID& node, const CZuMSCellPos& pos)
{
    CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNewFresh();
    cell->SetKind(kind);
    cell->m_Variant = mark;
    cell->m_NodeTID = node;
    CZuSDLCellOnSheet* placed = model.m_Sheets[pos.sheet].m_CellsOnSheet.AddNew(cell->m_TID);
    placed->m_X = pos.x;
    placed->m_Y = pos.y;
    return cell;
}

// A process node that waits once for the delay.
CZuSDLNodeOnProcess* AddWait(CZuSDL& model, const CString& delay)
{
    CZuSDLNodeOnProcess* node = model.m_Nodes.m_Processes.AddNewFresh();
    node->m_Action.m_Delay = delay;
    node->m_Action.m_Period = "0";
    node->m_Action.m_Count = "1";
    node->m_Name = ZuFormat("wait %s ms", delay.GetString());
    node->m_RefCount = 1;
    return node;
}

} // namespace

CZuSDLState* AddStateRecord(CZuSDLNodes& nodes, const CTID& id)
{
    return nodes.m_StateInfos.AddNew(id);
}

std::vector<CZuSDLCell*> ZuMSActionToCells(CZuSDL& model, const CZuMSAction& step, CZuMSCellPos& pos)
{
    std::vector<CZuSDLCell*> cells;
    if (step.m_Number != -1) {
        CZuMSCellPos at = pos;
        at.x -= 140;
        CZuSDLCell* number = PlaceCell(model, kZuCellNote, 0, CTID(), at);
        number->m_FillColor = -1;
        number->m_Align = 2;
        number->SetOwnText(ZuFormat("%d.", step.m_Number));
        cells.push_back(number);
    }
    if (auto* send = dynamic_cast<const CZuMSActionSend*>(&step)) {
        CZuSDLNodeSend* node = model.m_Nodes.m_Sends.AddNewFresh();
        node->m_Action = *send;
        node->m_Action.m_Aux1 = 0;
        node->m_Action.m_Aux2 = 0;
        node->m_RefCount = 1;
        cells.push_back(PlaceCell(model, kZuCellSend, 0, node->m_TID, pos));
    } else if (auto* receive = dynamic_cast<const CZuMSActionReceive*>(&step)) {
        CZuSDLNodeReceive* node = model.m_Nodes.m_Receives.AddNewFresh();
        node->m_Action = *receive;
        node->m_Action.m_Aux1 = 0;
        node->m_Action.m_Aux2 = 0;
        node->m_Action.m_ReceivedTree.FreePDUTreeValues();
        node->m_RefCount = 1;
        cells.push_back(PlaceCell(model, kZuCellReceive, 0, node->m_TID, pos));
        if (step.m_Number != -1 && receive->m_Timeout != -1) {
            CZuSDLNodeOnProcess* wait = AddWait(model, ZuFormat("%d", receive->m_Timeout));
            CZuMSCellPos at = pos;
            at.x += 140;
            cells.push_back(PlaceCell(model, kZuCellTrigger, 0, wait->m_TID, at));
            CZuSDLSheet& sheet = model.m_Sheets[pos.sheet];
            const int col = pos.x / CZuSDLSheet::kColWidth;
            const int row = pos.y / CZuSDLSheet::kRowHeight;
            for (int dc = 0; dc <= 1; ++dc)
                for (int dr : {-1, 1}) {
                    const int c = col + dc, r = row + dr;
                    if (c >= 0 && c < CZuSDLSheet::kCols && r >= 0 && r < CZuSDLSheet::kRows) sheet.LinkAt(c, r, 0) = 1;
                }
        }
    } else if (auto* sleep = dynamic_cast<const CZuMSActionSleep*>(&step)) {
        CZuSDLNodeOnProcess* wait = AddWait(model, ZuFormat("%d", sleep->m_Time));
        cells.push_back(PlaceCell(model, kZuCellTrigger, 0, wait->m_TID, pos));
    } else if (auto* ops = dynamic_cast<const CZuMSActionOperations*>(&step)) {
        // The operations run where the step stood: an Operations block with a copy of them.
        CZuSDLNodeOperations* node = model.m_Nodes.m_Operations.AddNewFresh();
        node->m_Action = *ops;
        node->m_RefCount = 1;
        cells.push_back(PlaceCell(model, kZuCellOperations, 0, node->m_TID, pos));
    } else if (auto* process = dynamic_cast<const CZuMSActionProcess*>(&step)) {
        // A Trigger block with a copy of the step's instances, delay, period and operations.
        CZuSDLNodeOnProcess* node = model.m_Nodes.m_Processes.AddNewFresh();
        node->m_Action = *process;
        node->m_RefCount = 1;
        cells.push_back(PlaceCell(model, kZuCellTrigger, 0, node->m_TID, pos));
    } else {
        // A procedure start has no block here (its procedure would need a name and an end): a
        // process cell without a node keeps its place.
        cells.push_back(PlaceCell(model, kZuCellTrigger, 0, CTID(), pos));
    }
    pos.y += kStepHeight;
    return cells;
}

void ZuMSToFlowchart(const CZuMS& ms, CZuSDL& model, const std::vector<const CZuMSAction*>* steps)
{
    model = CZuSDL();
    CZuEngineRecords::CUDVars& vars = model.m_Nodes.m_UDVars;
    vars.RemoveAll();
    for (int32_t i = 0; i < ms.m_Vars.GetCount(); ++i)
        vars.Add(ms.m_Vars.GetAt(i));

    std::vector<const CZuMSAction*> own;
    if (!steps) {
        for (const auto& action : ms.m_Actions)
            own.push_back(action.get());
        steps = &own;
    }
    if (steps->empty()) return;

    bool numbered = false;
    for (const CZuMSAction* step : *steps)
        numbered = numbered || step->m_Number != -1;
    const int32_t columnStep = numbered ? 210 : 70;
    const int32_t x0 = columnStep + 70;
    const int32_t margin = numbered ? 336 : 84;
    const int32_t width = SheetGeometry().m_Width;
    const int32_t height = SheetGeometry().m_Height;

    CZuSDLNodeInt* state = model.m_Nodes.m_States.AddNewFresh();
    state->m_Name = "State 0";
    AddStateRecord(model.m_Nodes, state->m_TID);
    model.m_Nodes.m_NullStateTID = state->m_TID;
    PlaceCell(model, kZuCellState, 0, state->m_TID, {x0, kTop, 0});

    CZuMSCellPos pos{x0, kTop + kStepHeight, 0};
    for (const CZuMSAction* step : *steps) {
        const CZuMSCellPos old = pos;
        if (pos.y + margin >= height) {
            pos.x += 2 * columnStep;
            pos.y = kTop;
        }
        if (pos.x + columnStep >= width) {
            model.m_Sheets.Add(CZuSDLSheet());
            model.m_Sheets[model.m_Sheets.GetSize() - 1].m_TID.Generate();
            pos = {x0, kTop, static_cast<int32_t>(model.m_Sheets.GetSize() - 1)};
        }
        if (pos.x != old.x || pos.y != old.y || pos.sheet != old.sheet) {
            CZuSDLNodeInt* label = model.m_Nodes.m_References.AddNewFresh();
            label->m_Name = ZuFormat("%d", model.m_Nodes.m_References.GetSize());
            label->m_RefCount = 2;
            PlaceCell(model, kZuCellReference, 1, label->m_TID, old);
            PlaceCell(model, kZuCellReference, 3, label->m_TID, pos);
            pos.y += kStepHeight;
        }
        ZuMSActionToCells(model, *step, pos);
    }
    PlaceCell(model, kZuCellState, 1, state->m_TID, pos);
    state->m_RefCount = 2;
}
