#include "ui/flowchart_editor/model/SheetCommandTable.h"

#include <algorithm>

namespace {

const std::vector<CZuSheetCommand> kCommands = {
    {ZU_CMD_UNDO, "&Undo\tCtrl+Z", nullptr, "Ctrl+Z, Alt+Backspace", nullptr},
    {ZU_CMD_REDO, "&Redo\tCtrl+Y", nullptr, "Ctrl+Y", nullptr},
    {ZU_CMD_CUT, "Cu&t\tCtrl+X", "Cut\tCtrl-X", "Ctrl+X, Shift+Delete", nullptr},
    {ZU_CMD_COPY, "&Copy\tCtrl+C", "Copy\tCtrl-C", "Ctrl+C, Ctrl+Insert", nullptr},
    {ZU_CMD_PASTE, "&Paste\tCtrl+V", "Paste\tCtrl-V", "Ctrl+V, Shift+Insert", nullptr},
    {ZU_CMD_PASTE_INVERTED, "Paste Inverted", nullptr, nullptr,
     "Paste Clipoboard contents trace, changing 'Send' to 'Recieve' and vice versa"},
    {ZU_CMD_MARK_COLOR, "Mark with Color...", nullptr, nullptr, "Mark selected Block(s) with color"},
    {ZU_CMD_CLEAR_COLOR, "Clear Color", nullptr, nullptr, "Crear Color Mark(s) for selected Block(s)"},
    {ZU_CMD_SELECT_ALL, "Select A&ll\tCtrl+A", nullptr, "Ctrl+A", nullptr},
    {ZU_CMD_DELETE, "&Delete", "Delete", "Delete", nullptr},
    {ZU_CMD_FIND, "&Find...\tCtrl+F", nullptr, "Ctrl+F", nullptr},
    {ZU_CMD_FIND_NEXT, "F&ind Next\tF3", nullptr, "F3", nullptr},
    {ZU_CMD_VARIABLES, "&Variables List...", nullptr, nullptr, "Edit variables list"},
    {ZU_CMD_STATES, "&States List...", nullptr, nullptr, "Edit states list"},
    {ZU_CMD_TIMERS, "&Timers List...", nullptr, nullptr, "Edit timers list"},
    {ZU_CMD_PROCEDURES, "&Procedures List...", nullptr, nullptr, "Edit procedures list"},
    {ZU_CMD_INCLUDES, "QDL &Includes...", nullptr, nullptr, nullptr},
    {ZU_CMD_ADD_SHEET, "Add New Sheet", "Add New Sheet", nullptr, nullptr},
    {ZU_CMD_DELETE_SHEET, "Delete Sheet", "Delete Sheet", nullptr, nullptr},
    {ZU_CMD_RENAME_SHEET, "Rename Sheet", "Rename Sheet", nullptr, nullptr},
    {ZU_CMD_MOVE_SHEET_LEFT, "Move Sheet Left", "Move Sheet Left", nullptr, nullptr},
    {ZU_CMD_MOVE_SHEET_RIGHT, "Move Sheet Right", "Move Sheet Right", nullptr, nullptr},
    {ZU_CMD_ZOOM_IN, "Zoom &In\tCtrl+'+'", nullptr, "Ctrl+KP_Add", "Zoom in"},
    {ZU_CMD_ZOOM_OUT, "Zoom &Out\tCtrl+'-'", nullptr, "Ctrl+KP_Subtract", "Zoom out"},
    {ZU_CMD_ZOOM_NORMAL, "Zoom &Normal\tCtrl+Num Pad 0", nullptr, "Ctrl+KP_0", "Zoom normal"},
    {ZU_CMD_TOGGLE_BREAKPOINT, "Add/Remove Breakpoint after This Step", "Add/Remove Breakpoint after this step",
     nullptr, nullptr},
    {ZU_CMD_REMOVE_BREAKPOINTS, "Remove All Breakpoints", nullptr, nullptr, nullptr},
    {ZU_CMD_EXPORT, "&Export...", nullptr, nullptr, nullptr},
    {ZU_CMD_EDIT, nullptr, "Edit...", nullptr, nullptr},
    {ZU_CMD_CONNECTORS, nullptr, "Connectors...", nullptr, nullptr},
    {ZU_CMD_SELECT_CLUSTER, nullptr, "Select Cluster\tShift+Click", nullptr, nullptr},
    {ZU_CMD_RENAME_BLOCK, nullptr, nullptr, nullptr, nullptr},
    {ZU_CMD_FOLLOW_UP, nullptr, nullptr, nullptr, "Enumerate follow-up steps"},
    {ZU_CMD_PRINT, nullptr, nullptr, nullptr, nullptr},
    {ZU_CMD_PRINT_DIRECT, nullptr, nullptr, nullptr, nullptr},
    {ZU_CMD_PRINT_PREVIEW, nullptr, nullptr, nullptr, nullptr},
};

bool SheetHasSegments(const CZuSDLSheet& sheet)
{
    return std::any_of(sheet.m_LinkMap.begin(), sheet.m_LinkMap.end(), [](BYTE b) { return (b & 1) != 0; });
}

} // namespace

