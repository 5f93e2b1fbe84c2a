// The SS7 subsystem-number map: list text in both directions, AddValue, the default rules and the
// stored unit in its three versions and the legacy record.
#include "decoding_settings/decoding_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CSsnList List(std::vector<int> pairs)
{
    CSsnList l;
    for (int v : pairs)
        l.Add(static_cast<unsigned char>(v));
    return l;
}

std::vector<int> Pairs(const CSsnList& l)
{
    std::vector<int> v;
    for (int64_t i = 0; i < l.GetSize(); ++i)
        v.push_back(l[i]);
    return v;
}

std::vector<BYTE> Store(ssn_map_unit u)
{
    CMemFile f;
    CZuByteStream s(f, true);
    EXPECT_TRUE(u.Serialize(s));
    return f.GetData();
}

bool Load(const std::vector<BYTE>& bytes, ssn_map_unit& u)
{
    CMemFile f(bytes.data(), bytes.size());
    CZuByteStream s(f, false);
    return u.Serialize(s);
}

} // namespace

TEST(SsnMapTest, ListText)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::vector<int> pairs;
        const char* printed;
    } cases[] = {
        {"5-10, 145, 147-150", true, {5, 10, 145, 145, 147, 150}, "5-10, 145, 147-150"},
        {"250-", true, {250, 255}, "250-"},
        {"255", true, {255, 255}, "255"},
        {"5-", true, {5, 255}, "5-"},
        {"7 - 9", true, {7, 9}, "7-9"},
        {"", true, {}, ""},
        {"5,,7", false, {5, 5}, nullptr},
        {"5, 256", false, {5, 5}, nullptr},
        {"x", false, {}, nullptr},
        {"9-3", true, {9, 3}, nullptr},
    };
    for (const Case& c : cases) {
        CSsnList l = List({1, 1});
        EXPECT_EQ(c.ok, ZuParseSsnList(l, c.text)) << c.text;
        EXPECT_EQ(c.pairs, Pairs(l)) << c.text;
        if (c.printed) {
            EXPECT_EQ(CString(c.printed), ZuFormatSsnList(l)) << c.text;
        }
    }
}

TEST(SsnMapTest, AddValue)
{
    struct Case
    {
        std::vector<int> before;
        int value;
        std::vector<int> after;
    } cases[] = {
        {{5, 10, 12, 20}, 11, {5, 20}},
        {{5, 10}, 11, {5, 11}},
        {{5, 10}, 4, {4, 10}},
        {{5, 10}, 7, {5, 10}},
        {{5, 10}, 30, {5, 10, 30, 30}},
        {{5, 10}, 1, {1, 1, 5, 10}},
        {{5, 10, 20, 30}, 15, {5, 10, 15, 15, 20, 30}},
        {{}, 9, {9, 9}},
    };
    for (const Case& c : cases) {
        CSsnList l = List(c.before);
        AddValue(l, c.value);
        EXPECT_EQ(c.after, Pairs(l)) << c.value;
    }
}

TEST(SsnMapTest, Defaults)
{
    t_ssn_map m;
    m.SetDefaults(true);
    ASSERT_EQ(18, m.GetSize());
    EXPECT_EQ(CString("146"), ZuFormatSsnList(m[0].m_SsnList1));
    EXPECT_EQ(8, m[0].m_AppKind);
    EXPECT_EQ(CString("5-10, 145, 147-150"), ZuFormatSsnList(m[3].m_SsnList2));
    EXPECT_EQ(20, m[3].m_AppKind);
    EXPECT_EQ(7, m[6].m_UserKind);
    EXPECT_EQ(0, m[6].m_AppKindFlag);
    EXPECT_EQ(CString("250, 251, 252"), ZuFormatSsnList(m[10].m_SsnList1));
    EXPECT_EQ(13, m[17].m_UserKind);
    EXPECT_EQ(0, m[17].m_Active);
    EXPECT_EQ(-1, m[17].m_Value1);
    EXPECT_EQ(-1, m[17].m_Value2);
    m.SetDefaults(false);
    EXPECT_EQ(0, m.GetSize());
}

