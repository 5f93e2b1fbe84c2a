// The sheet view's clipboard on a 5,000-block flowchart (five sheets of 1,000 Operations and
// Send blocks with their connectors): Copy of the 1,000 blocks of one sheet (the fragment and the
// steps of its Send blocks), Paste of that fragment onto an empty sheet (read, shifted, variables
// merged, copied and adjusted, then the overlap check and drop at the paste point), and the Undo after it (the snapshot
// before the paste restored).
#include "ui/flowchart_editor/model/InsertData.h"
#include "ui/flowchart_editor/model/UndoList.h"

#include "flowchart/edit/SheetEdit.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kSheets = 5;
constexpr int32_t kPerSheet = 1000;

void Build(CZuDocSDL& doc)
{
    CZuSDL& m = doc.m_SDL;
    while (m.m_Sheets.GetSize() < kSheets + 1)
        m.m_Sheets.Add(CZuSDLSheet());
    for (int32_t i = 0; i < 50; ++i) {
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified(ZuFormat("var%d", i), CString(), CString(), CZuDocReference());
        m.m_Nodes.m_UDVars.Add(v);
    }
    for (int32_t s = 0; s < kSheets; ++s)
        for (int32_t j = 0; j < kPerSheet; ++j) {
            CZuSDLCell* cell = m.m_Nodes.m_Cells.AddNewFresh();
            if (j % 4 == 0) {
                cell->SetKind(kZuCellSend);
                CZuSDLNodeSend* node = m.m_Nodes.m_Sends.AddNewFresh();
                CZuEngineRecords::CUDVarAss a;
                a.m_strVarName = ZuFormat("var%d", j % 50);
                node->m_Action.m_Assignments.Add(a);
                node->m_Action.SetEditState(CZuMSAction::kStateAdjusted);
                cell->m_NodeTID = node->m_TID;
            } else {
                cell->SetKind(kZuCellOperations);
                cell->m_NodeTID = m.m_Nodes.m_Operations.AddNewFresh()->m_TID;
            }
            auto* pos = m.m_Sheets[s].m_CellsOnSheet.AddNew(cell->m_TID);
            const int32_t col = 1 + (j % 34) * 3, row = 1 + (j / 34) * 3;
            pos->m_X = 70 * col;
            pos->m_Y = 42 * row;
            CZuSDLSheet& sheet = m.m_Sheets[s];
            sheet.LinkAt(col, row + 1, 1) = 1;
            sheet.LinkAt(col, row + 2, 1) = 1;
        }
}

void SelectSheet(CZuDocSDL& doc, int32_t sheet)
{
    CZuSheetEditor ed(doc);
    ed.ClearSelection();
    ed.SelectAllOnSheet(sheet);
}

// The fragment of the first sheet's 1,000 blocks, as Copy makes it.
CZuClipData FragmentOfFirstSheet()
{
    CZuDocSDL source;
    Build(source);
    SelectSheet(source, 0);
    CZuClipData data;
    ZuMakeCopyData(source, data);
    data.action.clear();
    return data;
}

void BM_Copy1000Of5000(benchmark::State& state)
{
    CZuDocSDL doc;
    Build(doc);
    SelectSheet(doc, 0);
    size_t bytes = 0;
    for (auto _ : state) {
        CZuClipData data;
        benchmark::DoNotOptimize(ZuMakeCopyData(doc, data));
        bytes = data.fragment.size() + data.action.size();
    }
    state.counters["clipboard_KiB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_Copy1000Of5000)->Unit(benchmark::kMillisecond);

void BM_Paste1000Into5000(benchmark::State& state)
{
    const CZuClipData data = FragmentOfFirstSheet();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CZuDocSDL>();
        Build(*doc);
        doc->m_HoverPos = {70, 42};
        state.ResumeTiming();
        CZuDataInserter in(*doc, kSheets);
        in.isBusy = [] { return false; };
        benchmark::DoNotOptimize(in.Insert(data, false));
        // The paste point's move check and drop of the pasted blocks.
        CZuSheetEditor ed(*doc);
        ed.BeginDrag(kSheets, {70, 42}, {70, 42}, 0);
        ed.DragStepOnSheet(kSheets, {70, 42});
        doc->m_DragMoved = 1;
        doc->m_DragSheet = -1;
        ed.Drop(kSheets, false);
        state.PauseTiming();
        if (doc->m_Selection.GetSize() != kPerSheet || doc->m_DragOverlap) state.SkipWithError("not all blocks pasted");
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste1000Into5000)->Unit(benchmark::kMillisecond);

void BM_UndoAfterPaste(benchmark::State& state)
{
    const CZuClipData data = FragmentOfFirstSheet();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CZuDocSDL>();
        Build(*doc);
        CZuUndoList undo;
        CZuSheetViewState view;
        undo.Start(*doc, view, 0);
        doc->m_HoverPos = {70, 42};
        CZuDataInserter in(*doc, kSheets);
        in.isBusy = [] { return false; };
        in.Insert(data, false);
        undo.RecordUndoStep(*doc, view, -1);
        state.ResumeTiming();
        CZuSheetViewState out;
        benchmark::DoNotOptimize(undo.Undo(*doc, out));
        state.PauseTiming();
        if (doc->m_SDL.m_Nodes.m_Cells.GetSize() != kSheets * kPerSheet) state.SkipWithError("undo failed");
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoAfterPaste)->Unit(benchmark::kMillisecond);

} // namespace
