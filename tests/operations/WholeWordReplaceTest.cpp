// The whole-word replacement that renames settings in old operations and variables in texts,
// against Python's re.sub with the old name between (?<![A-Za-z0-9_]) and (?![A-Za-z0-9_]),
// with and without IGNORECASE, on generated texts.
#include "foundation/text/StringHelpers.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& s)
{
    static const char d[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h.empty() ? "-" : h;
}

TEST(WholeWordReplace, AgreesWithPythonReSub)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const std::vector<std::string> names = {"ab", "a.b", "Ab_1", "x(0)", "Settings.sending.Check_constraints", "a"};
    const std::vector<std::string> replacements = {"", "ZZ", "ab ab", "Settings.SendSide.Check_constraints"};
    const std::string alphabet = "aAbB_1 .()x";
    std::mt19937 rng(21);
    struct CCase
    {
        std::string text, name, replacement;
        bool caseSensitive;
    };
    std::vector<CCase> cases;
    for (int i = 0; i < 600; ++i) {
        CCase c;
        c.name = names[rng() % names.size()];
        c.replacement = replacements[rng() % replacements.size()];
        c.caseSensitive = (rng() & 1) != 0;
        const int pieces = static_cast<int>(rng() % 8);
        for (int p = 0; p < pieces; ++p) {
            if (rng() % 3 == 0) {
                std::string n = c.name;
                if (rng() & 1)
                    for (char& ch : n)
                        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                c.text += n;
            } else {
                c.text += alphabet[rng() % alphabet.size()];
            }
        }
        cases.push_back(c);
    }
    const std::string script = "import re,sys\n"
                               "def u(h): return '' if h=='-' else bytes.fromhex(h).decode('latin-1')\n"
                               "for line in sys.stdin:\n"
                               "    t,n,r,cs=line.split()\n"
                               "    t,n,r=u(t),u(n),u(r)\n"
                               "    f=0 if cs=='1' else re.IGNORECASE\n"
                               "    out=re.sub('(?<![A-Za-z0-9_])'+re.escape(n)+'(?![A-Za-z0-9_])',"
                               "lambda m:r,t,flags=f)\n"
                               "    print(out.encode('latin-1').hex() or '-')\n";
    std::string input;
    for (const CCase& c : cases)
        input +=
            Hex(c.text) + " " + Hex(c.name) + " " + Hex(c.replacement) + " " + (c.caseSensitive ? "1" : "0") + "\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script}, input, out), 0);
    std::istringstream lines(out);
    for (const CCase& c : cases) {
        std::string expected;
        lines >> expected;
        CString text(c.text.c_str());
        ZuReplace(text, c.name.c_str(), c.replacement.c_str(), c.caseSensitive ? TRUE : FALSE, TRUE);
        EXPECT_EQ(Hex(text.GetString()), expected) << c.text << " | " << c.name << " -> " << c.replacement;
    }
}

} // namespace
