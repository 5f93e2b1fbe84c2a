#include "ui/flowchart_editor/model/SheetList.h"

#include "flowchart/edit/SheetEdit.h"
#include "foundation/text/StringHelpers.h"

#include <vector>

int32_t ZuAddSheet(CZuSDL& model, const CString& name)
{
    CZuSDLSheet sheet;
    sheet.m_Name = ZuTrim(name);
    return int32_t(model.m_Sheets.Add(sheet));
}

bool ZuDeleteSheet(CZuDocSDL& doc, int32_t index)
{
    CZuSDL& model = doc.m_SDL;
    if (model.m_Sheets.GetSize() < 2 || index < 0 || index >= model.m_Sheets.GetSize()) return false;
    std::vector<CTID> cells;
    const auto& placed = model.m_Sheets[index].m_CellsOnSheet;
    for (int32_t i = 0; i < placed.GetSize(); ++i)
        cells.push_back(placed[i]->m_TID);
    CZuSheetEditor editor(doc);
    for (const CTID& tid : cells)
        editor.DeleteCell(tid);
    model.m_Sheets.RemoveAt(index);
    return true;
}

CString ZuNewSheetPrompt(const CZuSDL& model)
{
    CString title;
    title.Format("Enter sheet S%d name", int(model.m_Sheets.GetSize()) + 1);
    return title;
}
