#include "ui/flowchart_editor/model/StencilModel.h"
#include "ui/flowchart_editor/model/ChoicePickers.h"
#include "ui/flowchart_editor/model/RecordingPainter.h"

#include "flowchart/model/SDL.h"

#include <gtest/gtest.h>

TEST(StencilModel, ColumnsAndSeparatorByWidth)
{
    struct Case
    {
        int32_t width, columns;
        CZuStencilSeparator::Kind separator;
    } cases[] = {
        {500, 7, CZuStencilSeparator::None},       {60, 1, CZuStencilSeparator::Horizontal},
        {0, 1, CZuStencilSeparator::Horizontal},   {140, 2, CZuStencilSeparator::Horizontal},
        {200, 3, CZuStencilSeparator::None},       {1115, 16, CZuStencilSeparator::None},
        {1116, 17, CZuStencilSeparator::Vertical}, {3000, 45, CZuStencilSeparator::Vertical},
    };
    for (const Case& c : cases) {
        CZuStencilModel m;
        m.Layout(c.width);
        EXPECT_EQ(m.Columns(), c.columns) << c.width;
        EXPECT_EQ(m.Separator().kind, c.separator) << c.width;
    }
    CZuStencilModel one;
    one.Layout(60);
    // Under the Connector's row (row 1 with one column): 100 * (124 + 104) / 256.
    EXPECT_EQ(one.Separator().rect.top, 89);
    EXPECT_EQ(one.Cell(16).y, 27 + 124 * 16);
    CZuStencilModel wide;
    wide.Layout(1116);
    EXPECT_EQ(wide.Separator().rect.right, 100 * 336 / 256);
}

TEST(StencilModel, ToolsInOrderAndSelectToolFallsBackToTheSelector)
{
    CZuStencilModel m;
    const int32_t expected[] = {0, 1, 33, 21, 17, 3, 38, 34, 4, 5, 18, 6, 39, 37, 40, 41, 48};
    for (int32_t i = 0; i < ZU_STENCIL_TOOL_COUNT; ++i)
        EXPECT_EQ(m.Cell(i).type, expected[i]);
    EXPECT_EQ(m.GetSelectedTool(), 0);
    int changes = 0;
    m.m_changed = [&] { ++changes; };
    EXPECT_TRUE(m.SelectTool(kZuCellNote));
    EXPECT_EQ(m.GetSelectedTool(), kZuCellNote);
    EXPECT_FALSE(m.SelectTool(kZuCellNote));
    EXPECT_TRUE(m.SelectTool(2)); // not in the palette
    EXPECT_EQ(m.SelectedIndex(), 0);
    EXPECT_EQ(changes, 2);
}

TEST(StencilModel, ClickOnTheLabelSelectsHoverUsesTheUpperPartOnly)
{
    CZuStencilModel m;
    m.Layout(500);
    // Tool 9 (Stop Timer) sits in row 1, column 2: point (408, 151) in palette units.
    ASSERT_EQ(m.Cell(9).x, 408);
    ASSERT_EQ(m.Cell(9).y, 151);
    const ZuIPoint label{408 * 100 / 256, (151 + 40) * 100 / 256}; // below the cell's upper part
    bool onTool = false;
    EXPECT_TRUE(m.Click(label, &onTool));
    EXPECT_TRUE(onTool);
    EXPECT_EQ(m.GetSelectedTool(), kZuCellStopTimer);
    EXPECT_FALSE(m.Click(label)); // already selected: nothing
    EXPECT_EQ(m.ToolAtHover(label), -1);
    EXPECT_EQ(m.ToolAtHover({408 * 100 / 256, 151 * 100 / 256}), 9);
    // Between the cells (x 126..144 palette units) is the bar's own.
    EXPECT_FALSE(m.Click({135 * 100 / 256, 27 * 100 / 256}, &onTool));
    EXPECT_FALSE(onTool);
}

TEST(StencilModel, HoverStartsTheTimerOnceAndLeavingClearsIt)
{
    CZuStencilModel m;
    m.Layout(500);
    const ZuIPoint onSend{m.Cell(5).x * 100 / 256, m.Cell(5).y * 100 / 256};
    auto h = m.MouseMove(onSend, false);
    EXPECT_TRUE(h.repaint && h.startTimer);
    EXPECT_EQ(m.HoverIndex(), 5);
    h = m.MouseMove(onSend, true);
    EXPECT_FALSE(h.repaint || h.startTimer || h.stopTimer);
    const ZuIPoint onState{m.Cell(2).x * 100 / 256, m.Cell(2).y * 100 / 256};
    h = m.MouseMove(onState, true);
    EXPECT_TRUE(h.repaint);
    EXPECT_FALSE(h.startTimer);
    h = m.TimerTick(true);
    EXPECT_EQ(m.HoverIndex(), 2);
    h = m.TimerTick(false);
    EXPECT_TRUE(h.repaint && h.stopTimer);
    EXPECT_EQ(m.HoverIndex(), -1);
}

