// Copy data, the step and PDU-type readers, and inserting fragments, PDU types and steps into a
// flowchart: placement and shifting into the sheet, connector limits, variable merging, Paste
// Inverted, sequences that run out of room, single steps into new or hovered blocks.
#include "ui/flowchart_editor/model/InsertData.h"
#include "ui/flowchart_editor/model/UndoList.h"

#include "../../flowchart/StackRegistryFixture.h"

#include "flowchart/edit/BlockEdit.h"
#include "flowchart/edit/FragmentClip.h"
#include "flowchart/edit/SheetEdit.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool g_busy = false;
int g_editorCalls = 0;
bool g_editorAnswer = true;

// The include resolution as far as the variables go: the combined set becomes the own one.
void ResolveOwnVariables(CZuSDL& model)
{
    ZuCopyUDVars(model.m_IncludeDefs.m_AllVars, model.m_Nodes.m_UDVars);
}

class InsertDataTest : public CStackRegistryTest
{
protected:
    void SetUp() override
    {
        CStackRegistryTest::SetUp();
        g_busy = false;
        g_editorCalls = 0;
        g_editorAnswer = true;
        ZuSheetEditHooks s;
        s.isBusy = [] { return g_busy; };
        oldSheet = ZuSetSheetEditHooks(s);
        ZuBlockEditHooks b;
        b.editContent = [](ZuContentDialog, CZuMSAction&, CString*, CZuMSChanges&, bool*, bool*, bool) {
            ++g_editorCalls;
            return g_editorAnswer;
        };
        oldBlock = ZuSetBlockEditHooks(b);
    }
    void TearDown() override
    {
        ZuSetSheetEditHooks(oldSheet);
        ZuSetBlockEditHooks(oldBlock);
        CStackRegistryTest::TearDown();
    }

    static std::unique_ptr<CZuDV> Hello()
    {
        std::unique_ptr<CZuDV> v = enginetest::Stack().hello->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(v.get(), "Kind", 1);
        return v;
    }
    static CZuEngine::CUDVarAss Uses(const char* var)
    {
        CZuEngine::CUDVarAss a;
        a.m_strVarName = var;
        return a;
    }
    static void AddVar(CZuSDL& model, const char* name)
    {
        model.m_Nodes.m_UDVars.Add(flowtest::Var(name, flowtest::Primitive(1)));
    }
    // A block of the kind at the position; Send and Receive blocks get a node with the step.
    static CTID Place(CZuDocSDL& doc, int32_t kind, int32_t x, int32_t y, int32_t sheet = 0,
                      const CZuMSAction* step = nullptr)
    {
        CZuSDLCell* cell = doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kind);
        if (kind == kZuCellSend) {
            CZuSDLNodeSend* node = doc.m_SDL.m_Nodes.m_Sends.AddNewFresh();
            if (step) node->m_Action = static_cast<const CZuMSActionSend&>(*step);
            cell->m_NodeTID = node->m_TID;
        } else if (kind == kZuCellOperations) {
            cell->m_NodeTID = doc.m_SDL.m_Nodes.m_Operations.AddNewFresh()->m_TID;
        }
        CZuSDLCellOnSheet* at = doc.m_SDL.m_Sheets[sheet].m_CellsOnSheet.AddNew(cell->m_TID);
        at->m_X = x;
        at->m_Y = y;
        return cell->m_TID;
    }
    static CZuPoint PosOf(const CZuDocSDL& doc, const CTID& tid, int32_t sheet = 0)
    {
        const CZuSDLCellOnSheet* at = doc.m_SDL.m_Sheets[sheet].m_CellsOnSheet.GetByTID(tid);
        return at ? CZuPoint{at->m_X, at->m_Y} : CZuPoint{-1, -1};
    }
    static std::vector<std::string> VarNames(const CZuSDL& model)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < model.m_Nodes.m_UDVars.GetCount(); ++i)
            names.push_back(model.m_Nodes.m_UDVars.GetAt(i).GetName().GetString());
        return names;
    }
    static void Select(CZuDocSDL& doc, std::initializer_list<CTID> cells)
    {
        CZuSheetEditor ed(doc);
        ed.ClearSelection();
        for (const CTID& c : cells)
            ed.AddToSelection(c);
    }
    bool Paste(CZuDocSDL& target, const CZuClipData& data, CZuPoint at, bool inverted = false)
    {
        target.m_HoverPos = at;
        CZuDataInserter in(target, 0);
        in.warn = [this](const CString& t) { warnings.push_back(t.GetString()); };
        in.beep = [this] { ++beeps; };
        const bool ok = in.Insert(data, inverted);
        dropped = in.DroppedSteps();
        return ok;
    }

    ZuSheetEditHooks oldSheet;
    ZuBlockEditHooks oldBlock;
    std::vector<std::string> warnings;
    int beeps = 0;
    int32_t dropped = 0;
};

