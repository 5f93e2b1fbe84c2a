// Script forms of names: identifier repair, equality, hashes, dashed forms and short names.
#include "foundation/script/ScriptIds.h"

#include <gtest/gtest.h>

namespace {
TEST(ZuVBizeId, RepairsNames)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Length", "Length"},
        {"Length_", "Length_"},
        {"Source Port", "Source_Port"},
        {"TTL/HopLimit", "TTL_HopLimit"},
        {"Type#", "Typenumber_sign"},
        {"802.1Q Tag", "the_802_1Q_Tag"},
        {"a b ", "a_b"},
        {"<=", "less_than"},
        {"", ""},
        {"a__b", "a__b"},
        {"x", "x"},
        {"a  b", "a_b"},
        {"ab/", "abfinal_slash"},
        {"Flags*", "Flagsasterisk"},
        {"a+b", "aplusb"},
        {"  padded  ", "padded"},
        {"caf\xE9", "caf"},
        {"_x", "the_x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZuVBizeId(c.in), c.out) << '"' << c.in << '"';
}

TEST(ZuVBizeId, IntoLeavesIdentifiersAlone)
{
    CString out("unchanged");
    EXPECT_FALSE(ZuVBizeIdInto("Length", out, true));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(ZuVBizeIdInto("802.1Q", out, false));
    EXPECT_EQ(out, "802_1Q");
}

TEST(ZuVBizeIdEqual, ComparesScriptForms)
{
    const struct
    {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Source Port", "source_port", true},
        {"802.1Q", "x802_1Q", false},
        {"802.1Q", "THE_802_1Q", true},
        {"Length", "LENGTH", true},
        {"Length", "Length_", false},
        {"ab ", "ab", true},
        {"my-name", "MY_NAME", true},
        {"Type#", "Typenumber_sign", true},
        {"a", "b", false},
        {"", nullptr, true},
        {"TTL/HopLimit", "ttl_hoplimit", true},
        {"abc", "abd", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZuVBizeIdEqual(c.a, c.b), c.equal) << c.a << " / " << (c.b ? c.b : "(null)");
        EXPECT_EQ(ZuVBizeIdEqual(c.b, c.a), c.equal) << "reversed: " << c.a;
    }
}

TEST(ZuHashStrNoCase, KnownValues)
{
    // Independent FNV-1 computations of the sampled characters and the last one.
    EXPECT_EQ(ZuHashStrNoCase(""), 0x811C9DC5u);
    EXPECT_EQ(ZuHashStrNoCase("a"), 1886858555u);
    EXPECT_EQ(ZuHashStrNoCase("A"), ZuHashStrNoCase("a"));
    EXPECT_EQ(ZuHashStrNoCase("Source_Port"), 580012738u);
    EXPECT_EQ(ZuHashStrNoCase("abcdefghijklmnopqrstuvwxyz"), 3359959072u);
    EXPECT_EQ(ZuHashStrNoCase("x\xE9"), 174292173u); // bytes above 127 count as negative
}

TEST(ZuVBizeIdHash, AgreesWithEquality)
{
    const char* const pairs[][2] = {{"Source Port", "source_port"}, {"802.1Q", "THE_802_1Q"}, {"my-name", "MY_NAME"},
                                    {"Type#", "typenumber_sign"},   {"a b ", "A_B"},          {"x", "X"}};
    for (const auto& p : pairs) {
        ASSERT_TRUE(ZuVBizeIdEqual(p[0], p[1])) << p[0];
        EXPECT_EQ(ZuVBizeIdHash(p[0]), ZuVBizeIdHash(p[1])) << p[0];
    }
}

TEST(ZuIsValidId, Rules)
{
    EXPECT_TRUE(ZuIsValidId("a"));
    EXPECT_TRUE(ZuIsValidId("a_"));
    EXPECT_FALSE(ZuIsValidId(""));
    EXPECT_FALSE(ZuIsValidId("1a"));
    EXPECT_FALSE(ZuIsValidId("a b"));
    EXPECT_TRUE(ZuIsValidId(std::string(255, 'a').c_str()));
    EXPECT_FALSE(ZuIsValidId(std::string(256, 'a').c_str()));
}

TEST(ZuDashedId, Forms)
{
    EXPECT_EQ(ZuDashedId("Source Port", false), "source-Port");
    EXPECT_EQ(ZuDashedId("source port", true), "Source-port");
    EXPECT_EQ(ZuDashedId("802.1Q Tag", false), "the-802-1Q-Tag");
    EXPECT_EQ(ZuDashedId("Length_", true), "Length");
    EXPECT_EQ(ZuDashedId("", true), "");
}

TEST(ZuAbbreviateName, States)
{
    int state = 0;
    EXPECT_EQ(ZuAbbreviateName("sourcePortNumber", state), "SPN");
    EXPECT_EQ(state, 0);
    EXPECT_EQ(ZuAbbreviateName("IPv4Address", state), "IPA");
    EXPECT_EQ(ZuAbbreviateName("x", state), "x");
    EXPECT_EQ(state, 1);
    state = 1;
    EXPECT_EQ(ZuAbbreviateName("counter", state), "count");
    EXPECT_EQ(ZuAbbreviateName("address", state), "addr");
    EXPECT_EQ(ZuAbbreviateName("length", state), "length");
    EXPECT_EQ(ZuAbbreviateName("xyz", state), "xyz"); // 'y' is a vowel here
    EXPECT_EQ(ZuAbbreviateName("bcd", state), "bcd");
    state = 2;
    EXPECT_EQ(ZuAbbreviateName("x", state), "");
}

TEST(ZuNormalizeNameCase, CamelCaseStays)
{
    const char* const cases[][2] = {
        {"IPv4", "ipv4"},       {"sourcePort", "sourcePort"}, {"MY_fieldName", "my_fieldName"},
        {"ABC_DEF", "abc_def"}, {"A_bC__D", "a_bC__d"},       {"_xY", "xY"}};
    for (const auto& c : cases) {
        CString name(c[0]);
        ZuNormalizeNameCase(name);
        EXPECT_EQ(name, c[1]) << c[0];
    }
}
} // namespace
