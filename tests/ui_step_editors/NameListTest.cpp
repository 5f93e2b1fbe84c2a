// The formula editor's name list: name order, constants only with all names, the empty set.
#include "ui/step_editors/model/NameList.h"

#include "datatypes/model/DTDKinds.h"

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

} // namespace
