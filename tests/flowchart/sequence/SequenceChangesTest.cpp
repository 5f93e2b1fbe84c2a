// Steps following renamed variables and procedures, and the services the model calls.
#include "flowchart/sequence/SequenceChanges.h"
#include "../StackRegistryFixture.h"
#include "flowchart/document/DocSDL.h"
#include "flowchart/file/ActionRecords.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/texts/CellCopy.h"

#include <gtest/gtest.h>

namespace {

CZuMSChanges Renames(const char* from, const char* to)
{
    CZuMSChanges list;
    list.Add(std::make_unique<CZuMSChangeVarId>(from, to));
    return list;
}

TEST(SequenceChangesTest, RenameInOperationsCountsArgumentsToo)
{
    CZuMSActionOperations ops;
    ops.m_Ops.Add(flowtest::Op(0, "x", "x + 1"));
    CZuEngineRecords::CUDVarOp print = flowtest::Op(3, "", "");
    print.m_args.Add("x");
    print.m_args.Add("x * 2");
    print.m_args.Add("\"x\"");
    ops.m_Ops.Add(print);
    EXPECT_EQ(ZuApplyChanges(ops, Renames("x", "y"), 0), 1);
    EXPECT_STREQ(ops.m_Ops[0].m_strX, "y");
    EXPECT_STREQ(ops.m_Ops[0].m_strY, "y + 1");
    EXPECT_STREQ(ops.m_Ops[1].m_args[0], "y");
    EXPECT_STREQ(ops.m_Ops[1].m_args[1], "y * 2");
    EXPECT_STREQ(ops.m_Ops[1].m_args[2], "\"x\"");

    // An operation that names the variable only among its arguments still reports the change.
    CZuMSActionOperations argsOnly;
    argsOnly.m_Ops.Add(print);
    EXPECT_EQ(ZuApplyChanges(argsOnly, Renames("x", "z"), 0), 1);
    EXPECT_STREQ(argsOnly.m_Ops[0].m_args[0], "z");
    EXPECT_EQ(ZuApplyChanges(argsOnly, Renames("unused", "w"), 0), 0);
}

TEST(SequenceChangesTest, ProcessRenamesItsTextsAndProcedureCalls)
{
    CZuMSActionProcess p;
    p.m_Delay = "n * 10";
    p.m_Count = "n";
    p.m_Ops.Add(flowtest::Op(4, "Init", ""));
    EXPECT_EQ(ZuApplyChanges(p, Renames("n", "count"), 0), 1);
    EXPECT_STREQ(p.m_Delay, "count * 10");
    EXPECT_STREQ(p.m_Count, "count");
    EXPECT_STREQ(p.m_Period, "1000");
    CZuMSChanges procs;
    procs.Add(std::make_unique<CZuMSChangeProcIds>("Init", "Start"));
    EXPECT_EQ(ZuApplyChanges(p, procs, 0), 1);
    EXPECT_STREQ(p.m_Ops[0].m_strX, "Start");
    EXPECT_EQ(ZuApplyChanges(p, procs, 0), 0);
}

TEST(SequenceChangesTest, AssignmentsFollowVariableRenames)
{
    CZuMSActionReceive r;
    r.m_Assignments.Add(flowtest::Ass("v", flowtest::Primitive(0), "x"));
    r.m_InstanceKey.Add(flowtest::Ass("v", flowtest::Primitive(0), "x"));
    EXPECT_EQ(ZuApplyChanges(r, Renames("v", "w"), 0), 1);
    EXPECT_STREQ(r.m_Assignments[0].GetVarName(), "w");
    EXPECT_STREQ(r.m_InstanceKey[0].GetVarName(), "w");
    CZuMSActionSend s;
    s.m_Assignments.Add(flowtest::Ass("v", flowtest::Primitive(0), "x"));
    EXPECT_EQ(ZuApplyChanges(s, Renames("w", "v"), 0), 0);
    EXPECT_EQ(ZuApplyChanges(s, Renames("v", "w"), 0), 1);
    CZuMSActionSleep sleep(1);
    EXPECT_EQ(ZuApplyChanges(sleep, Renames("v", "w"), 0), 0);
}

TEST(SequenceChangesTest, RenamesOfTexts)
{
    CString name = "x";
    EXPECT_EQ(ZuApplyRenames(Renames("x", "y"), name, false), 1);
    EXPECT_STREQ(name, "y");
    CString formula = "y+yy";
    EXPECT_EQ(ZuApplyRenames(Renames("y", "z"), formula, false), 0);
    EXPECT_EQ(ZuApplyRenames(Renames("y", "z"), formula, true), 1);
    EXPECT_STREQ(formula, "z+yy");
    CZuMSChangeProcIds procs("A", "B");
    CString proc = "a";
    EXPECT_EQ(ZuApplyToProcName(procs, proc), 0);
}

TEST(SequenceChangesTest, ServicesCallTheStepsOwnOperations)
{
    const ZuSDLActionArchiveHooks oldRecords = ZuSetSDLActionArchiveHooks(ZuSDLActionArchiveHooks());
    const ZuMSActionServices old = ZuInstallMSActionServices();
    CZuMSActionSleep sleep(300);
    EXPECT_STREQ(ZuGetActionDescription(sleep, TRUE), "Sleep   (T = 300 ms)");
    CZuMSActionOperations ops;
    ops.m_Ops.Add(flowtest::Op(0, "x", "1"));
    ZuGetMSActionServices().applyChange(ops, CZuMSChangeVarId("x", "y"), 0);
    EXPECT_STREQ(ops.m_Ops[0].m_strX, "y");
    EXPECT_EQ(ZuGetMSActionServices().applyChange(ops, CZuMSChangeVarId("x", "y"), 0), 0);
    // Flowchart files now take the steps' own records.
    CZuMSActionSend send;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ZuSetSDLActionArchiveHooks(ZuSDLActionArchiveHooks()).send(ar, send);
        ar.Close();
    }
    const std::vector<BYTE> bytes = file.Detach();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], ZU_SDL_ACTION_STEP_FORM);
    ZuSetMSActionServices(old);
    ZuSetSDLActionArchiveHooks(oldRecords);
}

