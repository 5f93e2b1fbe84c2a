#include "flowchart/compile/CompileDriver.h"
#include "flowchart/compiled/CompiledArchive.h"

#include <gtest/gtest.h>

namespace {

template <class L> void CountOnly(CArchive& ar, L& list)
{
    if (ar.IsStoring())
        ar.WriteCount(static_cast<ULONGLONG>(list.GetSize()));
    else
        list.SetSize(static_cast<int64_t>(ar.ReadCount()));
}

int g_imports = 0;
int g_compiles = 0;
int g_links = 0;

void FakeImport(CZuSDLNodes& nodes, CZuSDLSheet& sheet, const CZuSDLCell& cell, int32_t x, int32_t y,
                const CZuSDLNodes&, const CString& suffix)
{
    ++g_imports;
    CZuSDLCell* c = nodes.m_Cells.AddNewFresh();
    c->m_Type = cell.m_Type;
    c->m_Text = cell.m_Text + suffix;
    CZuSDLCellOnSheet* p = sheet.m_CellsOnSheet.AddNew(c->m_TID);
    p->m_X = x;
    p->m_Y = y;
}

// A compile step that records one compiled cell per cell of the working node store.
int32_t FakeCompile(CZuSDLNodes& nodes, CZuSDLVars&, const CArrayEx<CString>& incPaths, CArrayEx<CZuSDLSheet>& sheets,
                    const ZuIncludeContext&, CZuSDL& model, const CString&, const CString&)
{
    ++g_compiles;
    model.m_Compiled.cells.SetSize(nodes.m_Cells.GetSize());
    for (int32_t i = 0; i < nodes.m_Cells.GetSize(); ++i)
        model.m_Compiled.cells[i].strText = nodes.m_Cells[i]->m_Text;
    model.m_Compiled.includeNames = incPaths;
    model.m_Compiled.nIndex2 = static_cast<int16_t>(sheets.GetSize());
    model.m_Compiled.bCompiledPresent = 1;
    return 1;
}

class CompileDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuCompileHooks h;
        h.compile = FakeCompile;
        h.importCell = FakeImport;
        h.buildLinks = [](CZuSDLNodes&, CArrayEx<CZuSDLSheet>&) { ++g_links; };
        m_old = ZuSetCompileHooks(h);
        ZuCompiledArchiveHooks a;
        a.pduTypes = [](CArchive& ar, CZuGnrlzdPDUTypes& t) { CountOnly(ar, t); };
        a.asses = [](CArchive& ar, CZuEngineRecords::CUDVarAsses& x) { CountOnly(ar, x); };
        a.opsVersioned = [](CArchive& ar, CZuEngineRecords::CUDVarOps& o) { CountOnly(ar, o); };
        a.opsPlain = [](CArchive& ar, CZuEngineRecords::CUDVarOps& o) { CountOnly(ar, o); };
        a.vars = [](CArchive& ar, CZuEngineRecords::CUDVars&) {
            int32_t n = 0;
            if (ar.IsStoring())
                ar << n;
            else
                ar >> n;
        };
        a.textIncludeGroups = [](CArchive& ar, CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& g) {
            CountOnly(ar, g);
        };
        m_oldArchive = ZuSetCompiledArchiveHooks(a);
        g_imports = g_compiles = g_links = 0;
    }
    void TearDown() override
    {
        ZuSetCompileHooks(m_old);
        ZuSetCompiledArchiveHooks(m_oldArchive);
    }
    ZuCompileHooks m_old;
    ZuCompiledArchiveHooks m_oldArchive;
};

CZuSDL WithOneCell(const char* text)
{
    CZuSDL m;
    CZuSDLCell* c = m.m_Nodes.m_Cells.AddNewFresh();
    c->m_Type = 48;
    c->m_Text = text;
    m.m_Sheets[0].m_CellsOnSheet.AddNew(c->m_TID)->m_X = 70;
    return m;
}

