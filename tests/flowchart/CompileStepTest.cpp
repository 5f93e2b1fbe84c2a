// The compile step on models drawn in the test: blocks stacked in columns connect through their
// connection points, State blocks with an input only become Nextstate cells, a state's cells
// gather its State blocks (and those of any-states), Decisions keep their split, keyed Receive
// blocks share key sets, procedures are resolved and faults are reported at their blocks. A
// timed exchange drawn as a flowchart, compiled by CompileFlowchart and run by Execute against a
// Python UDP echo (with the run's own transceivers: the datagram leaves from a socket the Data
// Request opens), shows the datagrams of the capture in the order of its log.
#include "../engine/EngineTestStack.h"
#include "SheetDrawing.h"
#include "StackRegistryFixture.h"
#include "tests/engine/EchoCapture.h"

#include "../support/ArchiveBytes.h"
#include "../support/ExternalTool.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/instances/Kernel.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/texts/CellCopy.h"
#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zu_sheet_test::Place;

namespace {

using flowtest::Ass;
using flowtest::Op;
using flowtest::Primitive;
using flowtest::Var;

const char* kPython = "/usr/bin/python3";

// A model drawn block by block on its first sheet.
struct CDrawing
{
    CDrawing() { sdl.m_Nodes.m_NullStateTID = State("Idle"); }

    CTID State(const char* name, bool any = false, std::initializer_list<CTID> except = {})
    {
        CZuSDLNodeInt* n = sdl.m_Nodes.m_States.AddNewFresh();
        n->m_Name = name;
        CZuSDLState* info = sdl.m_Nodes.m_StateInfos.AddNew(n->m_TID);
        info->m_Any = any ? 1 : 0;
        for (const CTID& e : except)
            info->m_Except.AddNew(e);
        return n->m_TID;
    }
    CTID Timer(const char* name, int32_t ms)
    {
        CZuSDLNodeInt* n = sdl.m_Nodes.m_Timers.AddNewFresh();
        n->m_Name = name;
        n->m_Value = ms;
        return n->m_TID;
    }
    CZuSDLCell* StateCell(const CTID& state, int col, int row, int variant)
    {
        return Place(sdl, 0, kZuCellState, col, row, variant, state);
    }
    CZuSDLCell* TimerCell(int kind, const CTID& timer, int col, int row)
    {
        return Place(sdl, 0, kind, col, row, 0, timer);
    }
    CZuSDLNodeOperations* Operations(int col, int row, std::initializer_list<CZuEngine::CUDVarOp> ops)
    {
        CZuSDLNodeOperations* n = sdl.m_Nodes.m_Operations.AddNewFresh();
        for (const auto& op : ops)
            n->m_Action.m_Ops.Add(op);
        Place(sdl, 0, kZuCellOperations, col, row, 0, n->m_TID);
        return n;
    }
    CZuSDLNodeSend* Send(int col, int row, const char* text)
    {
        CZuSDLNodeSend* n = sdl.m_Nodes.m_Sends.AddNewFresh();
        n->m_Text = text;
        Place(sdl, 0, kZuCellSend, col, row, 0, n->m_TID);
        return n;
    }
    CZuSDLNodeReceive* Receive(int col, int row, CZuDTD* type)
    {
        CZuSDLNodeReceive* n = sdl.m_Nodes.m_Receives.AddNewFresh();
        n->m_Action.m_ExpectedTypes.Add(CZuGnrlzdPDUType(enginetest::Stack().control, type));
        Place(sdl, 0, kZuCellReceive, col, row, 0, n->m_TID);
        return n;
    }
    // The compiled index of the block drawn at (col, row) of the first sheet.
    int Index(int col, int row) const
    {
        const CZuSDLCellCoords want(0, col - 1, row - 1);
        for (int64_t i = 0; i < sdl.m_Compiled.cells.GetSize(); ++i)
            if (sdl.m_Compiled.cells[i].coords == want) return static_cast<int>(i);
        return -1;
    }
    std::vector<int> Successors(int col, int row) const
    {
        std::vector<int> out;
        const int i = Index(col, row);
        if (i < 0) return out;
        for (uint16_t s : sdl.m_Compiled.cells[i].indices)
            out.push_back(s);
        return out;
    }
    int32_t Compile(int32_t* changed = nullptr)
    {
        ZuIncludeContext ctx;
        ctx.log = [](void* data, const CZuEngine::CEvent& ev) {
            static_cast<std::vector<std::string>*>(data)->push_back(ev.m_text.GetText().GetString());
        };
        ctx.logData = &errors;
        return CompileFlowchart(sdl, ctx, "drawn.qdl", false, changed);
    }

