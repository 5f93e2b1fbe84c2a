// Grammars with prohibited entries, the grammar constraint and its cache, tokens with grammar
// and the grammar context.
#include "TextTestUtil.h"

#include <gtest/gtest.h>

using namespace txttest;

namespace {

CZuCharString CS(const char* s)
{
    return CZuCharString(s);
}

// Letters and digits of the test grammars.
struct CRules
{
    CZuTextTypeStr alpha{8, FALSE};
    CZuTextTypeStr digits{8, FALSE};
    std::unique_ptr<CZuTextTypeToken> dot = Token({"."});
    CRules()
    {
        alpha.AddCharRange('a', 'z');
        alpha.AddCharRange('A', 'Z');
        alpha.GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(1, 64));
        digits.AddCharRange('0', '9');
        alpha.SetAbnfText("= 1*ALPHA");
        digits.SetAbnfText("= *DIGIT");
    }
};

// The value of a character string of a type.
std::unique_ptr<CZuDV> Text(CZuTextType& type, const char* s)
{
    auto v = NewVal(type);
    static_cast<CZuDVCharStr*>(v.get())->SetChars(CS(s));
    return v;
}

TEST(TextGrammar, ProhibitedEntries)
{
    CZuTextGrammar g;
    g.AddProhibitedValue(CS("abc"), 0);
    EXPECT_EQ(g.IsAllowed(CS("ABC"), 0, -1), 0);
    EXPECT_EQ(g.IsAllowed(CS("xABCx"), 1, 4), 0);
    EXPECT_EQ(g.IsAllowed(CS("ABCD"), 0, -1), 1);
    CZuTextGrammar cs;
    cs.AddProhibitedValue(CS("abc"), 1);
    EXPECT_EQ(cs.IsAllowed(CS("ABC"), 0, -1), 1);
    EXPECT_EQ(cs.IsAllowed(CS("abc"), 0, -1), 0);
    CZuTextGrammar affix;
    affix.AddProhibitedAffix(CS("toolongprefix"), 1, 1);
    affix.AddProhibitedAffix(CS("-"), 0, 1);
    EXPECT_EQ(affix.IsAllowed(CS("abc"), 0, -1), 1);
    EXPECT_EQ(affix.IsAllowed(CS("abc-"), 0, -1), 0);
    EXPECT_EQ(affix.IsAllowed(CS("-abc"), 0, -1), 1);
}

TEST(TextGrammar, GrammarItselfNeverDecodesOrEncodes)
{
    CZuTextGrammar g;
    auto r = DecodeDirect(g, nullptr, "x", 0, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.trace.current.nCode, 62005);
    EXPECT_EQ(r.trace.current.nPos, 1);
    CRules rules;
    g.AddElem(CZuIdentified(), &rules.alpha, 0, ZU_TXT_ELEM_LEADING, 0);
    EXPECT_EQ(g.GetElemCount(), 0);
    g.AddLeadingElem(&rules.alpha, 0);
    EXPECT_EQ(g.GetElemCount(), 1);
}

struct CCheckCase
{
    const char* text;
    int expected;
};

TEST(TextGrammarConstraint, CheckTable)
{
    CRules rules;
    CZuDCCharStrWithGrammar dc;
    EXPECT_TRUE(dc.IsEmpty());
    auto empty = Text(rules.alpha, "");
    EXPECT_TRUE(dc.Check(empty.get(), 0));
    // token "." [digits] with "x.1" prohibited.
    dc.GetGrammar().AddLeadingElem(&rules.alpha, 0);
    dc.GetGrammar().AddLeadingElem(rules.dot.get(), 0);
    dc.GetGrammar().AddLeadingElem(&rules.digits, 1);
    dc.GetGrammar().AddProhibitedValue(CS("x.1"), 1);
    const CCheckCase cases[] = {{"ab.12", 1}, {"ab.", 1}, {"ab", 0}, {"", 0}, {"ab.1x", 0}, {"x.1", 0}, {"X.1", 1}};
    for (const CCheckCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = Text(rules.alpha, c.text);
        EXPECT_EQ(dc.Check(v.get(), 0) != FALSE, c.expected != 0);
    }
    EXPECT_EQ(dc.GetCacheSize(), sizeof(cases) / sizeof(cases[0]));

    CZuDCCharStrWithGrammar opt;
    opt.GetGrammar().AddLeadingElem(&rules.alpha, 1);
    EXPECT_TRUE(opt.Check(empty.get(), 0));
}

