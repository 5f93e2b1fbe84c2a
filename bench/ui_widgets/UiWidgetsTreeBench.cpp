// The column tree's hot paths: appending rows with auto-sized columns (as the Output pane does for
// each log entry: insert, then MeasureItemRange), expanding a node of 10,000 deferred children,
// and repainting a full window of rows. The window benchmarks need a display: run the binary with
// tests/ui_widgets/run-under-x.sh --always; the layout benchmark runs without one.
#include "BenchToolkit.h"
#include "ui/widgets/trees/ParasiticTreeView.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <string>

namespace {

void Drain()
{
    while (wxEventLoopBase::GetActive()->Pending())
        wxEventLoopBase::GetActive()->Dispatch();
    wxTheApp->ProcessIdle();
}

class LogTree : public CTreeViewEx
{
public:
    void PopulateChildren(HTREEITEM item, CTreeItemData*) override
    {
        for (int i = 0; i < children; ++i)
            Tree().InsertItem("child", item);
    }
    int children = 10000;
};

// Columns as the Output pane has them: time (zero if empty, content width, right), a number, the
// tree column and a text column after it.
class LogColumns : public CParasiticTreeView
{
public:
    LogColumns() : CParasiticTreeView([] { return new LogTree; }) {}
    CString GetColumnText(HTREEITEM item, int column) override
    {
        const int n = item->image;
        switch (column) {
        case 0: return ("12:00:" + std::to_string(n % 60)).c_str();
        case 1: return std::to_string(n).c_str();
        case 3: return ("message text of entry " + std::to_string(n)).c_str();
        default: return CString();
        }
    }
    int GetColumnImage(HTREEITEM, int, BOOL) override { return -1; }
    void AddColumns()
    {
        InsertColumn("Time", COL_ZERO_IF_EMPTY | COL_CONTENT_WIDTH | COL_RIGHT, 2, 4);
        InsertColumn("Inst.", COL_RIGHT, 2, 4);
        InsertColumn("Event", 0, 0, 0);
        InsertColumn("Details", 0, 2, 0, -1, -1, TRUE);
    }
};

struct Window
{
    Window()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 600));
        view = new LogColumns;
        view->Create(frame, wxID_ANY, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
        view->AddColumns();
        frame->Show();
        Drain();
    }
    ~Window()
    {
        frame->Destroy();
        Drain();
    }
    wxFrame* frame;
    LogColumns* view;
};

void BM_ColumnTreeAppendAutoSize(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) return state.SkipWithError("no display");
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        state.ResumeTiming();
        CTreeItems& tree = w.view->GetTreeView()->Tree();
        for (int i = 0; i < rows; ++i) {
            HTREEITEM item = tree.InsertItem(("event " + std::to_string(i)).c_str(), nullptr, TVI_LAST, i);
            w.view->MeasureItemRange(item, nullptr);
        }
        Drain();
        state.PauseTiming();
        benchmark::DoNotOptimize(w.view->m_nTotalWidth);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ColumnTreeAppendAutoSize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExpandDeferredChildren(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) return state.SkipWithError("no display");
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        auto* tree = static_cast<LogTree*>(w.view->GetTreeView());
        HTREEITEM node = tree->Tree().InsertItem("node");
        tree->SetItemData(node, new CTreeItemData, TRUE, FALSE);
        tree->SetDeferredChildren(node);
        state.ResumeTiming();
        tree->Tree().Expand(node, TVE_EXPAND);
        Drain();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ExpandDeferredChildren)->Unit(benchmark::kMillisecond);

void BM_RepaintFullWindow(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) return state.SkipWithError("no display");
    Window w;
    CTreeItems& tree = w.view->GetTreeView()->Tree();
    for (int i = 0; i < 1000; ++i) {
        HTREEITEM item = tree.InsertItem(("event " + std::to_string(i)).c_str(), nullptr, TVI_LAST, i);
        w.view->MeasureItemRange(item, nullptr);
    }
    Drain();
    CTreeViewEx* view = w.view->GetTreeView();
    for (auto _ : state) {
        view->Refresh(false);
        view->Update();
    }
    state.counters["rows"] = tree.GetVisibleCount();
}
BENCHMARK(BM_RepaintFullWindow)->Unit(benchmark::kMicrosecond);

// The layout rules alone, with a fixed text width: the cost of measuring without the toolkit.
class PlainColumns : public CColumnTreeLayout
{
public:
    PlainColumns() : CColumnTreeLayout(&tree)
    {
        AttachTree();
        m_nHeaderClientWidth = 800;
        tree.Tree().m_sizeClient = SIZE{800, 600};
    }
    CString GetColumnText(HTREEITEM item, int column) override
    {
        return column == 3 ? CString(("message text of entry " + std::to_string(item->image)).c_str()) : CString("12");
    }
    int GetColumnImage(HTREEITEM, int, BOOL) override { return -1; }
    CTreeViewCore tree;
};

void BM_ColumnLayoutAppend(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PlainColumns v;
        v.InsertColumn("Time", COL_ZERO_IF_EMPTY | COL_CONTENT_WIDTH | COL_RIGHT, 2, 4);
        v.InsertColumn("Inst.", COL_RIGHT, 2, 4);
        v.InsertColumn("Event", 0, 0, 0);
        v.InsertColumn("Details", 0, 2, 0, -1, -1, TRUE);
        for (int i = 0; i < rows; ++i)
            v.MeasureItemRange(v.tree.Tree().InsertItem("event", nullptr, TVI_LAST, i), nullptr);
        benchmark::DoNotOptimize(v.m_nTotalWidth);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ColumnLayoutAppend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