TEST_F(InsertDataTest, StepsTravelAsOneStepOrAsAnArray)
{
    CZuMSActionSend send(Hello().get());
    send.m_Number = 3;
    CZuMSActionSleep sleep(250);
    CZuMSActionReceive receive;
    receive.m_Timeout = 700;
    const std::vector<BYTE> array = ZuWriteClipboardSteps({&send, &sleep, &receive, &sleep});
    ASSERT_FALSE(array.empty());
    CZuClipboardSteps read = ZuReadClipboardSteps(array.data(), array.size());
    ASSERT_TRUE(read.isArray);
    ASSERT_EQ(read.steps.size(), 4u);
    EXPECT_EQ(read.steps[0]->m_Number, 3);
    ASSERT_NE(dynamic_cast<CZuMSActionSend*>(read.steps[0].get()), nullptr);
    ASSERT_NE(dynamic_cast<CZuMSActionSleep*>(read.steps[1].get()), nullptr);
    EXPECT_EQ(static_cast<CZuMSActionSleep&>(*read.steps[3]).m_Time, 250);
    ASSERT_NE(dynamic_cast<CZuMSActionReceive*>(read.steps[2].get()), nullptr);
    EXPECT_EQ(static_cast<CZuMSActionReceive&>(*read.steps[2]).m_Timeout, 700);

    const std::vector<BYTE> one = ZuWriteClipboardStep(sleep);
    read = ZuReadClipboardSteps(one.data(), one.size());
    EXPECT_FALSE(read.isArray);
    ASSERT_EQ(read.steps.size(), 1u);
    EXPECT_EQ(static_cast<CZuMSActionSleep&>(*read.steps[0]).m_Time, 250);

    // A Start Proc step is not a clipboard step: nothing is offered.
    CZuSDLNodeProcStart proc;
    EXPECT_TRUE(ZuWriteClipboardSteps({&proc.m_Action}).empty());
}

TEST_F(InsertDataTest, DamagedStepDataIsRefused)
{
    CZuMSActionSleep sleep(250);
    const std::vector<BYTE> good = ZuWriteClipboardSteps({&sleep, &sleep});
    std::vector<std::vector<BYTE>> cases;
    cases.push_back({});
    cases.push_back({0xFF, 0xFF});
    cases.push_back(std::vector<BYTE>(good.begin(), good.end() - 3)); // cut
    std::vector<BYTE> schema = good;
    schema[2] = 9; // the array's schema
    cases.push_back(schema);
    std::vector<BYTE> count = good;
    count[14] = 0xFF, count[15] = 0xFF; // count 0xFFFF: the 32-bit form follows
    cases.push_back(count);
    // A class that is no step.
    const char other[] = "\xFF\xFF\x01\x00\x0A\x00"
                         "CZuSDLCell";
    cases.push_back(std::vector<BYTE>(other, other + sizeof other - 1));
    // An array whose second element refers back to an object read before (steps are owned once).
    std::vector<BYTE> twice = ZuWriteClipboardSteps({&sleep});
    twice[14] = 2;
    twice.push_back(0x04), twice.push_back(0x00);
    cases.push_back(twice);
    for (size_t i = 0; i < cases.size(); ++i) {
        bool threw = false;
        try {
            ZuReadClipboardSteps(cases[i].data(), cases[i].size());
        } catch (CException&) {
            threw = true;
        }
        EXPECT_TRUE(threw) << "case " << i;
    }
    CZuGnrlzdPDUType type;
    EXPECT_FALSE(ZuReadClipboardMsgType(good.data(), good.size(), type));
    EXPECT_FALSE(ZuReadClipboardMsgType(nullptr, 0, type));
}

