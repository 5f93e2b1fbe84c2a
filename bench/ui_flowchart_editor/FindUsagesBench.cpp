// Find Usages of a variable over a 5,000-block flowchart with ten included flowcharts of 500
// blocks each: every block an Operations block whose assignments name two of 100 variables. The
// search lists its hits (one in 50 blocks uses the variable searched) into an output that keeps
// the lines, as the Output pane receives them. Also the text search of the same flowchart and the
// usage count of one variable (the variables list's Find Unused, per variable).
#include "ui/flowchart_editor/model/FindUsages.h"

#include "datatypes/model/DTDKinds.h"
#include "flowchart/sequence/SequenceChanges.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class CKeptLines : public IZuUsageOutput
{
public:
    void StartSearchSession(const CString&) override { lines.clear(); }
    void AddLine(const CString& text, int32_t, const CZuScriptPos&, int32_t, const CString&) override
    {
        lines.push_back(text);
    }
    std::vector<CString> lines;
};

void FillModel(CZuSDL& m, int blocks, int seed)
{
    for (int v = 0; v < 100; ++v) {
        CZuEngineRecords::CUDVar var;
        var.m_ident = CZuIdentified(ZuFormat("var%d", v), CString(), CString(), CZuDocReference());
        var.m_pDTD = CZuDTDInteger::Default();
        m.m_Nodes.m_UDVars.Add(var);
    }
    for (int i = 0; i < blocks; ++i) {
        CTID node, cell;
        node.Generate();
        cell.Generate();
        CZuSDLNodeOperations* ops = m.m_Nodes.m_Operations.AddNew(node);
        CZuEngineRecords::CUDVarOp op;
        op.m_nKind = 0;
        op.m_strX = ZuFormat("var%d", (i * 7 + seed) % 50 + 50);
        op.m_strY = ZuFormat("var%d + 1", (i + seed) % 50);
        ops->m_Action.m_Ops.Add(op);
        CZuSDLCell* c = m.m_Nodes.m_Cells.AddNew(cell);
        c->SetKind(kZuCellOperations);
        c->m_NodeTID = node;
        CZuSDLCellOnSheet* p = m.m_Sheets[0].m_CellsOnSheet.AddNew(cell);
        p->m_X = (i % 100 + 1) * CZuSDLSheet::kColWidth;
        p->m_Y = (i / 100 + 1) * CZuSDLSheet::kRowHeight;
    }
}

CZuSDL& Flowchart()
{
    static std::unique_ptr<CZuSDL> model;
    if (!model) {
        // The blocks' texts as the program shows them.
        ZuInstallMSActionServices();
        model = std::make_unique<CZuSDL>();
        FillModel(*model, 5000, 0);
        for (int k = 0; k < 10; ++k) {
            auto inc = std::make_unique<CZuSDL>();
            FillModel(*inc, 500, k + 1);
            const CString path = ZuFormat("lib/include%d.qdl", k);
            model->m_Nodes.m_Includes.Add(path);
            model->m_IncludeDefs.m_IncPaths.Add(path);
            model->m_IncludedSDLs.Add(std::move(inc));
        }
    }
    return *model;
}

void BM_FindUsagesOfAVariable(benchmark::State& state)
{
    CZuSDL& m = Flowchart();
    CArrayEx<CString> names;
    names.Add("var7");
    CZuUsageQuery q;
    q.variables = &names;
    CKeptLines out;
    int32_t hits = 0;
    for (auto _ : state) {
        hits = ZuFindUsagesIn(m, "/work/big.qdl", q, "variable 'var7'", ZuHasExecuteScriptStepWithIncludes(m), out,
                              nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.counters["lines"] = static_cast<double>(out.lines.size());
    state.SetLabel(out.lines.size() > 1 ? out.lines[1].GetString() : "");
}
BENCHMARK(BM_FindUsagesOfAVariable)->Unit(benchmark::kMillisecond);

void BM_FindUsagesOfAText(benchmark::State& state)
{
    CZuSDL& m = Flowchart();
    CZuUsageQuery q;
    q.text = "var7";
    q.wholeWord = true;
    CKeptLines out;
    int32_t hits = 0;
    for (auto _ : state) {
        hits = ZuFindUsagesIn(m, "/work/big.qdl", q, ZuUsageDescription(q, q.text), false, out, nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_FindUsagesOfAText)->Unit(benchmark::kMillisecond);

void BM_UsageLineOfAVariable(benchmark::State& state)
{
    CZuSDL& m = Flowchart();
    CKeptLines out;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZuReportItemUsageIn(m, "var7", false, out, nullptr));
}
BENCHMARK(BM_UsageLineOfAVariable)->Unit(benchmark::kMillisecond);

} // namespace
