#include "ui/widgets/model/AnchorLayout.h"
#include "ui/widgets/model/ViewRules.h"
#include "ui/widgets/model/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(AnchorLayout, EachAnchorMovesAndStretchesAsItsPercentSays)
{
    const SIZE first{300, 200};
    const RECT control{10, 20, 60, 40};
    struct Case
    {
        SIZE tl, br;
        RECT grown; // at 400 x 260
    } cases[] = {
        {AnchorTopLeft, AnchorNone, {10, 20, 60, 40}},        {AnchorTopLeft, AnchorBottomRight, {10, 20, 160, 100}},
        {AnchorBottomRight, AnchorNone, {110, 80, 160, 100}}, {AnchorMiddleCenter, AnchorNone, {60, 50, 110, 70}},
        {AnchorTopCenter, AnchorTopRight, {60, 20, 160, 40}}, {AnchorMiddleLeft, AnchorBottomLeft, {10, 50, 60, 100}},
    };
    for (const Case& c : cases) {
        const CAnchorRule rule = ZuMakeAnchorRule(control, first, c.tl, c.br);
        EXPECT_EQ(ZuPlaceAnchored(rule, SIZE{400, 260}), c.grown) << c.tl.cx << "," << c.tl.cy;
        EXPECT_EQ(ZuPlaceAnchored(rule, first), control);
    }
}

TEST(AnchorLayout, OddSizesComeBackPixelForPixel)
{
    // Truncating shares: at odd sizes, a control still returns exactly to its place.
    const RECT control{7, 9, 33, 41};
    const CAnchorRule rule = ZuMakeAnchorRule(control, SIZE{301, 199}, AnchorMiddleCenter, AnchorBottomRight);
    for (int w : {1, 150, 333, 999})
        ZuPlaceAnchored(rule, SIZE{w, w / 2});
    EXPECT_EQ(ZuPlaceAnchored(rule, SIZE{301, 199}), control);
    // Below the first size there is no lower bound: rectangles may become empty.
    EXPECT_TRUE(ZuPlaceAnchored(rule, SIZE{0, 0}).IsEmpty());
}

TEST(WindowPlacement, TextRoundTripsAndNeedsAllSixFields)
{
    const CWindowPlacement p{RECT{-5, 10, 400, 300}, SW_SHOWMAXIMIZED, 2};
    EXPECT_EQ(ZuFormatPlacementText(p), CString("-5,10,400,300,3,2"));
    EXPECT_EQ(ZuParsePlacementText("-5,10,400,300,3,2"), p);
    EXPECT_FALSE(ZuParsePlacementText("-5,10,400,300,3"));
    EXPECT_FALSE(ZuParsePlacementText("a,b"));
    EXPECT_FALSE(ZuParsePlacementText(""));
    EXPECT_FALSE(ZuParsePlacementText(nullptr));
}