TEST(SsnMapTest, StoredUnitVersions)
{
    ssn_map_unit u;
    ZuParseSsnList(u.m_SsnList1, "5-10, 145");
    u.m_Value1 = 258;
    u.m_UserKind = 7;
    u.m_AppKindFlag = 0;
    u.m_AppKind = 3;
    u.m_Active = 0;
    const std::vector<BYTE> bytes = Store(u);
    const std::string expected = std::string("\x02", 1) + "5-10, 145" + std::string(1, '\0') + std::string(1, '\0') +
                                 std::string("\x02\x01\x00\x00", 4) + std::string("\xff\xff\xff\xff", 4) +
                                 std::string("\x07\x00\x03\x00", 4);
    EXPECT_EQ(expected, std::string(bytes.begin(), bytes.end()));
    ssn_map_unit back;
    ASSERT_TRUE(Load(bytes, back));
    EXPECT_TRUE(back == u);

    // Version 1: no active byte (active 1).
    std::vector<BYTE> v1 = {1, '1', '4', '6', 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 1, 8};
    ssn_map_unit one;
    ASSERT_TRUE(Load(v1, one));
    EXPECT_EQ(CString("146"), ZuFormatSsnList(one.m_SsnList1));
    EXPECT_EQ(1, one.m_Value1);
    EXPECT_EQ(2, one.m_Value2);
    EXPECT_EQ(1, one.m_Active);
    // Version 0: numbers with presence bytes.
    std::vector<BYTE> v0 = {0, 146, 1, 7, 0, 5, 0, 0, 0, 1, 6, 0, 0, 0, 0, 2, 0, 12};
    ssn_map_unit zero;
    ASSERT_TRUE(Load(v0, zero));
    EXPECT_EQ(CString("146"), ZuFormatSsnList(zero.m_SsnList1));
    EXPECT_EQ(CString(""), ZuFormatSsnList(zero.m_SsnList2));
    EXPECT_EQ(5, zero.m_Value1);
    EXPECT_EQ(-1, zero.m_Value2);
    EXPECT_EQ(2, zero.m_UserKind);
    EXPECT_EQ(12, zero.m_AppKind);
    // Failures: a newer version, a flag above 1, a short read.
    ssn_map_unit bad;
    EXPECT_FALSE(Load({3}, bad));
    EXPECT_FALSE(Load({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 0, 1}, bad));
    EXPECT_FALSE(Load({2, '1', 0, 0, 1, 2}, bad));
    EXPECT_FALSE(Load({0, 1, 2}, bad));
    // An unterminated text longer than any list fails instead of reading on.
    std::vector<BYTE> endless(70000, '1');
    endless[0] = 2;
    EXPECT_FALSE(Load(endless, bad));
}

TEST(SsnMapTest, LegacyRecord)
{
    const BYTE legacy[20] = {146, 1, 9, 0, 7, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 3, 0, 0};
    ssn_map_unit u;
    CMemFile f;
    CZuByteStream s(f, false);
    ASSERT_TRUE(u.Serialize(s, legacy));
    EXPECT_EQ(CString("146"), ZuFormatSsnList(u.m_SsnList1));
    EXPECT_EQ(0, u.m_SsnList2.GetSize());
    EXPECT_EQ(7, u.m_Value1);
    EXPECT_EQ(-1, u.m_Value2);
    EXPECT_EQ(3, u.m_UserKind);
    EXPECT_EQ(0, u.m_AppKind);
    EXPECT_EQ(1, u.m_AppKindFlag);
    const BYTE other[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 12, 0};
    ASSERT_TRUE(u.Serialize(s, other));
    EXPECT_EQ(12, u.m_AppKind);
    EXPECT_EQ(0, u.m_AppKindFlag);
}
