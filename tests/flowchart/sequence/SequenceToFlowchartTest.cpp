// Sequences converted into flowcharts: cells, nodes, positions, columns, sheets and connectors.
#include "flowchart/sequence/SequenceToFlowchart.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

struct Placed
{
    const CZuSDLCell* cell;
    int32_t sheet, x, y;
};

std::vector<Placed> Cells(const CZuSDL& m)
{
    std::vector<Placed> out;
    for (int64_t s = 0; s < m.m_Sheets.GetSize(); ++s) {
        const auto& list = m.m_Sheets[s].m_CellsOnSheet;
        for (int32_t i = 0; i < list.GetSize(); ++i)
            out.push_back(
                {m.m_Nodes.m_Cells.GetByTID(list[i]->m_TID), static_cast<int32_t>(s), list[i]->m_X, list[i]->m_Y});
    }
    return out;
}

std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> Layout(const CZuSDL& m)
{
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> out;
    for (const Placed& p : Cells(m))
        out.emplace_back(p.cell->m_Type, p.sheet, p.x, p.y);
    return out;
}

TEST(SequenceToFlowchartTest, OneUnnumberedSend)
{
    CZuMS ms;
    ms.AddTail(std::make_unique<CZuMSActionSend>());
    ms.GetAt(0)->m_Aux1 = 5;
    CZuSDL model;
    ZuMSToFlowchart(ms, model);
    using T = std::tuple<int32_t, int32_t, int32_t, int32_t>;
    EXPECT_EQ(Layout(model), (std::vector<T>{T{33, 0, 140, 84}, T{3, 0, 140, 168}, T{33, 0, 140, 252}}));
    ASSERT_EQ(model.m_Nodes.m_States.GetSize(), 1);
    EXPECT_STREQ(model.m_Nodes.m_States[0]->m_Name, "State 0");
    EXPECT_EQ(model.m_Nodes.m_States[0]->m_RefCount, 2);
    EXPECT_EQ(model.m_Nodes.m_StateInfos.GetSize(), 1);
    ASSERT_EQ(model.m_Nodes.m_Sends.GetSize(), 1);
    EXPECT_EQ(model.m_Nodes.m_Sends[0]->m_RefCount, 1);
    EXPECT_EQ(model.m_Nodes.m_Sends[0]->m_Action.m_Aux1, 0);
    const std::vector<Placed> cells = Cells(model);
    EXPECT_EQ(cells[0].cell->m_Variant, 0);
    EXPECT_EQ(cells[2].cell->m_Variant, 1);
    EXPECT_EQ(cells[1].cell->m_NodeTID, model.m_Nodes.m_Sends[0]->m_TID);
}

TEST(SequenceToFlowchartTest, NumberedReceiveGetsNumberAndWait)
{
    CZuMS ms;
    ms.m_Vars.Add(CZuEngineRecords::CUDVar());
    auto* r = static_cast<CZuMSActionReceive*>(ms.AddTail(std::make_unique<CZuMSActionReceive>()));
    r->m_Number = 1;
    r->m_Timeout = 3000;
    auto* s = static_cast<CZuMSActionSleep*>(ms.AddTail(std::make_unique<CZuMSActionSleep>(250)));
    s->m_Number = 2;
    CZuSDL model;
    ZuMSToFlowchart(ms, model);
    using T = std::tuple<int32_t, int32_t, int32_t, int32_t>;
    EXPECT_EQ(Layout(model),
              (std::vector<T>{T{33, 0, 280, 84}, T{48, 0, 140, 168}, T{17, 0, 280, 168}, T{21, 0, 420, 168},
                              T{48, 0, 140, 252}, T{21, 0, 280, 252}, T{33, 0, 280, 336}}));
    const std::vector<Placed> cells = Cells(model);
    EXPECT_STREQ(cells[1].cell->m_Text, "1.");
    EXPECT_EQ(cells[1].cell->m_Align, 2);
    ASSERT_EQ(model.m_Nodes.m_Processes.GetSize(), 2);
    const CZuSDLNodeOnProcess* wait = model.m_Nodes.m_Processes[0];
    EXPECT_STREQ(wait->m_Name, "wait 3000 ms");
    EXPECT_STREQ(wait->m_Action.m_Delay, "3000");
    EXPECT_STREQ(wait->m_Action.m_Period, "0");
    EXPECT_STREQ(wait->m_Action.m_Count, "1");
    EXPECT_STREQ(model.m_Nodes.m_Processes[1]->m_Name, "wait 250 ms");
    EXPECT_EQ(model.m_Nodes.m_UDVars.GetCount(), 1);
    // The squares above and below the Receive and the wait are marked taken.
    const CZuSDLSheet& sheet = model.m_Sheets[0];
    EXPECT_EQ(sheet.m_LinkMap[(4 * CZuSDLSheet::kRows + 3) * 2], 1);
    EXPECT_EQ(sheet.m_LinkMap[(5 * CZuSDLSheet::kRows + 5) * 2], 1);
    EXPECT_EQ(sheet.m_LinkMap[(4 * CZuSDLSheet::kRows + 4) * 2], 0);
}

TEST(SequenceToFlowchartTest, UnnumberedReceiveNeverWaits)
{
    CZuMS ms;
    static_cast<CZuMSActionReceive*>(ms.AddTail(std::make_unique<CZuMSActionReceive>()))->m_Timeout = 3000;
    CZuSDL model;
    ZuMSToFlowchart(ms, model);
    EXPECT_EQ(model.m_Nodes.m_Processes.GetSize(), 0);
    EXPECT_EQ(model.m_Nodes.m_Cells.GetSize(), 3);
}

