// Instance keys of received PDUs: the key of a received 'Hello' computed from its tree and looked
// up among N keyed instances (1, 9, 10, 10^3, 10^5), as the analysis of a received PDU does it
// before it hands the PDU to the instance; then the Receive-side assignment into that instance's
// variables. PDUs per second should stay flat as N grows.
#include "../../tests/engine/EngineTestStack.h"

#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "transport/net/ValueAccess.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

using namespace enginetest;

namespace {

CZuEngine::CUDVar IntVar(const char* name)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = CZuDTDInteger::Default();
    return v;
}

void BM_KeyedPDUs(benchmark::State& state)
{
    CTestStack& stack = Stack();
    CZuEngine engine;
    engine.SetProvider(stack.provider);
    CZuSDLCompiledDefs defs;
    defs.vars.Add(IntVar("id"));
    defs.vars.Add(IntVar("answer"));
    CZuEngine::CUDVarAsses keys;
    CZuEngine::CUDVarAss key;
    key.m_strVarName = "id";
    key.m_pduType = CZuGnrlzdPDUType(stack.demo, stack.hello);
    key.m_path.AddStep("Value");
    keys.Add(key);
    CZuEngine::CUDVarAss take = key;
    take.m_strVarName = "answer";

    const int64_t count = state.range(0);
    std::vector<std::unique_ptr<CZuEngine::CUDVarVals>> values;
    std::unordered_map<uint32_t, CZuEngine::CUDVarVals*> byKey;
    for (int64_t i = 0; i < count; ++i) {
        values.push_back(std::make_unique<CZuEngine::CUDVarVals>(&defs));
        ZuAsIntegerDV(values.back()->GetValueByName("id"))->SetVal(i % 100);
        uint32_t hash = 0;
        engine.ComputeInstanceKey(&defs, values.back().get(), nullptr, nullptr, {}, keys, nullptr, hash);
        byKey.emplace(hash, values.back().get());
    }
    CArrayEx<CZuPCO*> pcos;
    pcos.Add(stack.demo);
    std::unique_ptr<CZuDV> pdu = stack.hello->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(pdu.get(), "Kind", 2);
    int64_t n = 0;
    for (auto _ : state) {
        ZuSetMbrInt(pdu.get(), "Value", n++ % 100);
        CZuPDUNode tree(pdu.get());
        uint32_t hash = 0;
        engine.ComputeInstanceKey(&defs, nullptr, &tree, nullptr, pcos, keys, &defs.vars, hash);
        tree.SetValue(nullptr);
        auto found = byKey.find(hash);
        if (found != byKey.end())
            benchmark::DoNotOptimize(engine.ApplyVarAss(&defs, take, 1, found->second, pdu.get(), nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyedPDUs)->Arg(1)->Arg(9)->Arg(10)->Arg(1000)->Arg(100000);

} // namespace
