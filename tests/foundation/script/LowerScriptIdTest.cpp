// The lower-case script form that name look-ups compare: the same as ZuVBizeId in lower case for
// every kind of name, the quick ones and those that need the full repair.
#include "foundation/script/ScriptIds.h"

#include <gtest/gtest.h>

namespace {

TEST(ZuLowerScriptIdInto, AgreesWithTheScriptFormInLowerCase)
{
    const char* names[] = {"Length",
                           "Length_",
                           "Source Port",
                           "TTL/HopLimit",
                           "Type#",
                           "802.1Q Tag",
                           "a b ",
                           "<=",
                           "",
                           "a__b",
                           "x",
                           "a  b",
                           "ab/",
                           "Flags*",
                           "a+b",
                           "  padded  ",
                           "caf\xE9",
                           "_x",
                           "a _b",
                           "A-B-C",
                           "x y/z",
                           "Ab#c",
                           "a\tb",
                           "IPv6 Next Header",
                           "Hop-by-Hop.",
                           "ETA_X",
                           "eta-x",
                           "Q>R",
                           "9lives",
                           "tail_ ",
                           "Mixed Case Name With Many Words Beyond Sixteen Characters"};
    std::string out = "left over";
    for (const char* n : names) {
        CString expected = ZuVBizeId(n);
        expected.MakeLower();
        ZuLowerScriptIdInto(n, out);
        EXPECT_EQ(out, expected.str()) << '"' << n << '"';
    }
    ZuLowerScriptIdInto(nullptr, out);
    EXPECT_EQ(out, "");
}

} // namespace
