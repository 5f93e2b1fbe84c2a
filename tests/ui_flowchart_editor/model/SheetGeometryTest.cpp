#include "ui/flowchart_editor/model/SheetGeometry.h"

#include <gtest/gtest.h>

TEST(SheetGeometryTest, SheetPointsAndClientPixelsConvertBothWays)
{
    CZuSheetGeometry g;
    g.zoom = 512;
    g.scrollX = 100;
    g.scrollY = 50;
    EXPECT_EQ(g.LogicalToDevice({70, 42}), (ZuIPoint{122, 116}));
    EXPECT_EQ(g.DeviceToLogical({122, 116}), (ZuIPoint{70, 42}));
    g.originX = 10;
    g.zoom = 256;
    EXPECT_EQ(g.LogicalToDevice({0, 0}), (ZuIPoint{51 - 100, 41 - 50}));
    EXPECT_EQ(g.LogicalToDeviceRect({0, 0, 70, 42}), (ZuIRect{-49, -9, 21, 33}));
}

TEST(SheetGeometryTest, ZoomStepsStayWithinTheLimits)
{
    struct Case
    {
        int32_t from;
        bool in;
        int32_t to;
    } cases[] = {{256, true, 307},   {256, false, 205}, {1024, true, 1024}, {64, false, 64},
                 {1000, true, 1024}, {70, false, 64},   {64, true, 76}};
    for (const Case& c : cases)
        EXPECT_EQ(ZuZoomStep(c.from, c.in, 0.2), c.to) << c.from << (c.in ? " in" : " out");
}

TEST(SheetGeometryTest, AWheelNotchScrollsThreeGridStepsAtTheZoom)
{
    struct Case
    {
        int32_t zoom, step, rotation, pixels;
    } cases[] = {
        {256, 42, -120, -126},                        // one notch towards the user: three rows down
        {256, 42, 120, 126},   {256, 70, -120, -210}, // three columns
        {512, 42, -120, -252}, {64, 42, -120, -31},   {1024, 42, -240, -1008},
    };
    for (const Case& c : cases) {
        int64_t carry = 0;
        EXPECT_EQ(ZuWheelScrollPixels(c.zoom, c.step, c.rotation, 120, ZU_WHEEL_GRID_STEPS, carry), c.pixels)
            << c.zoom << " " << c.rotation;
    }
    // Fractions of a notch add up: eight eighths of a notch scroll what one notch does, and at
    // zoom 64 four notches scroll 4 x 31.5 pixels.
    int64_t carry = 0;
    int32_t sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += ZuWheelScrollPixels(256, 42, -15, 120, 3, carry);
    EXPECT_EQ(sum, -126);
    EXPECT_EQ(carry, 0);
    sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += ZuWheelScrollPixels(64, 42, -120, 120, 3, carry);
    EXPECT_EQ(sum, -126);
    EXPECT_EQ(ZuWheelScrollPixels(256, 42, -120, 0, 3, carry), 0);
}

TEST(SheetGeometryTest, ASmallSheetIsCentredAndALargeOneStartsAtZero)
{
    CZuSheetGeometry g;
    g.sheetW = 700;
    g.sheetH = 420;
    g.clientW = 1000;
    g.clientH = 600;
    g.UpdateOrigin();
    // Equal margins: origin + sheet + margins + origin = client (within a unit).
    EXPECT_EQ(g.originX, (1000 - 783) / 2);
    EXPECT_EQ(g.originY, (600 - 503) / 2);
    g.zoom = 1024;
    g.UpdateOrigin();
    EXPECT_EQ(g.originX, 0);
    EXPECT_EQ(g.originY, 0);
    EXPECT_EQ(g.TotalSize(), (ZuIPoint{4 * 783, 4 * 503}));
}

