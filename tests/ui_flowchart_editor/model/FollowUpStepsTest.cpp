// The follow-up-step listing of a State block from the compiled part: every branch of the state
// in order, steps of included flowcharts with their path, unknown definition sources left out.
#include "ui/flowchart_editor/model/FollowUpSteps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Note(CZuSDL& model, int32_t col, int32_t row, const char* text)
{
    CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNewFresh();
    cell->SetKind(kZuCellNote);
    cell->SetOwnText(text);
    auto* at = model.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
    at->m_X = (col + 1) * 70; // coordinates count from the first grid column
    at->m_Y = (row + 1) * 42;
}

CZuSDLCompiledCell Compiled(uint16_t kind, int32_t col, int32_t row, int32_t defSrc = -1)
{
    CZuSDLCompiledCell c;
    c.nKind = kind;
    c.coords = CZuSDLCellCoords(0, col, row);
    c.defSrc = CZuSDLDefSrc(defSrc);
    return c;
}

TEST(FollowUpSteps, EveryBranchOfTheStateInOrder)
{
    CZuSDL model;
    Note(model, 1, 3, "Receive reply");
    Note(model, 1, 5, "Timeout");
    Note(model, 4, 3, "own step");
    auto include = std::make_unique<CZuSDL>();
    Note(*include, 2, 2, "Send from the include");
    model.m_IncludedSDLs.Add(std::move(include));
    model.m_IncludeDefs.m_IncPaths.Add("/flows/common.qdl");

    CZuSDLCompiled& c = model.m_Compiled;
    c.states.SetSize(1);
    c.cells.Add(Compiled(kZuCellState, 1, 1));      // 0: the block
    c.cells.Add(Compiled(kZuCellState, 4, 1));      // 1: another block of the state
    c.cells.Add(Compiled(kZuCellReceive, 1, 3));    // 2
    c.cells.Add(Compiled(kZuCellTimeout, 1, 5));    // 3
    c.cells.Add(Compiled(kZuCellSend, 2, 2, 0));    // 4: from the include
    c.cells.Add(Compiled(kZuCellSend, 9, 9, 7));    // 5: no such include
    c.cells.Add(Compiled(kZuCellOperations, 4, 3)); // 6
    c.cells[0].indices.Add(2);
    c.cells[0].indices.Add(3);
    c.cells[1].indices.Add(4);
    c.cells[1].indices.Add(5);
    c.cells[1].indices.Add(6);
    c.states[0].cells2.Add(0);
    c.states[0].cells2.Add(1);

    std::vector<CZuFollowUpLine> lines;
    ASSERT_TRUE(ZuListFollowUpSteps(model, CZuSDLCellCoords(0, 1, 1), "Idle", lines));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_STREQ(lines[0].text, "Block 'Idle' follow-up steps:");
    EXPECT_EQ(lines[0].number, 0);
    const struct
    {
        int32_t number;
        const char* text;
        int32_t col, row;
        const char* path;
    } want[] = {{1, "Receive reply", 1, 3, ""},
                {2, "Timeout", 1, 5, ""},
                {3, "Send from the include", 2, 2, "/flows/common.qdl"},
                {4, "own step", 4, 3, ""}};
    for (size_t i = 0; i < 4; ++i) {
        const CZuFollowUpLine& l = lines[i + 1];
        EXPECT_EQ(l.number, want[i].number);
        EXPECT_STREQ(l.text, want[i].text);
        EXPECT_EQ(l.coords, CZuSDLCellCoords(0, want[i].col, want[i].row));
        EXPECT_STREQ(l.path, want[i].path);
    }

    // Not a compiled State block: nothing.
    EXPECT_FALSE(ZuListFollowUpSteps(model, CZuSDLCellCoords(0, 1, 3), "x", lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(ZuListFollowUpSteps(CZuSDL(), CZuSDLCellCoords(0, 1, 1), "Idle", lines));
}

} // namespace