    CZuSDL sdl;
    std::vector<std::string> errors;
};

// The timed exchange: Idle: Start Timer T1, n := 41 and n := n + 1, Send, go to Wait. Wait (drawn
// twice): Receive (data := Data) then go to Answered, or Timeout T1 then go to Expired.
struct CTimedExchange : CDrawing
{
    explicit CTimedExchange(int32_t timerMs)
    {
        const CTID idle = sdl.m_Nodes.m_NullStateTID;
        wait = State("Wait");
        answered = State("Answered");
        expired = State("Expired");
        const CTID t1 = Timer("T1", timerMs);
        sdl.m_Nodes.m_UDVars.Add(Var("n", CZuDTDInteger::Default()));
        sdl.m_Nodes.m_UDVars.Add(Var("data", CZuDTDOctetStr::Default()));
        StateCell(idle, 1, 1, 0);
        TimerCell(kZuCellStartTimer, t1, 1, 3);
        Operations(1, 5, {Op(0, "n", "41"), Op(0, "n", "n + 1")});
        send = Send(1, 7, "Data Request to the echo");
        StateCell(wait, 1, 9, 1);
        StateCell(wait, 3, 1, 0);
        CZuSDLNodeReceive* r = Receive(3, 3, Primitive(ipcDataIndication));
        r->m_Action.m_Assignments.Add(Ass("data", Primitive(ipcDataIndication), "Data"));
        StateCell(answered, 3, 5, 1);
        StateCell(wait, 5, 1, 0);
        TimerCell(kZuCellTimeout, t1, 5, 3);
        StateCell(expired, 5, 5, 1);
        StateCell(answered, 7, 1, 0);
        StateCell(expired, 9, 1, 0);
    }
    void DataRequest(int localPort, int remotePort, const std::string& data)
    {
        CZuDV* request = Primitive(ipcDataRequest)->CreateDV(0, nullptr, -1).release();
        ZuSetMbrInt(request, "Protocol", 17);
        kerneltest::SetAddr(request, "Local Address", localPort);
        kerneltest::SetAddr(request, "Remote Address", remotePort);
        ZuSetMbrOctets(request, "Data", reinterpret_cast<const BYTE*>(data.data()), static_cast<uint32_t>(data.size()));
        send->m_Action.m_PDUTree.SetValue(request);
    }