TEST_F(InsertDataTest, CopyOffersStepsOnlyWithASendOrReceiveSelected)
{
    CZuDocSDL doc;
    AddVar(doc.m_SDL, "alpha");
    CZuMSActionSend step(Hello().get());
    step.m_Aux1 = 1;
    const CTID ops = Place(doc, kZuCellOperations, 140, 84);
    const CTID send = Place(doc, kZuCellSend, 140, 168, 0, &step);
    Select(doc, {ops});
    CZuClipData data;
    ASSERT_TRUE(ZuMakeCopyData(doc, data));
    EXPECT_FALSE(data.fragment.empty());
    EXPECT_TRUE(data.action.empty());

    Select(doc, {ops, send});
    ASSERT_TRUE(ZuMakeCopyData(doc, data));
    ASSERT_FALSE(data.action.empty());
    CZuClipboardSteps read = ZuReadClipboardSteps(data.action.data(), data.action.size());
    ASSERT_EQ(read.steps.size(), 1u);
    EXPECT_EQ(read.steps[0]->m_Aux1, 0); // the paste adjusts it again
    ASSERT_EQ(read.steps[0]->m_Vars.GetCount(), 1);
    EXPECT_STREQ(read.steps[0]->m_Vars.GetAt(0).GetName(), "alpha");
    // The fragment holds the selection in its order.
    std::unique_ptr<CZuSDLFragment> f;
    {
        CZuSnapshotModeScope mode;
        f = ZuReadFragmentData(data.fragment.data(), data.fragment.size());
    }
    ASSERT_EQ(f->m_Picked.GetSize(), 2);
    EXPECT_EQ(f->m_Picked[0], ops);
    EXPECT_EQ(f->m_Picked[1], send);
}

TEST_F(InsertDataTest, FragmentLandsAtThePastePointWithItsVariablesMerged)
{
    CZuDocSDL source;
    AddVar(source.m_SDL, "alpha");
    AddVar(source.m_SDL, "Beta");
    AddVar(source.m_SDL, "unused");
    CZuMSActionSend step(Hello().get());
    step.m_Assignments.Add(Uses("alpha"));
    step.m_Assignments.Add(Uses("Beta"));
    const CTID a = Place(source, kZuCellSend, 280, 168, 0, &step);
    const CTID b = Place(source, kZuCellOperations, 420, 252);
    Select(source, {a, b});
    CZuClipData data;
    ASSERT_TRUE(ZuMakeCopyData(source, data));
    data.action.clear(); // the fragment alone

    CZuDocSDL target;
    AddVar(target.m_SDL, "ALPHA");
    ASSERT_TRUE(Paste(target, data, {700, 420}));
    ASSERT_EQ(target.m_Selection.GetSize(), 2);
    const CZuPoint first = PosOf(target, target.m_Selection[0]);
    const CZuPoint second = PosOf(target, target.m_Selection[1]);
    EXPECT_EQ(first.x, 700);
    EXPECT_EQ(first.y, 420);
    EXPECT_EQ(second.x, 840);
    EXPECT_EQ(second.y, 504);
    const CZuSDLCell* cell = target.m_SDL.m_Nodes.m_Cells.GetByTID(target.m_Selection[0]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_Type, kZuCellSend);
    const CZuSDLNode* node = target.m_SDL.m_Nodes.GetNode(*cell);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<const CZuSDLNodeSend*>(node)->m_Action.m_Assignments.GetSize(), 2);
    // "alpha" is there in another case; "unused" is used by no pasted step.
    EXPECT_EQ(VarNames(target.m_SDL), (std::vector<std::string>{"ALPHA", "Beta"}));

    // A second paste adds no variable twice.
    ASSERT_TRUE(Paste(target, data, {2100, 420}));
    EXPECT_EQ(VarNames(target.m_SDL), (std::vector<std::string>{"ALPHA", "Beta"}));
    EXPECT_EQ(target.m_SDL.m_Nodes.m_Cells.GetSize(), 4);
}

