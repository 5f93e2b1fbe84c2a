// Flowchart editing benchmarks: the connection computation of a 5,000-block, 20-sheet model, the
// selected-line recomputation of a full 300-block sheet, a drag step of 100 selected blocks, and
// a fragment of a 1,000-block model stored and read back (the model's file layer stood in by a
// writer of the cells and their placements).
#include "flowchart/edit/FragmentClip.h"
#include "flowchart/edit/SheetEdit.h"

#include <benchmark/benchmark.h>

namespace {

CZuSDLCell* Put(CZuSDL& m, int sheet, int type, int col, int row, int variant = 0)
{
    CZuSDLCell* c = m.m_Nodes.m_Cells.AddNewFresh();
    c->m_Type = type;
    c->m_Variant = static_cast<BYTE>(variant);
    CZuSDLCellOnSheet* p = m.m_Sheets[sheet].m_CellsOnSheet.AddNew(c->m_TID);
    p->m_X = col * 70;
    p->m_Y = row * 42;
    return c;
}

void VLine(CZuSDLSheet& s, int c, int r0, int r1)
{
    for (int r = r0; r < r1; ++r)
        s.LinkAt(c, r, 1) = 1;
}
void HLine(CZuSDLSheet& s, int r, int c0, int c1)
{
    for (int c = c0; c < c1; ++c)
        s.LinkAt(c, r, 0) = 1;
}

// Columns of blocks joined top to bottom by lines, every column's foot joined to the next
// column, a State at the head of each column and a Reference pair per sheet.
CZuSDL Drawing(int sheets, int perSheet)
{
    CZuSDL m;
    m.m_Sheets.SetSize(sheets);
    const CTID ref = m.m_Nodes.m_References.AddNewFresh()->m_TID;
    const int perColumn = 10, rowStep = 9, colStep = 3;
    for (int s = 0; s < sheets; ++s) {
        CZuSDLSheet& sh = m.m_Sheets[s];
        for (int i = 0; i < perSheet; ++i) {
            const int col = 2 + (i / perColumn) * colStep, row = 2 + (i % perColumn) * rowStep;
            const int type = i % perColumn == 0 ? 33 : (i % 7 == 3 ? 34 : 38);
            Put(m, s, type, col, row, type == 34 ? 3 : 0);
            if (i % perColumn != perColumn - 1) VLine(sh, col, row + 1, row + rowStep - 1);
            if (type == 34) HLine(sh, row, col - 1, col + 1); // a branch across
        }
        CZuSDLCell* r = Put(m, s, 39, 100, 50, 1);
        r->m_NodeTID = ref;
        VLine(sh, 100, 40, 49);
        HLine(sh, 40, 90, 100);
    }
    return m;
}

void BM_ComputeConnections5000Blocks20Sheets(benchmark::State& state)
{
    CZuSDL m = Drawing(20, 250);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZuBuildLinks(m.m_Nodes, m.m_Sheets));
    state.counters["blocks"] = m.m_Nodes.m_Cells.GetSize();
}
BENCHMARK(BM_ComputeConnections5000Blocks20Sheets)->Unit(benchmark::kMillisecond);

void BM_RecomputeLinkSelection300Blocks(benchmark::State& state)
{
    CZuDocSDL doc;
    doc.m_SDL = Drawing(1, 300);
    CZuSheetEditor ed(doc);
    for (int i = 0; i < doc.m_SDL.m_Nodes.m_Cells.GetSize(); i += 2)
        ed.AddToSelection(doc.m_SDL.m_Nodes.m_Cells[i]->m_TID);
    for (auto _ : state)
        ed.RecomputeLinkSelection();
}
BENCHMARK(BM_RecomputeLinkSelection300Blocks)->Unit(benchmark::kMicrosecond);

void BM_DragStep100Blocks(benchmark::State& state)
{
    CZuDocSDL doc;
    doc.m_SDL = Drawing(1, 300);
    CZuSheetEditor ed(doc);
    for (int i = 0; i < 100; ++i)
        ed.AddToSelection(doc.m_SDL.m_Nodes.m_Cells[i]->m_TID);
    ed.RecomputeLinkSelection();
    const CZuSDLCellOnSheet* p = doc.m_SDL.m_Sheets[0].m_CellsOnSheet[0];
    const CZuPoint anchor{p->m_X, p->m_Y};
    ed.BeginDrag(0, anchor, anchor, 0);
    bool right = true;
    for (auto _ : state) {
        ed.DragStepOnSheet(0, {anchor.x + (right ? 70 : 0), anchor.y});
        right = !right;
    }
}
BENCHMARK(BM_DragStep100Blocks)->Unit(benchmark::kMicrosecond);

void StandInModel(CArchive& ar, CZuSDL& m)
{
    auto& cells = m.m_Nodes.m_Cells;
    auto& places = m.m_Sheets[0].m_CellsOnSheet;
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(cells.GetSize()));
        for (int32_t i = 0; i < cells.GetSize(); ++i) {
            cells[i]->m_TID.Serialize(ar);
            const CZuSDLCellOnSheet* p = places.GetByTID(cells[i]->m_TID);
            ar << cells[i]->m_Type << (p ? p->m_X : -1) << (p ? p->m_Y : -1);
        }
        return;
    }
    const ULONGLONG n = ar.ReadCount();
    for (ULONGLONG i = 0; i < n; ++i) {
        CTID t;
        t.Serialize(ar);
        CZuSDLCellOnSheet* p = places.AddNew(t);
        ar >> cells.AddNew(t)->m_Type >> p->m_X >> p->m_Y;
    }
}

void BM_Fragment1000BlocksStoredAndRead(benchmark::State& state)
{
    ZuSDLFileHooks h = ZuGetSDLFileHooks();
    h.serializeModel = StandInModel;
    const ZuSDLFileHooks old = ZuSetSDLFileHooks(h);
    CZuSDLFragment f;
    f.m_SDL = Drawing(1, 1000 > 250 ? 250 : 1000);
    while (f.m_SDL.m_Nodes.m_Cells.GetSize() < 1000)
        Put(f.m_SDL, 0, 38, 2 + f.m_SDL.m_Nodes.m_Cells.GetSize() % 100, 95);
    for (int32_t i = 0; i < 1000; ++i)
        f.m_Picked.Add(f.m_SDL.m_Nodes.m_Cells[i]->m_TID);
    std::vector<BYTE> data;
    for (auto _ : state) {
        ZuWriteFragmentData(f, data);
        auto back = ZuReadFragmentData(data.data(), data.size());
        benchmark::DoNotOptimize(back->m_Picked.GetSize());
    }
    ZuSetSDLFileHooks(old);
}
BENCHMARK(BM_Fragment1000BlocksStoredAndRead)->Unit(benchmark::kMillisecond);

} // namespace
