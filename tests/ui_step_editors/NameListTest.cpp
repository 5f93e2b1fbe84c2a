// The formula editor's name list: name order, constants only with all names, the empty set.
#include "ui/step_editors/model/NameList.h"

#include "datatypes/model/DTDKinds.h"
#include "ui/panes/model/ValueRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NameList, SortedConstantsOnlyWithAllNames)
{
    const char* names[] = {"zeta", "Alpha", "beta", "k"};
    CZuEngineRecords::CUDVars vars;
    for (const char* n : names) {
        CZuUDVar v;
        v.m_ident = CZuIdentified(n);
        v.m_pDTD = CZuDTDInteger::Default();
        if (std::string(n) == "k") ZuVarSetScope(v, 2);
        vars.Add(v);
    }
    struct Case
    {
        bool all;
        std::vector<std::string> want;
    };
    for (const Case& c : {Case{false, {"Alpha", "beta", "zeta"}}, Case{true, {"Alpha", "beta", "k", "zeta"}}}) {
        std::vector<CString> got;
        EXPECT_FALSE(ZuBuildNameList(vars, c.all, got));
        std::vector<std::string> s;
        for (const CString& g : got)
            s.emplace_back(g.GetString());
        EXPECT_EQ(s, c.want) << c.all;
    }
    CZuEngineRecords::CUDVars none;
    std::vector<CString> got{CString("stale")};
    EXPECT_TRUE(ZuBuildNameList(none, true, got));
    EXPECT_TRUE(got.empty());
}

TEST(NameList, ImagesOfVariablesAndFormulas)
{
    CZuEngineRecords::CUDVars vars;
    const std::pair<const char*, CZuDTD*> defs[] = {
        {"text", CZuDTDCharStr::Default()}, {"port", CZuDTDInteger::Default()}, {"k", CZuDTDInteger::Default()}};
    for (const auto& [name, type] : defs) {
        CZuUDVar v;
        v.m_ident = CZuIdentified(name);
        v.m_pDTD = type;
        if (std::string(name) == "k") ZuVarSetScope(v, 2);
        vars.Add(v);
    }
    CZuDataTypeIconIndexes icons;
    icons.Set(ZuDataTypeIcon::Integer, 5);
    icons.Set(ZuDataTypeIcon::CharString, 7);

    std::vector<CString> names;
    std::vector<int32_t> images;
    ZuNameListRequest request;
    request.withSettingPaths = true;
    request.resultsDefined = true; // only with all names
    EXPECT_EQ(ZuBuildNameList(vars, request, &icons, names, images), 0);
    ASSERT_EQ(names.size(), 4u);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_STREQ(names[0].GetString(), "port");
    EXPECT_EQ(images[0], 5);
    EXPECT_STREQ(names[1].GetString(), "text");
    EXPECT_EQ(images[1], 7);
    EXPECT_STREQ(names[2].GetString(), " ");
    EXPECT_EQ(images[2], -1);
    EXPECT_STREQ(names[3].GetString(), "Settings");

    request.allNames = true;
    ZuBuildNameList(vars, request, &icons, names, images);
    EXPECT_EQ(names.size(), 6u);
    EXPECT_STREQ(names.back().GetString(), "Results");

    CZuEngineRecords::CUDVars none;
    EXPECT_EQ(ZuBuildNameList(none, request, &icons, names, images), 1);
    EXPECT_STREQ(names.front().GetString(), "Settings"); // no blank without variables

    struct Case
    {
        const char* text;
        int32_t image;
    };
    for (const Case& c : {Case{"port", 5}, Case{"text", 7}, Case{"PORT", 5}, Case{"port + 1", -1}, Case{"nothing", -1},
                          Case{"text[port]", -1}, Case{"(port", -1}, Case{"\"port\"", -1}})
        EXPECT_EQ(ZuGetFormulaImage(CString(c.text), vars, &icons), c.image) << c.text;
    EXPECT_EQ(ZuGetFormulaImage(CString("port"), vars, nullptr), -1);
}

} // namespace