TEST(TextGrammarConstraint, RepeatedCheckIsCachedCodePointsAreNot)
{
    // A rule that counts its decodes.
    class CCounting : public CZuTextTypeStr
    {
    public:
        CCounting() : CZuTextTypeStr(32, FALSE) {}
        BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                        DWORD flags) const override
        {
            ++m_nCalls;
            return CZuTextTypeStr::DecodeText(val, text, pos, trace, base, flags);
        }
        mutable int m_nCalls = 0;
    } rule;
    CZuDCCharStrWithGrammar dc;
    dc.GetGrammar().AddLeadingElem(&rule, 0);
    auto v = Text(rule, "narrow");
    EXPECT_TRUE(dc.Check(v.get(), 0));
    EXPECT_TRUE(dc.Check(v.get(), 0));
    EXPECT_EQ(rule.m_nCalls, 1);
    CZuCharString wide("w");
    wide.AppendChar(0x263A);
    auto w = NewVal(rule);
    static_cast<CZuDVCharStr*>(w.get())->SetChars(wide);
    dc.Check(w.get(), 0);
    dc.Check(w.get(), 0);
    EXPECT_EQ(rule.m_nCalls, 3);
}

TEST(TextGrammarConstraint, CacheStaysBounded)
{
    CRules rules;
    CZuDCCharStrWithGrammar dc;
    dc.GetGrammar().AddLeadingElem(&rules.digits, 0);
    for (int i = 0; i < static_cast<int>(CZuDCGrammar::kCacheLimit) + 10; ++i) {
        auto v = Text(rules.digits, ZuFormat("%d", i));
        dc.Check(v.get(), 0);
    }
    EXPECT_LE(dc.GetCacheSize(), CZuDCGrammar::kCacheLimit);
}

TEST(TextGrammarConstraint, Description)
{
    CRules rules;
    CZuDCCharStrWithGrammar one;
    one.GetGrammar().AddLeadingElem(&rules.alpha, 0);
    CZuFormatted d1;
    one.Describe(d1);
    ASSERT_EQ(d1.GetSubItemCount(), 1);
    EXPECT_STREQ(d1.GetSubItem(0).GetText(), "= 1*ALPHA");
    EXPECT_EQ(d1.GetSubItem(0).GetSubItemCount(), 0);

    CZuDCCharStrWithGrammar two;
    two.GetGrammar().AddLeadingElem(&rules.alpha, 0);
    two.GetGrammar().AddLeadingElem(&rules.digits, 0);
    two.GetGrammar().AddProhibitedAffix(CS("a\\b"), 1, 1);
    two.GetGrammar().AddProhibitedValue(CS("q"), 1);
    CZuFormatted d2;
    two.Describe(d2);
    const CZuFormatted& g = d2.GetSubItem(0);
    EXPECT_STREQ(g.GetText(), "Grammar");
    ASSERT_EQ(g.GetSubItemCount(), 3);
    EXPECT_STREQ(g.GetSubItem(1).GetText(), "= *DIGIT");
    const CZuFormatted& p = g.GetSubItem(2);
    EXPECT_STREQ(p.GetText(), "Prohibited Values");
    ASSERT_EQ(p.GetSubItemCount(), 2);
    EXPECT_STREQ(p.GetSubItem(1).GetText(), "Prohibited value: q");
    EXPECT_EQ(CString(p.GetSubItem(0).GetText()).Find("Prohibited prefix: "), 0);
}

TEST(TextTokenWithGrammar, DecodesTheGrammarAndRefusesProhibitedValues)
{
    CRules rules;
    CZuTextTypeTokenWithGrammar tok(8, FALSE);
    CZuTextGrammar& g = tok.GetBuildGrammar();
    g.AddLeadingElem(&rules.alpha, 0);
    g.AddLeadingElem(rules.dot.get(), 1);
    g.AddLeadingElem(&rules.digits, 1);
    g.AddProhibitedValue(CS("bad"), 0);
    auto v = NewVal(tok);
    auto r = DecodeDirect(tok, v.get(), "abc.12 rest");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 6);
    EXPECT_EQ(Chars(v.get()), "abc.12");
    EXPECT_EQ(Encode(tok, v.get()), "abc.12");
    auto bad = DecodeDirect(tok, v.get(), "BAD;");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.trace.current.nCode, 62008);
    EXPECT_EQ(bad.trace.current.nPos, 3);
}

