// A sequence from the clipboard joined to a flowchart: the question, steps adjusted once, blocks
// on sheets of their own with their connectors, variables added only when missing, and a damaged
// clipboard block read by value ending in an archive error.
#include "app/core/ClipboardSequence.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "flowchart/sequence/SequenceToFlowchart.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CZuEngineRecords::CUDVar Var(const char* name)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    return v;
}

void FillSequence(CZuMS& ms, int steps)
{
    for (int i = 0; i < steps; ++i)
        ms.AddTail(std::make_unique<CZuMSActionSleep>(100 * (i + 1)));
    ms.m_Vars.Add(Var("fromSequence"));
    ms.m_Vars.Add(Var("shared"));
}

TEST(ClipboardSequence, TheQuestionNamesTheSteps)
{
    EXPECT_EQ(ZuClipboardImportQuestion(3), "Import 3 steps from the clipboard into this flowchart?");
}

TEST(ClipboardSequence, BlocksJoinOnTheirOwnSheetAndVariablesOnlyWhenMissing)
{
    CZuMS source;
    FillSequence(source, 3);
    // Through the clipboard's by-value form.
    const std::vector<BYTE> bytes = ZuStoreToBytes(source);
    CZuMS ms;
    ZuLoadFromBytes(ms, bytes.data(), bytes.size());
    ASSERT_EQ(ms.GetCount(), 3);

    CZuSDL model;
    model.m_Nodes.m_UDVars.Add(Var("shared"));
    const CZuSDLSheet first = model.m_Sheets[0];
    CZuEngineRecords::CUDVars combined(model.m_Nodes.m_UDVars);
    combined.Add(Var("fromInclude"));

    CZuSDL alone;
    ZuMSToFlowchart(source, alone);
    const int64_t expectedCells = alone.m_Sheets[0].m_CellsOnSheet.GetSize();

    const int32_t added = ZuAddSequenceToFlowchart(ms, model, combined);
    EXPECT_EQ(added, expectedCells);
    ASSERT_EQ(model.m_Sheets.GetSize(), 2);
    EXPECT_EQ(model.m_Sheets[0].m_CellsOnSheet.GetSize(), first.m_CellsOnSheet.GetSize());
    EXPECT_STREQ(model.m_Sheets[1].m_Name, "Imported 1");
    EXPECT_EQ(model.m_Sheets[1].m_CellsOnSheet.GetSize(), expectedCells);
    EXPECT_EQ(model.m_Sheets[1].m_LinkMap, alone.m_Sheets[0].m_LinkMap);
    EXPECT_EQ(model.m_Nodes.m_Cells.GetSize(), expectedCells);
    for (const auto& a : ms.m_Actions)
        EXPECT_EQ(a->GetEditState(), CZuMSAction::kStateAdjusted);
    EXPECT_GE(model.m_Nodes.m_UDVars.Find("fromSequence"), 0);
    EXPECT_EQ(model.m_Nodes.m_UDVars.GetCount(), 2);
    // A second import joins the same state by name and adds a second sheet.
    ZuAddSequenceToFlowchart(ms, model, combined);
    EXPECT_EQ(model.m_Sheets.GetSize(), 3);
    EXPECT_EQ(model.m_Nodes.m_States.GetSize(), 1);
}

TEST(ClipboardSequence, DamagedBlocksEndInAnArchiveError)
{
    CZuMS source;
    FillSequence(source, 2);
    std::vector<BYTE> bytes = ZuStoreToBytes(source);
    for (size_t cut : {size_t(0), size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        CZuMS ms;
        EXPECT_THROW(ZuLoadFromBytes(ms, bytes.data(), cut), CException) << cut;
    }
}

} // namespace

// A new flowchart has no NULL state: the sequence's first state becomes it, so that the joined
// flowchart compiles; a flowchart with its own NULL state keeps it.
TEST(ClipboardSequence, ANewFlowchartTakesTheSequencesFirstStateAsItsNullState)
{
    CZuMS ms;
    FillSequence(ms, 2);
    CZuSDL fresh;
    ASSERT_TRUE(fresh.m_Nodes.m_NullStateTID.IsNull());
    ASSERT_GT(ZuAddSequenceToFlowchart(ms, fresh, fresh.m_Nodes.m_UDVars), 0);
    const CZuSDLNodeInt* null = fresh.m_Nodes.m_States.GetByTID(fresh.m_Nodes.m_NullStateTID);
    ASSERT_NE(null, nullptr);
    // The state is one of the blocks on the imported sheet.
    bool placed = false;
    const CZuSDLSheet& sheet = fresh.m_Sheets[fresh.m_Sheets.GetSize() - 1];
    for (int32_t k = 0; k < sheet.m_CellsOnSheet.GetSize(); ++k)
        if (const CZuSDLCell* cell = fresh.m_Nodes.m_Cells.GetByTID(sheet.m_CellsOnSheet[k]->m_TID))
            placed = placed || cell->m_NodeTID == null->m_TID;
    EXPECT_TRUE(placed);

    CZuSDL own;
    CZuSDLNodeInt* idle = own.m_Nodes.m_States.AddNewFresh();
    idle->m_Name = "Idle";
    own.m_Nodes.m_NullStateTID = idle->m_TID;
    CZuMS again;
    FillSequence(again, 2);
    ZuAddSequenceToFlowchart(again, own, own.m_Nodes.m_UDVars);
    EXPECT_EQ(own.m_Nodes.m_NullStateTID, idle->m_TID);
}