TEST_F(InsertDataTest, FragmentIsShiftedIntoTheSheet)
{
    struct Case
    {
        CZuPoint first, second, paste, expectFirst, expectSecond;
    };
    const Case cases[] = {
        // The second block would land left of column 0: the whole fragment moves right.
        {{700, 84}, {140, 84}, {140, 84}, {560, 84}, {0, 84}},
        // Above row 0.
        {{140, 840}, {140, 84}, {140, 84}, {140, 756}, {140, 0}},
        // Beyond the right and bottom limits.
        {{140, 84}, {700, 420}, {7000, 4116}, {6720, 3864}, {7280, 4200}},
        // Inside: unchanged offsets.
        {{140, 84}, {280, 168}, {1400, 840}, {1400, 840}, {1540, 924}},
    };
    for (const Case& c : cases) {
        CZuDocSDL source;
        const CTID a = Place(source, kZuCellOperations, c.first.x, c.first.y);
        const CTID b = Place(source, kZuCellOperations, c.second.x, c.second.y);
        Select(source, {a, b});
        CZuClipData data;
        ASSERT_TRUE(ZuMakeCopyData(source, data));
        CZuDocSDL target;
        ASSERT_TRUE(Paste(target, data, c.paste));
        ASSERT_EQ(target.m_Selection.GetSize(), 2);
        const CZuPoint p1 = PosOf(target, target.m_Selection[0]), p2 = PosOf(target, target.m_Selection[1]);
        EXPECT_EQ(p1.x, c.expectFirst.x) << c.paste.x;
        EXPECT_EQ(p1.y, c.expectFirst.y) << c.paste.y;
        EXPECT_EQ(p2.x, c.expectSecond.x) << c.paste.x;
        EXPECT_EQ(p2.y, c.expectSecond.y) << c.paste.y;
    }
}

TEST_F(InsertDataTest, SelectedConnectorsStayInsideTheGrid)
{
    CZuDocSDL source;
    const CTID a = Place(source, kZuCellOperations, 700, 420);
    Select(source, {a});
    CZuSDLSheet& s = source.m_SDL.m_Sheets[0];
    s.LinkAt(10, 12, 1) = 2; // selected, below the block
    s.LinkAt(3, 12, 0) = 2;  // selected, far left
    s.LinkAt(50, 50, 0) = 1; // not selected: not copied
    CZuSDLSegmentsIntersection j;
    j.m_nCol = 3, j.m_nRow = 12, j.m_bSelected = 1, j.m_bPorts = 7;
    s.m_Intersections.Add(j);
    CZuClipData data;
    ASSERT_TRUE(ZuMakeCopyData(source, data));
    CZuDocSDL target;
    // The block to column 2 would put the far-left segment at column -5: limited to column 0.
    ASSERT_TRUE(Paste(target, data, {140, 420}));
    EXPECT_EQ(PosOf(target, target.m_Selection[0]).x, 490); // 700 - 3 columns
    CZuSDLSheet& t = target.m_SDL.m_Sheets[0];
    EXPECT_EQ(t.LinkAt(0, 12, 0), 2);
    EXPECT_EQ(t.LinkAt(7, 12, 1), 2);
    EXPECT_EQ(t.LinkAt(47, 50, 0), 0);
    ASSERT_EQ(t.m_Intersections.GetSize(), 1);
    EXPECT_EQ(t.m_Intersections[0].m_nCol, 0);
    EXPECT_EQ(t.m_Intersections[0].m_bPorts, 7);
}

TEST_F(InsertDataTest, PasteInvertedTurnsACopiedSendIntoAReceive)
{
    CZuDocSDL source;
    CZuMSActionSend step(Hello().get());
    const CTID send = Place(source, kZuCellSend, 140, 84, 0, &step);
    Select(source, {send});
    CZuClipData copied;
    ASSERT_TRUE(ZuMakeCopyData(source, copied));
    CZuClipData steps;
    steps.action = copied.action; // as a message sequence offers them: steps only
    CZuDocSDL target;
    ASSERT_TRUE(Paste(target, steps, {280, 168}, true));
    ASSERT_EQ(target.m_Selection.GetSize(), 1);
    const CZuSDLCell* cell = target.m_SDL.m_Nodes.m_Cells.GetByTID(target.m_Selection[0]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_Type, kZuCellReceive);
    EXPECT_EQ(PosOf(target, cell->m_TID).y, 168);

    // Not inverted: the Send itself. A step without a counterpart stays as it is.
    CZuDocSDL plain;
    ASSERT_TRUE(Paste(plain, steps, {280, 168}, false));
    EXPECT_EQ(plain.m_SDL.m_Nodes.m_Cells.GetByTID(plain.m_Selection[0])->m_Type, kZuCellSend);
    CZuMSActionSleep sleep(40);
    CZuClipData sleeps;
    sleeps.action = ZuWriteClipboardSteps({&sleep});
    CZuDocSDL inverted;
    ASSERT_TRUE(Paste(inverted, sleeps, {280, 168}, true));
    EXPECT_EQ(inverted.m_SDL.m_Nodes.m_Cells.GetByTID(inverted.m_Selection[0])->m_Type, kZuCellTrigger);
}

