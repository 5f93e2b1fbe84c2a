// The formula language against independent oracles: Python's exact fractions for arithmetic,
// comparisons and logic, Python's bytes for the hex, octet and string functions and the 32-bit
// xor, Python's re.search and Perl for Matches. The cases are generated at run time by
// data/formula_oracle.py with Debian's own interpreter.
#include "foundation/text/HexText.h"
#include "operations/formula/FormulaNode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> OracleCases(const char* mode, int seed, int count)
{
    std::vector<std::pair<std::string, std::string>> cases;
    const char* data = std::getenv("MARLOWIN_TEST_DATA");
    const std::string script = std::string(data ? data : "data") + "/formula_oracle.py";
    const std::string cmd =
        "/usr/bin/python3 '" + script + "' " + mode + " " + std::to_string(seed) + " " + std::to_string(count);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return cases;
    std::string all;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        all.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) cases.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        start = end + 1;
    }
    return cases;
}

CFormulaValue Eval(const std::string& text, CString& error)
{
    CFormulaNode f;
    error = f.Parse(text.c_str(), nullptr, nullptr, CFormulaNode::FormulaTypeCheck);
    return error.IsEmpty() ? f.EvaluateValue(nullptr, nullptr) : CFormulaValue();
}

TEST(FormulaOracle, ArithmeticAgreesWithExactFractions)
{
    const auto cases = OracleCases("arith", 20261218, 3000);
    ASSERT_GE(cases.size(), 3000u);
    for (const auto& [text, expected] : cases) {
        const size_t slash = expected.find('/');
        const long double num = std::stold(expected.substr(0, slash));
        const long double den = std::stold(expected.substr(slash + 1));
        const double want = static_cast<double>(num / den);
        CString err;
        const CFormulaValue v = Eval(text, err);
        ASSERT_TRUE(err.IsEmpty()) << text << ": " << err.str();
        ASSERT_TRUE(v.IsNumber()) << text;
        EXPECT_NEAR(v.AsDouble(), want, 1e-9 * std::max(1.0, std::fabs(want))) << text;
    }
}

TEST(FormulaOracle, HexOctetAndStringFunctionsAgreeWithPython)
{
    const BOOL oldCase = ZuLowercaseHexDigits;
    ZuLowercaseHexDigits = FALSE;
    const auto cases = OracleCases("bytes", 4242, 3000);
    ASSERT_GE(cases.size(), 3000u);
    for (const auto& [text, expected] : cases) {
        CString err;
        const CFormulaValue v = Eval(text, err);
        ASSERT_TRUE(err.IsEmpty()) << text << ": " << err.str();
        EXPECT_EQ(v.GetText(-1).str(), expected) << text;
    }
    ZuLowercaseHexDigits = oldCase;
}

TEST(FormulaOracle, MatchesAgreesWithPerlAndPython)
{
    const auto cases = OracleCases("regex", 0, 0);
    ASSERT_GE(cases.size(), 50u);
    for (const auto& [text, expected] : cases) {
        CString err;
        const CFormulaValue v = Eval(text, err);
        ASSERT_TRUE(err.IsEmpty()) << text << ": " << err.str();
        EXPECT_EQ(v.IsEmpty() ? std::string("<empty>") : v.GetText(-1).str(), expected) << text;
    }
}

} // namespace
