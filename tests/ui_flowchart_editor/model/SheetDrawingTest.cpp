#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/RecordingPainter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Op = CZuPaintOp;

std::vector<const Op*> OfKind(const CZuRecordingPainter& p, Op::Kind kind)
{
    std::vector<const Op*> out;
    for (const Op& op : p.m_ops)
        if (op.kind == kind) out.push_back(&op);
    return out;
}

CZuSDLCell Cell(int32_t kind)
{
    CZuSDLCell c;
    c.SetKind(kind);
    return c;
}

// One cell drawn at (140, 84) at zoom 256 the way the cell layer does it.
CZuRecordingPainter Draw(const CZuSDLCell& cell, const std::string& text, bool highlighted = false,
                         bool selected = false, int32_t marker = -1, bool stubs = true)
{
    CZuRecordingPainter p;
    p.SetFont(ZuBlockFont(256));
    const int32_t shape = ZuGetShapeIndex(cell);
    p.SetPen(ZuGetShapePen(shape, ZuCellLook::Normal));
    p.SetBrush(ZuGetShapeBrush(shape, ZuCellLook::Normal));
    const ZuPen line{ZuPen::Solid, 1, ZU_LINE_RGB};
    ZuDrawCell(p, cell, text, {}, 140, 84, 256, 256, highlighted, stubs ? &line : nullptr, marker, selected);
    return p;
}

} // namespace

TEST(SheetDrawingTest, ShapesPensAndBrushesFollowTheCellKind)
{
    struct Case
    {
        int32_t kind;
        int variant;
        int32_t shape;
        Op::Kind outline;
        size_t points;
    } cases[] = {
        {kZuCellSend, 0, 0, Op::Polygon, 6},         {kZuCellReceive, 0, 1, Op::Polygon, 6},
        {kZuCellStartTimer, 0, 8, Op::Polygon, 15},  {kZuCellStopTimer, 0, 8, Op::Polygon, 15},
        {kZuCellTimeout, 0, 9, Op::Polygon, 10},     {kZuCellOperations, 0, 12, Op::Polygon, 5},
        {kZuCellState, 0, 13, Op::RoundRect, 2},     {kZuCellDecision, 0, 14, Op::Polygon, 5},
        {kZuCellOption, 0, 15, Op::Polygon, 3},      {kZuCellReference, 0, 16, Op::RoundRect, 2},
        {kZuCellTrigger, 0, 17, Op::Polygon, 10},    {kZuCellTrigger, 1, 18, Op::Polygon, 6},
        {kZuCellDelay, 0, 18, Op::Polygon, 6},       {kZuCellConnector, 0, 19, Op::Polygon, 21},
        {kZuCellStartProc, 0, 20, Op::RoundRect, 2}, {kZuCellStopProc, 0, 21, Op::RoundRect, 2},
        {kZuCellSelector, 0, 11, Op::Polygon, 5},    {99, 0, 11, Op::Polygon, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CZuSDLCell cell = Cell(c.kind);
        cell.m_Variant = BYTE(c.variant);
        EXPECT_EQ(ZuGetShapeIndex(cell), c.shape);
        const CZuRecordingPainter p = Draw(cell, "", false, false, -1, false);
        const auto outlines = OfKind(p, c.outline);
        ASSERT_FALSE(outlines.empty());
        const Op& o = *outlines.front();
        if (c.outline == Op::Polygon) {
            EXPECT_EQ(o.points.size(), c.points);
        }
        EXPECT_EQ(o.pen, ZuGetShapePen(c.shape, ZuCellLook::Normal));
        EXPECT_EQ(o.brush, ZuGetShapeBrush(c.shape, ZuCellLook::Normal));
    }
}

TEST(SheetDrawingTest, PenAndBrushSetsDeriveFromTheBaseColour)
{
    // Operations: base RGB(50,20,30).
    EXPECT_EQ(ZuGetShapePen(12, ZuCellLook::Normal).color, ZuMakeRGB(178, 148, 158));
    EXPECT_EQ(ZuGetShapeBrush(12, ZuCellLook::Normal).color, ZuMakeRGB(240, 210, 220));
    EXPECT_EQ(ZuGetShapeBrush(12, ZuCellLook::Preview).color, ZuMakeRGB(252, 245, 247));
    EXPECT_EQ(ZuGetShapePen(12, ZuCellLook::Preview).style, ZuPen::Dotted);
    EXPECT_EQ(ZuGetShapePen(12, ZuCellLook::Highlighted).color, ZuMakeRGB(100, 40, 60));
    EXPECT_EQ(ZuGetShapeBrush(12, ZuCellLook::Highlighted).color, ZuMakeRGB(246, 156, 186));
    EXPECT_EQ(ZuDarkenColor(ZuMakeRGB(255, 255, 255)), ZuMakeRGB(240, 240, 240));
    EXPECT_EQ(ZuDarkenColor(ZuMakeRGB(255, 128, 0)), ZuMakeRGB(255, 64, 0));
    EXPECT_EQ(ZuDarkenColor(ZuMakeRGB(251, 251, 250)), ZuMakeRGB(247, 247, 245));
}

TEST(SheetDrawingTest, BlockFontsGrowWithTheZoom)
{
    struct Case
    {
        int32_t zoom, height;
    } cases[] = {{64, -10},  {95, -10},  {96, -11},  {191, -11}, {205, -12}, {256, -12},
                 {307, -14}, {384, -20}, {512, -24}, {700, -36}, {768, -48}, {1024, -48}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZuBlockFont(c.zoom).height, c.height) << c.zoom;
        EXPECT_EQ(ZuBlockFont(c.zoom).face, "Arial");
    }
}

