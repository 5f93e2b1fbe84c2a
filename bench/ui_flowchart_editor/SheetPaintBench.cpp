// Real paints of the sheet view on a display, beside the counting painter of SheetViewBench.cpp:
// the 1,000-block sheet of BM_PaintFullSheet painted by the sheet view into a bitmap of its
// window's size (what its paint handler hands to the window), and painted into the window itself (Refresh, Update, and
// the X server synchronised, so that its rendering is counted too), at zoom 64 and at the
// default zoom 256. The window fills the screen. Needs a display: run the binary under Xvfb with
// tests/ui_widgets/run-under-x.sh --always; without one these benchmarks report an error and the
// counting ones still run. BM_RealPaintBitmapFirst paints with an empty glyph cache;
// BM_RealHoverRepaint moves the hover between two blocks and reports the share of the window it
// repaints.
#include "ui/flowchart_editor/ViewSDL.h"
#include "ui/flowchart_editor/WxGlyphs.h"

#include "SheetBenchDocs.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The toolkit has the X library loaded already; its XSync waits until the server has done
// every request sent before.
void SyncDisplay()
{
    using XSyncFn = int (*)(void*, int);
    static const auto sync = reinterpret_cast<XSyncFn>(dlsym(RTLD_DEFAULT, "XSync"));
    if (void* display = wxGetDisplay(); sync && display) sync(display, 0);
}

void Drain()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) return;
    for (int i = 0; i < 3; ++i) {
        while (loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    }
}

class CSheetWindow
{
public:
    CSheetWindow()
    {
        ZuBenchBuildSheets(m_doc, 1000);
        const wxRect screen = wxDisplay(0u).GetClientArea();
        m_frame = new wxFrame(nullptr, wxID_ANY, "Sheet paint", screen.GetPosition(), screen.GetSize());
        m_view = new CZuViewSDL;
        m_view->Create(m_frame, &m_doc);
        m_frame->Show();
        Drain();
        m_sheet = m_view->GetSheetView();
        m_sheet->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
            ++m_paints;
            e.Skip();
        });
    }

    void SetZoom(int32_t zoom)
    {
        m_sheet->ZoomNormal();
        while (m_sheet->GetZoom() > zoom)
            m_sheet->Zoom(nullptr, false, 0.2);
        Drain();
    }

    CZuViewSDLSheet* Sheet() const { return m_sheet; }
    int64_t Paints() const { return m_paints; }

private:
    CZuDocSDL m_doc;
    wxFrame* m_frame = nullptr;
    CZuViewSDL* m_view = nullptr;
    CZuViewSDLSheet* m_sheet = nullptr;
    int64_t m_paints = 0;
};

CSheetWindow* Window()
{
    static bool tried = false;
    static CSheetWindow* window = nullptr;
    if (tried) return window;
    tried = true;
    if (!std::getenv("DISPLAY")) return nullptr;
    static int argc = 1;
    static char name[] = "ui_flowchart_editor_bench";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return nullptr;
    static wxGUIEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    window = new CSheetWindow;
    return window;
}

// The window at the benchmark's zoom (its argument); none, and the benchmark skipped, without a
// display.
CSheetWindow* ZoomedWindow(benchmark::State& state)
{
    CSheetWindow* w = Window();
    if (!w) {
        state.SkipWithError("no display: run under tests/ui_widgets/run-under-x.sh --always");
        return nullptr;
    }
    w->SetZoom(int32_t(state.range(0)));
    return w;
}

void Counters(benchmark::State& state, const CZuViewSDLSheet& view)
{
    const CZuSheetGeometry& g = view.Geometry();
    state.counters["client_w"] = g.clientW;
    state.counters["client_h"] = g.clientH;
    state.counters["zoom"] = g.zoom;
}

// The paint handler's drawing into a bitmap of the window's size.
void BM_RealPaintBitmap(benchmark::State& state)
{
    CSheetWindow* w = ZoomedWindow(state);
    if (!w) return;
    CZuViewSDLSheet& view = *w->Sheet();
    for (auto _ : state)
        benchmark::DoNotOptimize(view.PaintBitmap());
    Counters(state, view);
}
BENCHMARK(BM_RealPaintBitmap)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// The same with nothing kept from earlier paints: every glyph drawn anew, every text laid out
// anew (the first paint after the program starts).
void BM_RealPaintBitmapFirst(benchmark::State& state)
{
    CSheetWindow* w = ZoomedWindow(state);
    if (!w) return;
    CZuViewSDLSheet& view = *w->Sheet();
    for (auto _ : state) {
        ZuSheetGlyphs().Clear();
        benchmark::DoNotOptimize(view.PaintBitmap());
    }
    Counters(state, view);
}
BENCHMARK(BM_RealPaintBitmapFirst)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// The whole window invalidated and painted at once, the X server done with it.
void BM_RealPaintWindow(benchmark::State& state)
{
    CSheetWindow* w = ZoomedWindow(state);
    if (!w) return;
    CZuViewSDLSheet& view = *w->Sheet();
    const int64_t before = w->Paints();
    for (auto _ : state) {
        view.Refresh(false);
        view.Update();
        SyncDisplay();
    }
    state.counters["paints_per_iteration"] = double(w->Paints() - before) / double(state.iterations());
    Counters(state, view);
}
BENCHMARK(BM_RealPaintWindow)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// The mouse from one block onto the next and back: the hover moves, the window repaints the two
// blocks it touched (and nothing else), the X server done with it.
void BM_RealHoverRepaint(benchmark::State& state)
{
    CSheetWindow* w = ZoomedWindow(state);
    if (!w) return;
    CZuViewSDLSheet& view = *w->Sheet();
    std::vector<wxRect> asked;
    view.m_refreshLog = &asked;
    const ZuIPoint blocks[2] = {view.LogicalToDevice({70, 42}), view.LogicalToDevice({280, 42})};
    int64_t turn = 0;
    for (auto _ : state) {
        const ZuIPoint p = blocks[turn++ % 2];
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(wxPoint(p.x, p.y));
        motion.SetEventObject(&view);
        view.GetEventHandler()->ProcessEvent(motion);
        view.Update();
        SyncDisplay();
    }
    view.m_refreshLog = nullptr;
    double area = 0;
    for (const wxRect& r : asked)
        area += double(r.width) * r.height;
    const wxSize client = view.GetClientSize();
    state.counters["repainted_share"] = area / double(state.iterations()) / (double(client.x) * client.y);
    Counters(state, view);
}
BENCHMARK(BM_RealHoverRepaint)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