    CTID wait, answered, expired;
    CZuSDLNodeSend* send = nullptr;
};

using CompileStepTest = CStackRegistryTest;

TEST_F(CompileStepTest, TheTimedExchangeCompilesToTheCellsTheKernelWalks)
{
    CTimedExchange m(3000);
    m.DataRequest(4000, 4001, "x");
    ASSERT_EQ(m.Compile(), 1) << (m.errors.empty() ? "" : m.errors[0]);
    const CZuSDLCompiled& c = m.sdl.m_Compiled;
    EXPECT_EQ(c.bCompiledPresent, 1);
    ASSERT_EQ(c.cells.GetSize(), 13);
    ASSERT_EQ(c.states.GetSize(), 4);
    EXPECT_EQ(c.nInitialState, 0);
    EXPECT_STREQ(c.states[1].strName.GetString(), "Wait");

    // Flow order down the first column, ending in the Nextstate to Wait.
    const int idle = m.Index(1, 1), start = m.Index(1, 3), ops = m.Index(1, 5), send = m.Index(1, 7);
    const int toWait = m.Index(1, 9), wait1 = m.Index(3, 1), wait2 = m.Index(5, 1);
    EXPECT_EQ(m.Successors(1, 1), std::vector<int>{start});
    EXPECT_EQ(m.Successors(1, 3), std::vector<int>{ops});
    EXPECT_EQ(m.Successors(1, 5), std::vector<int>{send});
    EXPECT_EQ(m.Successors(1, 7), std::vector<int>{toWait});
    EXPECT_EQ(c.cells[toWait].nKind, 32);
    EXPECT_EQ(c.cells[toWait].nValue, 1);
    EXPECT_EQ(m.Successors(1, 9), (std::vector<int>{wait1, wait2}));
    EXPECT_EQ(c.cells[idle].nKind, 33);
    EXPECT_EQ(c.cells[wait1].nKind, 33);
    EXPECT_EQ(c.states[1].cells2.GetSize(), 2);
    EXPECT_EQ(c.states[0].cells2.GetSize(), 1);
    EXPECT_EQ(c.states[0].cells2[0], idle);

    // Kinds, items and texts.
    EXPECT_EQ(c.cells[start].nKind, kZuCellStartTimer);
    EXPECT_STREQ(c.cells[start].strText.GetString(), "Start T1");
    EXPECT_EQ(c.cells[m.Index(5, 3)].nKind, kZuCellTimeout);
    EXPECT_STREQ(c.cells[m.Index(5, 3)].strText.GetString(), "Timeout T1");
    ASSERT_EQ(c.timers.GetSize(), 1);
    EXPECT_EQ(c.timers[0].n2, 3000);
    EXPECT_EQ(c.timers[0].n1, 0);
    ASSERT_EQ(c.operations.GetSize(), 1);
    EXPECT_EQ(c.operations[0].GetSize(), 2);
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_STREQ(c.cells[send].strText.GetString(), "Data Request to the echo");
    ASSERT_EQ(c.onMessages.GetSize(), 1);
    EXPECT_EQ(c.onMessages[0].parms.waitPCOs.GetSize(), 1);
    EXPECT_EQ(c.onMessages[0].parms.waitPCOs[0], enginetest::Stack().control);
    EXPECT_EQ(c.onMessages[0].asses.GetSize(), 1);
    // The types in use: what the flowchart receives and what it sends.
    EXPECT_EQ(c.receiveList.GetSize(), 2);
    EXPECT_EQ(c.vars.GetCount(), 2);

    // Both State cells of Wait carry what waits under the state: a Timeout and a key-less Receive.
    EXPECT_EQ(c.cells[wait1].n2, 3);
    EXPECT_EQ(c.cells[wait2].n2, 3);
    EXPECT_EQ(c.cells[idle].n2, 0);
    EXPECT_TRUE(c.cells[wait1].ints.IsEmpty());

    // The document's own sheets and blocks are untouched, and an unchanged model recompiles to
    // the same compiled part.
    EXPECT_EQ(m.sdl.m_Sheets.GetSize(), 1);
    int32_t changed = -1;
    ASSERT_EQ(m.Compile(&changed), 1);
    EXPECT_EQ(changed, 0);
}

TEST_F(CompileStepTest, ADecisionListsItsNoBranchFirstAndKeepsTheSplit)
{
    CDrawing m;
    CZuSDLNodeDecision* d = m.sdl.m_Nodes.m_Decisions.AddNewFresh();
    d->m_Action.m_Ops[0] = Op(7, "1", "1");
    m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
    // Variant 2: second output below ("no"), output to the right ("yes").
    Place(m.sdl, 0, kZuCellDecision, 1, 3, 2, d->m_TID);
    m.Operations(1, 5, {Op(0, "a", "1")});
    m.Operations(2, 4, {Op(0, "a", "2")});
    ASSERT_EQ(m.Compile(), 1) << (m.errors.empty() ? "" : m.errors[0]);
    const int dec = m.Index(1, 3);
    EXPECT_EQ(m.sdl.m_Compiled.cells[dec].nKind, kZuCellDecision);
    EXPECT_EQ(m.Successors(1, 3), (std::vector<int>{m.Index(1, 5), m.Index(2, 4)}));
    EXPECT_EQ(m.sdl.m_Compiled.cells[dec].n1, 0);
    ASSERT_EQ(m.sdl.m_Compiled.decisions.GetSize(), 1);
}

TEST_F(CompileStepTest, KeyedReceiveBlocksShareTheirKeySetAndAnyStatesServeTheStatesTheyDoNotExcept)
{
    CDrawing m;
    const CTID wait = m.State("Wait"), other = m.State("Other");
    const CTID any = m.State("Any", true, {wait});
    m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
    m.StateCell(wait, 1, 3, 1);
    m.StateCell(wait, 3, 1, 0);
    CZuSDLNodeReceive* r1 = m.Receive(3, 3, Primitive(ipcDataIndication));
    m.StateCell(other, 5, 1, 0);
    CZuSDLNodeReceive* r2 = m.Receive(5, 3, Primitive(ipcDataIndication));
    m.StateCell(any, 7, 1, 0);
    m.Receive(7, 3, Primitive(ipcDataIndication));
    const CZuEngine::CUDVarAss key = Ass("id", Primitive(ipcDataIndication), "Data");
    r1->m_Action.m_InstanceKey.Add(key);
    r2->m_Action.m_InstanceKey.Add(key);
    ASSERT_EQ(m.Compile(), 1) << (m.errors.empty() ? "" : m.errors[0]);
    const CZuSDLCompiled& c = m.sdl.m_Compiled;

    ASSERT_EQ(c.decodeParms1.GetSize(), 1);
    EXPECT_EQ(c.decodeParms1[0].keyAsses.GetSize(), 1);
    const int waitCell = m.Index(3, 1), otherCell = m.Index(5, 1), anyCell = m.Index(7, 1);
    EXPECT_EQ(c.cells[waitCell].ints.GetSize(), 1);
    EXPECT_EQ(c.cells[waitCell].ints[0], 0);
    EXPECT_EQ(c.cells[waitCell].n2, 0);
    // Other takes the any-state's key-less Receive beside its own keyed one.
    EXPECT_EQ(c.cells[otherCell].n2, 2);
    EXPECT_EQ(c.cells[otherCell].ints.GetSize(), 1);

    const int64_t sWait = 1, sOther = 2, sAny = 3;
    EXPECT_EQ(c.states[sAny].nValue, 1);
    ASSERT_EQ(c.states[sAny].cells1.GetSize(), 1);
    EXPECT_EQ(c.states[sAny].cells1[0], sWait);
    ASSERT_EQ(c.states[sOther].cells2.GetSize(), 2);
    EXPECT_EQ(c.states[sOther].cells2[1], anyCell);
    EXPECT_EQ(c.states[sWait].cells2.GetSize(), 1);
    EXPECT_EQ(c.states[0].cells2.GetSize(), 1);
}

TEST_F(CompileStepTest, ProceduresAreResolvedAndFaultsAreReportedAtTheirBlocks)
{
    {
        CDrawing m;
        m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
        CZuSDLNodeOperations* call = m.Operations(1, 3, {Op(4, "Greet")});
        (void)call;
        CZuSDLNodeProcStart* proc = m.sdl.m_Nodes.m_ProcStarts.AddNewFresh();
        proc->m_Name = "Greet";
        Place(m.sdl, 0, kZuCellStartProc, 3, 1, 0, proc->m_TID);
        Place(m.sdl, 0, kZuCellStopProc, 3, 3, 0);
        ASSERT_EQ(m.Compile(), 1) << (m.errors.empty() ? "" : m.errors[0]);
        const CZuSDLCompiled& c = m.sdl.m_Compiled;
        EXPECT_EQ(c.operations[0][0].m_nValue3, m.Index(3, 1));
        EXPECT_STREQ(c.cells[m.Index(3, 1)].strText.GetString(), "Greet");
        EXPECT_EQ(m.Successors(3, 1), std::vector<int>{m.Index(3, 3)});
    }
    struct CFault
    {
        const char* what;
        void (*draw)(CDrawing&);
        const char* message;
        int col, row;
    };
    const CFault faults[] = {
        {"undefined procedure",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             m.Operations(1, 3, {Op(4, "Nope")});
         },
         "Error (in file \"drawn.qdl\"): Procedure \"Nope\" is not defined", 1, 3},
        {"send without a packet",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             m.Send(1, 3, "nothing");
         },
         "Error (in file \"drawn.qdl\"): 'Send' block without a packet", 1, 3},
        {"no NULL state",
         [](CDrawing& m) {
             m.sdl.m_Nodes.m_NullStateTID = CTID();
             m.Operations(1, 3, {Op(0, "a", "1")});
         },
         "Error (in file \"drawn.qdl\"): The flowchart has no NULL state", -1, -1},
        {"receive with an empty filter",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             m.Receive(1, 3, Primitive(ipcDataIndication))->m_Action.m_ExpectedTypes.RemoveAll();
         },
         "Error (in file \"drawn.qdl\"): 'Receive' block with an empty filter", 1, 3},
    };
    for (const CFault& f : faults) {
        CDrawing m;
        f.draw(m);
        m.sdl.m_Compiled.bCompiledPresent = 1;
        std::vector<CZuEngine::CEvent> events;
        ZuIncludeContext ctx;
        ctx.log = [](void* data, const CZuEngine::CEvent& ev) {
            static_cast<std::vector<CZuEngine::CEvent>*>(data)->push_back(ev);
        };
        ctx.logData = &events;
        EXPECT_EQ(CompileFlowchart(m.sdl, ctx, "drawn.qdl", false, nullptr), 0) << f.what;
        EXPECT_EQ(m.sdl.m_Compiled.bCompiledPresent, 0) << f.what;
        ASSERT_EQ(events.size(), 1u) << f.what;
        EXPECT_EQ(events[0].m_nKind, 15u) << f.what;
        EXPECT_STREQ(events[0].m_text.GetText().GetString(), f.message) << f.what;
        const CZuSDLCellCoords at = f.col < 0 ? CZuSDLCellCoords() : CZuSDLCellCoords(0, f.col - 1, f.row - 1);
        EXPECT_EQ(events[0].m_pos.coords, at) << f.what;
    }
}

