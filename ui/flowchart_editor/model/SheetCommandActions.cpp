#include "ui/flowchart_editor/model/SheetCommandActions.h"

#include <utility>

int64_t ZuBreakpointKey(const CZuSDLCellCoords& c)
{
    return (static_cast<int64_t>(c.nSheet) << 42) | (static_cast<int64_t>(c.nCol & 0x1FFFFF) << 21) |
           static_cast<int64_t>(c.nRow & 0x1FFFFF);
}

bool ZuSetSelectionColor(CZuDocSDL& doc, int32_t color)
{
    bool any = false;
    for (int32_t i = 0; i < doc.m_Selection.GetSize(); ++i)
        if (CZuSDLCell* cell = doc.m_SDL.m_Nodes.m_Cells.GetByTID(doc.m_Selection[i])) {
            cell->m_FillColor = color;
            any = true;
        }
    return any;
}

int32_t ZuFirstSelectedColor(const CZuDocSDL& doc)
{
    const CZuSDLCell* cell = doc.GetSelectedCell();
    return cell ? cell->m_FillColor : -1;
}

bool ZuToggleBreakpoint(CZuDocSDL& doc)
{
    CZuSDLCell* cell = doc.GetSelectedCell();
    if (!cell) return false;
    cell->m_Breakpoint = cell->m_Breakpoint ? 0 : 1;
    CZuSDLDefSrc src;
    const int64_t key = ZuBreakpointKey(doc.m_SDL.GetCellCoords(cell->m_TID, src));
    if (cell->m_Breakpoint)
        doc.m_Breakpoints.SetAt(key, 0);
    else
        doc.m_Breakpoints.RemoveKey(key);
    return true;
}

bool ZuRemoveAllBreakpoints(CZuDocSDL& doc)
{
    bool any = false;
    CZuTIDArray<CZuSDLCell>& cells = doc.m_SDL.m_Nodes.m_Cells;
    for (int32_t i = 0; i < cells.GetSize(); ++i)
        if (cells[i]->m_Breakpoint) {
            cells[i]->m_Breakpoint = 0;
            any = true;
        }
    if (any) doc.m_Breakpoints.RemoveAll();
    return any;
}

bool ZuRenameSheet(CZuSDL& model, int32_t index, const CString& text)
{
    if (index < 0 || index >= model.m_Sheets.GetSize()) return false;
    CString name = text;
    name.Trim();
    model.m_Sheets[index].m_Name = name;
    return true;
}

CString ZuRenameSheetTitle(int32_t index)
{
    CString title;
    title.Format("Enter sheet S%d name", index < 0 ? 1 : index + 1);
    return title;
}

int32_t ZuMoveSheet(CZuSDL& model, int32_t index, int32_t step)
{
    const int32_t count = static_cast<int32_t>(model.m_Sheets.GetSize());
    const int32_t to = index + step;
    if (index < 0 || index >= count || to < 0 || to >= count) return -1;
    CZuSDLSheet moved = model.m_Sheets[index];
    model.m_Sheets.RemoveAt(index);
    model.m_Sheets.InsertAt(to, moved);
    return to;
}
