#include "SheetBenchDocs.h"

#include <string>

void ZuBenchBuildSheets(CZuDocSDL& doc, int32_t count, size_t noteBytes)
{
    static const int32_t kinds[] = {kZuCellOperations, kZuCellDecision, kZuCellState, kZuCellNote, kZuCellTrigger};
    CZuSDL& m = doc.m_SDL;
    const std::string noteText(noteBytes, 'n');
    for (int32_t i = 0; i < count; ++i) {
        const int32_t sheet = i / 1000;
        while (m.m_Sheets.GetSize() <= sheet)
            m.m_Sheets.Add(CZuSDLSheet());
        const int32_t j = i % 1000;
        CZuSDLCell* cell = m.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kinds[i % 5]);
        cell->SetOwnText(noteText.c_str());
        auto* pos = m.m_Sheets[sheet].m_CellsOnSheet.AddNew(cell->m_TID);
        const int32_t col = 1 + (j % 34) * 3, row = 1 + (j / 34) * 3;
        pos->m_X = 70 * col;
        pos->m_Y = 42 * row;
        CZuSDLSheet& s = m.m_Sheets[sheet];
        s.LinkAt(col, row + 1, 1) = 1;
        s.LinkAt(col, row + 2, 1) = 1;
        s.LinkAt(col, row + 2, 0) = 1;
    }
}
