// Engine benchmarks: reception of one datum on a 10-node PDU tree (matching and the outcome line),
// late-binding calls on the Settings tree, and the timer queue.
#include "../../tests/engine/EngineTestStack.h"

#include "platform/Rand.h"
#include "stack/provider/ValueCopies.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <benchmark/benchmark.h>

using namespace enginetest;

namespace {

struct CReceiveBench
{
    CReceiveBench()
    {
        CTestStack& s = Stack();
        engine.SetProvider(s.provider);
        engine.SetCallbacks([](void*, const CZuEngine::CEvent& ev) { benchmark::DoNotOptimize(ev.m_nKind); }, nullptr,
                            nullptr, nullptr);
        std::unique_ptr<CZuDV> datum(
            CZuIPControlTypes::Get().GetPrimitive(ipcDataIndication)->CreateDV(0, nullptr, -1));
        tree.SetValue(datum.release());
        pcos.SetValue(s.control);
        // Nine Demo PDUs: eight Byes, then the Hello the block waits for (the last leaf).
        for (int i = 0; i < 9; ++i) {
            CZuDTDStruct* type = i == 8 ? s.hello : s.bye;
            CZuDV* v = type->CreateDV(0, nullptr, -1).release(); // owned by its tree node
            ZuSetMbrInt(v, "Kind", i == 8 ? 1 : 2);
            ZuSetMbrInt(v, i == 8 ? "Value" : "Code", 42);
            tree.InsertChild(new CZuPDUNode(v));
            pcos.InsertChild(new CZuTree<CZuPCO*>(s.demo));
        }
        filter.Add(CZuGnrlzdPDUType(s.demo, s.hello));
    }
    CZuEngine engine;
    CZuObjectPDUTree tree;
    CZuTree<CZuPCO*> pcos;
    CZuGnrlzdPDUTypes filter;
};

void BM_ReceiveOneDatum(benchmark::State& state)
{
    static CReceiveBench b;
    const int32_t verbosity = static_cast<int32_t>(state.range(0));
    const BOOL check = static_cast<BOOL>(state.range(1));
    SetSetting(b.engine, {"Logging", "Verbosity"}, verbosity);
    const CZuScriptPos pos(CZuSDLCellCoords(0, 1, 1), 0);
    const CZuTree<CZuFormatted> errors;
    for (auto _ : state) {
        CZuFormatted log;
        CZuDV* matched = nullptr;
        CZuPCO::CRegisteredType* rt = nullptr;
        const int32_t r = b.engine.MatchReceivedTree(b.filter, verbosity, FALSE, check, &b.tree, &b.pcos, 0, log,
                                                     &matched, &rt, nullptr, -1);
        b.engine.LogReceiveOutcome(verbosity, b.filter, 0, &pos, "Receive", "", "", -1, r, &b.tree, rt, log, errors,
                                   FALSE);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReceiveOneDatum)->ArgNames({"verbosity", "constraints"})->ArgsProduct({{0, 2}, {0, 1}});

void BM_SettingsGetDispIDInvoke(benchmark::State& state)
{
    static CReceiveBench b;
    CZuEngine::CNativeDTReg* reg = b.engine.GetNativeDTReg();
    DISPPARAMS none{};
    for (auto _ : state) {
        const DISPID id = reg->GetDispID("Settings");
        VARIANT result;
        VariantInit(&result);
        reg->Invoke(id, DISPATCH_PROPERTYGET, &none, &result, nullptr);
        VariantClear(&result);
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(BM_SettingsGetDispIDInvoke);

void BM_SettingsMemberReadThroughValue(benchmark::State& state)
{
    static CReceiveBench b;
    CZuDV* settings = b.engine.GetNativeDTReg()->GetSettings();
    DISPPARAMS none{};
    for (auto _ : state) {
        const DISPID id = settings->GetDispID("Logging");
        VARIANT result;
        VariantInit(&result);
        settings->Invoke(id, DISPATCH_PROPERTYGET, &none, &result, nullptr);
        VariantClear(&result);
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(BM_SettingsMemberReadThroughValue);

void BM_TimerQueueInsertRemove(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<CZuTimerQueue::CNode*> nodes(n);
    for (auto _ : state) {
        ZuSRand(1);
        CZuTimerQueue q;
        for (int i = 0; i < n; ++i)
            nodes[i] = q.Insert(nullptr, (static_cast<int64_t>(i) * 2654435761LL) % 1000003);
        for (int i = 0; i < n; ++i)
            q.Remove(nodes[i]);
        benchmark::DoNotOptimize(q.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TimerQueueInsertRemove)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
