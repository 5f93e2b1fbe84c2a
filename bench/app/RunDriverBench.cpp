// The run driver's hot paths: the poll before every block with 0, 10 and 100 breakpoints and
// nothing pending, the ordinary poll with an empty pump, and engine events through the event
// callback into a recording Output pane, on the user-interface thread and handed over from a
// second thread.
#include "app/core/RunDriver.h"
#include "flowchart/model/SDL.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Runs the benchmark loop as the engine's Execute, so that the driver is inside a real run.
class CLoopEngine : public IZuRunEngine
{
public:
    int32_t GetLanguageKind() override { return 0; }
    void ResetEventCounter() override {}
    int32_t Compile(CZuSDL&, const CString&, const CArrayEx<CString>&, CZuEngine::CEventCallback,
                    CZuEngine::CPollCallback, void*, int32_t&) override
    {
        return 1;
    }
    int32_t Execute(const CZuEngine::CExecuteArgs& args) override
    {
        body(args);
        return 1;
    }
    bool IsRunFailed() override { return false; }
    void* GetCurrentInstance(int32_t& where) override
    {
        where = 0;
        return nullptr;
    }
    std::function<void(const CZuEngine::CExecuteArgs&)> body;
};

class CCountingOutput : public IZuRunOutput
{
public:
    void AppendEvent(const CZuEngine::CEvent& ev) override
    {
        ++count;
        last = ev.m_nSeqNo;
    }
    int64_t count = 0;
    int32_t last = 0;
};

// A host whose user-interface thread serves the hand-overs of other threads from a queue.
class CQueueHost : public IZuRunHost
{
public:
    bool IsUIThread() override { return std::this_thread::get_id() == ui; }
    void SendToUIThread(const std::function<void()>& fn) override
    {
        std::unique_lock<std::mutex> lock(m);
        bool done = false;
        queue.push_back([&] {
            fn();
            std::lock_guard<std::mutex> g(m);
            done = true;
            cv.notify_all();
        });
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    }
    void Serve(const std::atomic<bool>& finished)
    {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return !queue.empty() || finished.load(); });
                if (queue.empty()) return;
                fn = std::move(queue.front());
                queue.pop_front();
            }
            fn();
        }
    }
    std::thread::id ui = std::this_thread::get_id();
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
};

void PlaceCells(CZuSDL& model, int breakpoints)
{
    for (int i = 0; i < breakpoints + 1; ++i) {
        CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNew();
        // The last cell is the one polled for, without a breakpoint.
        cell->m_Breakpoint = i < breakpoints ? 1 : 0;
        CZuSDLCellOnSheet* p = model.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
        p->m_X = (i % 100 + 1) * CZuSDLSheet::kColWidth;
        p->m_Y = (i / 100 + 1) * CZuSDLSheet::kRowHeight;
    }
}

void BM_BlockPoll(benchmark::State& state)
{
    const int breakpoints = static_cast<int>(state.range(0));
    CLoopEngine engine;
    CCountingOutput output;
    IZuRunHost host;
    CZuRunDriver driver(engine, output, host);
    driver.GetRunStateRecord().EnableLock();
    CZuSDL model;
    PlaceCells(model, breakpoints);
    CZuRunDocument doc;
    doc.model = &model;
    doc.compiled = true;
    driver.SetDocument(&doc);
    const CZuScriptPos pos(CZuSDLCellCoords(0, breakpoints % 100, breakpoints / 100), 0);
    int64_t wrong = 0;
    engine.body = [&](const CZuEngine::CExecuteArgs& args) {
        for (auto _ : state)
            wrong += args.poll(args.context, 3, &pos);
    };
    driver.OnRun();
    if (wrong || static_cast<int>(driver.GetBreakpoints().size()) != breakpoints) state.SkipWithError("wrong answers");
}
BENCHMARK(BM_BlockPoll)->Arg(0)->Arg(10)->Arg(100);

void BM_OrdinaryPollEmptyPump(benchmark::State& state)
{
    CLoopEngine engine;
    CCountingOutput output;
    IZuRunHost host;
    CZuRunDriver driver(engine, output, host);
    driver.GetRunStateRecord().EnableLock();
    CZuSDL model;
    CZuRunDocument doc;
    doc.model = &model;
    doc.compiled = true;
    driver.SetDocument(&doc);
    engine.body = [&](const CZuEngine::CExecuteArgs& args) {
        for (auto _ : state)
            benchmark::DoNotOptimize(args.poll(args.context, 2, nullptr));
    };
    driver.OnRun();
}
BENCHMARK(BM_OrdinaryPollEmptyPump);

constexpr int kEvents = 100000;

void BM_EventsSameThread(benchmark::State& state)
{
    CLoopEngine engine;
    CCountingOutput output;
    IZuRunHost host;
    CZuRunDriver driver(engine, output, host);
    CZuEngine::CEvent ev;
    for (auto _ : state)
        for (int i = 0; i < kEvents; ++i) {
            ev.m_nSeqNo = i;
            CZuRunDriver::EngineEventProc(&driver, ev);
        }
    state.SetItemsProcessed(state.iterations() * kEvents);
    if (output.last != kEvents - 1) state.SkipWithError("events lost");
}
BENCHMARK(BM_EventsSameThread)->Unit(benchmark::kMillisecond);

void BM_EventsCrossThread(benchmark::State& state)
{
    CLoopEngine engine;
    CCountingOutput output;
    CQueueHost host;
    CZuRunDriver driver(engine, output, host);
    for (auto _ : state) {
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            CZuEngine::CEvent ev;
            for (int i = 0; i < kEvents; ++i) {
                ev.m_nSeqNo = i;
                CZuRunDriver::EngineEventProc(&driver, ev);
            }
            std::lock_guard<std::mutex> g(host.m);
            finished = true;
            host.cv.notify_all();
        });
        host.Serve(finished);
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    if (output.last != kEvents - 1) state.SkipWithError("events lost");
}
BENCHMARK(BM_EventsCrossThread)->Unit(benchmark::kMillisecond);

} // namespace