// A damaged drawing that a run would take for the end of the flow fails the compile with an
// error at the block: a placement whose block is missing (a changed identifier in the file), a
// block of no kind, a Reference without its reference, and a line from a reached block's exit
// that leads to no block.
TEST_F(CompileStepTest, DamagedDrawingsAreReportedAtTheirBlocksInsteadOfEndingTheFlowThere)
{
    using zu_sheet_test::Line;
    struct CFault
    {
        const char* what;
        // Draws the model and answers the message it must give.
        std::string (*draw)(CDrawing&);
        int col, row;
    };
    const CFault faults[] = {
        {"a placement whose block is missing",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             m.Operations(1, 3, {Op(0, "a", "1")});
             const CTID gone = m.sdl.m_Nodes.m_Cells[1]->m_TID;
             m.Operations(1, 5, {Op(0, "a", "2")});
             m.sdl.m_Nodes.m_Cells.Delete(gone);
             return "Block " + std::string(gone.ToString().GetString()) + " placed here is missing from the flowchart";
         },
         1, 3},
        {"a block of no kind",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             Place(m.sdl, 0, 19, 1, 3);
             return std::string("Block of unknown kind 19");
         },
         1, 3},
        {"a Reference without its reference",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             m.Operations(1, 3, {Op(0, "a", "1")});
             CTID none;
             none.Generate();
             Place(m.sdl, 0, kZuCellReference, 1, 5, 1, none);
             return std::string("Reference block without its contents");
         },
         1, 5},
        {"a line from an exit to nowhere",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             m.Operations(1, 3, {Op(0, "a", "1")});
             Line(m.sdl.m_Sheets[0], 1, 4, 1, 7);
             return std::string("The line from the exit of the 'Operations' block leads to no block");
         },
         1, 3},
        {"a line from a Decision's \"no\" exit to nowhere",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             CZuSDLNodeDecision* d = m.sdl.m_Nodes.m_Decisions.AddNewFresh();
             d->m_Action.m_Ops[0] = Op(7, "1", "1");
             // Variant 2: "no" below, "yes" to the right, where a block follows.
             Place(m.sdl, 0, kZuCellDecision, 1, 3, 2, d->m_TID);
             m.Operations(2, 4, {Op(0, "a", "1")});
             Line(m.sdl.m_Sheets[0], 1, 4, 1, 6);
             return std::string("The line from the \"no\" exit of the 'Decision' block leads to no block");
         },
         1, 3},
        {"a line to a Reference that nothing continues",
         [](CDrawing& m) {
             m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
             m.Operations(1, 3, {Op(0, "a", "1")});
             CZuSDLNodeInt* ref = m.sdl.m_Nodes.m_References.AddNewFresh();
             ref->m_Name = "On";
             Line(m.sdl.m_Sheets[0], 1, 4, 1, 6);
             Place(m.sdl, 0, kZuCellReference, 1, 7, 1, ref->m_TID);
             return std::string("The line from the exit of the 'Operations' block leads to no block");
         },
         1, 3},
    };
    for (const CFault& f : faults) {
        CDrawing m;
        const std::string message = "Error (in file \"drawn.qdl\"): " + f.draw(m);
        m.sdl.m_Compiled.bCompiledPresent = 1;
        std::vector<CZuEngine::CEvent> events;
        ZuIncludeContext ctx;
        ctx.log = [](void* data, const CZuEngine::CEvent& ev) {
            static_cast<std::vector<CZuEngine::CEvent>*>(data)->push_back(ev);
        };
        ctx.logData = &events;
        EXPECT_EQ(CompileFlowchart(m.sdl, ctx, "drawn.qdl", false, nullptr), 0) << f.what;
        EXPECT_EQ(m.sdl.m_Compiled.bCompiledPresent, 0) << f.what;
        ASSERT_EQ(events.size(), 1u) << f.what;
        EXPECT_EQ(events[0].m_nKind, 15u) << f.what;
        EXPECT_EQ(std::string(events[0].m_text.GetText().GetString()), message) << f.what;
        EXPECT_EQ(events[0].m_pos.coords, CZuSDLCellCoords(0, f.col - 1, f.row - 1)) << f.what;
    }
}