TEST(SheetDrawingTest, DecisionStubsAreLabelledYesBelowAndNoLeft)
{
    const CZuRecordingPainter p = Draw(Cell(kZuCellDecision), "x == y");
    const auto labels = OfKind(p, Op::TextOut);
    ASSERT_EQ(labels.size(), 2u);
    std::vector<std::string> texts;
    for (const Op* op : labels)
        texts.push_back(op->text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "yes"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "no"), texts.end());
    for (const Op* op : labels) {
        if (op->text == "yes") {
            EXPECT_GT(op->rect.top, 84) << "yes lies below the point";
        } else {
            EXPECT_LT(op->rect.left, 140) << "no lies left of the point";
        }
    }
    // Stubs are drawn with the line pen before the outline.
    const auto lines = OfKind(p, Op::Line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()->pen.color, ZU_LINE_RGB);
}

TEST(SheetDrawingTest, NotesShowSelectionHighlightAndFillLooks)
{
    CZuSDLCell note = Cell(kZuCellNote);
    // Selected, no fill: the text sits on the selection colour.
    {
        const CZuRecordingPainter p = Draw(note, "remember", false, true);
        const auto texts = OfKind(p, Op::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0]->opaqueText);
        EXPECT_EQ(texts[0]->textBackground, ZU_SELECTION_RGB);
        const auto frames = OfKind(p, Op::Rect);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->brush.none, true);
        EXPECT_EQ(frames[0]->pen.color, ZU_LINE_RGB);
    }
    // Highlighted white note: filled RGB(240,240,240), black frame, blue text when black.
    note.m_FillColor = 0xFFFFFF;
    {
        const CZuRecordingPainter p = Draw(note, "remember", true);
        const auto frames = OfKind(p, Op::Rect);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->brush, ZuSolidBrush(ZuMakeRGB(240, 240, 240)));
        EXPECT_EQ(frames[0]->pen.color, ZuMakeRGB(0, 0, 0));
        EXPECT_EQ(OfKind(p, Op::Text)[0]->textColor, ZuMakeRGB(0, 0, 255));
        EXPECT_FALSE(OfKind(p, Op::Text)[0]->opaqueText);
    }
    // Without a frame and fill nothing but the text; the note's font scales with the zoom.
    note.m_FillColor = -1;
    note.m_Border = 0;
    note.m_Font.lfHeight = -12;
    {
        CZuRecordingPainter p;
        ZuDrawCell(p, note, "n", {}, 140, 84, 512, 512, false, nullptr, -1, false);
        EXPECT_TRUE(OfKind(p, Op::Rect).empty());
        ASSERT_EQ(OfKind(p, Op::Text).size(), 1u);
        EXPECT_EQ(OfKind(p, Op::Text)[0]->font.height, -24);
    }
}

