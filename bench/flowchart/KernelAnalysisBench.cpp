// The kernel with every seam wired (ZuInstallFlowchartKernelSeams): received PDUs analysed per
// second by 1, 9, 10, 1000 and 100000 instances that wait at a keyed Receive block (from 10
// instances on the scheduler is in bulk mode and offers a PDU only to the instances of its key);
// and the CPU time that instances waiting on a 60-s timer and a Receive block take while the
// run idles (counter "cpu_share": process CPU time over wall time).
#include "../../tests/engine/CompiledBuilder.h"
#include "../../tests/engine/EngineTestStack.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/model/SDL.h"
#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

using namespace kerneltest;

namespace {

CZuEngine::CUDVar Var(const char* name, CZuDTD* dtd)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    return v;
}

CZuEngine::CUDVarAss Ass(const char* var, CZuDTD* pduType, const char* field)
{
    CZuEngine::CUDVarAss a;
    a.m_strVarName = var;
    a.m_pduType = CZuGnrlzdPDUType(enginetest::Stack().control, pduType);
    a.m_path.AddStep(field);
    return a;
}

void SetOctets(CZuDV* v, uint32_t n)
{
    const BYTE b[4] = {static_cast<BYTE>(n >> 24), static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 8),
                       static_cast<BYTE>(n)};
    ZuAsOctetStrDV(v)->SetData(b, 4);
}

// Wait: Receive (answer := Data, key id == Data) -> back to Wait; Idle only holds the null
// instance. Optionally a Timeout of a 60-s timer beside the Receive block.
struct CKeyedModel
{
    CZuSDL sdl;
    uint16_t waitCell = 0;

    explicit CKeyedModel(bool withTimer)
    {
        CZuDTD* indication = CZuIPControlTypes::Get().GetPrimitive(ipcDataIndication);
        CCompiledBuilder b;
        const uint16_t idle = b.State("Idle"), wait = b.State("Wait");
        b.StateCell(idle);
        waitCell = b.StateCell(wait);
        const uint16_t receive = b.Cell(17, 0, "answer");
        const uint16_t back = b.Cell(32, wait);
        b.Link(receive, {back});
        b.Link(back, {waitCell});
        if (withTimer) {
            const uint16_t timeout = b.Cell(18, 0, "T60");
            b.Link(waitCell, {receive, timeout});
            b.Link(timeout, {back});
            CZuSDLCompiledTimer t;
            t.n2 = 60000;
            b.defs.timers.Add(t);
        } else {
            b.Link(waitCell, {receive});
        }
        b.Flags(waitCell, withTimer ? 1 : 0, {0});
        b.Flags(receive, 1);
        CZuSDLCompiledOnMessage om;
        om.parms.waitPCOs.Add(enginetest::Stack().control);
        om.parms.keyAsses.Add(Ass("id", indication, "Data"));
        om.filter.Add(CZuGnrlzdPDUType(enginetest::Stack().control, indication));
        om.asses.Add(Ass("answer", indication, "Data"));
        b.defs.decodeParms1.Add(om.parms);
        b.defs.onMessages.Add(om);
        b.defs.vars.Add(Var("id", CZuDTDOctetStr::Default()));
        b.defs.vars.Add(Var("answer", CZuDTDOctetStr::Default()));
        CZuSDLCompiled& c = sdl.m_Compiled;
        c.states = b.defs.states;
        c.cells = b.defs.cells;
        c.timers = b.defs.timers;
        for (int32_t i = 0; i < b.defs.vars.GetCount(); ++i)
            c.vars.Add(b.defs.vars.GetAt(i));
        c.onMessages = b.defs.onMessages;
        c.decodeParms1 = b.defs.decodeParms1;
        c.bCompiledPresent = 1;
    }
};

// A kernel with n instances waiting at the Receive block, each with its own id.
void Populate(CZuKernel& kernel, CKeyedModel& m, int64_t n, bool timers)
{
    kernel.SetProvider(enginetest::Stack().provider);
    kernel.SetVerbosity(0);
    kernel.PrepareRun(&m.sdl, 0);
    kernel.GetNullInstance()->m_dwFlags = 0;
    for (int64_t i = 0; i < n; ++i) {
        CZuInstance* inst = kernel.CreateInstance(&m.sdl, nullptr);
        inst->SetCell(m.waitCell);
        inst->m_nStartState = 1;
        inst->m_nStateCell = m.waitCell;
        SetOctets(inst->m_pVars->GetValueByName("id"), static_cast<uint32_t>(i + 1));
        if (timers) inst->m_pairs.emplace_back(0, kernel.GetClock() + int64_t{60} * 1000 * 1000);
    }
    int64_t deadline = kernel.GetClock() + 1000;
    kernel.ScheduleInstances(&m.sdl, deadline, nullptr, nullptr, 0, 0);
}

void BM_AnalysedPDUs(benchmark::State& state)
{
    ZuInstallFlowchartKernelSeams();
    CZuDataTypeRegistry* old = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    const int64_t n = state.range(0);
    CKeyedModel m(false);
    CZuKernel kernel;
    Populate(kernel, m, n, false);
    std::unique_ptr<CZuDV> pdu = CZuIPControlTypes::Get().GetPrimitive(ipcDataIndication)->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(pdu.get(), "Protocol", 17);
    CZuDV* data = ZuMakeMbr(pdu.get(), "Data");
    uint32_t next = 0;
    int64_t accepted = 0;
    for (auto _ : state) {
        SetOctets(data, next % static_cast<uint32_t>(n) + 1);
        ++next;
        int64_t deadline = kernel.GetClock() + 1000;
        accepted += kernel.AnalysePDU(pdu.get(), enginetest::Stack().control, deadline, 0, 0, 0) & 1;
        // The instance that took it goes back to Wait.
        deadline = kernel.GetClock() + 1000;
        kernel.ScheduleInstances(&m.sdl, deadline, nullptr, nullptr, 0, 0);
    }
    state.counters["pdus_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["accepted"] = static_cast<double>(accepted) / static_cast<double>(state.iterations());
    state.counters["bulk"] = kernel.GetHashSize() ? 1 : 0;
    ZuResetStepSeams();
    ZuSetCurrentRegistry(old);
}
BENCHMARK(BM_AnalysedPDUs)->Arg(1)->Arg(9)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Idle passes of the run with n instances waiting on a 60-s timer and a Receive block: each pass
// steps what the scheduler steps, then the run sleeps 1 ms as the run loop does between passes.
void BM_IdleWaitingInstances(benchmark::State& state)
{
    ZuInstallFlowchartKernelSeams();
    CZuDataTypeRegistry* old = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    CKeyedModel m(true);
    CZuKernel kernel;
    Populate(kernel, m, state.range(0), true);
    // The pass after filing moves the waiting instances into the timer queue.
    for (int k = 0; k < 2; ++k) {
        int64_t deadline = kernel.GetClock() + 1000;
        kernel.ScheduleInstances(&m.sdl, deadline, nullptr, nullptr, 0, 0);
    }
    const auto wall0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    for (auto _ : state) {
        int64_t deadline = kernel.GetClock() + 1000;
        kernel.ScheduleInstances(&m.sdl, deadline, nullptr, nullptr, 0, 0);
        kernel.SetClock(kernel.GetClock() + 1000);
        struct timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    state.counters["cpu_share"] = cpu / wall;
    ZuResetStepSeams();
    ZuSetCurrentRegistry(old);
}
BENCHMARK(BM_IdleWaitingInstances)->Arg(1000)->Arg(100000)->Iterations(500)->Unit(benchmark::kMillisecond);

} // namespace