TEST_F(CompileDriverTest, WithoutIncludesCompilesTheModelItselfAndReportsChange)
{
    CZuSDL m = WithOneCell("note");
    ZuIncludeContext ctx;
    int32_t changed = -5;
    ASSERT_EQ(CompileFlowchart(m, ctx, "", false, &changed), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(m.m_Sheets.GetSize(), 1);
    EXPECT_EQ(m.m_Compiled.cells.GetSize(), 1);
    EXPECT_EQ(m.m_Compiled.bCompiledPresent, 1);
    EXPECT_EQ(g_links, 1);
    changed = -5;
    ASSERT_EQ(CompileFlowchart(m, ctx, "", false, &changed), 1);
    EXPECT_EQ(changed, 0);
    m.m_Nodes.m_Cells[0]->m_Text = "other";
    ASSERT_EQ(CompileFlowchart(m, ctx, "", false, &changed), 1);
    EXPECT_EQ(changed, 1);
}

TEST_F(CompileDriverTest, IncludedSheetsMergeIntoWorkingCopies)
{
    CZuSDL m = WithOneCell("own");
    m.m_IncludedSDLs.Add(std::make_unique<CZuSDL>(WithOneCell("lib")));
    m.m_IncludedSDLs.Add(std::make_unique<CZuSDL>(WithOneCell("lib2")));
    m.m_IncludeDefs.m_IncPaths.Add("a/Lib.qdl");
    m.m_IncludeDefs.m_IncPaths.Add("b/other.qdl");
    ZuIncludeContext ctx;
    ASSERT_EQ(CompileFlowchart(m, ctx, "", false, nullptr), 1);
    // The document's own node store and sheets stay as drawn.
    EXPECT_EQ(m.m_Sheets.GetSize(), 1);
    EXPECT_EQ(m.m_Nodes.m_Cells.GetSize(), 1);
    EXPECT_EQ(m.m_Compiled.nIndex2, 3);
    ASSERT_EQ(m.m_Compiled.cells.GetSize(), 3);
    EXPECT_EQ(m.m_Compiled.cells[1].strText, CString("lib [Lib]"));

    CZuSDLNodes nodes;
    CArrayEx<CZuSDLSheet> sheets;
    sheets.Add(CZuSDLSheet());
    CZuSDLVars defs;
    defs.m_IncPaths.Add("x/lib.qdl");
    defs.m_IncPaths.Add("y/lib.qdl");
    ZuMergeIncludedSheets(nodes, sheets, defs, m.m_IncludedSDLs);
    ASSERT_EQ(sheets.GetSize(), 3);
    EXPECT_EQ(sheets[1].m_Name, CString("S3:[x/lib.qdl]:Main"));
    EXPECT_EQ(sheets[2].m_Name, CString("S4:[y/lib.qdl]:Main"));
    EXPECT_EQ(sheets[2].m_DefSrc.m_nValue, 1);
    EXPECT_EQ(sheets[2].m_SrcSheetIndex, 0);
    EXPECT_EQ(sheets[1].m_CellsOnSheet[0]->m_X, 70);
}

void NoLog(void*, const CZuEngine::CEvent&) {}
int32_t NoPoll(void*, int32_t, const CZuScriptPos*)
{
    return 0;
}

TEST_F(CompileDriverTest, FailedIncludeResolutionFallsBackToCompiledDefinitions)
{
    CZuSDL m;
    m.m_Nodes.m_Includes.Add("/nonexistent/zu/lib.qdl");
    m.m_Compiled.includeNames.Add("kept.qdl");
    m.m_IncludeDefs.m_IncPaths.Add("stale.qdl");
    ZuIncludeContext ctx;
    ctx.log = NoLog;
    ctx.poll = NoPoll;
    ASSERT_EQ(CompileFlowchart(m, ctx, "/nonexistent/zu/main.qdl", false, nullptr), 1);
    ASSERT_EQ(m.m_IncludeDefs.m_IncPaths.GetSize(), 1);
    EXPECT_EQ(m.m_IncludeDefs.m_IncPaths[0], CString("kept.qdl"));
}

} // namespace
