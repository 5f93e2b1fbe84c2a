// The hex editor window on 1 MB under X (run it with xvfb-run): painting one screen, and a page
// step followed by its paint. Each iteration asks for the repaint and waits until it is done.
#include "ui/step_editors/pdu_wizard/HexEdit.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <vector>

namespace {

CHexEdit* g_hex = nullptr;

void Paint()
{
    g_hex->Refresh(false);
    g_hex->Update();
}

void BM_HexEditPaintScreen1MB(benchmark::State& state)
{
    for (auto _ : state)
        Paint();
}
BENCHMARK(BM_HexEditPaintScreen1MB)->Unit(benchmark::kMillisecond);

void BM_HexEditPageDownAndPaint1MB(benchmark::State& state)
{
    CHexEditCore& core = g_hex->Core();
    for (auto _ : state) {
        if (core.GetFirstVisible() + core.GetVisibleRows() * core.GetBytesPerRow() >= core.GetLength())
            core.SetSel(0, 0), core.EnsureVisible(0);
        core.PageDown();
        Paint();
    }
}
BENCHMARK(BM_HexEditPageDownAndPaint1MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The benchmark's own options first: the toolkit refuses options it does not know.
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "hex bench", wxPoint(0, 0), wxSize(760, 700));
    g_hex = new CHexEdit;
    g_hex->Create(frame, 1025, wxPoint(0, 0), frame->GetClientSize());
    std::vector<BYTE> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 131 + (i >> 8));
    g_hex->SetData(data.data(), data.size());
    frame->Show();
    for (int i = 0; i < 50; ++i)
        wxTheApp->Yield(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    frame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return 0;
}