TEST(TextTokenWithGrammar, GenerationFallsBackToDefaultsOnTheFifthAttempt)
{
    // The grammar is one token whose random choice is always prohibited ("x"), whose default is
    // allowed ("y").
    auto choice = std::make_unique<CZuTextTypeToken>(8, TRUE);
    choice->AddLiteral(nullptr, CS("x"), FALSE);
    choice->AddLiteral(nullptr, CS("y"), TRUE);
    class CRandomX : public CZuTextTypeToken
    {
    public:
        CRandomX() : CZuTextTypeToken(8, TRUE)
        {
            AddLiteral(nullptr, CZuCharString("x"), FALSE);
            AddLiteral(nullptr, CZuCharString("y"), TRUE);
        }
        std::unique_ptr<CZuDV> CreateDV(DWORD cf, CZuDV* parent, int32_t idx) const override
        {
            std::unique_ptr<CZuDV> v = CZuTextTypeToken::CreateDV(cf & ~ZU_DV_RANDOM, parent, idx);
            if (cf & ZU_DV_RANDOM) {
                ++m_nRandom;
                static_cast<CZuDVCharStr*>(v.get())->SetChars(CZuCharString("x"));
            }
            return v;
        }
        mutable int m_nRandom = 0;
    } rx;
    CZuTextTypeTokenWithGrammar tok(8, TRUE);
    tok.GetBuildGrammar().AddLeadingElem(&rx, 0);
    tok.GetBuildGrammar().AddProhibitedValue(CS("x"), 1);
    auto v = NewVal(tok, ZU_DV_SAMPLE | ZU_DV_RANDOM);
    EXPECT_EQ(Chars(v.get()), "y");
    EXPECT_EQ(rx.m_nRandom, 4);
    // Without random mode the defaults are prohibited: 62009.
    CZuTextTypeTokenWithGrammar strict(8, TRUE);
    strict.GetBuildGrammar().AddLeadingElem(choice.get(), 0);
    strict.GetBuildGrammar().AddProhibitedValue(CS("y"), 1);
    try {
        NewVal(strict, ZU_DV_SAMPLE);
        FAIL();
    } catch (CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62009);
    }
}

TEST(TextTokenWithGrammar, CopiesKeepTheirOwnGrammarSets)
{
    CRules rules;
    CZuTextTypeTokenWithGrammar tok(8, FALSE);
    tok.GetBuildGrammar().AddLeadingElem(&rules.alpha, 0);
    tok.SetDefaultText(CS("dflt"));
    std::unique_ptr<CZuTextType> copy(tok.CloneText(FALSE));
    auto* c = dynamic_cast<CZuTextTypeTokenWithGrammar*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(&c->GetGrammar(), &tok.GetGrammar());
    EXPECT_EQ(c->GetGrammar().GetElemCount(), 1);
    EXPECT_EQ(Chars(NewVal(*c, ZU_DV_SAMPLE).get()), "dflt");
    EXPECT_EQ(c->AsDTD()->GetCount(), 1);
}

TEST(TextRuleTable, AddAndFindIgnoringCase)
{
    CRules rules;
    CZuTextRuleTable table(8, 0);
    table.AddRule(CZuIdentified("ALPHA"), &rules.alpha);
    table.AddRule(CZuIdentified("DIGIT"), &rules.digits);
    table.AddRule(CZuIdentified("nothing"), nullptr);
    EXPECT_EQ(table.GetRuleCount(), 2);
    EXPECT_EQ(table.FindRule("alpha"), &rules.alpha);
    EXPECT_EQ(table.FindRuleIndex("Digit"), 1);
    EXPECT_EQ(table.FindRule("missing"), nullptr);
    table.AddRule(CZuIdentified("Alpha"), &rules.digits);
    EXPECT_EQ(table.FindRule("ALPHA"), &rules.digits);
    EXPECT_EQ(table.GetRuleCount(), 3);
    const CZuTextRuleTable::CEntry* entry = nullptr;
    EXPECT_EQ(table.FindRuleEntry("digit", &entry), &rules.digits);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->ident.GetId(), "DIGIT");
    CZuTextRuleTable copy(16, 1);
    copy = table;
    EXPECT_EQ(copy.m_nWidth, 8u);
    EXPECT_EQ(copy.FindRuleIndex("alpha"), 2);
}

} // namespace
