#include "operations/names/ScriptPaths.h"

#include <gtest/gtest.h>

namespace {

TEST(ZuCleanPathText, Cases)
{
    const char* const cases[][2] = {
        {"  \" C:\\dir\\a.qdl\"  ", "C:\\dir\\a.qdl"},
        {"\"lib/a.qdl\"", "lib/a.qdl"},
        {"lib/a.qdl\"\"\"", "lib/a.qdl"},
        {"\"\"lib/a.qdl", "lib/a.qdl"},
        {"\t\"  my \"odd\" name.qdl \" \n", "my \"odd\" name.qdl"},
        {"a\"b", "a\"b"},
        {"\"", ""},
        {"\"\"\"", ""},
        {"   ", ""},
        {"", ""},
        {"plain.qdl", "plain.qdl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZuCleanPathText(c[0]), c[1]) << c[0];
    EXPECT_EQ(ZuCleanPathText(nullptr), "");
}

TEST(MakeScriptExtList, Selections)
{
    struct CCase
    {
        BOOL flowcharts, second, third;
        std::vector<const char*> expected;
    };
    const CCase cases[] = {{TRUE, FALSE, FALSE, {".qdl"}},
                           {TRUE, TRUE, TRUE, {".qdl"}},
                           {FALSE, TRUE, TRUE, {}},
                           {FALSE, FALSE, FALSE, {}}};
    for (const CCase& c : cases) {
        CArrayEx<CString> exts;
        exts.Add(CString(".old"));
        MakeScriptExtList(exts, c.flowcharts, c.second, c.third);
        ASSERT_EQ(exts.GetSize(), static_cast<int64_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(exts[i], c.expected[i]);
    }
}

} // namespace