// What a drawing may hold: a line that goes on through a pair of References, an exit with no line
// (where the flow ends), a block that no state reaches with a line from it, a Note.
TEST_F(CompileStepTest, LinesThroughReferencesOpenExitsAndUnreachedBlocksCompile)
{
    using zu_sheet_test::Line;
    CDrawing m;
    m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
    m.Operations(1, 3, {Op(0, "a", "1")});
    CZuSDLNodeInt* ref = m.sdl.m_Nodes.m_References.AddNewFresh();
    ref->m_Name = "On";
    Line(m.sdl.m_Sheets[0], 1, 4, 1, 6);
    Place(m.sdl, 0, kZuCellReference, 1, 7, 1, ref->m_TID);
    Place(m.sdl, 0, kZuCellReference, 3, 1, 3, ref->m_TID);
    m.Operations(3, 3, {Op(0, "a", "2")});
    m.Operations(6, 6, {Op(0, "a", "3")});
    Line(m.sdl.m_Sheets[0], 6, 7, 6, 9);
    Place(m.sdl, 0, kZuCellNote, 8, 8);
    ASSERT_EQ(m.Compile(), 1) << (m.errors.empty() ? "" : m.errors[0]);
    EXPECT_EQ(m.Successors(1, 3), std::vector<int>{m.Index(3, 3)});
    EXPECT_TRUE(m.Successors(3, 3).empty());
}

