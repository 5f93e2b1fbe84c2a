// Rule tables: copies share types, assignment and appending keep the index, header rules are
// handed on in order; the MIME provider's exports.
#include "MIMEGrammarTestUtil.h"

using namespace mimetest;

namespace {

CZuTextRuleTable SmallTable(std::initializer_list<const char*> names, CZuTextType* type)
{
    CZuTextRuleTable t(8, 0);
    t.m_docRef = CZuDocReference("Doc", "1");
    for (const char* n : names)
        t.AddRule(CZuIdentified(n, t.m_docRef), type);
    return t;
}

} // namespace

TEST(MIMERuleTable, CopySharesTypesAndOutlivesNothing)
{
    CZuTextTypeStr a(8, FALSE);
    CZuTextTypeStr b(8, FALSE);
    CZuTextRuleTable src = SmallTable({"x", "y"}, &a);
    src.AddRule(CZuIdentified("X", src.m_docRef), &b);
    src.m_nFurther = 7;
    {
        CZuTextRuleTable copy(src);
        EXPECT_EQ(copy.GetRuleCount(), 3);
        EXPECT_EQ(copy.FindRule("x"), &b);
        EXPECT_EQ(copy.m_nFurther, 7u);
        EXPECT_STREQ(copy.GetRule(0).ident.GetDocNameText(), "Doc");
    }
    EXPECT_EQ(src.FindRule("y"), &a);
    CZuTextRuleTable assigned(8, 1);
    assigned.AddRule(CZuIdentified("old"), &a);
    assigned.Assign(src);
    EXPECT_EQ(assigned.GetRuleCount(), 3);
    EXPECT_EQ(assigned.FindRule("old"), nullptr);
    EXPECT_EQ(assigned.FindRuleIndex("X"), src.FindRuleIndex("X"));
    EXPECT_EQ(assigned.m_nCaseSensitive, 0u);
}

TEST(MIMERuleTable, AppendRules)
{
    CZuTextTypeStr a(8, FALSE);
    CZuTextTypeStr b(8, FALSE);
    CZuTextRuleTable t = SmallTable({"a1", "a2"}, &a);
    CZuTextRuleTable more = SmallTable({"b1", "a1", "b3"}, &b);
    EXPECT_EQ(t.AppendRules(more, 2), 2);
    EXPECT_EQ(t.GetRuleCount(), 4);
    EXPECT_EQ(t.FindRule("A1"), &b);
    EXPECT_EQ(t.FindRuleIndex("a1"), 3);
    EXPECT_EQ(t.FindRule("b3"), nullptr);
    EXPECT_EQ(t.AppendRules(more, -1), 4);
    EXPECT_EQ(t.GetRuleCount(), 7);
    CZuTextRuleTable empty(8, 0);
    EXPECT_EQ(t.AppendRules(empty, -1), 7);
    EXPECT_EQ(t.GetRuleCount(), 7);
    // Appending a table to itself doubles it.
    EXPECT_EQ(t.AppendRules(t, -1), 7);
    EXPECT_EQ(t.GetRuleCount(), 14);
}

TEST(MIMERuleTable, CopyHeaderRulesTakesHeaderFieldsInOrder)
{
    CZuTextTypeStr plain(8, FALSE);
    CTextIEStruct h1, h2;
    CZuTextRuleTable t(8, 0);
    t.AddRule(CZuIdentified("p"), &plain);
    t.AddRule(CZuIdentified("H1"), &h1);
    t.AddRule(CZuIdentified("q"), &plain);
    t.AddRule(CZuIdentified("H2"), &h2);
    CZuTextRuleTable target(8, 0);
    t.CopyHeaderRules(target);
    ASSERT_EQ(target.GetRuleCount(), 2);
    EXPECT_EQ(target.GetRule(0).pType, &h1);
    EXPECT_EQ(target.GetRule(1).pType, &h2);
}

TEST(MIMEProvider, BuildsTheTables)
{
    CPr_MIME& m = Built();
    ASSERT_NE(m.m_MessageRules, nullptr);
    ASSERT_NE(m.m_HeaderRules, nullptr);
    ASSERT_NE(m.m_BodyType, nullptr);
    EXPECT_EQ(m.m_MessageRules->GetRuleCount(), 71);
    const char* headers[] = {"Content-Length",      "Content-Type", "Content-Transfer-Encoding",
                             "Content-Disposition", "Content-ID",   "Content-Description",
                             "MIME-Version"};
    ASSERT_EQ(m.m_HeaderRules->GetRuleCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m.m_HeaderRules->GetRule(i).ident.GetId(), CString(headers[i]));
    EXPECT_STREQ(m.m_MessageRules->GetRule(0).ident.GetDocNameText(), "RFC 5322 - Internet Message Format");
    EXPECT_STREQ(m.m_HeaderRules->GetRule(0).ident.GetDocNameText(),
                 "RFC 2045 - Multipurpose Internet Mail Extensions (MIME)");
}