TEST(SheetGeometryTest, EnsureVisibleScrollsOnlyWhenThePointLiesOutside)
{
    CZuSheetGeometry g;
    g.clientW = 800;
    g.clientH = 600;
    // Inside the client area deflated by two grid steps: no scroll.
    EXPECT_EQ(g.EnsureVisibleScroll({300, 300}), (ZuIPoint{0, 0}));
    // Right of it: the smallest move that brings it in.
    const ZuIPoint s = g.EnsureVisibleScroll({2000, 300});
    EXPECT_EQ(s.x, 2041 - (800 - 140));
    EXPECT_EQ(s.y, 0);
    g.scrollX = s.x;
    EXPECT_EQ(g.EnsureVisibleScroll({2000, 300}), s);
    // Clamped at the scroll limit and at zero.
    EXPECT_EQ(g.EnsureVisibleScroll({7350, 4242}), g.ScrollLimit());
    g.scrollX = 500;
    EXPECT_EQ(g.EnsureVisibleScroll({0, 0}).x, 0);
}

TEST(SheetGeometryTest, ContentBoundsSpanTheBlockPoints)
{
    CZuSDLSheet sheet;
    EXPECT_EQ(ZuSheetContentBounds(sheet), (ZuIRect{0, 0, 0, 0}));
    auto* a = sheet.m_CellsOnSheet.AddNewFresh();
    a->m_X = 140;
    a->m_Y = 84;
    EXPECT_EQ(ZuSheetContentBounds(sheet), (ZuIRect{140, 84, 140, 84}));
    auto* b = sheet.m_CellsOnSheet.AddNewFresh();
    b->m_X = 420;
    b->m_Y = 168;
    EXPECT_EQ(ZuSheetContentBounds(sheet), (ZuIRect{140, 84, 420, 168}));
}

TEST(SheetGeometryTest, PrintBoundsHoldEveryCellBoxWhole)
{
    CZuSDL model;
    CZuSDLSheet& sheet = model.m_Sheets[0];
    CZuSDLCell* note = model.m_Nodes.m_Cells.AddNewFresh();
    note->SetKind(kZuCellNote);
    note->m_Columns = 5;
    note->m_Rows = 3;
    auto* pos = sheet.m_CellsOnSheet.AddNew(note->m_TID);
    pos->m_X = 140;
    pos->m_Y = 84;
    // The box of a 5 x 3 note reaches 350 units right and 126 down from its corner, and a block
    // drawn at its point reaches one grid step around it.
    EXPECT_EQ(ZuSheetCellBoxBounds(model, sheet), (ZuIRect{70, 42, 420, 168}));
}

TEST(SheetGeometryTest, PrintZoomFitsTheWidthAndNeverExceedsSixTimes)
{
    // A tiny content is printed at most 6 times its size.
    EXPECT_EQ(ZuPrintZoom(4000, 6000, {0, 0, 100, 100}), 1536);
    // A wide sheet fills 95 % of the page width.
    EXPECT_EQ(ZuPrintZoom(1000, 6000, {0, 0, 2000, 100}), int32_t(1000 * 256 * 0.95 / 2000));
    // A tall one is limited by the page height.
    EXPECT_EQ(ZuPrintZoom(1000, 500, {0, 0, 100, 1000}), 128);
}

TEST(SheetGeometryTest, DropKindFollowsTheToolAndTheInvertFlag)
{
    struct Case
    {
        bool s, r;
        int32_t tool;
        bool inverted;
        int32_t kind;
    } cases[] = {
        {true, true, 3, false, 3},   {true, true, 3, true, 3},   {true, true, 17, false, 17},
        {true, true, 0, false, 3},   {true, true, 0, true, 17},  {false, true, 3, false, 17},
        {false, false, 0, false, 0}, {true, false, 17, true, 3}, {true, false, 0, true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuChooseDropKind(c.s, c.r, c.tool, c.inverted), c.kind)
            << c.s << c.r << " tool " << c.tool << " inv " << c.inverted;
}

TEST(SheetGeometryTest, TabTextsDoubleAmpersandsAndColumnsGetLetters)
{
    EXPECT_STREQ(ZuSheetTabText(0, "A&B"), "S1: A&&B");
    EXPECT_STREQ(ZuSheetTabText(11, "Init"), "S12: Init");
    EXPECT_STREQ(ZuGridColumnLabel(0), "A");
    EXPECT_STREQ(ZuGridColumnLabel(25), "Z");
    EXPECT_STREQ(ZuGridColumnLabel(26), "AA");
    EXPECT_STREQ(ZuGridColumnLabel(103), "CZ");
}