// The sheets of an included flowchart are checked as well: a placement there whose block is
// missing is reported on the merged sheet, in the included file.
TEST_F(CompileStepTest, AMissingBlockOfAnIncludedFlowchartIsReportedInItsFile)
{
    ZuInstallCellCopyHooks();
    CDrawing m;
    m.StateCell(m.sdl.m_Nodes.m_NullStateTID, 1, 1, 0);
    auto inc = std::make_unique<CZuSDL>();
    CZuSDLNodeOperations* ops = inc->m_Nodes.m_Operations.AddNewFresh();
    ops->m_Action.m_Ops.Add(Op(0, "a", "1"));
    Place(*inc, 0, kZuCellOperations, 2, 2, 0, ops->m_TID);
    const CTID gone = Place(*inc, 0, kZuCellOperations, 2, 4)->m_TID;
    inc->m_Nodes.m_Cells.Delete(gone);
    m.sdl.m_IncludedSDLs.Add(std::move(inc));
    m.sdl.m_IncludeDefs.m_IncPaths.Add("lib/inc.qdl");
    std::vector<CZuEngine::CEvent> events;
    ZuIncludeContext ctx;
    ctx.log = [](void* data, const CZuEngine::CEvent& ev) {
        static_cast<std::vector<CZuEngine::CEvent>*>(data)->push_back(ev);
    };
    ctx.logData = &events;
    EXPECT_EQ(CompileFlowchart(m.sdl, ctx, "drawn.qdl", false, nullptr), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::string(events[0].m_text.GetText().GetString()), "Error (in file \"lib/inc.qdl\"): Block " +
                                                                       std::string(gone.ToString().GetString()) +
                                                                       " placed here is missing from the flowchart");
    EXPECT_EQ(events[0].m_pos.coords, CZuSDLCellCoords(1, 1, 3));
}

