// Message-sequence benchmarks: a 5,000-step sequence (numbered Sends and Receives of the engine
// test stack's Demo layer, Sleeps, Operations) converted into a flowchart and saved with the
// steps' own action records, as files are written; and the same sequence archived and read back.
#include "../support/AllocCounter.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "flowchart/sequence/SequenceToFlowchart.h"
#include "stack/provider/ProviderState.h"
#include "tests/engine/EngineTestStack.h"
#include "tests/flowchart/support/ModelFileSupport.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSteps = 5000;

// Makes the engine test stack's registry current for the benchmark's lifetime.
class CurrentStack
{
public:
    CurrentStack() : m_old(ZuGetCurrentRegistry())
    {
        ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    }
    ~CurrentStack() { ZuSetCurrentRegistry(m_old); }
    CurrentStack(const CurrentStack&) = delete;
    CurrentStack& operator=(const CurrentStack&) = delete;

private:
    CZuDataTypeRegistry* m_old;
};

std::unique_ptr<CZuMS> Sequence(int steps)
{
    const enginetest::CTestStack& st = enginetest::Stack();
    auto ms = std::make_unique<CZuMS>();
    for (int i = 0; i < steps; ++i) {
        std::unique_ptr<CZuMSAction> step;
        switch (i % 4) {
        case 0: {
            const std::unique_ptr<CZuDV> hello = st.hello->CreateDV(0, nullptr, -1);
            step = std::make_unique<CZuMSActionSend>(hello.get());
            break;
        }
        case 1: {
            auto receive = std::make_unique<CZuMSActionReceive>(CZuGnrlzdPDUTypes(CZuGnrlzdPDUType(st.demo, st.bye)));
            receive->m_Timeout = 2000;
            step = std::move(receive);
            break;
        }
        case 2: step = std::make_unique<CZuMSActionSleep>(100 + i); break;
        default: {
            auto ops = std::make_unique<CZuMSActionOperations>();
            CZuEngineRecords::CUDVarOp op;
            op.m_strX = "n";
            op.m_strY = "n + 1";
            ops->m_Ops.Add(op);
            step = std::move(ops);
            break;
        }
        }
        step->m_Number = i % 4 < 2 ? i / 2 : -1;
        ms->AddTail(std::move(step));
    }
    return ms;
}

void BM_ConvertAndSaveSequence5000Steps(benchmark::State& state)
{
    CurrentStack stack;
    const ZuSDLActionArchiveHooks oldRecords = ZuSetSDLActionArchiveHooks(ZuStepRecordHooks());
    const std::unique_ptr<CZuMS> ms = Sequence(kSteps);
    size_t bytes = 0, cells = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocCount();
        CZuSDL model;
        ZuMSToFlowchart(*ms, model);
        const std::vector<BYTE> out = zutest::StoreModel(model);
        allocs = BenchAllocCount() - before;
        bytes = out.size();
        cells = static_cast<size_t>(model.m_Nodes.m_Cells.GetSize());
        benchmark::DoNotOptimize(out.data());
    }
    ZuSetSDLActionArchiveHooks(oldRecords);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["allocs"] = static_cast<double>(allocs);
}
BENCHMARK(BM_ConvertAndSaveSequence5000Steps)->Unit(benchmark::kMillisecond);

void BM_ArchiveAndReadSequence5000Steps(benchmark::State& state)
{
    CurrentStack stack;
    const std::unique_ptr<CZuMS> ms = Sequence(kSteps);
    size_t bytes = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocCount();
        const std::vector<BYTE> out = ZuStoreToBytes(*ms);
        CZuMS back;
        ZuLoadFromBytes(back, out.data(), out.size());
        allocs = BenchAllocCount() - before;
        bytes = out.size();
        benchmark::DoNotOptimize(back.GetCount());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["allocs"] = static_cast<double>(allocs);
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / kSteps;
}
BENCHMARK(BM_ArchiveAndReadSequence5000Steps)->Unit(benchmark::kMillisecond);

} // namespace
