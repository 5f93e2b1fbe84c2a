// The sheet view's editing under load: a hover step of the mouse over a 1,000-block sheet, a
// drag step of 100 selected blocks with the repaint of the sheet, and the drag-over check of a
// dragged step of about 8 KB (read by value) beside reading an 8 KB fragment at the drop.
// Painting goes to a counting painter: the drawing rules' own cost, without the raster.
#include "ui/flowchart_editor/model/RecordingPainter.h"
#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/SheetInput.h"

#include "flowchart/edit/FragmentClip.h"
#include "flowchart/edit/SheetEdit.h"
#include "flowchart/sequence/SequenceArchive.h"

#include "../../tests/ui_flowchart_editor/model/QuietInputHost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using NullHost = CZuQuietInputHost;

// 1,000 blocks in rows of 34 with three segments each.
void Build(CZuDocSDL& doc)
{
    CZuSDL& m = doc.m_SDL;
    const int32_t kinds[] = {kZuCellOperations, kZuCellDecision, kZuCellState, kZuCellNote, kZuCellTrigger};
    for (int32_t j = 0; j < 1000; ++j) {
        CZuSDLCell* cell = m.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kinds[j % 5]);
        cell->SetOwnText("Note text");
        auto* pos = m.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
        const int32_t col = 1 + (j % 34) * 3, row = 1 + (j / 34) * 3;
        pos->m_X = 70 * col;
        pos->m_Y = 42 * row;
        CZuSDLSheet& s = m.m_Sheets[0];
        s.LinkAt(col, row + 1, 1) = 1;
        s.LinkAt(col, row + 2, 1) = 1;
        s.LinkAt(col, row + 2, 0) = 1;
    }
}

void Paint(CZuDocSDL& doc, CZuRecordingPainter& painter)
{
    CZuSheetPaintState st;
    ZuDrawSheetBackground(painter, doc, st);
    ZuDrawCells(painter, doc, st, {0, 0, 1920, 1080}, 256);
}

// Hover over the last placed blocks (the hit test walks the whole sheet) and free space, with
// the connector tool (segment and junction tracking too).
void BM_HoverStep(benchmark::State& state)
{
    CZuDocSDL doc;
    Build(doc);
    NullHost host;
    CZuStencilModel stencil;
    stencil.SelectTool(state.range(0) ? kZuCellConnector : kZuCellSend);
    CZuSheetInput in(doc, host, stencil);
    const ZuIPoint points[] = {{70 * 100, 42 * 88}, {70 * 100 + 35, 42 * 89 + 2}, {70 * 98, 42 * 88}};
    size_t i = 0;
    for (auto _ : state) {
        in.MouseMove(points[i++ % 3], {});
        benchmark::DoNotOptimize(doc.m_HoverOnCell);
    }
    state.SetLabel(state.range(0) ? "connector tool" : "block tool");
}
BENCHMARK(BM_HoverStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A hover step and the repaint it asks for (paper and cells of a 1920 x 1080 client).
void BM_HoverStepWithRepaint(benchmark::State& state)
{
    CZuDocSDL doc;
    Build(doc);
    NullHost host;
    CZuStencilModel stencil;
    CZuSheetInput in(doc, host, stencil);
    CZuRecordingPainter painter;
    painter.m_countOnly = true;
    size_t i = 0;
    for (auto _ : state) {
        in.MouseMove({70 * int32_t(4 + 3 * (i++ % 8)), 42 * 4}, {});
        Paint(doc, painter);
    }
}
BENCHMARK(BM_HoverStepWithRepaint)->Unit(benchmark::kMillisecond);

// One drag step of 100 selected blocks (alternating one row down and back) and the repaint.
void BM_DragStep100(benchmark::State& state)
{
    CZuDocSDL doc;
    Build(doc);
    CZuSheetEditor ed(doc);
    const CZuSDLSheet& s = doc.m_SDL.m_Sheets[0];
    for (int32_t i = 0; i < 100; ++i)
        ed.AddToSelection(s.m_CellsOnSheet[i]->m_TID);
    ed.RecomputeLinkSelection();
    const CZuSDLCellOnSheet& first = *s.m_CellsOnSheet[0];
    ed.BeginDrag(0, {first.m_X, first.m_Y}, {first.m_X, first.m_Y}, 0);
    CZuRecordingPainter painter;
    painter.m_countOnly = true;
    bool down = false;
    for (auto _ : state) {
        down = !down;
        ed.DragStepOnSheet(0, {first.m_X, 42 + (down ? 42 : 0)});
        Paint(doc, painter);
    }
    ed.Drop(0, false);
}
BENCHMARK(BM_DragStep100)->Unit(benchmark::kMillisecond);

// The drag-over check of a dragged step: read by value from its bytes and judged.
void BM_DragOverStep(benchmark::State& state)
{
    CZuDocSDL doc;
    NullHost host;
    CZuStencilModel stencil;
    CZuSheetInput in(doc, host, stencil);
    CZuMSActionReceive step;
    step.m_AuxText = CString(std::string(size_t(state.range(0)), 'x').c_str());
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CZuMSObjectArchive writer;
        writer.WriteAction(ar, step);
        ar.Close();
    }
    const std::vector<BYTE> bytes = file.GetData();
    CZuDragPayload payload;
    payload.hasAction = true;
    payload.action = bytes.data();
    payload.actionSize = bytes.size();
    for (auto _ : state)
        benchmark::DoNotOptimize(in.CanDrop(payload, false, CTID()));
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_DragOverStep)->Arg(7900)->Unit(benchmark::kMicrosecond);

// An 8 KB fragment: the drag-over judges it by its format; its bytes are read at the drop.
void BM_DropFragment8K(benchmark::State& state)
{
    CZuSDLFragment fragment;
    for (int32_t j = 0; j < 60; ++j) {
        CZuSDLCell* cell = fragment.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kZuCellNote);
        cell->SetOwnText("A note of a fragment");
        auto* pos = fragment.m_SDL.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
        pos->m_X = 70 * (1 + j % 30);
        pos->m_Y = 42 * (1 + j / 30 * 3);
        fragment.m_Picked.Add(cell->m_TID);
    }
    std::vector<BYTE> bytes;
    ZuWriteFragmentData(fragment, bytes);
    CZuDocSDL doc;
    NullHost host;
    CZuStencilModel stencil;
    CZuSheetInput in(doc, host, stencil);
    CZuDragPayload payload;
    payload.hasFragment = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.CanDrop(payload, false, CTID()));
        benchmark::DoNotOptimize(ZuReadFragmentData(bytes.data(), bytes.size()));
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_DropFragment8K)->Unit(benchmark::kMicrosecond);

} // namespace
