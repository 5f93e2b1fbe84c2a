// The Output pane: appending 100,000 events to the shown pane (the last 10,000 beside the first
// 10,000), the first expansion of a row whose PDU has 1,000 fields, and the blink step of one
// poll. With a display the pane is a real window in a shown frame; without one, the pane's rules
// on the toolkit-free tree.
#include "../ui_widgets/BenchToolkit.h"
#include "bench/support/AllocCounter.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "ui/panes/LogPane.h"

#include <benchmark/benchmark.h>

#include <wx/aui/aui.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

bool StartToolkit()
{
    if (!ZuBenchStartToolkit()) return false;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    return true;
}

void Pump()
{
    while (wxEventLoopBase::GetActive()->Pending())
        wxEventLoopBase::GetActive()->Dispatch();
    wxTheApp->ProcessIdle();
}

// A shown frame with the Output bar.
struct CShownPane
{
    CShownPane()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 500));
        manager = std::make_unique<wxAuiManager>(frame);
        bar = ZuRegisterOutputBar(frame, *manager, true);
        manager->Update();
        frame->Show();
        Pump();
    }
    ~CShownPane()
    {
        manager->UnInit();
        frame->Destroy();
        Pump();
    }
    CZuLog& Log() { return *bar->GetLog(); }
    wxFrame* frame;
    std::unique_ptr<wxAuiManager> manager;
    CZuLogBar* bar;
};

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "VmRSS:" && status >> value) return value;
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

CZuLogEvent StepEvent(int i)
{
    CZuLogEvent ev;
    ev.m_nKind = 5;
    ev.m_nSeqNo = i;
    ev.m_nTimeSec = 1700000000u + static_cast<uint32_t>(i / 1000);
    ev.m_nTimeNsec = static_cast<uint32_t>(i % 1000) * 1000000u;
    ev.m_pos.coords = CZuSDLCellCoords(0, i % 26, i % 99);
    ev.m_pos.nIdx1 = i % 7;
    ev.m_text = CZuFormatted("Transition from state Idle to state Waiting for the answer");
    ev.m_bWrapLines = 1;
    return ev;
}

void BM_Append100000Events(benchmark::State& state)
{
    if (!StartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        CShownPane pane;
        pane.Log().StartSession(true, "bench.qdl", false);
        const long before = ResidentKiB();
        const uint64_t allocs = BenchAllocCount();
        double first = 0, last = 0;
        const auto start = std::chrono::steady_clock::now();
        auto lap = start;
        for (int i = 0; i < 100000; ++i) {
            pane.Log().AppendEvent(StepEvent(i));
            if (i % 1000 == 999) Pump();
            if (i == 9999 || i == 89999 || i == 99999) {
                const auto now = std::chrono::steady_clock::now();
                const double s = std::chrono::duration<double>(now - lap).count();
                if (i == 9999) first = s;
                if (i == 99999) last = s;
                lap = now;
            }
        }
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["total_s"] = total;
        state.counters["first10k_ms"] = first * 1000;
        state.counters["last10k_ms"] = last * 1000;
        state.counters["last_over_first"] = first > 0 ? last / first : 0;
        state.counters["us_per_event"] = total * 1e6 / 100000;
        state.counters["KiB_per_event"] = static_cast<double>(ResidentKiB() - before) / 100000;
        state.counters["allocs_per_event"] = static_cast<double>(BenchAllocCount() - allocs) / 100000;
    }
}
BENCHMARK(BM_Append100000Events)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstExpansionOf1000FieldPdu(benchmark::State& state)
{
    if (!StartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDStruct big;
    for (int i = 0; i < 1000; ++i)
        big.AddMbr(CZuIdentified(ZuFormat("field%d", i)), &u16, FALSE, nullptr);
    std::unique_ptr<CZuDV> value(big.CreateDV(0, nullptr, -1));
    for (int i = 0; i < 1000; ++i) {
        std::unique_ptr<CZuDV> field(u16.CreateDV(0, nullptr, -1));
        ZuAsIntegerDV(field.get())->SetVal(i);
        ZuAsStructuredDV(value.get())->SetSubVal(i, field.get());
    }
    CZuObjectPDUTree tree(value.get());
    CShownPane pane;
    for (auto _ : state) {
        state.PauseTiming();
        pane.Log().Clear();
        CZuLogEvent ev;
        ev.m_nKind = 2;
        ev.m_nValue1 = 0;
        ev.m_nValue2 = 1;
        ev.m_nValue4 = reinterpret_cast<int64_t>(&tree);
        ev.m_text = CZuFormatted("Received a PDU of 1000 fields");
        pane.Log().AppendEvent(ev);
        HTREEITEM row = pane.Log().GetTreeView()->Tree().GetRootItem();
        state.ResumeTiming();
        pane.Log().GetTreeView()->Tree().Expand(row, TVE_EXPAND);
        pane.Log().GetTreeView()->Sync();
        benchmark::DoNotOptimize(row->firstChild);
    }
}
BENCHMARK(BM_FirstExpansionOf1000FieldPdu)->Unit(benchmark::kMillisecond);

void BM_BlinkStepPerPoll(benchmark::State& state)
{
    if (!StartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    CShownPane pane;
    for (int i = 0; i < 1000; ++i)
        pane.Log().AppendEvent(StepEvent(i));
    CZuLogEvent wait;
    wait.m_nKind = 1;
    wait.m_nValue2 = 1000;
    wait.m_text = CZuFormatted("Waiting for NTP.NTP...");
    pane.Log().AppendEvent(wait);
    uint64_t now = 0;
    pane.Log().Core().m_tickCount = [&now] { return now; };
    int64_t changes = 0;
    for (auto _ : state) {
        // Every other poll passes the interval, so half the steps change the image.
        now += 130;
        pane.Log().BlinkPendingLine();
        ++changes;
    }
    state.counters["polls"] = static_cast<double>(changes);
}
BENCHMARK(BM_BlinkStepPerPoll)->Unit(benchmark::kMicrosecond);

} // namespace
