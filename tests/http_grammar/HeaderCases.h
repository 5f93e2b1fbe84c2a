// A table of header lines for one header rule each: whether the rule reads the whole line, and
// what members and alternatives the decoded value has.
#pragma once

#include "GrammarTestUtil.h"

#include <string>
#include <utility>
#include <vector>

namespace grammartest {

struct CHeaderCase
{
    const char* rule;
    std::string line;
    bool ok;
    // Checks of the decoded value: a path and the text it writes ("?alt" checks the chosen
    // alternative's name, "#n" the number, "-" that the member is absent).
    std::vector<std::pair<std::string, std::string>> checks;
};

inline void RunHeaderCases(const std::vector<CHeaderCase>& cases)
{
    for (const CHeaderCase& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.line);
        ASSERT_NE(HeaderRule(c.rule), nullptr);
        auto r = ParseHeader(c.rule, c.line);
        const bool whole = r.ok && r.pos == static_cast<int32_t>(c.line.size());
        EXPECT_EQ(whole, c.ok) << "stopped at " << r.pos << ": " << r.error;
        if (!whole || !c.ok) continue;
        for (const auto& [path, want] : c.checks) {
            SCOPED_TRACE(path);
            if (!path.empty() && path[0] == '?') {
                EXPECT_EQ(Chosen(At(r.val.get(), path.substr(1))), want);
            } else if (!want.empty() && want[0] == '#') {
                EXPECT_EQ(Number(At(r.val.get(), path)), std::stoll(want.substr(1)));
            } else if (want == "-") {
                EXPECT_EQ(At(r.val.get(), path), nullptr);
            } else {
                EXPECT_EQ(Write(At(r.val.get(), path)), want);
            }
        }
    }
}

} // namespace grammartest
