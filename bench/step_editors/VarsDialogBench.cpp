// The Variables dialog's working list: opening it on 5,000 own variables and 20 included
// flowcharts (the working copies and the row texts of every variable), and one Add with 20
// includes and 10 text includes, whose include resolution loads every include again, once
// without and once with the dialog's cache of unchanged included flowcharts.
#include "datatypes/model/DTDKinds.h"
#include "flowchart/compile/Includes.h"
#include "flowchart/model/ModelArchive.h"
#include "foundation/system/FileHelpers.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "ui/step_editors/model/IncludeLoadCache.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/step_editors/model/VarsListModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <unistd.h>

namespace {

std::deque<std::string>& Texts()
{
    static std::deque<std::string> texts; // identifiers keep pointers to their texts
    return texts;
}

CZuEngineRecords::CUDVar Var(const std::string& name)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(Texts().emplace_back(name).c_str());
    v.m_pDTD = CZuDTDInteger::Default();
    return v;
}

// 20 included flowcharts of 100 variables each in a temporary folder, and the model that
// includes them with 10 text includes.
struct CSetUp
{
    std::string dir;
    CZuSDL model;
    CZuEngineRecords::CUDVars own;
    explicit CSetUp(int ownCount)
    {
        char tmpl[] = "/tmp/varsbenchXXXXXX";
        dir = ::mkdtemp(tmpl);
        for (int f = 0; f < 20; ++f) {
            CZuSDL inc;
            for (int i = 0; i < 100; ++i)
                inc.m_Nodes.m_UDVars.Add(Var("inc" + std::to_string(f) + "_" + std::to_string(i)));
            const std::string path = dir + "/inc" + std::to_string(f) + ".qdl";
            CFile file;
            file.Open(CString(path.c_str()), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
            CArchive ar(&file, CArchive::store);
            inc.Serialize(ar);
            ar.Close();
            file.Close();
            model.m_Nodes.m_Includes.Add(CString(path.c_str()));
        }
        for (int t = 0; t < 10; ++t)
            model.m_Nodes.m_TextIncludes.Add(
                CZuTextInclude{CString(("defs" + std::to_string(t) + ".txt").c_str()), CString("parse.qdl")});
        for (int i = 0; i < ownCount; ++i)
            own.Add(Var("var" + std::to_string((i * 7919) % ownCount)));
        ZuSortVarsByName(own);
        ZuAssignVars(model.m_Nodes.m_UDVars, own);
        ZuIncludeContext ctx;
        ZuPreprocessIncludes(model, CString((dir + "/main.qdl").c_str()), ctx);
    }
    ~CSetUp() { ZuDeleteFolder(dir.c_str()); }
    ZuVarsResolveFn Resolver(CZuIncludeLoadCache* cache)
    {
        return [this, cache](const CZuEngineRecords::CUDVars& ownVars, const CArrayEx<CZuTextInclude>& texts,
                             CZuEngineRecords::CUDVars& all) {
            ZuIncludeContext ctx;
            CZuSDLVars defs;
            CZuArrayIndirect<CZuSDL> loaded;
            std::unique_ptr<CZuIncludeLoadCache::CScope> scope;
            if (cache) scope = std::make_unique<CZuIncludeLoadCache::CScope>(*cache);
            ZuPreprocessIncludes(model.m_Nodes.m_Includes, texts, ownVars, model.m_Nodes.m_ProcStarts,
                                 CString((dir + "/main.qdl").c_str()), ctx, defs, loaded, nullptr, {}, CString(),
                                 &model);
            ZuAssignVars(all, defs.m_AllVars);
        };
    }
};

void OpenVariables5000With20Includes(benchmark::State& state)
{
    CSetUp setUp(5000);
    size_t chars = 0;
    for (auto _ : state) {
        CZuMSChanges changes;
        CZuVarsListModel m(setUp.model.m_Nodes.m_UDVars, &setUp.model.m_Nodes.m_TextIncludes,
                           &setUp.model.m_IncludeDefs.m_AllVars, changes, false);
        // The row texts the list shows.
        const CZuEngineRecords::CUDVars& shown = m.Shown();
        for (int32_t i = 0; i < shown.GetCount(); ++i) {
            const CZuEngineRecords::CUDVar& v = shown.GetAt(i);
            chars += v.GetTypeText(TRUE).GetLength() + ZuVarScopeText(v).GetLength() +
                     ZuVarDescriptionListText(v.m_ident.GetDescription()).GetLength();
        }
    }
    benchmark::DoNotOptimize(chars);
    state.counters["rows"] = setUp.model.m_IncludeDefs.m_AllVars.GetCount();
}
BENCHMARK(OpenVariables5000With20Includes)->Unit(benchmark::kMillisecond);

void AddWith20IncludesAnd10TextIncludes(benchmark::State& state)
{
    const bool cached = state.range(0) != 0;
    CSetUp setUp(200);
    CZuIncludeLoadCache cache;
    CZuMSChanges changes;
    CZuVarsListModel m(setUp.model.m_Nodes.m_UDVars, &setUp.model.m_Nodes.m_TextIncludes,
                       &setUp.model.m_IncludeDefs.m_AllVars, changes, false);
    m.SetResolver(setUp.Resolver(cached ? &cache : nullptr));
    m.Resolve(); // the first resolution fills the cache
    for (auto _ : state) {
        const int32_t row = m.ApplyEdit(m.Own().GetCount(), m.NewVariable(), nullptr);
        benchmark::DoNotOptimize(row);
    }
    state.counters["loads"] = double(cache.GetLoads());
    state.counters["combined"] = m.Combined().GetCount();
}
BENCHMARK(AddWith20IncludesAnd10TextIncludes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