TEST_F(InsertDataTest, VariablesOfEveryPastedStepAreMerged)
{
    CZuMSActionSend first(Hello().get()), second(Hello().get());
    first.m_Assignments.Add(Uses("one"));
    first.m_Vars.Add(flowtest::Var("one", flowtest::Primitive(1)));
    second.m_Assignments.Add(Uses("two"));
    second.m_Vars.Add(flowtest::Var("two", flowtest::Primitive(1)));
    second.m_Vars.Add(flowtest::Var("ONE", flowtest::Primitive(1)));
    CZuClipData data;
    data.action = ZuWriteClipboardSteps({&first, &second});
    CZuDocSDL target;
    ASSERT_TRUE(Paste(target, data, {140, 84}));
    EXPECT_EQ(VarNames(target.m_SDL), (std::vector<std::string>{"one", "two"}));
}

TEST_F(InsertDataTest, PastedVariablesReachTheCombinedSet)
{
    // The Variables list and the compiler's name checks use the combined set: a variable a paste
    // adds must be there at once, as a fragment or as steps.
    ZuSheetEditHooks hooks = ZuGetSheetEditHooks();
    hooks.resolveIncludes = ResolveOwnVariables;
    ZuSetSheetEditHooks(hooks);
    CZuDocSDL source;
    AddVar(source.m_SDL, "host");
    CZuMSActionSend step(Hello().get());
    step.m_Assignments.Add(Uses("host"));
    Select(source, {Place(source, kZuCellSend, 280, 168, 0, &step)});
    CZuClipData both;
    ASSERT_TRUE(ZuMakeCopyData(source, both));
    CZuClipData fragment = both, steps = both;
    fragment.action.clear();
    steps.fragment.clear();
    for (const CZuClipData* data : {&fragment, &steps}) {
        CZuDocSDL target;
        AddVar(target.m_SDL, "other");
        ResolveOwnVariables(target.m_SDL);
        ASSERT_TRUE(Paste(target, *data, {700, 420}));
        std::vector<std::string> combined;
        for (int32_t i = 0; i < target.m_SDL.m_IncludeDefs.m_AllVars.GetCount(); ++i)
            combined.push_back(target.m_SDL.m_IncludeDefs.m_AllVars.GetAt(i).GetName().GetString());
        EXPECT_EQ(combined, (std::vector<std::string>{"other", "host"})) << (data == &steps ? "steps" : "fragment");
    }
}

