// The decoding settings record: its defaults, deep copies, link classes, the CIC set and the
// link filter's "any" test and message check.
#include "decoding_settings/decoding_settings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<CDecodingSettings> NewRecord()
{
    return std::make_unique<CDecodingSettings>();
}

} // namespace

TEST(SettingsRecordTest, Defaults)
{
    const auto r = NewRecord();
    ASSERT_EQ(6, r->m_LayerProtocols.GetSize());
    const char* names[] = {"HTTP", "HTTP/2", "HTTP/3 Content", "SIP", "ICMPv4", "ICMPv6"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(CString(names[i]), r->m_LayerProtocols[i]);
        EXPECT_EQ(0, r->m_LayerProtocolMarks[i]);
    }
    EXPECT_EQ(2, r->m_LayerMode);
    EXPECT_EQ(254, r->m_LinkCodes[0]);
    EXPECT_EQ(254, r->m_LinkCodes[31]);
    EXPECT_EQ(1023u, r->m_LimitMask);
    EXPECT_EQ(3600, r->m_Limits[9]);
    EXPECT_EQ(0x200013u, r->m_Flags);
    EXPECT_EQ(0x10000000u, r->m_OtherFlags);
    EXPECT_EQ(-1, r->m_SignedValue);
    EXPECT_EQ(31, r->m_Value31);
    EXPECT_EQ(0, r->m_PairTable.m_Count);
    EXPECT_EQ(96, r->m_PairTable.m_Entries[99].m_Kind);
    EXPECT_EQ(1, r->m_PairTable.m_Entries[0].m_Value3);
    EXPECT_EQ(0xFF, r->m_PairTable.m_Entries[0].m_Bytes2.m_Bytes[33]);
    EXPECT_EQ(1, r->m_AddressPairs.m_Count);
    EXPECT_TRUE(r->m_AddressPairs.m_Entries[9].m_Address1.IsEmpty());
    EXPECT_EQ(1, r->m_ParamBlock.m_First);
    EXPECT_EQ(4, r->m_ParamBlock.m_Data[0]);
    EXPECT_EQ(1, r->m_ParamBlock.m_Data[4]);
    EXPECT_EQ(100, r->m_ParamBlock.m_Data[8]);
    EXPECT_EQ(0, r->m_ParamBlock.m_Data[12]);
    EXPECT_EQ(7, r->m_FilterSets.m_Kind);
    EXPECT_EQ(60, r->m_FilterSets.m_Period);
    ASSERT_EQ(8, r->m_FilterSets.m_Intervals.GetSize());
    EXPECT_EQ(600u, r->m_FilterSets.m_Intervals[6]);
    EXPECT_EQ(0xFFFFFFFFu, r->m_FilterSets.m_Intervals[7]);
    EXPECT_EQ(CZuFilterSets::kAbsent, r->m_FilterSets.m_Selectors[9]);
    for (int k = 0; k < kZuLinkTableSize; ++k) {
        EXPECT_EQ(0, r->m_SsnMaps[k].GetSize());
        EXPECT_EQ(3, r->m_LinkFilters.m_Filters[k].m_Enable);
        EXPECT_EQ(CString("@"), r->m_LinkFilters.m_Filters[k].GetText(0));
        EXPECT_FALSE(r->m_LinkFilters.m_Filters[k].IsRestrictive());
    }
    for (int t = 0; t < kIPPortMapCount; ++t)
        EXPECT_EQ(0, r->m_IPPortMaps[t].GetCount());
    EXPECT_TRUE(r->SameAs(CDecodingSettings::GetTemplate()));
}

TEST(SettingsRecordTest, CopiesAreDeepAndSharedEntriesDistinct)
{
    auto a = NewRecord();
    a->m_SsnMaps[kZuSharedLink].SetDefaults(true);
    EXPECT_EQ(0, a->m_SsnMaps[0].GetSize());
    a->m_LinkFilters.m_Filters[kZuSharedLink].SetText(0, "INVITE");
    EXPECT_EQ(CString("@"), a->m_LinkFilters.m_Filters[0].GetText(0));
    a->m_KeyLogFile = "/tmp/keys.log";
    a->m_LayerProtocols.Add("DNS");
    a->m_LayerProtocolMarks.Add(1);
    a->m_FilterSets.m_Intervals.Add(7);
    ZuResetPortMaps(a->m_IPPortMaps, true);
    a->m_LinkFilters.m_Filters[3].m_Cics.Set(12, false);
    auto b = NewRecord();
    b->CopyFrom(*a);
    EXPECT_TRUE(b->SameAs(*a));
    a->m_SsnMaps[kZuSharedLink].RemoveAll();
    a->m_LayerProtocols.RemoveAll();
    a->m_FilterSets.m_Intervals.RemoveAll();
    a->m_IPPortMaps[IPT_UDP].Clear();
    a->m_LinkFilters.m_Filters[3].m_Cics.Set(12, true);
    EXPECT_EQ(18, b->m_SsnMaps[kZuSharedLink].GetSize());
    EXPECT_EQ(7, b->m_LayerProtocols.GetSize());
    EXPECT_EQ(9, b->m_FilterSets.m_Intervals.GetSize());
    EXPECT_EQ(4, b->m_IPPortMaps[IPT_UDP].GetCount());
    EXPECT_FALSE(b->m_LinkFilters.m_Filters[3].m_Cics.Contains(12));
    EXPECT_FALSE(b->SameAs(*a));
}

