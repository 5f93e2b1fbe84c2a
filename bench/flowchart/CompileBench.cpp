// The whole compile of a 1,000-block flowchart on 10 sheets that includes 5 flowcharts (200
// variables and 10 procedures each): includes resolved again, sheets merged, blocks linked by
// their connection points and compiled.
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/model/ModelArchive.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

CZuEngineRecords::CUDVarOp Op(int32_t kind, const char* x, const char* y)
{
    CZuEngineRecords::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

CZuSDLCell* Place(CZuSDL& m, int sheet, int type, int col, int row, int variant, const CTID& node)
{
    CZuSDLCell* c = m.m_Nodes.m_Cells.AddNewFresh();
    c->m_Type = type;
    c->m_Variant = static_cast<BYTE>(variant);
    c->m_NodeTID = node;
    CZuSDLCellOnSheet* p = m.m_Sheets[sheet].m_CellsOnSheet.AddNew(c->m_TID);
    p->m_X = col * CZuSDLSheet::kColWidth;
    p->m_Y = row * CZuSDLSheet::kRowHeight;
    return c;
}

// Ten columns a sheet: a State block of the NULL state, then Operations and Decisions in turn
// (each Decision goes on below through its "no" output).
CZuSDL DrawnModel()
{
    CZuSDL m;
    m.m_Sheets.SetSize(10);
    CZuSDLNodeInt* idle = m.m_Nodes.m_States.AddNewFresh();
    idle->m_Name = "Idle";
    m.m_Nodes.m_StateInfos.AddNew(idle->m_TID);
    m.m_Nodes.m_NullStateTID = idle->m_TID;
    CZuEngineRecords::CUDVar n;
    n.m_ident = CZuIdentified(CString("n"), CString(), CString(), CZuDocReference());
    m.m_Nodes.m_UDVars.Add(n);
    for (int s = 0; s < 10; ++s) {
        for (int col = 1; col <= 19; col += 2) {
            Place(m, s, kZuCellState, col, 1, 0, idle->m_TID);
            for (int k = 0; k < 9; ++k) {
                const int row = 3 + 2 * k;
                if (k % 2 == 0) {
                    CZuSDLNodeOperations* o = m.m_Nodes.m_Operations.AddNewFresh();
                    o->m_Action.m_ops.Add(Op(0, "n", "n + 1"));
                    Place(m, s, kZuCellOperations, col, row, 0, o->m_TID);
                } else {
                    CZuSDLNodeDecision* d = m.m_Nodes.m_Decisions.AddNewFresh();
                    d->m_Action.m_ops[0] = Op(7, "n", "1");
                    Place(m, s, kZuCellDecision, col, row, 2, d->m_TID);
                }
            }
        }
    }
    return m;
}

void LoadByName(const CString& path, CZuSDL& m)
{
    std::ifstream in(path.GetString());
    std::string word;
    while (in >> word) {
        if (word == "include") {
            in >> word;
            m.m_Nodes.m_Includes.Add(word.c_str());
        } else if (word == "var") {
            in >> word;
            CZuEngineRecords::CUDVar v;
            v.m_ident = CZuIdentified(CString(word.c_str()), CString(), CString(), CZuDocReference());
            m.m_Nodes.m_UDVars.Add(v);
        } else if (word == "proc") {
            in >> word;
            m.m_Nodes.m_ProcStarts.AddNewFresh()->m_Name = word.c_str();
        }
    }
}

void BM_Compile1000Blocks10Sheets5Includes(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zu-bench-compile";
    std::filesystem::create_directories(dir);
    for (int f = 0; f < 5; ++f) {
        std::ofstream inc(dir / ("inc" + std::to_string(f) + ".qdl"));
        for (int v = 0; v < 200; ++v)
            inc << "var v" << f << "_" << v << "\n";
        for (int p = 0; p < 10; ++p)
            inc << "proc p" << f << "_" << p << "\n";
    }
    ZuSDLFileHooks h;
    h.loadFlowchartFile = LoadByName;
    const ZuSDLFileHooks old = ZuSetSDLFileHooks(h);
    CZuSDL model = DrawnModel();
    for (int f = 0; f < 5; ++f)
        model.m_Nodes.m_Includes.Add(CString(("inc" + std::to_string(f) + ".qdl").c_str()));
    ZuIncludeContext ctx;
    ctx.poll = [](void*, int32_t, const CZuScriptPos*) { return 0; };
    const CString doc = (dir / "main.qdl").c_str();
    int64_t cells = 0;
    for (auto _ : state) {
        if (!CompileFlowchart(model, ctx, doc, false, nullptr)) state.SkipWithError("the compile failed");
        cells = model.m_Compiled.cells.GetSize();
    }
    state.counters["cells"] = static_cast<double>(cells);
    ZuSetSDLFileHooks(old);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Compile1000Blocks10Sheets5Includes)->Unit(benchmark::kMillisecond);

} // namespace
