// The sheet view's rules under load: opening a large flowchart to its first painted sheet,
// painting a full sheet at three zooms and a hover repaint, a zoom step's re-layout, undo
// snapshots of growing documents and the memory the undo list holds after many edits. Painting
// goes to a counting painter: these figures are the drawing rules' own cost, without the raster.
#include "ui/flowchart_editor/model/RecordingPainter.h"
#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/SheetGeometry.h"
#include "ui/flowchart_editor/model/UndoList.h"

#include "SheetBenchDocs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<BYTE> Store(CZuDocSDL& doc)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
    return file.GetData();
}

void Paint(CZuRecordingPainter& p, const CZuDocSDL& doc, int32_t zoom, bool background, const ZuIRect* update)
{
    CZuSheetGeometry g;
    g.zoom = zoom;
    g.clientW = 1920;
    g.clientH = 1080;
    g.UpdateOrigin();
    CZuSheetPaintState st;
    st.zoom = zoom;
    st.originX = g.originX;
    st.originY = g.originY;
    st.paper = {zoom * g.originX / 256, zoom * g.originY / 256};
    st.cells = {st.paper.x + zoom * 41 / 256, st.paper.y + zoom * 41 / 256};
    if (background) ZuDrawSheetBackground(p, doc, st);
    const ZuIPoint a = g.DeviceToLogical({0, 0}), b = g.DeviceToLogical({1920, 1080});
    ZuDrawCells(p, doc, st, update ? *update : ZuIRect{a.x, a.y, b.x, b.y}, zoom);
}

void BM_OpenToFirstPaintedSheet(benchmark::State& state)
{
    CZuDocSDL source;
    ZuBenchBuildSheets(source, 5000);
    const std::vector<BYTE> bytes = Store(source);
    for (auto _ : state) {
        CZuDocSDL doc;
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        doc.Serialize(ar);
        ar.Close();
        CZuUndoList undo;
        undo.Start(doc, CZuSheetViewState(), bytes.size());
        CZuRecordingPainter p;
        p.m_countOnly = true;
        Paint(p, doc, 256, true, nullptr);
        benchmark::DoNotOptimize(p.m_count);
    }
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_OpenToFirstPaintedSheet)->Unit(benchmark::kMillisecond);

void BM_PaintFullSheet(benchmark::State& state)
{
    CZuDocSDL doc;
    ZuBenchBuildSheets(doc, 1000);
    const int32_t zoom = int32_t(state.range(0));
    size_t figures = 0;
    for (auto _ : state) {
        CZuRecordingPainter p;
        p.m_countOnly = true;
        Paint(p, doc, zoom, true, nullptr);
        figures = p.m_count;
    }
    state.counters["figures"] = double(figures);
}
BENCHMARK(BM_PaintFullSheet)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_HoverRepaint(benchmark::State& state)
{
    CZuDocSDL doc;
    ZuBenchBuildSheets(doc, 1000);
    const CZuSDLCellOnSheet& pos = *doc.m_SDL.m_Sheets[0].m_CellsOnSheet[500];
    doc.m_HoverOnCell = 1;
    doc.m_HoverCellTID = pos.m_TID;
    const ZuIRect box{pos.m_X - 70, pos.m_Y - 42, pos.m_X + 70, pos.m_Y + 42};
    for (auto _ : state) {
        CZuRecordingPainter p;
        p.m_countOnly = true;
        Paint(p, doc, 256, false, &box);
        benchmark::DoNotOptimize(p.m_count);
    }
}
BENCHMARK(BM_HoverRepaint)->Unit(benchmark::kMicrosecond);

void BM_ZoomStepLayout(benchmark::State& state)
{
    CZuSheetGeometry g;
    g.clientW = 1920;
    g.clientH = 1080;
    bool in = true;
    for (auto _ : state) {
        g.zoom = ZuZoomStep(g.zoom, in, 0.2);
        if (g.zoom == ZU_ZOOM_MAX || g.zoom == ZU_ZOOM_MIN) in = !in;
        g.UpdateOrigin();
        const ZuIPoint s = g.EnsureVisibleScroll({3000, 2000});
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ZoomStepLayout);

void BM_UndoSnapshot(benchmark::State& state)
{
    // Notes carry the bulk: 2,000 blocks with texts sized for the wanted document size.
    const size_t megabytes = size_t(state.range(0));
    CZuDocSDL doc;
    ZuBenchBuildSheets(doc, 2000, megabytes * 1024 * 1024 / 2000 * 5 / 1);
    CZuUndoList undo;
    undo.Start(doc, CZuSheetViewState(), 0);
    for (auto _ : state) {
        CZuSheetViewState now;
        benchmark::DoNotOptimize(undo.RecordUndoStep(doc, now, -1));
        state.PauseTiming();
        CZuSheetViewState shown;
        undo.Undo(doc, shown);
        state.ResumeTiming();
    }
    state.counters["snapshot_bytes"] = double(undo.At(0).file.GetLength());
}
BENCHMARK(BM_UndoSnapshot)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_MemoryAfterEdits(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        CZuDocSDL doc;
        ZuBenchBuildSheets(doc, 200);
        CZuUndoList undo;
        undo.Start(doc, CZuSheetViewState(), 0);
        for (int i = 0; i < 1000; ++i) {
            doc.m_SDL.m_Sheets[0].m_CellsOnSheet[i % 200]->m_X += 70;
            undo.RecordUndoStep(doc, CZuSheetViewState(), -1);
        }
        bytes = undo.TotalBytes();
    }
    state.counters["undo_bytes"] = double(bytes);
}
BENCHMARK(BM_MemoryAfterEdits)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
