// A nested run of an empty flowchart file through the script loader (resolve, load, start the
// state machines on the nested kernel): with the compiled part saved in the file, and without it
// (the loader compiles on every run). Beside it the nested run of an empty native routine, the
// cost of the nested engine alone. The parent runs with a transceiver set, as a flowchart does.
#include "../../tests/engine/EngineTestStack.h"

#include "engine/instances/Kernel.h"
#include "engine/nested/NestedRun.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/nested/NestedScriptLoader.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct CNestedBench
{
    CNestedBench()
    {
        ZuInstallFlowchartKernelSeams();
        ZuInstallNestedScriptLoader();
        std::string pattern = "/tmp/zu-nested-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        Write(dir + "/plain.qdl", false);
        Write(dir + "/compiled.qdl", true);
        parent.SetProvider(enginetest::Stack().provider);
        parent.SetDocumentPath((dir + "/main.qdl").c_str());
        // As inside a running flowchart: the nested runs share the parent's transceiver set.
        parent.SetTransceiverSet(&set);
        parent.SetRunStates(&set.states);
    }
    ~CNestedBench()
    {
        parent.SetTransceiverSet(nullptr);
        parent.SetRunStates(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // An empty flowchart: its Idle state and nothing else.
    static void Write(const std::string& path, bool compiled)
    {
        CZuSDL model;
        CZuSDLNodeInt* idle = model.m_Nodes.m_States.AddNewFresh();
        idle->m_Name = "Idle";
        model.m_Nodes.m_StateInfos.AddNew(idle->m_TID);
        model.m_Nodes.m_NullStateTID = idle->m_TID;
        CZuSDLCell* c = model.m_Nodes.m_Cells.AddNewFresh();
        c->m_Type = kZuCellState;
        c->m_NodeTID = idle->m_TID;
        CZuSDLCellOnSheet* p = model.m_Sheets[0].m_CellsOnSheet.AddNew(c->m_TID);
        p->m_X = CZuSDLSheet::kColWidth;
        p->m_Y = CZuSDLSheet::kRowHeight;
        if (compiled && CompileFlowchart(model, ZuIncludeContext(), path.c_str(), false, nullptr) != 1) std::abort();
        CFile file;
        if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) std::abort();
        CArchive ar(&file, CArchive::store);
        model.Serialize(ar);
        ar.Close();
    }
    int Run(const char* script, CZuEngine::CNativeRoutine native = nullptr)
    {
        VARIANT result;
        VariantInit(&result);
        ZuRunNestedScript(&parent, script, native, 2, args, nullptr, -1, &result);
        const int failed = result.vt == VT_I4 && result.lVal == -2;
        VariantClear(&result);
        return failed;
    }

    std::string dir;
    CZuRunTransceivers set;
    CZuKernel parent;
    std::vector<VARIANT> args;
};

CNestedBench& Bench()
{
    static CNestedBench bench;
    return bench;
}

void BM_NestedRunOfEmptyFlowchartSavedCompiled(benchmark::State& state)
{
    CNestedBench& b = Bench();
    int failed = 0;
    for (auto _ : state)
        failed += b.Run("compiled.qdl");
    if (failed) state.SkipWithError("the nested run failed");
}
BENCHMARK(BM_NestedRunOfEmptyFlowchartSavedCompiled);

void BM_NestedRunOfEmptyFlowchartCompiledByTheLoader(benchmark::State& state)
{
    CNestedBench& b = Bench();
    int failed = 0;
    for (auto _ : state)
        failed += b.Run("plain.qdl");
    if (failed) state.SkipWithError("the nested run failed");
}
BENCHMARK(BM_NestedRunOfEmptyFlowchartCompiledByTheLoader);

void BM_NestedRunOfEmptyNativeRoutine(benchmark::State& state)
{
    CNestedBench& b = Bench();
    for (auto _ : state)
        b.Run("empty.qdl", [](CZuEngine*) {});
}
BENCHMARK(BM_NestedRunOfEmptyNativeRoutine);

} // namespace
