// The include editors' rules: the start text of an entry, the change test behind Open's question,
// the script extension and the tooltips.
#include "ui/flowchart_editor/model/IncludesRules.h"

#include <gtest/gtest.h>

namespace {

TEST(IncludesRulesTest, EntryStartTexts)
{
    const std::vector<CString> none;
    const std::vector<CString> two = {"a.qdl", "lib/b.qdl"};
    EXPECT_EQ(ZuIncludeEntryStartText(none, 0), "");
    EXPECT_EQ(ZuIncludeEntryStartText(two, 2), "lib/b.qdl");
    EXPECT_EQ(ZuIncludeEntryStartText(two, 0), "a.qdl");
}

TEST(IncludesRulesTest, OpenAsksOnlyAboutChangedLists)
{
    const std::vector<CString> at = {"a.qdl", "b.qdl"};
    EXPECT_FALSE(ZuIncludesDiffer(at, at));
    EXPECT_TRUE(ZuIncludesDiffer({"a.qdl"}, at));
    EXPECT_TRUE(ZuIncludesDiffer({"a.qdl", "B.qdl"}, at));
    EXPECT_TRUE(ZuIncludesDiffer({}, at));
    EXPECT_EQ(ZuIncludesOpenDecision(false, 2), EZuIncludesOpen::OpenWithEdits);
    EXPECT_EQ(ZuIncludesOpenDecision(true, 2), EZuIncludesOpen::Stay);
    EXPECT_EQ(ZuIncludesOpenDecision(true, 7), EZuIncludesOpen::OpenDiscarding);
    EXPECT_EQ(ZuIncludesOpenDecision(true, 6), EZuIncludesOpen::OpenWithEdits);
}

TEST(IncludesRulesTest, PathsGetTheScriptExtension)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},
                 {"lib/proto.txt", "lib/proto.qdl"},
                 {"lib/proto", "lib/proto.qdl"},
                 {"my.dir/proto", "my.dir/proto.qdl"},
                 {"C:\\a.b\\proto", "C:\\a.b\\proto.qdl"},
                 {"x.QDL", "x.qdl"}};
    for (const Case& c : cases)
        EXPECT_EQ(ZuWithScriptExtension(c.in), c.out) << c.in;
    EXPECT_STREQ(ZuCheckIncludeEntry(""), "No include file specified");
    EXPECT_EQ(ZuCheckIncludeEntry("a.qdl"), nullptr);
}

TEST(IncludesRulesTest, Tooltips)
{
    EXPECT_EQ(ZuIncludesEditorTip(1137), "Close this dialog and open included file for editing");
    EXPECT_EQ(ZuIncludesEditorTip(1031), "Include another file");
    EXPECT_EQ(ZuIncludesEditorTip(1), "");
    EXPECT_EQ(ZuIncludeEditorTip(1135), "Included QDL script");
    EXPECT_EQ(ZuIncludeEditorTip(2426), "Browse for QDL script");
}

} // namespace
