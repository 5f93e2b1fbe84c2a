#include "ui/flowchart_editor/model/SheetDamage.h"
#include "ui/flowchart_editor/model/SheetInput.h"

#include "QuietInputHost.h"
#include "SheetPaintSupport.h"

#include "flowchart/edit/BlockEdit.h"
#include "flowchart/edit/SheetEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

CTID Place(CZuDocSDL& doc, int32_t kind, int32_t x, int32_t y, const char* text = "Idle")
{
    CZuSDLCell* cell = doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
    cell->SetKind(kind);
    cell->SetOwnText(text);
    auto* pos = doc.m_SDL.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
    pos->m_X = x;
    pos->m_Y = y;
    return cell->m_TID;
}

CZuSheetLook Look(const CZuDocSDL& doc, bool contents = false)
{
    CZuSheetLook look;
    ZuTakeSheetLook(doc, 0, 256, 0, {}, contents, look);
    return look;
}

bool Holds(const std::vector<ZuIRect>& rects, const ZuIRect& r)
{
    for (const ZuIRect& d : rects)
        if (d.left <= r.left && d.top <= r.top && d.right >= r.right && d.bottom >= r.bottom) return true;
    return false;
}

} // namespace

// Which parts of the sheet a change damages: a block's box before and after for its place, its
// marks or (when compared) its text; a segment; a junction; the band; the view's own state
// repaints everything.
TEST(SheetDamageTest, ChangesDamageTheBoxesAndLinesTheyTouch)
{
    CZuDocSDL doc;
    const CTID a = Place(doc, kZuCellOperations, 140, 84);
    Place(doc, kZuCellState, 560, 252);
    const ZuIRect boxA{140 - 70, 84 - 42, 140 + 70, 84 + 42};
    struct Case
    {
        const char* what;
        std::function<void(CZuDocSDL&)> change;
        bool contents;
        bool pieces;
        std::vector<ZuIRect> held; // rectangles some damaged piece holds
        size_t count;              // pieces expected
    } cases[] = {
        {"nothing", [](CZuDocSDL&) {}, false, true, {}, 0},
        {"selected", [&](CZuDocSDL& d) { d.m_Selection.Add(a); }, false, true, {boxA}, 2},
        {"hovered",
         [&](CZuDocSDL& d) {
             d.m_HoverOnCell = 1;
             d.m_HoverCellTID = a;
         },
         false,
         true,
         {boxA},
         2},
        {"moved",
         [](CZuDocSDL& d) { d.m_SDL.m_Sheets[0].m_CellsOnSheet[0]->m_X += 140; },
         false,
         true,
         {boxA, {210, 42, 350, 126}},
         2},
        {"a mark, not compared",
         [](CZuDocSDL& d) {
             d.m_SDL.m_Nodes.m_Cells.Find(d.m_SDL.m_Sheets[0].m_CellsOnSheet[1]->m_TID)->m_Breakpoint = 1;
         },
         false,
         true,
         {},
         0},
        {"breakpoint, compared",
         [](CZuDocSDL& d) {
             d.m_SDL.m_Nodes.m_Cells.Find(d.m_SDL.m_Sheets[0].m_CellsOnSheet[1]->m_TID)->m_Breakpoint = 1;
         },
         true,
         true,
         {{490, 210, 630, 294}},
         2},
        {"segment",
         [](CZuDocSDL& d) { d.m_SDL.m_Sheets[0].LinkAt(3, 4, 1) = 1; },
         false,
         true,
         {{210, 168, 211, 210}},
         1},
        {"junction",
         [](CZuDocSDL& d) {
             CZuSDLSegmentsIntersection j;
             j.m_nCol = 5;
             j.m_nRow = 6;
             j.m_bPorts = 15;
             d.m_SDL.m_Sheets[0].m_Intersections.Add(j);
         },
         false,
         true,
         {{350, 252, 351, 253}},
         1},
        {"band",
         [](CZuDocSDL& d) {
             const int32_t band[4] = {70, 42, 280, 168};
             std::copy(band, band + 4, d.m_BandRect);
         },
         false,
         true,
         {{70, 42, 280, 168}},
         1},
        {"hovered point",
         [](CZuDocSDL& d) {
             d.m_HoverPoint = {4, 2};
             d.m_HoverPointSheet = 0;
         },
         false,
         true,
         {{280, 84, 281, 85}},
         1},
        {"another sheet size", [](CZuDocSDL& d) { d.m_SDL.m_Sheets[0].m_Width = 3500; }, false, false, {}, 0},
    };
    for (const Case& c : cases) {
        CZuDocSDL copy;
        copy.m_SDL = doc.m_SDL;
        const CZuSheetLook before = Look(copy, c.contents);
        c.change(copy);
        const CZuSheetLook after = Look(copy, c.contents);
        std::vector<ZuIRect> rects;
        EXPECT_EQ(ZuSheetDamage(before, after, rects), c.pieces) << c.what;
        if (!c.pieces) continue;
        EXPECT_EQ(rects.size(), c.count) << c.what;
        for (const ZuIRect& r : c.held)
            EXPECT_TRUE(Holds(rects, r)) << c.what << ": " << r.left << "," << r.top;
    }
    // Another zoom, scroll or sheet of the view repaints everything.
    CZuSheetLook before = Look(doc), after = Look(doc);
    after.view[1] = 307;
    std::vector<ZuIRect> rects;
    EXPECT_FALSE(ZuSheetDamage(before, after, rects));
}

namespace {

ZuIPoint Dev(int32_t x, int32_t y)
{
    return {x + 41, y + 41};
}

} // namespace