TEST_F(InsertDataTest, SequenceStopsAtTheBottomWithAWarning)
{
    CZuMSActionSleep sleep(10);
    std::vector<const CZuMSAction*> many(5, &sleep);
    CZuClipData data;
    data.action = ZuWriteClipboardSteps(many);
    CZuDocSDL target;
    // Room for three steps: y 3990, 4074 and 4158 (4158 + 84 = 4242); 4242 + 84 > 4242 ends it.
    ASSERT_TRUE(Paste(target, data, {140, 3990}));
    EXPECT_EQ(target.m_Selection.GetSize(), 3);
    EXPECT_EQ(dropped, 2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Not all blocks were pasted: insufficient free space on the sheet.", 0), 0u);

    warnings.clear();
    CZuDocSDL full;
    EXPECT_FALSE(Paste(full, data, {140, 4200}));
    EXPECT_EQ(full.m_SDL.m_Nodes.m_Cells.GetSize(), 0);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(InsertDataTest, NumberedStepsKeepTheirNumberOnTheSheet)
{
    CZuMSActionSleep sleep(10);
    sleep.m_Number = 1;
    CZuClipData data;
    data.action = ZuWriteClipboardStep(sleep);
    CZuDocSDL target;
    ASSERT_TRUE(Paste(target, data, {70, 84}));
    for (int32_t i = 0; i < target.m_Selection.GetSize(); ++i)
        EXPECT_GE(PosOf(target, target.m_Selection[i]).x, 0);
    EXPECT_EQ(target.m_Selection.GetSize(), 2); // the number's note and the step
}

TEST_F(InsertDataTest, SleepOnFreeSpaceBecomesAWaitingProcessBlock)
{
    CZuMSActionSleep sleep(250);
    CZuClipData data;
    data.action = ZuWriteClipboardStep(sleep);
    CZuDocSDL target;
    ASSERT_TRUE(Paste(target, data, {420, 252}));
    ASSERT_EQ(target.m_Selection.GetSize(), 1);
    const CZuSDLCell* cell = target.m_SDL.m_Nodes.m_Cells.GetByTID(target.m_Selection[0]);
    ASSERT_EQ(cell->m_Type, kZuCellTrigger);
    const auto* node = static_cast<const CZuSDLNodeOnProcess*>(target.m_SDL.m_Nodes.GetNode(*cell));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->m_Name, "wait 250 ms");
    EXPECT_STREQ(node->m_Action.m_Delay, "250");
    EXPECT_STREQ(node->m_Action.m_Period, "0");
    EXPECT_STREQ(node->m_Action.m_Count, "1");
}

TEST_F(InsertDataTest, AStepOnAHoveredBlockGoesOnlyIntoItsOwnKind)
{
    CZuDocSDL target;
    CZuMSActionSend old(Hello().get());
    const CTID send = Place(target, kZuCellSend, 140, 84, 0, &old);
    CZuMSActionReceive receive;
    receive.m_Timeout = 900;
    CZuClipData data;
    data.action = ZuWriteClipboardStep(receive);
    target.m_HoverOnCell = 1;
    target.m_HoverCellTID = send;
    EXPECT_FALSE(Paste(target, data, {140, 84}));
    EXPECT_EQ(target.m_SDL.m_Nodes.m_Cells.GetSize(), 1);

    // A Send step on it opens its editor with the dropped content.
    CZuMSActionSend step(Hello().get());
    step.m_Assignments.Add(Uses("x"));
    step.SetEditState(CZuMSAction::kStateNew);
    data.action = ZuWriteClipboardStep(step);
    EXPECT_TRUE(Paste(target, data, {140, 84}));
    EXPECT_EQ(g_editorCalls, 1);
    const CZuSDLCell* cell = target.m_SDL.m_Nodes.m_Cells.GetByTID(send);
    const auto* node = static_cast<const CZuSDLNodeSend*>(target.m_SDL.m_Nodes.GetNode(*cell));
    EXPECT_EQ(node->m_Action.m_Assignments.GetSize(), 1);
    EXPECT_EQ(target.m_SDL.m_Nodes.m_Cells.GetSize(), 1);
}

TEST_F(InsertDataTest, CancellingTheEditorOfANewBlockRemovesIt)
{
    CZuMSActionSend step(Hello().get());
    step.SetEditState(CZuMSAction::kStateNew);
    CZuClipData data;
    data.action = ZuWriteClipboardStep(step);
    g_editorAnswer = false;
    CZuDocSDL target;
    EXPECT_FALSE(Paste(target, data, {140, 84}));
    EXPECT_EQ(g_editorCalls, 1);
    EXPECT_EQ(target.m_SDL.m_Nodes.m_Cells.GetSize(), 0);
    EXPECT_EQ(target.m_SDL.m_Sheets[0].m_CellsOnSheet.GetSize(), 0);
    EXPECT_EQ(target.m_Selection.GetSize(), 0);
}

TEST_F(InsertDataTest, APDUTypeBecomesASendOrReceiveStep)
{
    const CZuGnrlzdPDUType type(static_cast<const CZuDTD*>(enginetest::Stack().hello));
    CZuObjectMsgType object(type, 0);
    CZuClipData data;
    data.msgType = ZuStoreToBytes(object);
    for (bool inverted : {false, true}) {
        CZuDocSDL target;
        g_editorAnswer = true;
        ASSERT_TRUE(Paste(target, data, {140, 84}, inverted));
        ASSERT_EQ(target.m_Selection.GetSize(), 1);
        const CZuSDLCell* cell = target.m_SDL.m_Nodes.m_Cells.GetByTID(target.m_Selection[0]);
        const bool both = type.GetRegisteredType() == nullptr ||
                          (type.GetRegisteredType()->GetRegFlags() & CZuPCO::CRegisteredType::flagReceivable);
        EXPECT_EQ(cell->m_Type, inverted && both ? kZuCellReceive : kZuCellSend) << inverted;
    }
    // Garbage as the format pastes nothing.
    data.msgType = {1, 2, 3};
    CZuDocSDL target;
    EXPECT_FALSE(Paste(target, data, {140, 84}));
    EXPECT_EQ(target.m_SDL.m_Nodes.m_Cells.GetSize(), 0);
}

TEST_F(InsertDataTest, NothingIsInsertedWhileBusy)
{
    CZuMSActionSleep sleep(250);
    CZuClipData data;
    data.action = ZuWriteClipboardStep(sleep);
    g_busy = true;
    CZuDocSDL target;
    EXPECT_FALSE(Paste(target, data, {140, 84}));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(target.m_SDL.m_Nodes.m_Cells.GetSize(), 0);
}

TEST_F(InsertDataTest, PastePointSnapsToTheNearestGridPointButNeverTheFirstRowOrColumn)
{
    struct Case
    {
        CZuPoint in, out;
    };
    const Case cases[] = {{{0, 0}, {70, 42}},          {{34, 20}, {70, 42}},     {{105, 63}, {140, 84}},
                          {{104, 62}, {70, 42}},       {{700, 430}, {700, 420}}, {{-50, -50}, {70, 42}},
                          {{9000, 9000}, {7280, 4200}}};
    for (const Case& c : cases) {
        const CZuPoint p = ZuSnapPastePoint(c.in);
        EXPECT_EQ(p.x, c.out.x) << c.in.x;
        EXPECT_EQ(p.y, c.out.y) << c.in.y;
    }
}

} // namespace

