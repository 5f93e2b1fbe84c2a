// Script access to user variables: name look-up plus a property get of a variable's value, and
// an identifier with a filled look-up slot resolved into a formula operand. The counter
// "allocs/iter" is the heap allocations per iteration (0 expected after a variable's first use).
#include "../../tests/engine/EngineTestStack.h"
#include "../support/AllocCounter.h"

#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/resolve/Resolve.h"

#include <benchmark/benchmark.h>

using namespace enginetest;

namespace {

struct CVarsBench
{
    CVarsBench()
    {
        engine.SetProvider(Stack().provider);
        for (const char* name : {"first", "second", "counter", "payload", "last"}) {
            CZuEngine::CUDVar v;
            v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
            v.m_pDTD = std::string(name) == "payload" ? static_cast<CZuDTD*>(CZuDTDOctetStr::Default())
                                                      : static_cast<CZuDTD*>(CZuDTDInteger::Default());
            engine.GetRunVariables().Add(v);
        }
        ZuAsIntegerDV(engine.GetRunValues().GetValueByName("counter"))->SetVal(12345);
        const BYTE bytes[4] = {1, 2, 3, 4};
        ZuAsOctetStrDV(engine.GetRunValues().GetValueByName("payload"))->SetData(bytes, 4);
    }
    CZuEngine engine;
};

CVarsBench& Bench()
{
    static CVarsBench b;
    return b;
}

void Allocs(benchmark::State& state, uint64_t before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(BenchAllocCount() - before) / static_cast<double>(state.iterations()));
}

void BM_UserVariableGetDispIDInvoke(benchmark::State& state)
{
    CZuEngine::CUDVarVals& vals = Bench().engine.GetRunValues();
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    vals.Invoke(vals.GetDispID("counter"), DISPATCH_PROPERTYGET, &none, &result, nullptr); // first use
    VariantClear(&result);
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        const DISPID id = vals.GetDispID("counter");
        vals.Invoke(id, DISPATCH_PROPERTYGET, &none, &result, nullptr);
        benchmark::DoNotOptimize(result.pdispVal);
        VariantClear(&result);
    }
    Allocs(state, before);
}
BENCHMARK(BM_UserVariableGetDispIDInvoke);

// The same call through the object's IDispatch face, as a script host makes it.
void BM_UserVariableThroughTheFace(benchmark::State& state)
{
    IDispatch* face = Bench().engine.GetRunValues().GetIDispatch(false);
    std::u16string name = u"counter";
    LPOLESTR names[1] = {name.data()};
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    DISPID id = DISPID_UNKNOWN;
    face->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    face->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    VariantClear(&result);
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        face->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        face->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(result.pdispVal);
        VariantClear(&result);
    }
    Allocs(state, before);
}
BENCHMARK(BM_UserVariableThroughTheFace);

// index: -1 the integer's value, -2 the octet string's length, 2 its octet 2.
void BM_ResolveCachedIdentifier(benchmark::State& state)
{
    const int32_t index = static_cast<int32_t>(state.range(0));
    const char* name = index == -1 ? "counter" : "payload";
    ZuEvalContext ctx(&Bench().engine, nullptr, nullptr);
    const CArrayEx<CString> path;
    CFormula::Value operand;
    int32_t slot = -1;
    ZuResolveVariableOperand(operand, name, &slot, path, index, &ctx); // fills the slot
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        ZuResolveVariableOperand(operand, name, &slot, path, index, &ctx);
        benchmark::DoNotOptimize(operand.whole);
    }
    Allocs(state, before);
}
BENCHMARK(BM_ResolveCachedIdentifier)->Arg(-1)->Arg(-2)->Arg(2);

} // namespace
