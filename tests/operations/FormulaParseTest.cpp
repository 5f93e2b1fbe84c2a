#include "FormulaTestSupport.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/text/HexText.h"
#include "platform/Exceptions.h"
#include "platform/HResult.h"

#include <gtest/gtest.h>

using namespace formulatest;

namespace {

class FormulaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        v.Set("a", CFormulaValue(int64_t{10}));
        v.Set("b", CFormulaValue(int64_t{4}));
        v.Set("c", CFormulaValue(int64_t{3}));
        v.Set("x", CFormulaValue(int64_t{5}));
        v.Set("y", CFormulaValue(int64_t{7}));
        v.Set("i", CFormulaValue(int64_t{2}));
        v.Set("zero", CFormulaValue(int64_t{0}));
        v.Set("half", CFormulaValue::FromDouble(2.5));
        v.Set("s", CFormulaValue(CString("abcb")));
        v.Set("t", CFormulaValue(CString("b")));
        v.Set("u", CFormulaValue(CString("x")));
        v.Set("w", CFormulaValue(CString("abcdef")));
        v.Set("n", CFormulaValue(int64_t{-1}));
        v.Set("p.x", CFormulaValue(int64_t{1}));
        v.Set("p.q", CFormulaValue(int64_t{2}));
        v.Set("st", CFormulaValue(), 0); // a structured field
    }
    CVars v;
};

struct Case
{
    const char* text;
    const char* result;
};