// Hovering, selecting, moving, banding, placing a preview and toggling connectors by mouse and
// keys, each followed by a repaint of its damage only: the picture always equals the sheet
// painted afresh, and each repaint covers a small part of the window.
TEST(SheetDamageTest, RepaintingTheDamageOnlyLeavesNoStalePixels)
{
    ZuSheetEditHooks hooks;
    hooks.isCtrlDown = [] { return false; };
    hooks.isBusy = [] { return false; };
    const ZuSheetEditHooks oldHooks = ZuSetSheetEditHooks(hooks);
    const ZuBlockEditHooks oldBlocks = ZuSetBlockEditHooks({});
    CZuDocSDL doc;
    Place(doc, kZuCellOperations, 140, 84, "host := 1");
    Place(doc, kZuCellDecision, 140, 252, "a > 0");
    Place(doc, kZuCellNote, 560, 84, "a note of many words that run below the box of the note");
    Place(doc, kZuCellState, 490, 420);
    for (int32_t r = 3; r < 5; ++r)
        doc.m_SDL.m_Sheets[0].LinkAt(2, r, 1) = 1;
    // A device point is a sheet point 41 pixels in (zoom 256, unscrolled).
    CZuQuietInputHost host({0, 0, 900, 640}, 41);
    CZuStencilModel stencil;
    CZuSheetInput in(doc, host, stencil);
    CZuBoxGlyphs renderer;
    CZuGlyphCache glyphs(renderer);
    CZuPixelBuffer screen, fresh;
    screen.Resize(900, 640);
    fresh.Resize(900, 640);
    const auto paint = [&](CZuPixelBuffer& b, const std::vector<ZuIRect>& parts) {
        ZuPaintSheetParts(b, glyphs, doc, 256, parts, in.PreviewType(), in.PreviewPoint());
    };
    paint(screen, {{0, 0, 900, 640}});
    const auto take = [&] {
        CZuSheetLook look;
        ZuTakeSheetLook(doc, 0, 256, in.PreviewType(), in.PreviewPoint(), true, look);
        return look;
    };
    CZuSheetLook before = take();
    ZuInputKeys held;
    held.left = true;
    struct Step
    {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"hover the first block", [&] { in.MouseMove(Dev(140, 84), {}); }},
        {"hover the note", [&] { in.MouseMove(Dev(560, 84), {}); }},
        {"hover nothing", [&] { in.MouseMove(Dev(420, 300), {}); }},
        {"select the first block",
         [&] {
             in.LeftDown(Dev(140, 84), {});
             in.LeftUp(Dev(140, 84), held);
         }},
        {"start a move", [&] { in.LeftDown(Dev(140, 84), {}); }},
        {"move a step", [&] { in.MouseMove(Dev(210, 84), held); }},
        {"move onto the state", [&] { in.MouseMove(Dev(490, 420), held); }},
        {"move on", [&] { in.MouseMove(Dev(350, 168), held); }},
        {"drop", [&] { in.LeftUp(Dev(350, 168), held); }},
        {"arrow right", [&] { in.ArrowKey(39); }},
        {"band",
         [&] {
             in.LeftDown(Dev(440, 380), {});
             in.MouseMove(Dev(600, 470), held);
         }},
        {"band end", [&] { in.LeftUp(Dev(600, 470), held); }},
        {"the send tool's preview",
         [&] {
             stencil.SelectTool(kZuCellSend);
             in.MouseMove(Dev(700, 400), {});
         }},
        {"preview follows", [&] { in.MouseMove(Dev(770, 490), {}); }},
        {"connector tool on a segment",
         [&] {
             stencil.SelectTool(kZuCellConnector);
             in.MouseMove(Dev(140, 147), {});
         }},
        {"toggle it off", [&] { in.LeftDown(Dev(140, 147), {}); }},
        {"hover a free segment", [&] { in.MouseMove(Dev(245, 378), {}); }},
        {"toggle it on", [&] { in.LeftDown(Dev(245, 378), {}); }},
        {"leave", [&] { in.IdleHover(false); }},
    };
    for (const Step& s : steps) {
        s.act();
        const CZuSheetLook after = take();
        std::vector<ZuIRect> rects;
        ASSERT_TRUE(ZuSheetDamage(before, after, rects)) << s.what;
        std::vector<ZuIRect> device;
        std::vector<bool> repainted(900 * 640, false);
        for (const ZuIRect& r : rects) {
            const ZuIRect d{std::max(0, r.left + 41 - ZU_DAMAGE_PIXELS), std::max(0, r.top + 41 - ZU_DAMAGE_PIXELS),
                            std::min(900, r.right + 41 + ZU_DAMAGE_PIXELS),
                            std::min(640, r.bottom + 41 + ZU_DAMAGE_PIXELS)};
            device.push_back(d);
            for (int32_t y = d.top; y < d.bottom; ++y)
                for (int32_t x = d.left; x < d.right; ++x)
                    repainted[size_t(y * 900 + x)] = true;
        }
        const auto area = std::count(repainted.begin(), repainted.end(), true);
        paint(screen, device);
        paint(fresh, {{0, 0, 900, 640}});
        int32_t stale = 0;
        for (size_t i = 0; i < screen.pixels.size(); ++i)
            stale += screen.pixels[i] != fresh.pixels[i];
        EXPECT_EQ(stale, 0) << s.what;
        EXPECT_LT(area, 900 * 640 / 5) << s.what;
        before = after;
    }
    EXPECT_GE(host.undoSteps, 4);
    ZuSetSheetEditHooks(oldHooks);
    ZuSetBlockEditHooks(oldBlocks);
}
