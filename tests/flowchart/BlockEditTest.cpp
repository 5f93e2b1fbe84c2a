#include "flowchart/edit/BlockEdit.h"
#include "tests/flowchart/SheetDrawing.h"

#include <gtest/gtest.h>

using namespace zu_sheet_test;

namespace {

// What the fake dialogs answer and what they saw.
struct Fakes
{
    bool choose6Ok = true;
    int variant = 0;
    CString text;
    CZuChoose6Request lastChoose6;
    int choose6Calls = 0;

    bool contentOk = true;
    std::vector<ZuContentDialog> dialogs;
    std::vector<bool> readOnly;
    CString seenDelay;
    CString newName;

    bool chooserOk = true;
    CTID chooserAnswer;
    CTID chooserPreselected;
    bool chooserReadOnly = false;

    bool busy = false;
    int resolves = 0;
    int adjusts = 0;
    int applies = 0;
    int32_t otherBlocksChanged = 0;
    int beeps = 0;
    std::vector<std::string> messages;
    int opened = 0, written = 0, closed = 0;
    bool openOk = true;
    int outsAtWrite = -1;
};
Fakes* F = nullptr;

class BlockEditTest : public ::testing::Test
{
protected:
    CZuDocSDL doc;
    CZuBlockEditor ed{doc};
    CZuSDL& m = doc.m_SDL;
    Fakes fakes;
    ZuBlockEditHooks oldBlock;
    ZuSheetEditHooks oldSheet;

    void SetUp() override
    {
        F = &fakes;
        ZuBlockEditHooks b;
        b.choose6 = [](CZuChoose6Request& r) {
            ++F->choose6Calls;
            F->lastChoose6 = r;
            if (!F->choose6Ok) return false;
            r.m_Variant = F->variant;
            r.m_Text = F->text;
            return true;
        };
        b.editContent = [](ZuContentDialog d, CZuMSAction& work, CString* name, CZuMSChanges&, bool*, bool*, bool ro) {
            F->dialogs.push_back(d);
            F->readOnly.push_back(ro);
            if (auto* p = dynamic_cast<CZuMSActionProcess*>(&work)) {
                F->seenDelay = p->m_Delay;
                p->m_Ops.SetSize(0);
            }
            if (auto* o = dynamic_cast<CZuMSActionOperations*>(&work)) o->m_Ops.SetSize(0); // edits the copy
            if (name && !F->newName.IsEmpty()) *name = F->newName;
            return F->contentOk;
        };
        b.chooseNode = [](int32_t, CZuTIDArray<CZuSDLNodeInt>&, CTID& chosen, CTID*, bool ro) {
            F->chooserPreselected = chosen;
            F->chooserReadOnly = ro;
            if (!F->chooserOk) return false;
            chosen = F->chooserAnswer;
            return true;
        };
        b.inputBox = [](const char*, CString& t) {
            t = "  renamed  ";
            return true;
        };
        b.beep = [] { ++F->beeps; };
        b.applyChanges = [](CZuSDL&, const CArrayEx<CString>&, bool, CZuSDLNode&, CZuMSChanges&, bool, int32_t) {
            ++F->applies;
            return F->otherBlocksChanged;
        };
        b.openReport = [](const char*, CString& err) -> void* {
            ++F->opened;
            if (!F->openOk) err = "cannot create";
            return F->openOk ? F : nullptr;
        };
        b.writeReport = [](CZuSDL& model, void*) {
            ++F->written;
            F->outsAtWrite = static_cast<int>(model.m_Nodes.m_Cells[0]->m_Outs.GetSize());
        };
        b.closeReport = [](void*) { ++F->closed; };
        oldBlock = ZuSetBlockEditHooks(b);
        ZuSheetEditHooks s;
        s.isBusy = [] { return F->busy; };
        s.resolveIncludes = [](CZuSDL&) { ++F->resolves; };
        s.adjustAction = [](CZuSDL&, CZuMSAction&) { ++F->adjusts; };
        oldSheet = ZuSetSheetEditHooks(s);
        ZuSetMessageBoxHook([](const char* text, UINT, int def) {
            F->messages.push_back(text);
            return def;
        });
    }
    void TearDown() override
    {
        ZuSetBlockEditHooks(oldBlock);
        ZuSetSheetEditHooks(oldSheet);
        ZuSetMessageBoxHook(nullptr);
    }
    static int64_t Pos(int x, int y)
    {
        return static_cast<int64_t>(static_cast<uint64_t>(y) << 32 | static_cast<uint32_t>(x));
    }
};

} // namespace