TEST(SheetDrawingTest, SelectedColouredBlockShowsItsColourFourPixelsIn)
{
    CZuSDLCell ops = Cell(kZuCellOperations);
    ops.m_FillColor = 0x0000FF;
    const CZuRecordingPainter plain = Draw(ops, "", false, false);
    const CZuRecordingPainter sel = Draw(ops, "", false, true);
    const auto a = OfKind(plain, Op::Fill), b = OfKind(sel, Op::Fill);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0]->brush.color, ZuMakeRGB(255, 0, 0));
    EXPECT_EQ(b[0]->rect.left, a[0]->rect.left + 4);
    EXPECT_EQ(b[0]->rect.bottom, a[0]->rect.bottom - 4);
}

TEST(SheetDrawingTest, LongTextsAreCutWithARightAlignedEllipsis)
{
    const std::string longText = "one two three four five six seven eight nine ten eleven twelve";
    const CZuRecordingPainter p = Draw(Cell(kZuCellOperations), longText);
    const auto texts = OfKind(p, Op::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0]->text.find('\n'), std::string::npos);
    EXPECT_EQ(texts[1]->text, "...");
    EXPECT_EQ(texts[1]->flags & ZU_TEXT_RIGHT, ZU_TEXT_RIGHT);
    // A short text is centred and gets no ellipsis.
    const CZuRecordingPainter q = Draw(Cell(kZuCellOperations), "a = 1");
    ASSERT_EQ(OfKind(q, Op::Text).size(), 1u);
    EXPECT_EQ(OfKind(q, Op::Text)[0]->text, "a = 1");
    // A word wider than the rectangle ends with "...".
    const CZuRecordingPainter w = Draw(Cell(kZuCellOperations), "Averyveryverylongvariablename");
    EXPECT_NE(OfKind(w, Op::Text)[0]->text.find("..."), std::string::npos);
}

TEST(SheetDrawingTest, HighlightedBlockUsesTheHighlightedSet)
{
    const CZuRecordingPainter p = Draw(Cell(kZuCellSend), "Send", true);
    const auto polys = OfKind(p, Op::Polygon);
    ASSERT_FALSE(polys.empty());
    EXPECT_EQ(polys[0]->pen, ZuGetShapePen(0, ZuCellLook::Highlighted));
    EXPECT_EQ(polys[0]->brush, ZuGetShapeBrush(0, ZuCellLook::Highlighted));
    EXPECT_EQ(OfKind(p, Op::Text)[0]->textColor, ZuMakeRGB(24, 24, 255));
}

TEST(SheetDrawingTest, MarkersAndBreakpointsPlaceTheirIcons)
{
    struct Case
    {
        int32_t kind, marker, variant, icon, x, y;
    } cases[] = {{kZuCellTrigger, 0, 0, ZU_ICON_NEVER, 187, 55},
                 {kZuCellState, 1, 0, ZU_ICON_ANY_STATE, 80, 52},
                 {kZuCellState, 2, 0, ZU_ICON_NULL_STATE, 80, 52},
                 {kZuCellState, 2, 1, ZU_ICON_NULL_STATE_1, 80, 52},
                 {kZuCellStartProc, 3, 0, ZU_ICON_SOFT_STOP, 75, 47}};
    for (const Case& c : cases) {
        CZuSDLCell cell = Cell(c.kind);
        cell.m_Variant = BYTE(c.variant);
        const CZuRecordingPainter p = Draw(cell, "", false, false, c.marker, false);
        const auto icons = OfKind(p, Op::Icon);
        ASSERT_EQ(icons.size(), 1u) << c.kind;
        EXPECT_EQ(icons[0]->icon, c.icon);
        EXPECT_EQ(icons[0]->rect, (ZuIRect{c.x, c.y, c.x + 16, c.y + 16}));
    }
    CZuSDLCell bp = Cell(kZuCellSend);
    bp.m_Breakpoint = 1;
    const CZuRecordingPainter withBreakpoint = Draw(bp, "", false, false, -1, false);
    const auto icons = OfKind(withBreakpoint, Op::Icon);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->rect, (ZuIRect{210 - 32, 126 - 32, 210, 126}));
}

