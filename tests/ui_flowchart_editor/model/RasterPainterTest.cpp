#include "SheetPaintSupport.h"

#include "flowchart/edit/SheetEdit.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace {

constexpr ZuPaintRGB kWhite = ZuMakeRGB(255, 255, 255);
constexpr ZuPaintRGB kRed = ZuMakeRGB(255, 0, 0);
constexpr ZuPaintRGB kBlue = ZuMakeRGB(0, 0, 255);

using CBoxGlyphs = CZuBoxGlyphs;

struct Canvas
{
    explicit Canvas(int32_t w = 40, int32_t h = 30) : glyphs(renderer) { buffer.Resize(w, h); }
    CZuRasterPainter Painter(ZuIRect clip = {0, 0, 1 << 20, 1 << 20}) { return CZuRasterPainter(buffer, glyphs, clip); }
    // The pixels of a colour, as (x, y) pairs.
    std::set<std::pair<int32_t, int32_t>> Of(ZuPaintRGB c) const
    {
        std::set<std::pair<int32_t, int32_t>> out;
        for (int32_t y = 0; y < buffer.height; ++y)
            for (int32_t x = 0; x < buffer.width; ++x)
                if (buffer.At(x, y) == c) out.insert({x, y});
        return out;
    }
    CBoxGlyphs renderer;
    CZuGlyphCache glyphs;
    CZuPixelBuffer buffer;
};

using Pixels = std::set<std::pair<int32_t, int32_t>>;

Pixels Row(int32_t y, int32_t from, int32_t to)
{
    Pixels out;
    for (int32_t x = from; x < to; ++x)
        out.insert({x, y});
    return out;
}

} // namespace

// Lines run from their first point up to their last one, dotted pens every other pixel counted
// from the start whatever the clip, wide pens with round ends that include the last point.
TEST(RasterPainterTest, LinesStopBeforeTheirLastPointAndDotsKeepTheirPhase)
{
    struct Case
    {
        const char* what;
        ZuPen pen;
        ZuIPoint from, to;
        ZuIRect clip;
        Pixels expected;
    } cases[] = {
        {"left to right", {ZuPen::Solid, 1, kRed}, {2, 3}, {8, 3}, {0, 0, 40, 30}, Row(3, 2, 8)},
        {"right to left", {ZuPen::Solid, 1, kRed}, {8, 3}, {2, 3}, {0, 0, 40, 30}, Row(3, 3, 9)},
        {"clipped", {ZuPen::Solid, 1, kRed}, {2, 3}, {30, 3}, {5, 0, 9, 30}, Row(3, 5, 9)},
        {"dotted down",
         {ZuPen::Dotted, 1, kRed},
         {4, 0},
         {4, 9},
         {0, 0, 40, 30},
         {{4, 0}, {4, 2}, {4, 4}, {4, 6}, {4, 8}}},
        {"dotted clipped", {ZuPen::Dotted, 1, kRed}, {4, 0}, {4, 9}, {0, 3, 40, 30}, {{4, 4}, {4, 6}, {4, 8}}},
        {"dotted across", {ZuPen::Dotted, 1, kRed}, {9, 1}, {3, 1}, {0, 0, 40, 30}, {{9, 1}, {7, 1}, {5, 1}}},
        {"diagonal", {ZuPen::Solid, 1, kRed}, {0, 0}, {4, 4}, {0, 0, 40, 30}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"no pen", {ZuPen::None, 1, kRed}, {0, 0}, {9, 0}, {0, 0, 40, 30}, {}},
        {"one point", {ZuPen::Solid, 1, kRed}, {5, 5}, {5, 5}, {0, 0, 40, 30}, {}},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        CZuRasterPainter p = canvas.Painter(c.clip);
        p.SetPen(c.pen);
        p.Line(c.from, c.to);
        EXPECT_EQ(canvas.Of(kRed), c.expected) << c.what;
    }
    // A five-pixel pen: five rows thick, round ends around both points.
    Canvas canvas;
    CZuRasterPainter p = canvas.Painter();
    p.SetPen({ZuPen::Solid, 5, kRed});
    p.Line({10, 10}, {20, 10});
    const Pixels wide = canvas.Of(kRed);
    for (int32_t y = 8; y <= 12; ++y)
        EXPECT_TRUE(wide.count({15, y})) << y;
    EXPECT_FALSE(wide.count({15, 7}));
    EXPECT_FALSE(wide.count({15, 13}));
    EXPECT_TRUE(wide.count({22, 10}));
    EXPECT_FALSE(wide.count({23, 10}));
    EXPECT_FALSE(wide.count({22, 8})) << "the end is round";
}

