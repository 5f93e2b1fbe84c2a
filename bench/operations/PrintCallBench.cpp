// Print, API calls and nested runs: a formatted Print of three values into a null event callback
// (target under 3 us) beside snprintf of the same line, an API call of a built-in native
// (target under 1 us plus the callee) beside the callee called directly, and a nested run of an
// empty routine.
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/nested/NestedRun.h"
#include "engine/settings/NativeDTReg.h"
#include "operations/calls/OperationCalls.h"
#include "operations/print/PrintOperation.h"
#include "operations/records/OperationsInstall.h"
#include "stack/provider/Provider.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

class CBareProvider : public CZuProvider
{
public:
    void PerformConstruction(DWORD, const CSockAddr&, const CSockAddr&) override {}
};

struct CPrintBench
{
    CPrintBench()
    {
        ZuInstallOperations();
        ZuInstallPrintOperation();
        ZuInstallCallOperations();
        engine.SetProvider(new CBareProvider); // lives as long as the process
        engine.SetCallbacks([](void*, const CZuEngine::CEvent&) {}, nullptr, nullptr, nullptr);
        for (const char* name : {"a", "b", "c"}) {
            CZuEngine::CUDVar v;
            v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
            v.m_pDTD = CZuDTDInteger::Default();
            engine.GetRunVariables().Add(v);
        }
        ZuAsIntegerDV(engine.GetRunValues().GetValueByName("a"))->SetVal(7);
        ZuAsIntegerDV(engine.GetRunValues().GetValueByName("b"))->SetVal(-300);
        ZuAsIntegerDV(engine.GetRunValues().GetValueByName("c"))->SetVal(65535);
    }
    CZuEngine engine;
};

CPrintBench& Bench()
{
    static CPrintBench b;
    return b;
}

void BM_PrintThreeFormattedValues(benchmark::State& state)
{
    CPrintBench& b = Bench();
    CZuEngine::CUDVarOp op;
    op.m_nKind = 3;
    op.m_args.Add("a");
    op.m_args.Add("b");
    op.m_args.Add("c");
    op.m_strPrintFormat = "a=%5d b=%-6d c=%#x";
    int64_t now = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ExecuteOperations(&b.engine, nullptr, op, nullptr, now, nullptr, nullptr));
}
BENCHMARK(BM_PrintThreeFormattedValues);

void BM_SnprintfThreeValues(benchmark::State& state)
{
    char line[128];
    volatile int a = 7, b = -300, c = 65535;
    for (auto _ : state) {
        std::snprintf(line, sizeof line, "a=%5d b=%-6d c=%#x", a, b, c);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_SnprintfThreeValues);

void BM_ApiCallOfNative(benchmark::State& state)
{
    CPrintBench& b = Bench();
    CZuEngine::CUDVarOp op;
    op.m_nKind = 6;
    op.m_strX = "a";
    op.m_strY = "get_absolute_time";
    int64_t now = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ExecuteOperations(&b.engine, nullptr, op, nullptr, now, nullptr, nullptr));
}
BENCHMARK(BM_ApiCallOfNative);

void BM_NativeCalledDirectly(benchmark::State& state)
{
    CPrintBench& b = Bench();
    IDispatch* face = b.engine.GetNativeDTReg()->GetIDispatch(false);
    DISPID id = b.engine.GetNativeDTReg()->GetDispID("get_absolute_time");
    DISPPARAMS params{};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        benchmark::DoNotOptimize(
            face->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
        VariantClear(&result);
    }
}
BENCHMARK(BM_NativeCalledDirectly);

void BM_NestedRunOfEmptyRoutine(benchmark::State& state)
{
    CPrintBench& b = Bench();
    std::vector<VARIANT> args;
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        ZuRunNestedScript(
            &b.engine, "empty.qdl", [](CZuEngine*) {}, 2, args, nullptr, -1, &result);
        VariantClear(&result);
    }
}
BENCHMARK(BM_NestedRunOfEmptyRoutine);

} // namespace