TEST_F(BlockEditTest, DelayBlockOpensTheDelayDialogAndLaterTheProcessDialog)
{
    const CTID t = ed.AddBlock(0, Pos(700, 420), 6);
    ASSERT_FALSE(t.IsNull());
    CZuSDLCell* c = m.m_Nodes.m_Cells.GetByTID(t);
    EXPECT_EQ(c->m_Type, 21);
    EXPECT_EQ(c->m_Variant, 1);
    EXPECT_EQ(m.m_Sheets[0].m_CellsOnSheet.GetByTID(t)->m_Y, 420);
    ASSERT_EQ(fakes.dialogs, std::vector<ZuContentDialog>{ZuContentDialog::Delay});
    EXPECT_STREQ(fakes.seenDelay, "1000");
    CZuSDLNodeOnProcess* n = m.m_Nodes.m_Processes.GetByTID(c->m_NodeTID);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_Action.GetEditState(), 2);
    EXPECT_EQ(n->m_RefCount, 1);
    EXPECT_EQ(fakes.applies, 1);
    n->m_Action.m_Period = "500";
    EXPECT_TRUE(ed.EditBlock(t));
    EXPECT_EQ(fakes.dialogs.back(), ZuContentDialog::Process);
}

TEST_F(BlockEditTest, CancelledCreationsLeaveNothingBehind)
{
    fakes.choose6Ok = false;
    EXPECT_TRUE(ed.AddBlock(0, Pos(700, 420), 33).IsNull());
    EXPECT_EQ(fakes.lastChoose6.m_Columns, 3);
    fakes.choose6Ok = true;
    fakes.contentOk = false;
    EXPECT_TRUE(ed.AddBlock(0, Pos(700, 420), 3).IsNull());
    EXPECT_EQ(m.m_Nodes.m_Cells.GetSize(), 0);
    EXPECT_EQ(m.m_Sheets[0].m_CellsOnSheet.GetSize(), 0);
    EXPECT_EQ(m.m_Nodes.m_Sends.GetSize(), 0);
    EXPECT_EQ(m.m_Nodes.m_States.GetSize(), 0);
}

TEST_F(BlockEditTest, StartProcedureResolvesIncludesKeptOrCancelled)
{
    fakes.text = "P1";
    ASSERT_FALSE(ed.AddBlock(0, Pos(700, 420), 40).IsNull());
    EXPECT_EQ(fakes.resolves, 1);
    EXPECT_STREQ(fakes.lastChoose6.m_Title, "Specify Procedure");
    ASSERT_EQ(m.m_Nodes.m_ProcStarts.GetSize(), 1);
    EXPECT_STREQ(m.m_Nodes.m_ProcStarts[0]->m_Name, "P1");
    fakes.choose6Ok = false;
    EXPECT_TRUE(ed.AddBlock(0, Pos(1400, 420), 40).IsNull());
    EXPECT_EQ(fakes.resolves, 2);
    EXPECT_EQ(m.m_Nodes.m_ProcStarts.GetSize(), 1);
}

TEST_F(BlockEditTest, ProcedureEditorOffersTakenNamesAndRecordsTheRename)
{
    CZuSDLNodeProcStart node;
    node.m_Name = "Mine";
    CZuSDLVars defs;
    for (const char* n : {"Mine", "Other", "Third"})
        defs.m_IncProcStarts.AddNewFresh()->m_Name = n;
    CZuMSChanges changes;
    fakes.text = "Renamed";
    ASSERT_TRUE(ZuEditContent(node, defs, changes));
    ASSERT_EQ(fakes.lastChoose6.m_TakenNames.size(), 2u);
    EXPECT_STREQ(fakes.lastChoose6.m_TakenNames[0], "Other");
    ASSERT_EQ(changes.m_Items.size(), 1u);
    auto* ids = dynamic_cast<CZuMSChangeProcIds*>(changes.m_Items[0].get());
    ASSERT_NE(ids, nullptr);
    EXPECT_STREQ(ids->m_Ids[0].m_Old, "Mine");
    EXPECT_STREQ(ids->m_Ids[0].m_New, "Renamed");
    CZuMSChanges copy = changes;
    EXPECT_STREQ(dynamic_cast<CZuMSChangeProcIds*>(copy.m_Items[0].get())->m_Ids[0].m_New, "Renamed");
}