TEST_F(CompileStepTest, ASavedFlowchartWithItsActionsLoadsBackAndCompilesToTheSameCompiledPart)
{
    CTimedExchange m(2500);
    m.DataRequest(4000, 4001, "saved");
    CZuSDLNodeOnProcess* delay = m.sdl.m_Nodes.m_Processes.AddNewFresh();
    delay->m_Action.m_Ops.Add(Op(0, "n", "7"));
    delay->m_Action.m_Delay = "250";
    Place(m.sdl, 0, kZuCellTrigger, 11, 1, 0, delay->m_TID);
    CZuSDLNodeReceive* r = m.sdl.m_Nodes.m_Receives[0];
    r->m_Action.m_AdditionalPCOs.Add(enginetest::Stack().control);
    r->m_Action.m_InstanceKey.Add(Ass("n", Primitive(ipcDataIndication), "Data"));
    r->m_Action.m_AuxText = "any text";
    ASSERT_EQ(m.Compile(), 1) << (m.errors.empty() ? "" : m.errors[0]);
    const auto compiledBytes = [](CZuSDL& sdl) {
        return zutest::StoreToBytes([&](CArchive& ar) { sdl.m_Compiled.Serialize(ar); });
    };
    const std::vector<BYTE> file = zutest::StoreToBytes([&](CArchive& ar) { m.sdl.Serialize(ar); });
    EXPECT_EQ(zutest::StoreToBytes([&](CArchive& ar) { m.sdl.Serialize(ar); }), file);

    CDrawing back;
    zutest::LoadFromBytes(file, [&](CArchive& ar) { back.sdl.Serialize(ar); });
    EXPECT_EQ(zutest::StoreToBytes([&](CArchive& ar) { back.sdl.Serialize(ar); }), file);
    const CZuSDLNodeReceive* rb = back.sdl.m_Nodes.m_Receives.Find(r->m_TID);
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->m_Action.m_AdditionalPCOs.GetSize(), 1);
    EXPECT_EQ(rb->m_Action.m_ExpectedTypes[0], r->m_Action.m_ExpectedTypes[0]);
    EXPECT_STREQ(rb->m_Action.m_AuxText.GetString(), "any text");
    const CZuSDLNodeOnProcess* db = back.sdl.m_Nodes.m_Processes.Find(delay->m_TID);
    ASSERT_TRUE(db);
    EXPECT_STREQ(db->m_Action.m_Delay.GetString(), "250");
    EXPECT_EQ(db->m_Action.m_Ops.GetSize(), 1);
    // The compiled part read with the file equals the one compiled again from what was read.
    const std::vector<BYTE> stored = compiledBytes(back.sdl);
    EXPECT_EQ(stored, compiledBytes(m.sdl));
    ASSERT_EQ(back.Compile(), 1) << (back.errors.empty() ? "" : back.errors[0]);
    EXPECT_EQ(compiledBytes(back.sdl), stored);
}

