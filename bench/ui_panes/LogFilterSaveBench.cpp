// The Output pane's filter and saved text on the toolkit-free rules: the refill of 100,000 stored
// events under an instance filter (budget 1 s), and saving 100,000 received events with three
// PDU layers each (events per second).
#include "datatypes/model/ValueCasts.h"
#include "operations/formula/FormulaNode.h"
#include "stack/stack.h"
#include "ui/panes/model/HeadlessSavedLog.h"
#include "ui/panes/model/LogCore.h"
#include "ui/panes/model/SavedLogText.h"
#include "ui/panes/model/WatchCore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct CPane
{
    CPane() : columns(&tree), core(tree, columns)
    {
        core.UseImageOrder();
        core.StartSession(true, "/tmp/bench.qdl", true);
    }
    CTreeViewCore tree;
    CZuUndrawnColumns columns;
    CZuLogCore core;
};

// Three layers of structs with eight 16-bit fields each.
struct CLayers
{
    CLayers()
    {
        for (CZuDTDStruct* s : {&outer, &middle, &inner})
            for (int f = 0; f < 8; ++f)
                s->AddMbr(CZuIdentified(("field" + std::to_string(f)).c_str()), &u16, FALSE, nullptr);
    }
    CZuDV* Value(CZuDTDStruct& type, int64_t seed)
    {
        CZuDV* v = type.CreateDV(0, nullptr, -1).release();
        for (int32_t f = 0; f < 8; ++f) {
            std::unique_ptr<CZuDV> field(u16.CreateDV(0, nullptr, -1));
            ZuAsIntegerDV(field.get())->SetVal((seed + f) & 0xFFFF);
            ZuAsStructuredDV(v)->SetSubVal(f, field.get());
        }
        return v;
    }
    std::unique_ptr<CZuObjectPDUTree> Chain(int64_t seed)
    {
        auto tree = std::make_unique<CZuObjectPDUTree>(TRUE, Value(outer, seed));
        auto* mid = new CZuPDUNode(Value(middle, seed + 1));
        tree->InsertChild(mid);
        mid->InsertChild(new CZuPDUNode(Value(inner, seed + 2)));
        return tree;
    }
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDStruct outer, middle, inner;
};

CZuLogEvent StepEvent(int i)
{
    CZuLogEvent ev;
    ev.m_nKind = 5;
    ev.m_nSeqNo = i + 1;
    ev.m_pos.nIdx1 = i % 50;
    ev.m_pos.coords = CZuSDLCellCoords(0, i % 20, i % 30);
    ev.m_bHasPos = 1;
    ev.m_text = CZuFormatted(CString("counter := counter + 1 (= ") + std::to_string(i).c_str() + ")");
    return ev;
}

void BM_RefillUnderFilter100000(benchmark::State& state)
{
    ZuInstallFormulaFactory();
    CPane pane;
    for (int i = 0; i < 100000; ++i)
        pane.core.AppendEvent(StepEvent(i));
    const char* filters[] = {"Instance == 3 | Instance == 7", "Instance > 9 & Instance < 30"};
    int n = 0;
    for (auto _ : state) {
        pane.core.ApplyFilter(filters[n++ % 2], true);
        benchmark::DoNotOptimize(pane.tree.Tree().GetRootItem());
    }
    state.counters["events"] = 100000;
}
BENCHMARK(BM_RefillUnderFilter100000)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_Save100000EventsWithLayers(benchmark::State& state)
{
    CLayers layers;
    CPane pane;
    for (int i = 0; i < 100000; ++i) {
        CZuLogEvent ev = StepEvent(i);
        ev.m_nKind = 2;
        ev.m_nValue2 = 1;
        std::unique_ptr<CZuObjectPDUTree> chain = layers.Chain(i);
        ev.m_nValue4 = reinterpret_cast<int64_t>(chain.get());
        ev.m_text = CZuFormatted("Received X.Y from 127.0.0.1:123");
        pane.core.AppendEvent(ev);
    }
    const std::string path = "/tmp/marlowin-bench-saved-log-" + std::to_string(getpid()) + ".txt";
    CString error;
    for (auto _ : state) {
        if (!SaveLogAsText(pane.core, path.c_str(), error)) state.SkipWithError(error.GetString());
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    state.counters["bytes"] = static_cast<double>(in.tellg());
    std::remove(path.c_str());
    state.counters["events_per_s"] =
        benchmark::Counter(100000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Save100000EventsWithLayers)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// The engine of the Watch benchmark: 20 variables in each of 50 instances, each a struct of
// eight fields.
class CBenchWatchSource : public IZuWatchSource
{
public:
    explicit CBenchWatchSource(CLayers& layers)
    {
        for (int32_t inst = 1; inst <= 50; ++inst)
            for (int v = 0; v < 20; ++v)
                values[Key(inst, v)].reset(layers.Value(layers.inner, inst * 100 + v));
    }
    bool IsFlowchart() override { return true; }
    bool IsRunActive() override { return true; }
    std::vector<int32_t> Instances() override
    {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= 50; ++i)
            out.push_back(i);
        return out;
    }
    CZuDV* ReadVariable(int32_t instance, const CString& name) override
    {
        auto it = values.find(Key(instance, std::atoi(name.GetString() + 1)));
        return it == values.end() ? nullptr : it->second.get();
    }
    static int64_t Key(int32_t instance, int v) { return static_cast<int64_t>(instance) * 1000 + v; }
    std::map<int64_t, std::unique_ptr<CZuDV>> values;
};

void BM_WatchUpdatePerStep20x50(benchmark::State& state)
{
    CLayers layers;
    CBenchWatchSource source(layers);
    CTreeViewCore tree;
    CZuDataTypeIconIndexes icons;
    CZuWatchCore watch(tree, source, icons);
    std::vector<CZuWatchCore::CVarDef> vars;
    for (int v = 0; v < 20; ++v)
        vars.push_back({CString("v") + std::to_string(v).c_str(), 0});
    watch.ChooseVariables(vars);
    int step = 0;
    for (auto _ : state) {
        // The step's instance changes one of its variables' fields.
        const int32_t instance = step % 50 + 1;
        CZuDV* value = source.ReadVariable(instance, CString("v") + std::to_string(step % 20).c_str());
        std::unique_ptr<CZuDV> field(layers.u16.CreateDV(0, nullptr, -1));
        ZuAsIntegerDV(field.get())->SetVal(step & 0xFFFF);
        ZuAsStructuredDV(value)->SetSubVal(step % 8, field.get());
        watch.UpdateValues(instance);
        ++step;
    }
    state.counters["rows"] = static_cast<double>(watch.Rows().size());
}
BENCHMARK(BM_WatchUpdatePerStep20x50)->Unit(benchmark::kMicrosecond);

} // namespace