TEST_F(BlockEditTest, CancelledDecisionEditKeepsItsOperations)
{
    CZuSDLCell* c = Place(m, 0, 34, 10, 10);
    CZuSDLNodeDecision* n = m.m_Nodes.m_Decisions.AddNewFresh();
    n->m_Action.m_Ops.SetSize(3);
    n->m_Action.m_Ops[2].m_nKind = 9;
    c->m_NodeTID = n->m_TID;
    fakes.contentOk = false;
    EXPECT_FALSE(ed.EditBlock(c->m_TID));
    ASSERT_EQ(n->m_Action.m_Ops.GetSize(), 3);
    EXPECT_EQ(n->m_Action.m_Ops[2].m_nKind, 9);
    fakes.contentOk = true;
    EXPECT_TRUE(ed.EditBlock(c->m_TID));
    EXPECT_EQ(n->m_Action.m_Ops.GetSize(), 0);
}

TEST_F(BlockEditTest, TemplatesBusyAndMissingNodes)
{
    CZuSDLCell cell;
    CZuSDLNodeOperations tmpl;
    tmpl.m_Action.SetEditState(1);
    tmpl.m_Action.m_Ops.SetSize(2);
    ASSERT_EQ(ZuNewOperationsNode(m.m_Nodes.m_Operations, m, cell, &tmpl), 1);
    EXPECT_TRUE(fakes.dialogs.empty()); // a prepared content is adjusted without a dialog
    EXPECT_EQ(fakes.adjusts, 1);
    CZuSDLNodeOperations* n = m.m_Nodes.m_Operations.GetByTID(cell.m_NodeTID);
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n->m_TID, tmpl.m_TID);
    EXPECT_EQ(n->m_Action.m_Ops.GetSize(), 2);
    EXPECT_EQ(n->m_Action.GetEditState(), 2);

    fakes.busy = true;
    EXPECT_TRUE(ZuEditOperationsNode(m.m_Nodes.m_Operations, m, cell, nullptr));
    EXPECT_EQ(fakes.adjusts, 1); // not adjusted while busy
    EXPECT_EQ(fakes.readOnly, std::vector<bool>{true});

    CZuSDLCell orphan;
    orphan.m_NodeTID.Generate();
    EXPECT_FALSE(ZuEditOperationsNode(m.m_Nodes.m_Operations, m, orphan, nullptr));
}

TEST_F(BlockEditTest, StopProcedureAndOption)
{
    CZuSDLCell* stop = Place(m, 0, 41, 10, 10);
    EXPECT_FALSE(ed.EditBlock(stop->m_TID));
    EXPECT_EQ(fakes.messages, std::vector<std::string>{"This is \"Stop Procedure\" Block"});
    CZuSDLCell* opt = Place(m, 0, 37, 20, 10);
    EXPECT_FALSE(ed.EditBlock(opt->m_TID));
}

TEST_F(BlockEditTest, SeveralTimersShareOneChoice)
{
    const CTID t1 = m.m_Nodes.m_Timers.AddNewFresh()->m_TID;
    const CTID t2 = m.m_Nodes.m_Timers.AddNewFresh()->m_TID;
    const CTID t3 = m.m_Nodes.m_Timers.AddNewFresh()->m_TID;
    CZuSDLCell* a = Place(m, 0, 4, 10, 10, 0, t1);
    CZuSDLCell* b = Place(m, 0, 4, 20, 10, 0, t2);
    doc.m_Selection.Add(a->m_TID);
    doc.m_Selection.Add(b->m_TID);
    fakes.chooserOk = false;
    EXPECT_FALSE(ed.EditSelection());
    EXPECT_TRUE(fakes.chooserPreselected.IsNull());
    EXPECT_EQ(a->m_NodeTID, t1);
    EXPECT_EQ(b->m_NodeTID, t2);
    fakes.chooserOk = true;
    fakes.chooserAnswer = t3;
    EXPECT_TRUE(ed.EditSelection());
    EXPECT_EQ(a->m_NodeTID, t3);
    EXPECT_EQ(b->m_NodeTID, t3);
    EXPECT_EQ(m.m_Nodes.m_Timers[2]->m_RefCount, 0); // counted before the choice
}