TEST(SettingsRecordTest, LinkClasses)
{
    auto r = NewRecord();
    const int32_t codesA[][2] = {{4, 0}, {7, 1}, {9, 2}, {10, 3}, {17, 4}, {254, 5}, {8, 5}};
    for (const auto& c : codesA) {
        r->m_LinkCodes[5] = c[0];
        EXPECT_EQ(c[1], r->GetLinkClassA(5)) << c[0];
    }
    const int32_t codesB[][2] = {{8, 0},  {15, 1}, {30, 2}, {41, 3}, {34, 4},
                                 {16, 5}, {29, 6}, {18, 7}, {25, 8}, {4, 9}};
    for (const auto& c : codesB) {
        r->m_LinkCodes[31] = c[0];
        EXPECT_EQ(c[1], r->GetLinkClassB(31)) << c[0];
    }
    r->m_Values[0] = 11;
    r->m_Values[1] = 22;
    EXPECT_EQ(22, r->GetLinkClassA(kZuSharedLink));
    EXPECT_EQ(11, r->GetLinkClassB(kZuSharedLink));
}

TEST(SettingsRecordTest, CicSet)
{
    CicSet s;
    for (int32_t n : {0, 1, 5000, 16383})
        EXPECT_TRUE(s.Contains(n));
    s.Set(10, false);
    EXPECT_FALSE(s.Contains(10));
    EXPECT_TRUE(s.Contains(9));
    EXPECT_TRUE(s.Contains(11));
    s.Set(11, false);
    EXPECT_EQ(2, s.m_Boundaries.GetSize()) << "the neighbouring boundary moves";
    EXPECT_FALSE(s.Contains(11));
    s.Set(10, true);
    s.Set(11, true);
    EXPECT_EQ(0, s.m_Boundaries.GetSize()) << "an empty pair goes";
    s.Set(11, true);
    EXPECT_EQ(0, s.m_Boundaries.GetSize());
    CicSet none;
    none.m_Polarity = 0;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.Contains(3));
    none.Set(3, true);
    EXPECT_TRUE(none.Contains(3));
    EXPECT_FALSE(none.Contains(4));
    EXPECT_FALSE(none.IsEmpty());
}

TEST(SettingsRecordTest, LinkFilterRestrictiveAndMessages)
{
    struct Case
    {
        const char* what;
        void (*change)(LinkFilter&);
    } changes[] = {
        {"category", [](LinkFilter& f) { f.m_Category = 0xF7; }},
        {"text 1", [](LinkFilter& f) { f.SetText(0, "INVITE"); }},
        {"text 2", [](LinkFilter& f) { f.SetText(1, "x"); }},
        {"16-bit value", [](LinkFilter& f) { f.m_Value16 = 3; }},
        {"16 bytes", [](LinkFilter& f) { f.m_Bytes16[15] = 0; }},
        {"number 1", [](LinkFilter& f) { f.m_Number1 = 2; }},
        {"number 4", [](LinkFilter& f) { f.m_Number4 = 0; }},
        {"value 1", [](LinkFilter& f) { f.m_Value1.m_Bytes[0] = 1; }},
        {"value 3", [](LinkFilter& f) { f.m_Value3.m_Bytes[1] = 0; }},
        {"value 10b", [](LinkFilter& f) { f.m_Value10b.m_Bytes[0] = 0; }},
    };
    for (const Case& c : changes) {
        LinkFilter f;
        c.change(f);
        EXPECT_TRUE(f.IsRestrictive()) << c.what;
    }
    // Not criteria: the second value set and the category's high bits.
    LinkFilter f;
    f.m_Value2.m_Bytes[0] = 0;
    f.m_Category = 0x0F;
    EXPECT_FALSE(f.IsRestrictive());

    LinkFilterMessage m;
    m.m_Category = 8;
    m.m_Text1 = "INVITE";
    m.m_Text2 = "sip:alice@example.com";
    struct Check
    {
        const char* what;
        void (*set)(LinkFilter&);
        bool passes;
    } checks[] = {
        {"defaults", [](LinkFilter&) {}, true},
        {"disabled", [](LinkFilter& f) { f.m_Enable = 4; }, false},
        {"exact text", [](LinkFilter& f) { f.SetText(0, "INVITE"); }, true},
        {"other text", [](LinkFilter& f) { f.SetText(0, "BYE"); }, false},
        {"regex",
         [](LinkFilter& f) {
             f.SetText(1, "alice@example\\.(com|org)");
             f.m_RegExpTexts = 1;
         },
         true},
        {"regex no match",
         [](LinkFilter& f) {
             f.SetText(1, "^bob");
             f.m_RegExpTexts = 1;
         },
         false},
        {"bad regex",
         [](LinkFilter& f) {
             f.SetText(1, "(a");
             f.m_RegExpTexts = 1;
         },
         false},
        {"unbounded regex",
         [](LinkFilter& f) {
             f.SetText(1, "(a+)+b");
             f.m_RegExpTexts = 1;
         },
         false},
        {"category refused", [](LinkFilter& f) { f.m_Category = 0xFE; }, false},
        {"category admitted", [](LinkFilter& f) { f.m_Category = 0xF1; }, true},
        {"number", [](LinkFilter& f) { f.m_Number1 = 4; }, false},
    };
    for (const Check& c : checks) {
        LinkFilter filter;
        c.set(filter);
        EXPECT_EQ(c.passes, ZuPassesLinkFilter(filter, m, 0)) << c.what;
    }
}