TEST(WindowPlacement, ClampedToScreenAndMinimum)
{
    const SIZE screen{1280, 1024}, minSize{200, 100};
    struct Case
    {
        RECT in, out;
    } cases[] = {
        {{10, 10, 300, 200}, {10, 10, 300, 200}},           // inside: unchanged
        {{-50, -20, 100, 50}, {0, 0, 200, 100}},            // off the top left, too small
        {{2000, 900, 2400, 1100}, {1080, 900, 1280, 1024}}, // on a second monitor
        {{100, 100, 120, 110}, {100, 100, 300, 200}},       // smaller than the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuClampPlacementRect(c.in, screen, minSize), c.out) << c.in.left;
}

TEST(WindowPlacement, MapKeepsLastPlacementPerKey)
{
    CPlacementMap map;
    EXPECT_FALSE(map.Find(7));
    map.Store(7, CWindowPlacement{RECT{1, 2, 3, 4}});
    map.Store(7, CWindowPlacement{RECT{5, 6, 7, 8}});
    EXPECT_EQ(map.Find(7)->normalPosition, (RECT{5, 6, 7, 8}));
    map.Clear();
    EXPECT_FALSE(map.Find(7));
}

TEST(ViewRules, WheelZoomsOnlyWithExactlyCtrl)
{
    EXPECT_EQ(ZuZoomWheelAction(MK_CONTROL, 120), ZuWheelAction::ZoomIn);
    EXPECT_EQ(ZuZoomWheelAction(MK_CONTROL, -120), ZuWheelAction::ZoomOut);
    EXPECT_EQ(ZuZoomWheelAction(MK_CONTROL, 0), ZuWheelAction::ZoomOut);
    EXPECT_EQ(ZuZoomWheelAction(MK_SHIFT, 120), ZuWheelAction::Nothing);
    EXPECT_EQ(ZuZoomWheelAction(MK_CONTROL | MK_SHIFT, 120), ZuWheelAction::Scroll);
    EXPECT_EQ(ZuZoomWheelAction(MK_CONTROL | MK_LBUTTON, 120), ZuWheelAction::Scroll);
    EXPECT_EQ(ZuZoomWheelAction(0, 120), ZuWheelAction::Scroll);
}

TEST(ViewRules, SplitterClampAndEdgeMoves)
{
    EXPECT_EQ(ZuClampDragPoint(POINT{500, -3}, 10, 300), (POINT{300, 10}));
    const RECT r{10, 10, 50, 30};
    EXPECT_EQ(ZuMoveEdges(r, true, 3, 10), (RECT{20, 10, 60, 30}));
    EXPECT_EQ(ZuMoveEdges(r, true, 2, 10), (RECT{10, 10, 60, 30}));
    EXPECT_EQ(ZuMoveEdges(r, false, 1, -5), (RECT{10, 5, 50, 30}));
    EXPECT_EQ(ZuMoveEdges(r, false, 0, 10), r);
}

TEST(ViewRules, ProportionalSplitterKeepsLastRowAtLeastAFifthAbove)
{
    EXPECT_EQ(ZuProportionalTopRowHeight(600, 2, 150, 6), 440);
    EXPECT_EQ(ZuProportionalTopRowHeight(200, 2, 190, 6), 40);
}

TEST(ViewRules, FileExtensionCheck)
{
    EXPECT_TRUE(ZuIsPlainFileExtension("qdl"));
    EXPECT_TRUE(ZuIsPlainFileExtension("tar-gz_2+x"));
    EXPECT_FALSE(ZuIsPlainFileExtension(""));
    EXPECT_FALSE(ZuIsPlainFileExtension("../../etc/x"));
    EXPECT_FALSE(ZuIsPlainFileExtension("a/b"));
    EXPECT_FALSE(ZuIsPlainFileExtension("a.b"));
    EXPECT_FALSE(ZuIsPlainFileExtension("abcdefghijklmnopq"));
    EXPECT_FALSE(ZuIsPlainFileExtension(nullptr));
}

namespace {
// A dialog column: a group box (0) around A (1) and B (2), then C (3) below the box.
std::vector<CCollapseSibling> Column()
{
    return {{RECT{0, 0, 200, 100}, true},
            {RECT{10, 20, 190, 40}, false},
            {RECT{10, 50, 190, 70}, false},
            {RECT{10, 120, 190, 140}, false}};
}
} // namespace

TEST(CollapsePlan, LastControlInGroupShrinksTheBoxToItsTop)
{
    auto s = Column();
    const RECT b = s[2].rect;
    s.erase(s.begin() + 2);
    const CCollapsePlan plan = ZuPlanCollapse(b, s, 300);
    EXPECT_EQ(plan.height, 100 - 50);
    EXPECT_EQ(plan.shrunk, (std::vector<int>{0}));
    EXPECT_EQ(plan.moved, (std::vector<int>{2})); // C moves up with the box
}

TEST(CollapsePlan, ControlBelowInsideTheBoxMovesUpByTheDistanceOfTops)
{
    auto s = Column();
    const RECT a = s[1].rect;
    s.erase(s.begin() + 1);
    const CCollapsePlan plan = ZuPlanCollapse(a, s, 300);
    EXPECT_EQ(plan.height, 50 - 20);
    EXPECT_EQ(plan.shrunk, (std::vector<int>{0}));
    EXPECT_EQ(plan.moved, (std::vector<int>{1, 2}));
}

TEST(CollapsePlan, LowestControlClosesToTheClientBottom)
{
    auto s = Column();
    const RECT c = s[3].rect;
    s.erase(s.begin() + 3);
    const CCollapsePlan plan = ZuPlanCollapse(c, s, 300);
    EXPECT_EQ(plan.height, 300 - 120);
    EXPECT_TRUE(plan.moved.empty());
    EXPECT_TRUE(plan.shrunk.empty());
}

TEST(CollapsePlan, ContentsOfABoxBesideTheControlStay)
{
    // The control at the left; a box at the right reaching below it, with a control inside.
    std::vector<CCollapseSibling> s{
        {RECT{300, 0, 500, 200}, true}, {RECT{310, 150, 490, 170}, false}, {RECT{10, 200, 100, 220}, false}};
    const CCollapsePlan plan = ZuPlanCollapse(RECT{10, 20, 100, 40}, s, 400);
    EXPECT_EQ(plan.moved, (std::vector<int>{2}));
    EXPECT_EQ(plan.height, 200 - 20);
}