TEST_F(BlockEditTest, ConnectorsDialog)
{
    CZuSDLCell* d1 = Place(m, 0, 34, 10, 10, 1);
    CZuSDLCell* d2 = Place(m, 0, 34, 20, 10, 2);
    doc.m_Selection.Add(d1->m_TID);
    doc.m_Selection.Add(d2->m_TID);
    fakes.variant = 4;
    EXPECT_TRUE(ed.EditConnectors(false));
    EXPECT_EQ(fakes.lastChoose6.m_Variant, -1);
    EXPECT_EQ(fakes.lastChoose6.m_Columns, 3);
    EXPECT_EQ(fakes.lastChoose6.m_Rows, 2);
    EXPECT_EQ(d1->m_Variant, 4);
    EXPECT_EQ(d2->m_Variant, 4);

    doc.m_Selection.RemoveAll();
    CZuSDLCell* st = Place(m, 0, 33, 30, 10, 2);
    CZuSDLCell* opt = Place(m, 0, 37, 40, 10, 1);
    st->m_Breakpoint = opt->m_Breakpoint = 1;
    doc.m_Selection.Add(st->m_TID);
    doc.m_Selection.Add(opt->m_TID);
    fakes.variant = 0;
    fakes.text = "yes";
    EXPECT_TRUE(ed.EditConnectors(true));
    EXPECT_EQ(st->m_Breakpoint, 0);
    EXPECT_EQ(opt->m_Breakpoint, 1);
    EXPECT_STREQ(opt->m_Text, "yes");
    EXPECT_STREQ(st->m_Text, "");

    fakes.busy = true;
    const int calls = fakes.choose6Calls;
    EXPECT_FALSE(ed.EditConnectors(false));
    EXPECT_EQ(fakes.beeps, 1);
    EXPECT_EQ(fakes.choose6Calls, calls);
}

TEST_F(BlockEditTest, RenameAndNote)
{
    CZuSDLCell* send = Place(m, 0, 3, 10, 10);
    doc.m_Selection.Add(send->m_TID);
    EXPECT_TRUE(ed.RenameBlock());
    EXPECT_STREQ(send->m_Text, "");
    CZuSDLCell* note = Place(m, 0, 48, 20, 10);
    doc.m_Selection.RemoveAll();
    doc.m_Selection.Add(note->m_TID);
    EXPECT_TRUE(ed.RenameBlock());
    EXPECT_STREQ(note->m_Text, "renamed");

    ZuBlockEditHooks h = ZuSetBlockEditHooks({});
    ZuBlockEditHooks withNote = h;
    withNote.editNote = [](CZuNoteEditData& d, bool) {
        EXPECT_TRUE(d.m_NoFill);
        EXPECT_EQ(d.m_FillColor, 0xFFFFFF);
        d.m_Text = "hello";
        d.m_Align = 2;
        return true;
    };
    ZuSetBlockEditHooks(withNote);
    EXPECT_TRUE(ed.EditBlock(note->m_TID));
    EXPECT_STREQ(note->m_Text, "hello");
    EXPECT_EQ(note->m_Align, 2);
    EXPECT_EQ(note->m_FillColor, -1);
    ZuSetBlockEditHooks(h);
}

TEST_F(BlockEditTest, ProcedureReferenceCounts)
{
    CZuSDLNodeProcStart* own = m.m_Nodes.m_ProcStarts.AddNewFresh();
    CZuSDLNodeProcStart* inc = m.m_IncludeDefs.m_IncProcStarts.AddNewFresh();
    inc->m_LocalRefCount = 3;
    Place(m, 0, 40, 10, 10, 0, own->m_TID);
    Place(m, 0, 40, 20, 10, 0, own->m_TID);
    Place(m, 0, 40, 30, 10, 0, inc->m_TID);
    ed.UpdateProcRefCounts();
    EXPECT_EQ(own->m_RefCount, 2);
    EXPECT_EQ(inc->m_RefCount, 4);
}

TEST_F(BlockEditTest, TextExport)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 10);
    Place(m, 0, 38, 10, 12);
    ed.ExportTextReport("/tmp/report.txt");
    EXPECT_EQ(fakes.written, 1);
    EXPECT_EQ(fakes.closed, 1);
    EXPECT_EQ(fakes.outsAtWrite, 1); // the connections were worked out first
    fakes.openOk = false;
    a->m_Outs.RemoveAll();
    ed.ExportTextReport("/nonexistent/report.txt");
    EXPECT_EQ(fakes.written, 1);
    EXPECT_EQ(fakes.messages, std::vector<std::string>{"cannot create"});
    EXPECT_EQ(a->m_Outs.GetSize(), 0);
}