// Figures fill with the brush and outline with the pen; a polygon's edges are all drawn, also
// those inside it (the bars of the timer blocks).
TEST(RasterPainterTest, FiguresAreFilledAndOutlinedAsTheDesktopDrawsThem)
{
    {
        Canvas canvas;
        CZuRasterPainter p = canvas.Painter();
        p.SetPen({ZuPen::Solid, 1, kRed});
        p.SetBrush(ZuSolidBrush(kBlue));
        const ZuIPoint square[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
        p.Polygon(square, 4);
        Pixels outline;
        for (int32_t i = 2; i <= 8; ++i)
            outline.insert({{i, 2}, {i, 8}, {2, i}, {8, i}});
        EXPECT_EQ(canvas.Of(kRed), outline);
        Pixels inside;
        for (int32_t y = 3; y < 8; ++y)
            for (int32_t x = 3; x < 8; ++x)
                inside.insert({x, y});
        EXPECT_EQ(canvas.Of(kBlue), inside);
    }
    {
        // Two boxes traced as one polygon: the shared edge is drawn.
        Canvas canvas;
        CZuRasterPainter p = canvas.Painter();
        p.SetPen({ZuPen::Solid, 1, kRed});
        p.SetBrush(ZuSolidBrush(kBlue));
        const ZuIPoint bars[] = {{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}, {4, 0}, {10, 0}, {10, 6}, {4, 6}, {4, 0}};
        p.Polygon(bars, 10);
        for (int32_t y = 0; y <= 6; ++y)
            EXPECT_EQ(canvas.buffer.At(4, y), kRed) << y;
        EXPECT_EQ(canvas.buffer.At(2, 3), kBlue);
        EXPECT_EQ(canvas.buffer.At(7, 3), kBlue);
    }
    {
        // A 15-pixel disc without outline, a framed ellipse and rounded rectangle.
        Canvas canvas;
        CZuRasterPainter p = canvas.Painter();
        p.SetPen({});
        p.SetBrush(ZuSolidBrush(kBlue));
        p.Ellipse({0, 0, 15, 15});
        const Pixels disc = canvas.Of(kBlue);
        EXPECT_TRUE(disc.count({7, 0}));
        EXPECT_TRUE(disc.count({0, 7}));
        EXPECT_TRUE(disc.count({14, 7}));
        EXPECT_FALSE(disc.count({0, 0}));
        EXPECT_FALSE(disc.count({15, 7}));
        for (const auto& [x, y] : disc)
            EXPECT_TRUE(disc.count({14 - x, y}) && disc.count({x, 14 - y})) << x << "," << y;
        p.SetPen({ZuPen::Solid, 1, kRed});
        p.RoundRect({20, 0, 40, 12}, 12, 12);
        EXPECT_EQ(canvas.buffer.At(30, 0), kRed);
        EXPECT_EQ(canvas.buffer.At(30, 11), kRed);
        EXPECT_EQ(canvas.buffer.At(30, 6), kBlue);
        EXPECT_EQ(canvas.buffer.At(20, 0), ZuMakeRGB(0, 0, 0)) << "the corner is round";
    }
    {
        Canvas canvas;
        CZuRasterPainter p = canvas.Painter();
        p.SetPen({ZuPen::Solid, 1, kRed});
        p.SetBrush(ZuSolidBrush(kBlue));
        p.Rectangle({1, 1, 6, 5});
        EXPECT_EQ(canvas.Of(kBlue), Pixels({{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
        EXPECT_EQ(canvas.Of(kRed).size(), 14u);
        p.SetPen({});
        p.Rectangle({10, 10, 12, 12});
        EXPECT_EQ(canvas.Of(kBlue).size(), 6u + 4u);
    }
    {
        // A quarter arc from the right to the top, counter-clockwise: nothing left or below the
        // centre.
        Canvas canvas;
        CZuRasterPainter p = canvas.Painter();
        p.SetPen({ZuPen::Solid, 1, kRed});
        p.Arc({0, 0, 15, 15}, {15, 7}, {7, 0});
        const Pixels arc = canvas.Of(kRed);
        EXPECT_GT(arc.size(), 6u);
        for (const auto& [x, y] : arc) {
            EXPECT_GE(x, 7);
            EXPECT_LE(y, 7);
        }
        EXPECT_TRUE(arc.count({14, 7}));
        EXPECT_TRUE(arc.count({7, 0}));
    }
}

TEST(RasterPainterTest, TextsAreComposedFromTheGlyphsAndKeptToTheirRectangle)
{
    Canvas canvas(60, 30);
    CZuRasterPainter p = canvas.Painter();
    p.SetFont({-10, "Arial"});
    EXPECT_EQ(p.TextExtent("ab"), (ZuIPoint{13, 10}));
    EXPECT_EQ(p.TextExtent("abc"), (ZuIPoint{20, 10})) << "advances of 6.5 summed, then rounded";
    p.SetTextColor(kRed);
    p.TextOut({10, 5}, "ab");
    // The first glyph at pen 10 (picture from 9), the second at pen 16.5, drawn from 16.
    const Pixels red = canvas.Of(kRed);
    EXPECT_TRUE(red.count({10, 7}));
    EXPECT_TRUE(red.count({13, 12}));
    EXPECT_FALSE(red.count({14, 7})) << "half covered";
    EXPECT_NE(canvas.buffer.At(14, 7), ZuMakeRGB(0, 0, 0));
    EXPECT_TRUE(red.count({17, 7}));
    EXPECT_FALSE(red.count({10, 6}));
    // Centred and clipped to the rectangle; the opaque background behind the line's extent.
    Canvas boxed(60, 30);
    CZuRasterPainter q = boxed.Painter();
    q.SetFont({-10, "Arial"});
    q.SetTextColor(kRed);
    q.SetTextBackground(true, kBlue);
    EXPECT_EQ(q.DrawText("aaaa aaaa", {0, 0, 40, 12}, ZU_TEXT_CENTER | ZU_TEXT_WORDBREAK, false), 20);
    const Pixels back = boxed.Of(kBlue);
    EXPECT_TRUE(back.count({7, 0})) << "line one starts at (40 - 26) / 2";
    EXPECT_FALSE(back.count({6, 0}));
    EXPECT_FALSE(back.count({12, 13})) << "line two runs below the rectangle";
    EXPECT_TRUE(boxed.Of(kRed).size() > 0);
    for (const auto& [x, y] : boxed.Of(kRed))
        EXPECT_LT(y, 12);
    q.DrawText("aaaa aaaa", {0, 0, 40, 12}, ZU_TEXT_CENTER | ZU_TEXT_WORDBREAK | ZU_TEXT_NOCLIP, false);
    EXPECT_TRUE(boxed.Of(kBlue).count({12, 13}));
    // Glyphs are rendered once per font and character.
    EXPECT_EQ(boxed.renderer.rendered, 2);
}

TEST(RasterPainterTest, TextBytesAreUtf8OrElseWindows1252)
{
    struct Case
    {
        std::string bytes;
        std::u32string chars;
    } cases[] = {
        {"ab", U"ab"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\x80 \xE9", U"\u20AC \u00E9"},         // lone bytes of Windows-1252
        {"\xC0\xAF", U"\u00C0\u00AF"},           // an overlong form is two characters
        {"\xED\xA0\x80", U"\u00ED\u00A0\u20AC"}, // a surrogate is not UTF-8
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xE2\x82", U"\u00E2\u201A"}, // cut short
        {"\x81", U"\u0081"},           // a byte the code page leaves unused
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuTextCharacters(c.bytes), c.chars) << c.bytes;
}

TEST(RasterPainterTest, TheGlyphCacheKeepsLayoutsAndLetsGoOfThemPastItsLimits)
{
    CBoxGlyphs renderer;
    CZuGlyphCache cache(renderer);
    const int32_t font = cache.FontId({-10, "Arial"});
    EXPECT_EQ(cache.FontId({-10, "Arial"}), font);
    EXPECT_NE(cache.FontId({-12, "Arial"}), font);
    const CZuTextLines& a = cache.Layout(font, "aaaa aaaa", 40, ZU_TEXT_WORDBREAK);
    EXPECT_EQ(a.lines, (std::vector<std::string>{"aaaa", "aaaa"}));
    EXPECT_EQ(a.widths, (std::vector<int32_t>{26, 26}));
    EXPECT_EQ(&cache.Layout(font, "aaaa aaaa", 40, ZU_TEXT_WORDBREAK), &a);
    EXPECT_EQ(cache.Layout(font, "aaaa aaaa", 80, ZU_TEXT_WORDBREAK).lines.size(), 1u);
    // Without word breaks the width does not matter.
    EXPECT_EQ(&cache.Layout(font, "x", 10, 0), &cache.Layout(font, "x", 90, 0));
    for (size_t i = 0; i <= CZuGlyphCache::kMaxLayouts; ++i)
        cache.Layout(font, std::to_string(i), 40, 0);
    EXPECT_GT(cache.LayoutCount(), CZuGlyphCache::kMaxLayouts);
    cache.Trim();
    EXPECT_EQ(cache.LayoutCount(), 0u);
    EXPECT_EQ(cache.FontCount(), 0u);
}

namespace {

// A sheet with a bit of everything: blocks of several kinds (two selected, one hovered, one in
// collision), a Note whose text runs below its box, segments (one selected, one highlighted),
// junctions, a rubber band and a hovered grid point.
void BuildSheet(CZuDocSDL& doc)
{
    CZuSDL& m = doc.m_SDL;
    const int32_t kinds[] = {kZuCellState,   kZuCellSend,       kZuCellReceive,   kZuCellDecision, kZuCellStartTimer,
                             kZuCellTrigger, kZuCellOperations, kZuCellReference, kZuCellStopProc};
    for (int32_t i = 0; i < 18; ++i) {
        CZuSDLCell* cell = m.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kinds[i % 9]);
        cell->SetOwnText(i % 2 ? "a long text of words that wraps" : "Idle");
        cell->m_Breakpoint = i == 4;
        auto* pos = m.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
        pos->m_X = 70 * (2 + (i % 6) * 3);
        pos->m_Y = 42 * (2 + (i / 6) * 3);
        pos->m_Overlap = i == 9;
        if (i == 2 || i == 3) doc.m_Selection.Add(cell->m_TID);
        if (i == 1) {
            doc.m_HoverOnCell = 1;
            doc.m_HoverCellTID = cell->m_TID;
        }
    }
    CZuSDLCell* note = m.m_Nodes.m_Cells.AddNewFresh();
    note->SetKind(kZuCellNote);
    note->SetOwnText("a note with far more words than its small box can hold so that they run on below it");
    note->m_FillColor = -1;
    auto* pos = m.m_Sheets[0].m_CellsOnSheet.AddNew(note->m_TID);
    pos->m_X = 70 * 3;
    pos->m_Y = 42 * 11;
    CZuSDLSheet& s = m.m_Sheets[0];
    for (int32_t c = 1; c < 18; ++c)
        s.LinkAt(c, 4, 0) = c == 5 ? 2 : c == 9 ? 5 : 1;
    for (int32_t r = 1; r < 12; ++r)
        s.LinkAt(6, r, 1) = 1;
    CZuSDLSegmentsIntersection j;
    j.m_nCol = 6;
    j.m_nRow = 4;
    j.m_bPorts = 15;
    s.m_Intersections.Add(j);
    j.m_nCol = 9;
    j.m_bPorts = 31;
    j.m_bSelected = 1;
    s.m_Intersections.Add(j);
    doc.m_HoverPoint = {12, 4};
    doc.m_HoverPointSheet = 0;
    const int32_t band[4] = {70 * 10, 42 * 6, 70 * 14, 42 * 9};
    std::copy(band, band + 4, doc.m_BandRect);
}

void PaintParts(CZuPixelBuffer& buffer, CZuGlyphCache& glyphs, const CZuDocSDL& doc, int32_t zoom,
                const std::vector<ZuIRect>& parts)
{
    ZuPaintSheetParts(buffer, glyphs, doc, zoom, parts, kZuCellSend, {70 * 15, 42 * 12});
}

} // namespace

// A repaint of damaged parts draws exactly what a whole repaint draws there: the sheet painted
// in pieces of every size equals the sheet painted at once, at three zooms.
TEST(RasterPainterTest, ASheetPaintedInPiecesEqualsTheSheetPaintedAtOnce)
{
    CZuDocSDL doc;
    BuildSheet(doc);
    CBoxGlyphs renderer;
    CZuGlyphCache glyphs(renderer);
    std::mt19937 random(7);
    for (int32_t zoom : {64, 256, 512}) {
        CZuPixelBuffer whole, pieces;
        whole.Resize(900, 640);
        pieces.Resize(900, 640);
        PaintParts(whole, glyphs, doc, zoom, {{0, 0, 900, 640}});
        std::vector<ZuIRect> parts;
        for (int32_t y = 0; y < 640;) {
            const int32_t h = 1 + int32_t(random() % 60);
            for (int32_t x = 0; x < 900;) {
                const int32_t w = 1 + int32_t(random() % 90);
                parts.push_back({x, y, std::min(900, x + w), std::min(640, y + h)});
                x += w;
            }
            y += h;
        }
        PaintParts(pieces, glyphs, doc, zoom, parts);
        int32_t differ = 0;
        for (size_t i = 0; i < whole.pixels.size(); ++i)
            differ += whole.pixels[i] != pieces.pixels[i];
        EXPECT_EQ(differ, 0) << "zoom " << zoom;
    }
}

// What the screen shows of a sheet, probed: the paper, the grid dots, the selection and the
// block colours, the line of a segment, the collision box.
TEST(RasterPainterTest, ThePaintedSheetShowsTheColoursOfTheDrawingRules)
{
    CZuDocSDL doc;
    BuildSheet(doc);
    CBoxGlyphs renderer;
    CZuGlyphCache glyphs(renderer);
    CZuPixelBuffer b;
    b.Resize(900, 640);
    PaintParts(b, glyphs, doc, 256, {{0, 0, 900, 640}});
    const auto at = [&](int32_t x, int32_t y) { return b.At(x + 41, y + 41); }; // sheet units at zoom 256
    EXPECT_EQ(b.At(5, 5), ZU_SURROUND_RGB);
    EXPECT_EQ(b.At(40, 100), ZuMakeRGB(0, 0, 0)) << "the paper's frame";
    EXPECT_EQ(at(30, 15), kWhite);
    EXPECT_EQ(at(70, 20), ZU_HOVER_RGB) << "a dot of the grid line at column A";
    // Block 2 (a Receive at (560, 84)) is selected: the box corner shows the selection colour,
    // its middle the Receive brush.
    EXPECT_EQ(at(560 - 68, 84 - 40), ZU_SELECTION_RGB);
    EXPECT_EQ(at(560 - 20, 84 + 5), ZuGetShapeBrush(1, ZuCellLook::Normal).color);
    // Block 0, a State at (140, 84): normal brush inside, its pen at the top edge.
    EXPECT_EQ(at(140, 84 - 20), ZuGetShapeBrush(13, ZuCellLook::Normal).color);
    EXPECT_EQ(at(140, 84 - 27), ZuGetShapePen(13, ZuCellLook::Normal).color);
    // Block 1, a hovered Send at (350, 84): the highlighted brush left of its text.
    EXPECT_EQ(at(350 - 51, 84 + 20), ZuGetShapeBrush(0, ZuCellLook::Highlighted).color);
    // The segment along row 4 at column 2 and the selected one at column 5 (its underlay).
    EXPECT_EQ(at(70 * 2 + 30, 42 * 4), ZU_LINE_RGB);
    EXPECT_EQ(at(70 * 5 + 30, 42 * 4 + 3), ZU_SELECTION_RGB);
    // Block 9 (a State at (770, 210)) in collision: its box is filled with the collision colour
    // where the shape leaves it.
    EXPECT_EQ(at(770 - 68, 210 - 40), ZU_COLLISION_RGB);
}
