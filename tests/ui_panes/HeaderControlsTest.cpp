// The header controls of the Output and Watch panes stay at the right end of the visible header,
// never over the columns, where the last column counts with its sample's width (it stretches to
// fill the view, so its stretched width would push the controls out of view).
#include "ui/panes/model/HeaderControls.h"
#include "LogPaneFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(HeaderControls, RightEndButNeverOverTheColumns)
{
    struct Case
    {
        int client, control, extent, left;
    } cases[] = {
        {800, 60, 300, 740}, // room: at the right end
        {800, 60, 760, 760}, // the columns reach under it: moved right
        {400, 60, 1200, 1200},
        {0, 60, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuHeaderControlLeft(c.client, c.control, c.extent), c.left) << c.client << " " << c.extent;
}

TEST(HeaderControls, TheLastColumnCountsWithItsSampleWidth)
{
    panestest::CHeadlessPane pane;
    CColumnTreeLayout& layout = pane.columns;
    ASSERT_GE(layout.GetColumnCount(), 2);
    const int count = layout.GetColumnCount();
    int fixed = 0;
    for (int c = 0; c < count - 1; ++c)
        fixed += layout.m_header[static_cast<size_t>(c)].width;
    // A long value widens the last column's header; the extent does not follow it.
    layout.m_header[static_cast<size_t>(count - 1)].width = 5000;
    const int sample = layout.m_arrColumns.GetAt(count - 1).nSampleWidth;
    EXPECT_EQ(ZuColumnsExtent(layout), fixed + sample);
    // The header scrolled sideways moves the columns' edge with it.
    layout.m_nOffsetX = -40;
    EXPECT_EQ(ZuColumnsExtent(layout), fixed + sample - 40);
}

} // namespace
