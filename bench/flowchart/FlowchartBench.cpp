// Flowchart model benchmarks: the deep copy of a 1,000-block, 10-sheet model, the definitions
// block of 10^4 compiled cells stored and read back, and the include resolution of 5 includes.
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
            n->m_Action.m_ops.SetSize(3);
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

} // namespace
