// Flowchart model benchmarks: the deep copy of a 1,000-block, 10-sheet model, the definitions
// block of 10^4 compiled cells stored and read back, the include resolution of 5 includes, and the
// whole compile of a 1,000-block, 10-sheet flowchart that includes 5 flowcharts (includes resolved
// again, sheets merged, blocks linked by their connection points and compiled).
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/compile/Includes.h"
#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/model/ModelArchive.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

CZuSDL BigModel()
{
    CZuSDL m;
    m.m_Sheets.SetSize(10);
    for (int i = 0; i < 1000; ++i) {
        CZuSDLCell* c = m.m_Nodes.m_Cells.AddNewFresh();
        c->m_Type = (i % 3 == 0) ? 38 : 34;
        if (c->m_Type == 38) {
            CZuSDLNodeOperations* n = m.m_Nodes.m_Operations.AddNewFresh();
            n->m_Action.m_Ops.SetSize(3);
            c->m_NodeTID = n->m_TID;
        } else {
            c->m_NodeTID = m.m_Nodes.m_Decisions.AddNewFresh()->m_TID;
        }
        CZuSDLCellOnSheet* p = m.m_Sheets[i % 10].m_CellsOnSheet.AddNew(c->m_TID);
        p->m_X = (i % 100) * 70;
        p->m_Y = (i / 100) * 42;
        if (i > 0) c->m_Outs.Add(m.m_Nodes.m_Cells[i - 1]->m_TID);
    }
    return m;
}

void BM_DeepCopy1000Blocks(benchmark::State& state)
{
    const CZuSDL src = BigModel();
    for (auto _ : state) {
        CZuSDL copy(src);
        benchmark::DoNotOptimize(copy.m_Nodes.m_Cells.GetSize());
    }
}
BENCHMARK(BM_DeepCopy1000Blocks)->Unit(benchmark::kMillisecond);

template <class L> void CountOnly(CArchive& ar, L& list)
{
    if (ar.IsStoring())
        ar.WriteCount(static_cast<ULONGLONG>(list.GetSize()));
    else
        list.SetSize(static_cast<int64_t>(ar.ReadCount()));
}

void BM_DefinitionsBlock10kCells(benchmark::State& state)
{
    ZuCompiledArchiveHooks h;
    h.pduTypes = [](CArchive& ar, CZuGnrlzdPDUTypes& t) { CountOnly(ar, t); };
    h.pco = [](CArchive& ar, CZuPCO*& p) {
        int32_t x = 0;
        if (ar.IsStoring())
            ar << x;
        else
            ar >> x;
        p = nullptr;
    };
    h.asses = [](CArchive& ar, CZuEngineRecords::CUDVarAsses& a) { CountOnly(ar, a); };
    h.opsVersioned = [](CArchive& ar, CZuEngineRecords::CUDVarOps& o) { CountOnly(ar, o); };
    h.opsPlain = [](CArchive& ar, CZuEngineRecords::CUDVarOps& o) { CountOnly(ar, o); };
    h.vars = [](CArchive& ar, CZuEngineRecords::CUDVars&) {
        int32_t n = 0;
        if (ar.IsStoring())
            ar << n;
        else
            ar >> n;
    };
    h.textIncludeGroups = [](CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& g) {
        CountOnly(ar, g);
    };
    h.pduTree = [](CArchive&, CZuObjectPDUTree&) {};
    const ZuCompiledArchiveHooks old = ZuSetCompiledArchiveHooks(h);
    CZuSDLCompiled c;
    c.bCompiledPresent = 1;
    c.cells.SetSize(10000);
    for (int64_t i = 0; i < c.cells.GetSize(); ++i) {
        c.cells[i].strText = "block text";
        c.cells[i].indices.Add(static_cast<uint16_t>((i + 1) % 10000));
        c.cells[i].coords = CZuSDLCellCoords(0, static_cast<int32_t>(i % 105), static_cast<int32_t>(i % 101));
    }
    for (auto _ : state) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            c.Serialize(ar);
            ar.Close();
        }
        file.SeekToBegin();
        CZuSDLCompiled back;
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
        benchmark::DoNotOptimize(back.cells.GetSize());
    }
    ZuSetCompiledArchiveHooks(old);
}
BENCHMARK(BM_DefinitionsBlock10kCells)->Unit(benchmark::kMillisecond);

// Five include files of 200 variables and 10 procedures each, loaded by a stand-in file reader.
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

void BM_Resolve5Includes(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zu-bench-includes";
    std::filesystem::create_directories(dir);
    std::ofstream mainFile(dir / "main.qdl");
    for (int f = 0; f < 5; ++f) {
        mainFile << "include inc" << f << ".qdl\n";
        std::ofstream inc(dir / ("inc" + std::to_string(f) + ".qdl"));
        for (int v = 0; v < 200; ++v)
            inc << "var v" << f << "_" << v << "\n";
        for (int p = 0; p < 10; ++p)
            inc << "proc p" << f << "_" << p << "\n";
    }
    mainFile.close();
    ZuSDLFileHooks h;
    h.loadFlowchartFile = LoadByName;
    const ZuSDLFileHooks old = ZuSetSDLFileHooks(h);
    CZuSDL model = BigModel();
    LoadByName((dir / "main.qdl").c_str(), model);
    ZuIncludeContext ctx;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZuPreprocessIncludes(model, (dir / "main.qdl").c_str(), ctx));
    }
    ZuSetSDLFileHooks(old);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Resolve5Includes)->Unit(benchmark::kMillisecond);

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
                    o->m_Action.m_Ops.Add(Op(0, "n", "n + 1"));
                    Place(m, s, kZuCellOperations, col, row, 0, o->m_TID);
                } else {
                    CZuSDLNodeDecision* d = m.m_Nodes.m_Decisions.AddNewFresh();
                    d->m_Action.m_Ops[0] = Op(7, "n", "1");
                    Place(m, s, kZuCellDecision, col, row, 2, d->m_TID);
                }
            }
        }
    }
    return m;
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