TEST(SheetDrawingTest, JunctionFiguresByKind)
{
    const ZuIRect r{0, 0, 15, 15};
    const ZuPen line{ZuPen::Solid, 1, ZU_LINE_RGB};
    struct Case
    {
        BYTE kind;
        size_t lines, arcs;
    } cases[] = {{0, 0, 0}, {63, 4, 0}, {5, 2, 0}, {10, 2, 0}, {15, 1, 1}, {31, 0, 2}, {47, 0, 2}};
    for (const Case& c : cases) {
        CZuRecordingPainter p;
        ZuDrawJunction(p, c.kind, r, ZuSolidBrush(ZU_PAPER_RGB), line, false);
        ASSERT_EQ(OfKind(p, Op::Ellipse).size(), 1u);
        EXPECT_EQ(OfKind(p, Op::Ellipse)[0]->pen.style, ZuPen::None);
        EXPECT_EQ(OfKind(p, Op::Line).size(), c.lines) << int(c.kind);
        EXPECT_EQ(OfKind(p, Op::Arc).size(), c.arcs) << int(c.kind);
    }
}

TEST(SheetDrawingTest, SheetLayersDrawPaperGridSegmentsAndCells)
{
    CZuDocSDL doc;
    CZuSDLSheet& sheet = doc.m_SDL.m_Sheets[0];
    sheet.m_Width = 700;
    sheet.m_Height = 420;
    sheet.LinkAt(2, 3, 0) = 1;
    sheet.LinkAt(2, 3, 1) = 2;
    CZuSDLSegmentsIntersection is;
    is.m_nCol = 2;
    is.m_nRow = 3;
    is.m_bPorts = 63;
    sheet.m_Intersections.Add(is);
    CZuSDLCell* cell = doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
    cell->SetKind(kZuCellOperations);
    auto* pos = sheet.m_CellsOnSheet.AddNew(cell->m_TID);
    pos->m_X = 140;
    pos->m_Y = 84;
    doc.m_Selection.Add(cell->m_TID);
    CZuSheetPaintState st;
    CZuRecordingPainter p;
    ZuDrawSheetBackground(p, doc, st);
    const auto fills = OfKind(p, Op::Fill);
    ASSERT_GE(fills.size(), 4u);
    EXPECT_EQ(fills[1]->brush.color, ZuMakeRGB(0, 0, 0));
    EXPECT_EQ(fills[2]->rect, (ZuIRect{41, 41, 741, 461}));
    EXPECT_EQ(fills[3]->brush.color, ZU_SELECTION_RGB);
    EXPECT_EQ(fills[3]->rect, (ZuIRect{112, 84, 251, 167}));
    // Nine column lines and nine row lines, dotted, with their labels.
    size_t grid = 0, underlay = 0, segments = 0;
    for (const Op* op : OfKind(p, Op::Line)) {
        if (op->pen.style == ZuPen::Dotted)
            ++grid;
        else if (op->pen.width == 7)
            ++underlay;
        else if (op->pen.color == ZU_LINE_RGB && op->pen.width == 1)
            ++segments;
    }
    EXPECT_EQ(grid, 18u);
    EXPECT_EQ(underlay, 1u);
    EXPECT_EQ(segments, 2u + 4u); // two segments and the junction's cross
    size_t labels = 0;
    for (const Op* op : OfKind(p, Op::TextOut))
        labels += op->text == "A" || op->text == "I" || op->text == "01" || op->text == "09";
    EXPECT_EQ(labels, 4u);
    // The cell layer draws the block once at the cell-layer offset.
    CZuRecordingPainter c;
    ZuDrawCells(c, doc, st, {0, 0, 700, 420}, 256);
    EXPECT_EQ(OfKind(c, Op::Polygon).size(), 1u);
    CZuRecordingPainter none;
    ZuDrawCells(none, doc, st, {400, 300, 700, 420}, 256);
    EXPECT_TRUE(OfKind(none, Op::Polygon).empty());
}