const std::vector<CZuSheetCommand>& ZuSheetCommands()
{
    return kCommands;
}

const CZuSheetCommand* ZuFindSheetCommand(int32_t id)
{
    for (const CZuSheetCommand& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

void ZuGatherSheetCommandState(const CZuDocSDL& doc, int32_t sheetIndex, CZuSheetCommandState& state)
{
    const CZuSDL& model = doc.m_SDL;
    state.sheetCount = static_cast<int32_t>(model.m_Sheets.GetSize());
    state.sheetIndex = sheetIndex;
    state.selectedOnSheet = 0;
    state.singleKind = -1;
    state.sheetHasContent = false;
    if (sheetIndex >= 0 && sheetIndex < state.sheetCount) {
        const CZuSDLSheet& sheet = model.m_Sheets[sheetIndex];
        state.selectedOnSheet = doc.CountSelectedIn(sheet);
        state.sheetHasContent = sheet.m_CellsOnSheet.GetSize() > 0 || SheetHasSegments(sheet);
        if (state.selectedOnSheet == 1)
            for (int32_t i = 0; i < doc.m_Selection.GetSize(); ++i) {
                if (sheet.m_CellsOnSheet.FindByTID(doc.m_Selection[i]) < 0) continue;
                if (const CZuSDLCell* cell = model.m_Nodes.m_Cells.GetByTID(doc.m_Selection[i])) {
                    state.singleKind = cell->m_Type;
                    state.singleVariant = cell->m_Variant;
                }
                break;
            }
    }
    state.hasBreakpoints = !doc.m_Breakpoints.IsEmpty();
    if (!state.hasBreakpoints)
        for (int32_t i = 0; i < model.m_Nodes.m_Cells.GetSize() && !state.hasBreakpoints; ++i)
            state.hasBreakpoints = model.m_Nodes.m_Cells[i]->m_Breakpoint != 0;
}

bool ZuSheetCommandEnabled(int32_t id, const CZuSheetCommandState& s)
{
    const bool selected = s.selectedOnSheet > 0;
    switch (id) {
    case ZU_CMD_UNDO: return !s.busy && s.canUndo;
    case ZU_CMD_REDO: return !s.busy && s.canRedo;
    case ZU_CMD_CUT:
    case ZU_CMD_DELETE: return selected && !s.busy;
    case ZU_CMD_COPY:
    case ZU_CMD_MARK_COLOR:
    case ZU_CMD_CLEAR_COLOR: return selected;
    case ZU_CMD_PASTE: return s.clipFragment || s.clipMsgType || s.clipAction;
    case ZU_CMD_PASTE_INVERTED: return s.clipAction && !s.clipFragment && !s.clipMsgType;
    case ZU_CMD_SELECT_ALL: return s.sheetHasContent && !s.busy;
    case ZU_CMD_FIND_NEXT: return !s.findTextEmpty && s.outputHasLines;
    case ZU_CMD_VARIABLES:
    case ZU_CMD_PROCEDURES:
    case ZU_CMD_INCLUDES: return !s.compiling;
    case ZU_CMD_ADD_SHEET:
    case ZU_CMD_RENAME_SHEET: return !s.busy;
    case ZU_CMD_DELETE_SHEET: return !s.busy && s.sheetCount >= 2;
    case ZU_CMD_MOVE_SHEET_LEFT: return s.sheetIndex > 0;
    case ZU_CMD_MOVE_SHEET_RIGHT: return s.sheetIndex < s.sheetCount - 1;
    case ZU_CMD_TOGGLE_BREAKPOINT:
        return s.selectedOnSheet == 1 && s.singleKind >= 0 && s.singleKind != kZuCellReference &&
               !(s.singleKind == kZuCellState && s.singleVariant == 0);
    case ZU_CMD_REMOVE_BREAKPOINTS: return s.hasBreakpoints;
    default: return true;
    }
}
