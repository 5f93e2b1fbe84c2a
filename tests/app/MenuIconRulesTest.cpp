// The main frame's menu-icon query: the pane toggles and the language choices without icons, the
// three commands with their own lists indexed by state, nothing more for disabled items, recent
// files by extension, detail levels from the toolbar's state images with a check mark, the
// toolbar buttons' icons before the fixed table, and the table itself.
#include "app/core/MenuIconRules.h"

#include <gtest/gtest.h>

namespace {

using S = EZuMenuIconSource;

TEST(MenuIconRules, QueriesAnswerAsTheTableSays)
{
    struct Case
    {
        uint32_t id;
        int32_t state;
        const char* recent;
        S source;
        uint32_t icon;
        int32_t index;
        bool hot, check, noIcon;
    } cases[] = {
        {32771, 0, "", S::None, 0, -1, false, false, false},      // pane toggle
        {35772, 2, "", S::None, 0, -1, false, false, false},      //
        {34940, 0, "", S::None, 0, -1, false, false, true},       // code-generation language
        {34964, 1, "", S::FilterList, 0, 1, false, false, false}, // "filter..." disabled
        {34968, 2, "", S::TimestampsList, 0, 2, false, false, false},
        {32776, 0, "", S::RunList, 0, 0, false, false, false}, // Run
        {57601, 1, "", S::None, 0, -1, false, false, false},   // disabled: nothing more
        {57616, 0, "/w/a.QDL", S::SharedFlowchart, 0, -1, false, false, false},
        {57617, 2, "/w/a.qdl", S::SharedFlowchart, 0, -1, true, false, false},
        {57618, 0, "/w/x.y/trace.PCAP", S::SharedExtension, 0, -1, false, false, false},
        {34912, 0, "", S::ToolbarStates, 0, 0, false, true, false}, // level -1
        {34921, 2, "", S::ToolbarStates, 0, 9, true, true, false},  // level 8, hot
        {34980, 0, "", S::None, 0, -1, false, false, false},        // 34975..35007
        {57634, 2, "", S::None, 0, -1, false, false, false},        // hot: nothing from the table
        {34848, 0, "", S::IconId, 324, -1, false, false, false},    // toolbar button before the table
        {57603, 0, "", S::IconId, 190, -1, false, false, false},
        {34928, 0, "", S::IconId, 149, -1, false, true, false}, // "&Check Constraints"
        {34922, 0, "", S::IconId, 299, -1, false, false, false},
        {57664, 0, "", S::IconId, 208, -1, false, false, false},
        {12345, 0, "", S::None, 0, -1, false, false, false},
    };
    for (const Case& c : cases) {
        const CZuMenuIconAnswer a = ZuMenuIconQuery(c.id, c.state, c.recent);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(a.source, c.source);
        EXPECT_EQ(a.iconId, c.icon);
        EXPECT_EQ(a.index, c.index);
        EXPECT_EQ(a.hot, c.hot);
        EXPECT_EQ(a.checkMark, c.check);
        EXPECT_EQ(a.noIcon, c.noIcon);
    }
    // A recent file's extension is taken in lower case from its name, not from a folder.
    EXPECT_EQ(ZuMenuIconQuery(57618, 0, "/w/x.y/trace.PCAP").extension, ".pcap");
    EXPECT_EQ(ZuMenuIconQuery(57618, 0, "/w/x.y/README").extension, "");
}

TEST(MenuIconRules, ToolbarStateIconsFollowTheLevels)
{
    EXPECT_EQ(ZuToolbarStateIcon(0), 267u);
    EXPECT_EQ(ZuToolbarStateIcon(5), 148u);
    EXPECT_EQ(ZuToolbarStateIcon(19), 297u);
    EXPECT_EQ(ZuToolbarStateIcon(20), 0u);
}

TEST(MenuIconRules, OutputButtonShowsTheDetailLevelAndTheFilterVariant)
{
    struct Case
    {
        int32_t level;
        bool filtered;
        int32_t index;
        uint32_t icon;
    };
    const Case cases[] = {
        {-1, false, 0, 267}, {2, false, 3, 270}, {8, false, 9, 269},  {-1, true, 10, 295},
        {2, true, 13, 298},  {8, true, 19, 297}, {-5, false, 0, 267}, {12, true, 19, 297},
    };
    for (const Case& c : cases) {
        const int32_t index = ZuOutputButtonStateIndex(c.level, c.filtered);
        EXPECT_EQ(index, c.index) << c.level << " " << c.filtered;
        EXPECT_EQ(ZuToolbarStateIcon(index), c.icon) << c.level << " " << c.filtered;
    }
    EXPECT_EQ(ZuMainToolbarIcon(32778), 206u);
    EXPECT_EQ(ZuMainToolbarIcon(32779), 0u);
}

} // namespace