TEST(StencilModel, PaintingShowsNamesSelectionAndTheNotePreview)
{
    CZuStencilModel m;
    m.Layout(500);
    m.SelectTool(kZuCellSend);
    CZuRecordingPainter p;
    ZuDrawStencil(p, m, 500, 600);
    std::vector<std::string> names;
    for (const CZuPaintOp& op : p.m_ops)
        if (op.kind == CZuPaintOp::Text && op.flags == ZU_TEXT_CENTER) {
            names.push_back(op.text);
            if (op.text == "Send") {
                EXPECT_EQ(op.textColor, ZuMakeRGB(255, 255, 255));
                EXPECT_TRUE(op.opaqueText);
                EXPECT_EQ(op.textBackground, ZuMakeRGB(0, 0, 196));
                EXPECT_EQ(op.rect, m.LabelRect(5));
            } else {
                EXPECT_EQ(op.textColor, ZuMakeRGB(0, 0, 0)) << op.text;
            }
        }
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names[0], "Selector");
    EXPECT_EQ(names[3], "Trigger");
    EXPECT_EQ(names[16], "Note");
    // The Selector is outlined dotted black when not selected.
    bool dotted = false;
    for (const CZuPaintOp& op : p.m_ops)
        if (op.pen == ZuPen{ZuPen::Dotted, 1, ZuMakeRGB(0, 0, 0)}) dotted = true;
    EXPECT_TRUE(dotted);
}

TEST(VariantPicker, AreaClicksOkAndNames)
{
    const ZuIPoint s = CZuVariantGrid::AreaSize(3, 2);
    EXPECT_EQ(s.x, 492);
    EXPECT_EQ(s.y, 212);
    CZuVariantGrid g(3, 2, {10, 20});
    const ZuIRect lowerRight = g.ChoiceRect(5);
    EXPECT_EQ(g.VariantAtClick({lowerRight.left + 10, lowerRight.top + 10}), 5);
    EXPECT_EQ(g.VariantAtClick({g.Grid().left + 36, g.Grid().top + 22}), 0);
    EXPECT_EQ(g.VariantAtClick({g.Grid().left + 20, g.Grid().top + 30}), -1); // left of the first line
    EXPECT_EQ(g.VariantAtHover({g.Area().right - 5, g.Area().top + 60}), -1);
    EXPECT_FALSE(g.OkEnabled(-1));
    EXPECT_FALSE(g.OkEnabled(6));
    EXPECT_TRUE(g.OkEnabled(0));
    EXPECT_EQ(g.ChoiceCentre(4).x, g.Grid().left + 105 + 140);
    EXPECT_STREQ(ZuCheckChosenName(true, "", {}), "Specify name please!");
    EXPECT_STREQ(ZuCheckChosenName(true, "Proc1", {"Proc0", "Proc1"}), "This name is already used!");
    EXPECT_EQ(ZuCheckChosenName(true, "proc1", {"Proc1"}), nullptr);
    EXPECT_EQ(ZuCheckChosenName(false, "", {"x"}), nullptr);
}

TEST(VariantPicker, PaintingHighlightsOnlyAChosenVariant)
{
    CZuVariantGrid g(3, 2, {0, 0});
    auto highlighted = [&](int32_t selected) {
        CZuRecordingPainter p;
        CZuVariantPaint s;
        s.blockType = kZuCellDecision;
        s.selected = selected;
        ZuDrawVariantPicker(p, g, {600, 300}, s);
        int n = 0;
        for (const CZuPaintOp& op : p.m_ops)
            if (op.kind == CZuPaintOp::Fill && op.brush.color == ZuMakeRGB(198, 214, 239)) ++n;
        return n;
    };
    EXPECT_EQ(highlighted(-1), 0);
    EXPECT_EQ(highlighted(2), 1);
}

TEST(JunctionPalette, RowsPlacementAndItems)
{
    EXPECT_EQ(ZuJunctionRowOfSides(15), 0);
    EXPECT_EQ(ZuJunctionRowOfSides(7), 1);
    EXPECT_EQ(ZuJunctionRowOfSides(14), 2);
    EXPECT_EQ(ZuJunctionRowOfSides(13), 3);
    EXPECT_EQ(ZuJunctionRowOfSides(11), 4);
    EXPECT_EQ(ZuJunctionRowOfSides(5), -1);
    EXPECT_EQ(ZuJunctionPaletteOf(0).count, 15);
    // Near the right edge the popup opens left of the mouse; near the bottom above it.
    const ZuIRect parent{0, 0, 800, 600};
    EXPECT_EQ(ZuPlacePopup({100, 100}, 4, 4, 28, 28, parent), (ZuIRect{100, 100, 218, 218}));
    EXPECT_EQ(ZuPlacePopup({750, 100}, 4, 4, 28, 28, parent), (ZuIRect{632, 100, 750, 218}));
    EXPECT_EQ(ZuPlacePopup({100, 590}, 1, 5, 28, 28, parent), (ZuIRect{100, 444, 134, 590}));
    EXPECT_EQ(ZuPopupItemAt({3 * 28 + 1, 3 * 28 + 1}, 4, 4, 28, 28, 15), -1); // the 16th square is empty
    EXPECT_EQ(ZuPopupItemAt({2 * 28 + 1, 1 * 28 + 1}, 4, 4, 28, 28, 15), 6);
    EXPECT_EQ(ZuPopupItemAt({-1, 5}, 4, 4, 28, 28, 15), -1);
    // The last item (no junction) has its circle filled when not hovered.
    CZuRecordingPainter p;
    ZuDrawJunctionChoice(p, {0, 0, 28, 28}, 4, false, 1);
    ASSERT_FALSE(p.m_ops.empty());
    EXPECT_EQ(p.m_ops[0].brush.color, ZuMakeRGB(255, 255, 255));
    bool blueCircle = false;
    for (const CZuPaintOp& op : p.m_ops)
        if (op.kind == CZuPaintOp::Ellipse && op.brush.color == ZuMakeRGB(198, 214, 239)) blueCircle = true;
    EXPECT_TRUE(blueCircle);
}