namespace {

// Writes the seeds of the ClipboardSteps fuzz target into $MARLOWIN_SEED_DIR (run by hand with
// --gtest_also_run_disabled_tests).
TEST_F(InsertDataTest, DISABLED_WriteClipboardStepsSeeds)
{
    const char* dir = std::getenv("MARLOWIN_SEED_DIR");
    ASSERT_NE(dir, nullptr);
    auto write = [dir](const char* name, BYTE selector, const std::vector<BYTE>& bytes) {
        const std::string path = std::string(dir) + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputc(selector, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    CZuMSActionSend send(Hello().get());
    send.m_Assignments.Add(Uses("alpha"));
    send.m_Vars.Add(flowtest::Var("alpha", flowtest::Primitive(1)));
    CZuMSActionSleep sleep(250);
    CZuMSActionSleep numbered(40);
    numbered.m_Number = 7;
    CZuMSActionReceive receive;
    receive.m_Timeout = 900;
    const std::vector<BYTE> array = ZuWriteClipboardSteps({&send, &sleep, &receive});
    write("array", 0, array);
    write("array_pasted", 2, array);
    write("array_inverted", 3, array);
    write("sleep", 0, ZuWriteClipboardStep(sleep));
    write("sleep_pasted", 2, ZuWriteClipboardStep(sleep));
    write("numbered_pasted", 2, ZuWriteClipboardStep(numbered));
    write("receive_inverted", 3, ZuWriteClipboardStep(receive));
    write("send_pasted", 2, ZuWriteClipboardStep(send));
    write("array_cut", 0, std::vector<BYTE>(array.begin(), array.begin() + array.size() / 2));
    std::vector<BYTE> miscounted = array;
    miscounted[14] = 0x40;
    write("array_miscounted", 2, miscounted);
    std::vector<BYTE> tagged = array;
    tagged[6] = 'X';
    write("array_mistagged", 0, tagged);
    const CZuGnrlzdPDUType type(static_cast<const CZuDTD*>(enginetest::Stack().hello));
    CZuObjectMsgType object(type, 0);
    const std::vector<BYTE> msgType = ZuStoreToBytes(object);
    write("message_type", 1, msgType);
    write("message_type_pasted", 0x12, msgType);
    write("message_type_cut", 1, std::vector<BYTE>(msgType.begin(), msgType.end() - 2));
}

} // namespace