TEST_F(FormulaTest, Evaluation)
{
    const Case cases[] = {
        // precedence and association
        {"a - b + c", "9"},
        {"a + b - c", "11"},
        {"a / b * c", "7.5"},
        {"a + b <= c", "0"},
        {"1 ? 2 : 3", "2"},
        {"0 ? 2 : 3", "3"},
        {"-x", "-5"},
        {"!x", "0"},
        {"~zero", "1"},
        {"- 5", "-5"},
        {"-2.5", "-2.5"},
        {"1-2", "-1"},
        {"0x10", "16"},
        {"2.", "2"},
        {"(true)", "1"},
        {"FALSE", "0"},
        {"((a)+1)", "11"},
        {"b + ((a))", "14"},
        {"x // comment", "5"},
        {"// only a comment", "<empty>"},
        {"\"a\\41b\"", "aAb"},
        {"\"a\\\"b\"", "a\"b"},
        {"\"ab\\\\\"", "ab\\"},
        // arithmetic and domains
        {"1 / 0", "<empty>"},
        {"Mod(5, 0)", "<empty>"},
        {"Sqr(n)", "<empty>"},
        {"2 ^ n", "0.5"},
        {"0 ^ n", "<empty>"},
        {"Mod(-4.5, 5)", "0.5"},
        {"Mod(7, 3)", "1"},
        {"2 ^ 10", "1024"},
        {"s + 1", "<empty>"},
        {"s + t", "abcbb"},
        {"0.1 + 0.2 == 0.3", "1"},
        {"0.1 + 0.2 > 0.3", "1"},
        // string functions
        {"Find(s, t)", "1"},
        {"Contains(s, t)", "1"},
        {"Find(s, u)", "-1"},
        {"Contains(s, u)", "<empty>"},
        {"Find(s, \"\")", "0"},
        {"Int(2.9999999999)", "3"},
        {"Int(-2.5)", "-3"},
        {"Int(\"-2.5\")", "-2"},
        {"Num(\"0x10\")", "16"},
        {"Num(\".5\")", "0.5"},
        {"Num(\"abc\")", "0"},
        {"Mid(w, 2, 3)", "cde"},
        {"Mid(w, 9)", ""},
        {"Mid(w, 1, n)", "bcdef"},
        {"Left(w, 2)", "ab"},
        {"Right(w, 2)", "ef"},
        {"Left(w, -3)", ""},
        {"mid(w, 1)", "bcdef"},
        {"MID(w,1)", "bcdef"},
        {"Mid (w, 1)", "bcdef"},
        {"Str(half)", "2"},
        {"Str(x, 2)", "5.00"},
        {"Str2(w, 2)", "abcdef"},
        {"Int2HexStr(1, 17)", "<empty>"},
        {"Int2OctetStr(258, 2)", "01 02"},
        {"Str2Octetstr(\"AB\")", "41 42"},
        {"Str2Octetstr(\"AB\", 2)", "41 00 42 00"},
        {"Str2Octetstr(\"AB\", 9)", "<empty>"},
        {"OctetStr2Str(\"41 42 43\")", "ABC"},
        {"OctetStr2Str(\"41 4G\")", "<empty>"},
        {"Len(w)", "6"},
        {"Len(w + s)", "10"},
        {"UCase(w)", "ABCDEF"},
        {"Lower(\"AbC\")", "abc"},
        {"Asc(\"\")", "<empty>"},
        {"Chr(256)", "<empty>"},
        {"Chr(65)", "A"},
        {"Asc(\"a\")", "97"},
        {"xor(5, 3)", "6"},
        {"xor(n, 1)", "-2"},
        {"and(x, 0)", "0"},
        {"or(0, x)", "1"},
        {"Min(x, y)", "5"},
        {"Max(x, y)", "7"},
        {"Min(s, t)", "<empty>"},
        {"Abs(-2.25)", "2.25"},
        {"Exp(0)", "1"},
        {"Cos(0)", "1"},
        {"Matches(w, \"^a.*f$\")", "1"},
        {"Matches(w, \"^b\")", "<empty>"},
        {"Left(w, 3)[1]", "b"},
        {"Left(w, 3)[5]", "<empty>"},
        {"s == \"abcb\"", "1"},
        {"s < t", "1"},
        {"s <> t", "1"},
        {"s # s", "0"},
        {"x != 5", "0"},
        {"x = 5", "1"},
        {"x >= 5", "1"},
        {"s == x", "<empty>"},
        // shortcuts: the second operand is not needed
        {"x | undefinedname", "error: Unknown identifier: undefinedname"},
        {"x | Sqr(n)", "1"},
        {"zero & Sqr(n)", "0"},
        {"zero ? x : y", "7"},
        {"s ? x : y", "7"},
        {"Sqr(n) ? x : y", "7"},
        {"Sqr(n) : y", "7"},
        // fields
        {"p.x + p.q", "3"},
        {"Present(p.x)", "1"},
        {"Present(p.z)", "0"},
        {"s[1]", "b"},
        {"Count(s)", "4"},
        {"RND < 1", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunText(v, c.text), c.result) << c.text;
}

TEST_F(FormulaTest, HexCaseFollowsTextStyle)
{
    ZuSetTextStyle(1);
    ZuLowercaseHexDigits = ZuIsLowercaseTextStyle();
    EXPECT_EQ(RunText(v, "Int2HexStr(255, 4)"), "00ff");
    EXPECT_EQ(RunText(v, "Int2HexStr(n, 2)"), "ff");
    ZuSetTextStyle(0);
    ZuLowercaseHexDigits = ZuIsLowercaseTextStyle();
    EXPECT_EQ(RunText(v, "Int2HexStr(255, 4)"), "00FF");
}

TEST_F(FormulaTest, ParseErrors)
{
    const Case cases[] = {
        {"+5", "error: Empty string before '+'"},
        {"a * -b", "error: Empty string after '*'"},
        {"((a))", "error: Unknown identifier: (a)"},
        {"((a)) + b", "error: Unknown identifier: (a)"},
        {"", "error: Empty string"},
        {"(a", "error: Error in parentheses or quotes:\n(a"},
        {"a]", "error: Error in parentheses or quotes:\na]"},
        {"[1]x]", "error: Error in parentheses or quotes:\n[1]x]"},
        {"a.", "error: Empty (last?) segment in field path."},
        {"a[1", "error: Error in parentheses or quotes:\na[1"},
        {"s[1]z", "error: Unknown identifier: s[1]z"},
        {"s[]", "error: Empty string in []"},
        {"RND()", "error: Unknown identifier: RND()"},
        {"Middle(s)", "error: Unknown identifier: Middle(s)"},
        {"Mid", "error: Mid(): not enough brackets."},
        {"Mid(w)", "error: Mid(): not enough arguments."},
        {"Mid(w, , 1)", "error: Empty string in argument #2 in Mid()"},
        {"Len()", "error: Empty string in argument #1 in Len()"},
        {"Str(x, 2, 3)", "error: Str(): too many arguments."},
        {"Abs(1, 2)", "error: Abs(): too many arguments."},
        {"Only(x)", "error: Only(): applicable only in PDU filter."},
        {"Count(x + y)", "error: Count(): argument must be a field"},
        {"Count(s[1])", "error: Count(): argument must be a field"},
        {"Present(x)", "error: Present(): invalid argument, must be a field."},
        {"Matches(w, t)", "error: Matches(): must be used either as 'field matches \"regexp\"' or "
                          "'matches(field, \"regexp\")'"},
        {"nosuch + 1", "error: Unknown identifier: nosuch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunText(v, c.text), c.result) << c.text;
    const std::string re = RunText(v, "Matches(w, \"(\")");
    EXPECT_EQ(re.rfind("error: Matches(): error in regexp: ", 0), 0u) << re;
}

TEST_F(FormulaTest, TypeCheckMessages)
{
    const Case cases[] = {
        {"x + \"s\"", "error: '+' operation requires same type operands"},
        {"Mid(5, 1)", "error: Mid() function requires string first argument"},
        {"Mid(w, \"1\")", "error: Mid() function requires numeric second argument"},
        {"Mod(w, 1)", "error: Mod() function requires numeric arguments"},
        {"Find(1, w)", "error: Find() function requires string arguments"},
        {"w * 2", "error: '*' operation requires numeric operands"},
        {"Len(5)", "error: Len() function requires string argument"},
        {"Chr(w)", "error: Chr() function requires numeric argument"},
        {"w ? 1 : 2", "error: '?' operation requires numeric first operand"},
        {"Left(w, 1)[w]", "error: string indexing operation '[]' requires numeric index"},
        {"st", "error: Integer or string field expected: st"},
        {"Len(x)", "error: Indexable field expected: Len(x)"},
        {"s[w]", "error: Index should be integer:\n[w]"},
        {"x + 1", "6"},
        {"Len(s)", "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunText(v, c.text, CFormulaNode::FormulaTypeCheck), c.result) << c.text;
    // A structured field is accepted with the any-kind option.
    CFormulaNode f;
    EXPECT_EQ(f.Parse("st", &ParseResolver, &v, 0x30), "");
}

TEST_F(FormulaTest, TreeShapes)
{
    CFormulaNode f;
    v.Set("a.b.0.c", CFormulaValue(int64_t{1}));
    v.Set("a.b.3.c", CFormulaValue(int64_t{42}));
    ASSERT_EQ(f.Parse("a.b[i+1].c", &ParseResolver, &v, 0), "");
    EXPECT_EQ(f.op, 1);
    EXPECT_EQ(f.name, "a");
    ASSERT_EQ(f.names.GetSize(), 3);
    EXPECT_EQ(f.names[0], "b");
    EXPECT_EQ(f.names[1], "0");
    EXPECT_EQ(f.names[2], "c");
    ASSERT_EQ(f.indexPositions.GetSize(), 1);
    EXPECT_EQ(f.indexPositions[0], 1);
    EXPECT_EQ(f.subs.GetSize(), 1);
    EXPECT_EQ(f.EvaluateValue(&EvalResolver, &v).whole, 42);
    EXPECT_EQ(f.slot, 7); // the resolver filled the slot while evaluating

    CFormulaNode g;
    ASSERT_EQ(g.Parse("Len(s)", &ParseResolver, &v, 0), "");
    EXPECT_EQ(g.op, 1);
    EXPECT_EQ(g.index, -2);
    EXPECT_EQ(g.text, "Len(s)");
    ASSERT_EQ(g.Parse("Str(x, 2)", &ParseResolver, &v, 0), "");
    EXPECT_EQ(g.op, 7);
    ASSERT_EQ(g.Parse("c ? x : y", &ParseResolver, &v, 0), "");
    EXPECT_EQ(g.op, 58);
    EXPECT_EQ(g.subs[0].op, 63);
    ASSERT_EQ(g.Parse("Contains(s, t)", &ParseResolver, &v, 0), "");
    EXPECT_EQ(g.op, 12);
    EXPECT_EQ(g.variant, 1);
    ASSERT_EQ(g.Parse("a <= b", &ParseResolver, &v, 0), "");
    EXPECT_EQ(g.op, 60);
    EXPECT_EQ(g.variant, 1);
    EXPECT_TRUE(CFormulaNode(g).subs[0].IsFieldRef());
    ASSERT_EQ(g.Parse("\"abc\"", &ParseResolver, &v, 0), "");
    EXPECT_TRUE(g.IsPlainStringConstant());
    ASSERT_EQ(g.Parse("0x10", &ParseResolver, &v, 0), "");
    EXPECT_FALSE(g.IsPlainConstant());
    ASSERT_EQ(g.Parse("16", &ParseResolver, &v, 0), "");
    EXPECT_TRUE(g.IsPlainConstant());
}

TEST_F(FormulaTest, IndexesSelectorsAndBranches)
{
    v.Set("h", CFormulaValue::FromDouble(2.5));
    CFormulaNode f;
    ASSERT_EQ(f.Parse("s[h + 1]", &ParseResolver, &v, 0), "");
    try {
        f.EvaluateValue(&EvalResolver, &v);
        ADD_FAILURE() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_BADINDEX);
    }
    ASSERT_EQ(f.Parse("s[i - 3]", &ParseResolver, &v, 0), "");
    EXPECT_THROW(f.EvaluateValue(&EvalResolver, &v), COleException);
    // A computed index at the end of the path becomes the element selector.
    ASSERT_EQ(f.Parse("s[i]", &ParseResolver, &v, 0), "");
    EXPECT_EQ(f.names.GetSize(), 0); // the resolver moved the element number into the selector
    EXPECT_EQ(f.EvaluateValue(&EvalResolver, &v).text, "c");
    ASSERT_EQ(f.Parse("p[i - 2]", &ParseResolver, &v, 0), "");
    CArrayEx<CString> path;
    int32_t idx = 99;
    f.ResolveIndexes(&EvalResolver, &v, path, idx);
    ASSERT_EQ(path.GetSize(), 1);
    EXPECT_EQ(path[0], "0");
    EXPECT_EQ(idx, -1);

    CFormulaNode g;
    ASSERT_EQ(g.Parse("c ? x : y", &ParseResolver, &v, 0), "");
    const CFormulaNode* branch = g.SelectBranch(&EvalResolver, &v);
    ASSERT_TRUE(branch);
    EXPECT_EQ(branch->name, "x");
    ASSERT_EQ(g.Parse("zero ? x : y", &ParseResolver, &v, 0), "");
    EXPECT_EQ(g.SelectBranch(&EvalResolver, &v)->name, "y");
    ASSERT_EQ(g.Parse("x + y", &ParseResolver, &v, 0), "");
    EXPECT_EQ(g.SelectBranch(&EvalResolver, &v), nullptr);
}

TEST_F(FormulaTest, ListsThroughFunctions)
{
    CFormulaValue list(CString("alpha"));
    list.Append(CFormulaValue(CString("beta")));
    list.Append(CFormulaValue(CString("gamma")));
    v.Set("l", list);
    EXPECT_EQ(RunText(v, "Find(l, \"a\")"), "0,3,1");
    EXPECT_EQ(RunText(v, "Contains(l, \"mm\")"), "1");
    EXPECT_EQ(RunText(v, "Matches(l, \"^[ab]\")"), "1,1");
    EXPECT_EQ(RunText(v, "Left(l, 2)"), "al,be,ga");
    EXPECT_EQ(RunText(v, "Len(l + \"\")"), "5");
    EXPECT_EQ(RunText(v, "UCase(l)"), "ALPHA,BETA,GAMMA");
    EXPECT_EQ(RunText(v, "Sqr(n) : l"), "alpha,beta,gamma");
}

TEST_F(FormulaTest, ShortcutsLeaveTheSecondOperandUnread)
{
    struct Case
    {
        const char* text;
        const char* result;
        int reads;
    } cases[] = {
        {"x | y", "1", 1},        {"zero | y", "1", 2},  {"zero & y", "0", 1}, {"x & y", "1", 2},
        {"zero ? x : y", "7", 2}, {"c ? x : y", "5", 2}, {"x : y", "5", 1},    {"Sqr(n) : y", "7", 2},
    };
    for (const Case& c : cases) {
        v.reads = 0;
        EXPECT_EQ(RunText(v, c.text), c.result) << c.text;
        EXPECT_EQ(v.reads, c.reads) << c.text;
    }
}

TEST_F(FormulaTest, ChrOfAscGivesEveryByteBack)
{
    for (int b = 0; b < 256; ++b) {
        CString lit;
        lit.Format("Chr(Asc(\"\\%02X\"))", b);
        const CResult r = formulatest::Run(v, lit);
        ASSERT_TRUE(r.error.IsEmpty()) << lit.str();
        ASSERT_TRUE(r.value.IsString()) << lit.str();
        ASSERT_EQ(r.value.text.GetLength(), 1) << lit.str();
        EXPECT_EQ(static_cast<unsigned char>(r.value.text[0]), b);
    }
}

TEST_F(FormulaTest, LongValueListsNeverRecurse)
{
    // A field with very many occurrences: the list is built, filtered, copied and released
    // without recursion.
    CFormulaValue list(CString("x"));
    CFormulaValue* tail = &list;
    for (int i = 0; i < 100000; ++i) {
        tail->next = std::make_unique<CFormulaValue>(CString(i % 2 ? "ab" : "b"));
        tail = tail->next.get();
    }
    v.Set("many", std::move(list));
    const CResult r = formulatest::Run(v, "Contains(many, \"a\")");
    ASSERT_TRUE(r.error.IsEmpty());
    int n = 0;
    for (const CFormulaValue* p = &r.value; p; p = p->next.get())
        ++n;
    EXPECT_EQ(n, 50000);
    CFormulaValue moved;
    moved = formulatest::Run(v, "Sqr(0 - 1) : many").value; // a list moved over
    EXPECT_TRUE(moved.next);
    moved = CFormulaValue(int64_t{1}); // and released again
    EXPECT_FALSE(moved.next);
}

TEST_F(FormulaTest, AbandonedRegexSearchGivesEmpty)
{
    v.Set("evil", CFormulaValue(CString(std::string(40, 'a') + "!")));
    const CResult r = formulatest::Run(v, "Matches(evil, \"(a|a|aa)*(a|aa)*(a*)*b\")");
    EXPECT_EQ(r.error, "");
    // Either the library finds no match or it abandons the search; neither escapes.
    EXPECT_TRUE(r.value.IsEmpty());
}

TEST_F(FormulaTest, DeepNestingIsRefused)
{
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "1+";
    deep += "1";
    const CResult r = formulatest::Run(v, deep.c_str());
    EXPECT_EQ(r.error, "Formula nested too deeply");
    std::string ok;
    for (int i = 0; i < 100; ++i)
        ok += "1+";
    ok += "1";
    EXPECT_EQ(RunText(v, ok.c_str()), "101");
}

TEST(FormulaFactory, EngineFormulasCompileIntoTrees)
{
    ZuInstallFormulaFactory();
    CFormula f;
    CString err;
    ASSERT_TRUE(f.Parse("1 + 2 * 3", &err)) << err.str();
    const CFormulaNode* node = ZuGetFormulaNode(f);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Evaluate(nullptr, nullptr).whole, 7);
    EXPECT_EQ(f.Evaluate(nullptr, nullptr).whole, 7); // through the engine's interface
    EXPECT_TRUE(f.Parse("x + \"s\"", &err));
    EXPECT_FALSE(f.Parse("1 + \"s\"", &err, CFormulaNode::FormulaTypeCheck));
    EXPECT_EQ(err, "'+' operation requires same type operands");
    ASSERT_TRUE(f.Parse("p.q[2]", &err));
    CString name;
    CArrayEx<CString> path;
    int32_t index = 0;
    ASSERT_TRUE(f.GetFieldRef(&name, &path, &index));
    EXPECT_EQ(name, "p");
    ASSERT_EQ(path.GetSize(), 2);
    EXPECT_EQ(index, -1);
    CFormula copy(f);
    ASSERT_TRUE(ZuGetFormulaNode(copy));
    EXPECT_NE(ZuGetFormulaNode(copy), node);
    EXPECT_FALSE(f.Parse("+", &err));
    EXPECT_EQ(err, "Empty string before '+'");
}

} // namespace