// A rename made in one block's editor reaches another block that names the variable only among
// its operation arguments: that block changed, so the document is marked modified and the views
// are redrawn. A rename that changes no other block leaves the document as the editor left it.
struct RenameEdit
{
    const char* from;
    const char* to;
    bool modified;
    const char* otherArgument;
};

class RenameAcrossBlocksTest : public ::testing::TestWithParam<RenameEdit>
{
protected:
    void SetUp() override
    {
        m_oldRecords = ZuSetSDLActionArchiveHooks(ZuSDLActionArchiveHooks());
        m_oldServices = ZuInstallMSActionServices();
        m_oldSheet = ZuGetSheetEditHooks();
        ZuSheetEditHooks sheet = m_oldSheet;
        sheet.updateAllViews = [] { ++s_redraws; };
        ZuSetSheetEditHooks(sheet);
        m_oldBlock = ZuSetBlockEditHooks(ZuBlockEditHooks());
        ZuInstallCellCopyHooks();
        ZuBlockEditHooks block = ZuSetBlockEditHooks(ZuBlockEditHooks());
        // The Operations dialog renames its target and records the rename.
        block.editContent = [](ZuContentDialog, CZuMSAction& work, CString*, CZuMSChanges& changes, bool*, bool*,
                               bool) {
            auto& process = dynamic_cast<CZuMSActionProcess&>(work);
            process.m_Ops[0].m_strX = s_edit.to;
            changes.Add(std::make_unique<CZuMSChangeVarId>(s_edit.from, s_edit.to));
            return true;
        };
        ZuSetBlockEditHooks(block);
        s_redraws = 0;
    }
    void TearDown() override
    {
        ZuSetBlockEditHooks(m_oldBlock);
        ZuSetSheetEditHooks(m_oldSheet);
        ZuSetMSActionServices(m_oldServices);
        ZuSetSDLActionArchiveHooks(m_oldRecords);
    }
    CTID AddOperations(CZuDocSDL& doc, const CZuEngineRecords::CUDVarOp& op, int32_t y)
    {
        CZuSDLNodeOperations* node = doc.m_SDL.m_Nodes.m_Operations.AddNewFresh();
        node->m_Action.m_Ops.Add(op);
        CZuSDLCell* cell = doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        cell->m_Type = kZuCellOperations;
        cell->m_NodeTID = node->m_TID;
        CZuSDLCellOnSheet* at = doc.m_SDL.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
        at->m_X = 140;
        at->m_Y = y;
        return cell->m_TID;
    }

    static inline RenameEdit s_edit{};
    static inline int s_redraws = 0;
    ZuSDLActionArchiveHooks m_oldRecords;
    ZuMSActionServices m_oldServices;
    ZuSheetEditHooks m_oldSheet;
    ZuBlockEditHooks m_oldBlock;
};

TEST_P(RenameAcrossBlocksTest, TheOtherBlockAndTheDocumentFollow)
{
    s_edit = GetParam();
    CZuDocSDL doc;
    const CTID edited = AddOperations(doc, flowtest::Op(0, "x", "1"), 168);
    CZuEngineRecords::CUDVarOp print = flowtest::Op(3, "", "");
    print.m_args.Add("x");
    AddOperations(doc, print, 252);
    ASSERT_FALSE(doc.IsModified());
    CZuBlockEditor editor(doc);
    ASSERT_TRUE(editor.EditBlock(edited));
    const CZuSDLNodeOperations* other = doc.m_SDL.m_Nodes.m_Operations[1];
    EXPECT_STREQ(other->m_Action.m_Ops[0].m_args[0], s_edit.otherArgument);
    EXPECT_EQ(doc.IsModified(), s_edit.modified);
    EXPECT_GE(s_redraws, 1);
}

INSTANTIATE_TEST_SUITE_P(Renames, RenameAcrossBlocksTest,
                         ::testing::Values(RenameEdit{"x", "y", true, "y"}, RenameEdit{"z", "w", false, "x"}));

} // namespace
