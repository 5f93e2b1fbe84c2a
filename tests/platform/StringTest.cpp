#include "platform/platform.h"

#include <gtest/gtest.h>
#include <locale.h>

TEST(CString, ExtractionClampsLikeTheClassLibrary)
{
    const CString s("abcdef");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Mid(2, 2), "cd");
    EXPECT_EQ(s.Mid(-3, 2), "ab");
    EXPECT_EQ(s.Mid(10), "");
    EXPECT_EQ(s.Left(100), "abcdef");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(-1), "");
}

TEST(CString, SearchingAndReplacing)
{
    CString s("a,b,,c");
    EXPECT_EQ(s.Find(','), 1);
    EXPECT_EQ(s.Find(',', 2), 3);
    EXPECT_EQ(s.Find("b,"), 2);
    EXPECT_EQ(s.ReverseFind(','), 4);
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.Replace(",", ";;"), 3);
    EXPECT_EQ(s, "a;;b;;;;c");
    int pos = 0;
    std::vector<std::string> tokens;
    for (CString t = s.Tokenize(";", pos); pos != -1; t = s.Tokenize(";", pos))
        tokens.push_back(t.str());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CString, CaseIsAsciiOnlyAndComparisonIsByteWise)
{
    CString s("Ab\xC4z");
    s.MakeUpper();
    EXPECT_EQ(s, "AB\xC4Z");
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("a").Compare("\xE0"), 0); // bytes compare unsigned
    EXPECT_EQ(CString(" \t x \r\n").Trim(), "x");
}

TEST(CString, FormatUsesTheCLocale)
{
    const char* old = setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CString s;
    s.Format("%.2f|%d|%s", 1.5, -3, "x");
    EXPECT_EQ(s, "1.50|-3|x");
    if (old) setlocale(LC_NUMERIC, "C");
    s.Format("%s", std::string(1000, 'y').c_str());
    EXPECT_EQ(s.GetLength(), 1000);
}

TEST(CString, LoadStringFromRegisteredTable)
{
    static const ZuStringResource table[] = {{900001, "hello"}};
    ZuRegisterStringTable(table, 1);
    CString s;
    EXPECT_TRUE(s.LoadString(900001));
    EXPECT_EQ(s, "hello");
    EXPECT_FALSE(s.LoadString(900002));
}

TEST(Rand, MatchesTheClassicGenerator)
{
    ZuSRand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(ZuRand(), e);
}

class CTestThing : public CObject
{
    DECLARE_DYNCREATE(CTestThing)
};
IMPLEMENT_DYNCREATE(CTestThing, CObject)

TEST(CObject, RunTimeClassesByNameAndKind)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName("CTestThing");
    ASSERT_EQ(cls, RUNTIME_CLASS(CTestThing));
    std::unique_ptr<CObject> o(cls->CreateObject());
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(CArchiveException().IsKindOf(RUNTIME_CLASS(CFileException)));
}

TEST(Exceptions, CloneAndThrowKeepTheDynamicType)
{
    const CException& e = CArchiveException(CArchiveException::badSchema, "f.qdl");
    std::unique_ptr<CException> copy(e.Clone());
    try {
        copy->Throw();
    } catch (const CArchiveException& a) {
        EXPECT_EQ(a.m_cause, CArchiveException::badSchema);
        EXPECT_EQ(a.m_strFileName, "f.qdl");
        return;
    }
    FAIL();
}