struct CRunEvents
{
    std::vector<std::string> texts;
    std::chrono::steady_clock::time_point giveUp;
};

TEST_F(CompileStepTest, ACompiledTimedExchangeRunsAgainstAPythonEchoInTheOrderOfTheCapture)
{
    ZU_REQUIRE_TOOL(kPython);
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("tshark");
    ZuInstallFlowchartKernelSeams();
    kerneltest::CEchoCapture peers("marlowin-compiled");
    const std::string payload = "compiled flowchart ping";

    CZuKernel kernel;
    kernel.SetProvider(enginetest::Stack().provider);

    CTimedExchange m(3000);
    m.DataRequest(0, peers.port, payload);
    ASSERT_EQ(m.Compile(), 1) << (m.errors.empty() ? "" : m.errors[0]);

    CRunEvents seen;
    // The run ends by itself in seconds; a loaded machine may take several times that.
    seen.giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    CZuEngine::CExecuteArgs args;
    args.model = &m.sdl;
    args.docPath = "drawn.qdl";
    args.verbosity = 2;
    args.context = &seen;
    args.event = [](void* data, const CZuEngine::CEvent& ev) {
        static_cast<CRunEvents*>(data)->texts.push_back(ev.m_text.GetText().GetString());
    };
    args.poll = [](void* data, int32_t, const CZuScriptPos*) {
        return std::chrono::steady_clock::now() > static_cast<CRunEvents*>(data)->giveUp ? 2 : 0;
    };
    EXPECT_EQ(kernel.Execute(args), 1);

    std::vector<CZuInstance*> instances;
    for (CZuInstance* i = kernel.GetFirstInstance(); i; i = i->m_pNext)
        if (!i->IsNullInstance()) instances.push_back(i);
    ASSERT_EQ(instances.size(), 1u);
    CZuInstance* inst = instances[0];
    EXPECT_STREQ(m.sdl.m_Compiled.states[inst->m_nStartState].strName.GetString(), "Answered");
    const CZuDVInteger* n = ZuAsIntegerDV(inst->m_pVars->GetValueByName("n"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->GetVal(), 42);
    const CZuDVOctetStr* data = ZuAsOctetStrDV(inst->m_pVars->GetValueByName("data"));
    ASSERT_TRUE(data);
    std::string got;
    for (UINT i = 0; i < data->GetLengthInBytes(); ++i)
        got += static_cast<char>(data->GetOctetAt(i));
    EXPECT_EQ(got, payload);

    std::vector<std::string> order;
    for (const std::string& e : seen.texts) {
        if (e.rfind("Sent Data Request to the echo", 0) == 0) order.push_back("sent");
        if (e.rfind("Received", 0) == 0) order.push_back("received");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"sent", "received"}));
    peers.Wait();

    std::string json, lines;
    ASSERT_EQ(
        ZuTestRunTool("tshark",
                      {"-r", peers.capFile, "-T", "json", "-e", "udp.srcport", "-e", "udp.dstport", "-e", "data.data"},
                      "", json),
        0);
    ASSERT_EQ(ZuTestRunTool(kPython,
                            {"-c", "import json,sys\n"
                                   "for p in json.load(sys.stdin):\n"
                                   "  l=p['_source']['layers']\n"
                                   "  print(l['udp.srcport'][0], l['udp.dstport'][0], "
                                   "l['data.data'][0].replace(':',''))\n"},
                            json, lines),
              0);
    // The socket that the Data Request opened sent the request and took the answer.
    const std::string localPort = lines.substr(0, lines.find(' '));
    EXPECT_NE(localPort, "0");
    const std::string expected = localPort + " " + std::to_string(peers.port) + " " + kerneltest::HexOf(payload) +
                                 "\n" + std::to_string(peers.port) + " " + localPort + " " +
                                 kerneltest::HexOf(payload) + "\n";
    EXPECT_EQ(lines, expected);

    // Recompiling the model that ran reports no change.
    int32_t changed = -1;
    ASSERT_EQ(m.Compile(&changed), 1);
    EXPECT_EQ(changed, 0);
}

} // namespace