TEST(SequenceToFlowchartTest, StepsWrapIntoColumnsAndSheets)
{
    struct Case
    {
        bool numbered;
        int32_t perColumn; // steps in the first column
        int32_t secondX;   // x of the second column
    };
    // Without numbers a column ends when y + 84 reaches 4242; with numbers the margin is 336.
    for (const Case& c : {Case{false, 48, 280}, Case{true, 45, 700}}) {
        const int32_t steps = c.perColumn + 1;
        CZuMS ms;
        for (int32_t i = 0; i < steps; ++i)
            ms.AddTail(std::make_unique<CZuMSActionSleep>(i))->m_Number = c.numbered ? i : -1;
        CZuSDL model;
        ZuMSToFlowchart(ms, model);
        ASSERT_EQ(model.m_Nodes.m_References.GetSize(), 1) << c.numbered;
        EXPECT_STREQ(model.m_Nodes.m_References[0]->m_Name, "1");
        EXPECT_EQ(model.m_Nodes.m_References[0]->m_RefCount, 2);
        std::vector<Placed> refs;
        for (const Placed& p : Cells(model))
            if (p.cell->m_Type == kZuCellReference) refs.push_back(p);
        ASSERT_EQ(refs.size(), 2u);
        EXPECT_EQ(refs[0].cell->m_Variant, 1);
        EXPECT_EQ(refs[1].cell->m_Variant, 3);
        EXPECT_EQ(refs[1].x, c.secondX);
        EXPECT_EQ(refs[1].y, 84);
        EXPECT_EQ(refs[0].y, 168 + 84 * c.perColumn);
    }
    // A full sheet continues on a new one at the first column, with an incoming connector.
    CZuMS ms;
    for (int32_t i = 0; i < 48 + 49 * 51 + 1; ++i)
        ms.AddTail(std::make_unique<CZuMSActionSleep>(1));
    CZuSDL model;
    ZuMSToFlowchart(ms, model);
    ASSERT_EQ(model.m_Sheets.GetSize(), 2);
    std::vector<Placed> second;
    for (const Placed& p : Cells(model))
        if (p.sheet == 1) second.push_back(p);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0].cell->m_Type, kZuCellReference);
    EXPECT_EQ(second[0].x, 140);
    EXPECT_EQ(second[0].y, 84);
}

TEST(SequenceToFlowchartTest, EmptySequenceKeepsOnlyTheVariables)
{
    CZuMS ms;
    ms.m_Vars.Add(CZuEngineRecords::CUDVar());
    CZuSDL model;
    model.m_Nodes.m_Sends.AddNewFresh();
    ZuMSToFlowchart(ms, model);
    EXPECT_EQ(model.m_Nodes.m_Cells.GetSize(), 0);
    EXPECT_EQ(model.m_Nodes.m_Sends.GetSize(), 0);
    EXPECT_EQ(model.m_Nodes.m_UDVars.GetCount(), 1);
    // A given list takes the place of the sequence's steps.
    CZuMSActionSleep sleep(3);
    std::vector<const CZuMSAction*> list{&sleep, &sleep};
    ZuMSToFlowchart(ms, model, &list);
    EXPECT_EQ(model.m_Nodes.m_Processes.GetSize(), 2);
}

// Operations and Process steps become blocks with copies of their content, so that the
// flowchart compiles; a procedure start keeps only its place.
TEST(SequenceToFlowchartTest, OperationsAndProcessStepsBecomeTheirBlocks)
{
    CZuMS ms;
    auto ops = std::make_unique<CZuMSActionOperations>();
    CZuEngineRecords::CUDVarOp op;
    op.m_strX = "n";
    op.m_strY = "1";
    ops->m_Ops.Add(op);
    ms.AddTail(std::move(ops));
    auto process = std::make_unique<CZuMSActionProcess>();
    process->m_Count = "3";
    ms.AddTail(std::move(process));
    ms.AddTail(std::make_unique<CZuMSActionProcStart>(nullptr));
    CZuSDL model;
    ZuMSToFlowchart(ms, model);
    using T = std::tuple<int32_t, int32_t, int32_t, int32_t>;
    EXPECT_EQ(Layout(model), (std::vector<T>{T{33, 0, 140, 84}, T{38, 0, 140, 168}, T{21, 0, 140, 252},
                                             T{21, 0, 140, 336}, T{33, 0, 140, 420}}));
    ASSERT_EQ(model.m_Nodes.m_Operations.GetSize(), 1);
    EXPECT_STREQ(model.m_Nodes.m_Operations[0]->m_Action.m_Ops[0].m_strX, "n");
    EXPECT_EQ(model.m_Nodes.m_Operations[0]->m_RefCount, 1);
    ASSERT_EQ(model.m_Nodes.m_Processes.GetSize(), 1);
    EXPECT_STREQ(model.m_Nodes.m_Processes[0]->m_Action.m_Count, "3");
    const std::vector<Placed> cells = Cells(model);
    EXPECT_EQ(cells[1].cell->m_NodeTID, model.m_Nodes.m_Operations[0]->m_TID);
    EXPECT_EQ(cells[2].cell->m_NodeTID, model.m_Nodes.m_Processes[0]->m_TID);
    EXPECT_TRUE(cells[3].cell->m_NodeTID.IsNull());
}

} // namespace
