#include "PathTestTypes.h"
#include "datatypes/paths/TypePaths.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

class PathSearch : public ::testing::Test
{
protected:
    PathTestTypes t;
    std::unique_ptr<CZuDV> root{t.NewRoot()};
    CZuDVStruct* Root() { return static_cast<CZuDVStruct*>(root.get()); }
    CZuDVRef Writable() { return CZuDVRef(root.get(), 0); }
    CZuDVRef ReadOnly() { return CZuDVRef(root.get(), 1); }
    std::vector<CZuDV*> FindAll(CZuDVRef r, const CZuValPath& p, DWORD flags = 0)
    {
        std::vector<CZuDV*> out;
        r.FindAllByPath(out, p, flags);
        return out;
    }
    CZuDVArray* List() { return static_cast<CZuDVArray*>(Root()->GetSubValAt(1)); }
};

int CountValues(const CZuDV* v)
{
    int n = 1;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (const CZuDV* s = v->GetSubValAt(i)) n += CountValues(s);
    for (int32_t code = -2; code >= -4; --code)
        if (const CZuDV* p = v->GetPseudoSubVal(code)) n += CountValues(p);
    return n;
}

TEST_F(PathSearch, ReadOnlySearchNeverChangesTheTree)
{
    Writable().FindByPath(CZuValPath("list", "1", "c"));
    const int before = CountValues(root.get());
    const char* paths[][3] = {{"a", "c", nullptr},
                              {"list", "7", "c"},
                              {"opt", nullptr, nullptr},
                              {"u", "y", "c"},
                              {"[raw data]", nullptr, nullptr},
                              {"list", ".*", "d"},
                              {"nums", "0", nullptr},
                              {"extensions_", nullptr, nullptr},
                              {"trailing_stray_data_", nullptr, nullptr}};
    for (const auto& p : paths)
        FindAll(ReadOnly(), CZuValPath(p[0], p[1], p[2]));
    EXPECT_EQ(CountValues(root.get()), before);
    EXPECT_EQ(List()->GetSize(), 2);
}

TEST_F(PathSearch, WritableSearchCreatesWhatThePathNames)
{
    CZuDV* c = Writable().FindByPath(CZuValPath("a", "c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetParent(), Root()->GetSubValAt(0));
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("a", "c")), c);
    // A member that looks like a pattern is a plain name.
    CZuDV* inap = Writable().FindByPath(CZuValPath("INAP-CS1+"));
    ASSERT_NE(inap, nullptr);
    EXPECT_EQ(inap->GetIdxInParent(), 6);
}

TEST_F(PathSearch, WritableIndexGrowsTheArray)
{
    Writable().FindByPath(CZuValPath("list", "1"));
    ASSERT_EQ(List()->GetSize(), 2);
    CZuDV* e = Writable().FindByPath(CZuValPath("list", "5"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(List()->GetSize(), 6);
    EXPECT_EQ(e->GetIdxInParent(), 5);
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("list", "6")), nullptr);
}

TEST_F(PathSearch, LargestWritableIndexIsABadIndexOrTooBig)
{
    CZuDVRef list = Writable().GetSubValByName("list");
    try {
        list.GetSubValByIdx(INT32_MAX);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_BADINDEX);
    }
    EXPECT_THROW(list.GetSubValByIdx(INT32_MAX - 1), CZuExceptionDV); // the size error
    EXPECT_EQ(List()->GetSize(), 0);
    for (const char* index : {"2147483647", "2147483646", "99999999999"}) {
        try {
            EXPECT_EQ(Writable().FindByPath(CZuValPath("list", index)), nullptr) << index;
        } catch (const COleException& e) {
            EXPECT_EQ(e.m_sc, DISP_E_BADINDEX) << index;
        } catch (const CZuExceptionDV& e) {
            EXPECT_EQ(e.GetCode(), ZU_ERR_TOO_BIG_SIZE) << index;
        }
    }
    EXPECT_EQ(List()->GetSize(), 0);
}

TEST_F(PathSearch, ParentStep)
{
    EXPECT_TRUE(FindAll(ReadOnly(), CZuValPath("..")).empty());
    CZuDV* c = Writable().FindByPath(CZuValPath("a", "c"));
    EXPECT_EQ(CZuDVRef(c, 1).FindByPath(CZuValPath("..", "..")), root.get());
}

TEST_F(PathSearch, RawDataSpellingsReachTheSameValueCreatedOnce)
{
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("raw_data_")), nullptr);
    CZuDV* raw = Writable().FindByPath(CZuValPath("raw_data_"));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->GetIdxInParent(), ZU_IDX_RAW_DATA);
    EXPECT_TRUE(raw->GetFlags() & ZU_DV_DEFINED);
    EXPECT_EQ(Writable().FindByPath(CZuValPath("[raw data]")), raw);
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("[raw data]")), raw);
    CZuDV* stray = Writable().FindByPath(CZuValPath("[trailing stray data]"));
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->GetIdxInParent(), ZU_IDX_STRAY);
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("trailing_stray_data_")), stray);
}

TEST_F(PathSearch, AbsentConditionalMemberRaisesOrYieldsNothing)
{
    auto message = [&]() -> std::string {
        try {
            Writable().FindByPath(CZuValPath("cond"));
        } catch (const CZuExceptionDV& e) {
            EXPECT_EQ(e.GetCode(), 61232);
            return e.GetPlainMessage().str();
        }
        return "no error";
    };
    EXPECT_EQ(message(), "conditional member \"cond\" is absent due to the value of the controlling member \"kind\" "
                         "(optional member \"kind\" is absent)");
    static_cast<CZuDVInteger*>(Writable().FindByPath(CZuValPath("kind")))->SetVal(3);
    EXPECT_EQ(message(), "conditional member \"cond\" is absent due to the value of the controlling member \"kind\" "
                         "(value is 3, whereas shall be = 8)");
    EXPECT_TRUE(FindAll(Writable(), CZuValPath("cond"), ZU_FIND_NO_COND_CREATE).empty());
    EXPECT_TRUE(FindAll(Writable(), CZuValPath("^co"), ZU_FIND_NO_COND_CREATE).empty());
}

TEST_F(PathSearch, MatchAllOverStructureYieldsFirstMemberWithResults)
{
    CZuDV* c = Writable().FindByPath(CZuValPath("a", "c"));
    Writable().FindByPath(CZuValPath("list", "0", "c"));
    // Members a and list both have something named c below; only a (the first) is taken.
    const std::vector<CZuDV*> found = FindAll(ReadOnly(), CZuValPath(".*", "c"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], c);
    // A named pattern matches names anywhere unless anchored.
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("^li", "0", "c"))->GetParent()->GetParent(), List());
}

TEST_F(PathSearch, PatternOverArrayElements)
{
    for (int i = 0; i < 3; ++i)
        Writable().FindByPath(CZuValPath("list", ZuFormat("%d", i), "c"));
    EXPECT_EQ(FindAll(ReadOnly(), CZuValPath("list", ".*", "c")).size(), 3u);
    EXPECT_EQ(FindAll(ReadOnly(), CZuValPath("list", "^[12]$", "c")).size(), 2u);
    EXPECT_EQ(FindAll(ReadOnly(), CZuValPath("list", ".*", "c"), ZU_FIND_FIRST).size(), 1u);
    // Exclusion list.
    std::vector<CZuDV*> excluded{ReadOnly().FindByPath(CZuValPath("list", "0", "c"))};
    std::vector<CZuDV*> out;
    ReadOnly().FindAllByPath(out, CZuValPath("list", ".*", "c"), 0, &excluded);
    EXPECT_EQ(out.size(), 2u);
    // A writable match-all finds the existing elements first; with flag 0x20 it appends.
    EXPECT_EQ(FindAll(Writable(), CZuValPath("list", ".*", "c")).size(), 3u);
    EXPECT_EQ(List()->GetSize(), 3);
    const std::vector<CZuDV*> appended = FindAll(Writable(), CZuValPath("list", ".*", "d"), ZU_FIND_APPEND_ALL);
    EXPECT_EQ(List()->GetSize(), 4);
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_EQ(appended[0]->GetParent()->GetIdxInParent(), 3);
}

TEST_F(PathSearch, WritableMatchAllOnEmptyArrayMakesOneElement)
{
    CZuDV* e = Writable().FindByPath(CZuValPath("nums", ".*"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<CZuDVArray*>(Root()->GetSubValAt(7))->GetSize(), 1);
}

TEST_F(PathSearch, UnionAlternatives)
{
    CZuDVUnion* u = static_cast<CZuDVUnion*>(Writable().FindByPath(CZuValPath("u")));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->GetChosen(), 0);
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("u", "y", "c")), nullptr);
    CZuDV* c = Writable().FindByPath(CZuValPath("u", "y", "c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(u->GetChosen(), 1);
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("u", ".*", "c")), c);
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("u", "x")), nullptr);
}

TEST_F(PathSearch, AnyValuesAreLookedThrough)
{
    CZuDV* n = Writable().FindByPath(CZuValPath("anything", "integer"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetDTD()->GetKindName(), CString("integer"));
    // ".*" names no alternative, but it matches the empty name: the step is skipped.
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("anything", ".*")), Root()->GetSubValAt(8));
    EXPECT_EQ(ReadOnly().FindByPath(CZuValPath("anything", "integer")), n);
    EXPECT_EQ(CZuDVRef(root.get(), 1).GetSubValByName("anything").GetSubValByName(".*").GetVal(), n);
}

TEST_F(PathSearch, MatchAllAlsoMatchesTheEmptyName)
{
    CZuDV* c = Writable().FindByPath(CZuValPath("a", "c"));
    CZuDV* any = Writable().FindByPath(CZuValPath("anything"));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(any, nullptr);
    struct Case
    {
        const char* steps[3];
        CZuDV* expected;
    };
    const Case cases[] = {
        {{"a", "c", ".*"}, c},              // on a leaf the step is skipped
        {{"a", ".*", "c"}, c},              // no member of a has a c below: the level is skipped
        {{"anything", ".*", nullptr}, any}, // an any value without content
        {{"a", "c", ".+"}, nullptr},        // ".+" never matches the empty name
        {{"a", ".+", "c"}, nullptr},
        {{"a", "c", "x*"}, c}, // a pattern that matches the empty name, as before
    };
    for (const Case& k : cases) {
        const CZuValPath path(k.steps[0], k.steps[1], k.steps[2]);
        EXPECT_EQ(ReadOnly().FindByPath(path), k.expected) << path.ToStr().str();
    }
    // Writable searches skip the level too, and create nothing for it.
    EXPECT_EQ(Writable().FindByPath(CZuValPath("a", "c", ".*")), c);
}

TEST_F(PathSearch, UnknownNamesYieldNothing)
{
    EXPECT_TRUE(FindAll(Writable(), CZuValPath("nosuch")).empty());
    EXPECT_TRUE(FindAll(Writable(), CZuValPath("a", "nosuch"), ZU_FIND_NO_EXTRA_NAMES).empty());
}

TEST_F(PathSearch, ReferenceAccessErrors)
{
    CZuDVRef list = Writable().GetSubValByName("list");
    EXPECT_THROW(CZuDVRef(list.GetVal(), 1).GetSubValByIdx(0), COleException);
    EXPECT_THROW(list.GetSubValByIdx(-1), COleException);
    EXPECT_NO_THROW(list.GetSubValByIdx(1));
    EXPECT_EQ(List()->GetSize(), 2);
    EXPECT_THROW(Writable().GetSubValByName("nosuch"), COleException);
    EXPECT_THROW(Writable().GetRefByPath(CZuValPath("nosuch")), COleException);
    EXPECT_EQ(ReadOnly().GetSubValByName("opt").GetVal(), nullptr);
}

TEST_F(PathSearch, MemberIndexCache)
{
    CZuValPath p("a", "c");
    CZuDV* c = Writable().FindByPath(p, ZU_FIND_CACHE_IDXS);
    EXPECT_TRUE(p.AreMbrIdxsMade());
    std::unique_ptr<CZuDV> other(t.NewRoot());
    CZuDV* c2 = CZuDVRef(other.get(), 0).FindByPath(p, ZU_FIND_CACHE_IDXS);
    ASSERT_NE(c2, nullptr);
    EXPECT_NE(c2, c);
    EXPECT_EQ(c2->GetIdxInParent(), 0);
}

TEST_F(PathSearch, AbsolutePath)
{
    CZuDV* c = Writable().FindByPath(CZuValPath("list", "2", "c"));
    CZuValPath abs;
    CZuDVRef(c, 1).GetAbsPath(abs);
    EXPECT_STREQ(abs.ToStr(), "list[2].c");
    CZuDV* raw = Writable().FindByPath(CZuValPath("a", "raw_data_"));
    CZuDVRef(raw, 1).GetAbsPath(abs);
    EXPECT_STREQ(abs.ToStr(), "a.[raw data]");
    CZuDVRef(root.get(), 1).GetAbsPath(abs);
    EXPECT_EQ(abs.GetSize(), 0);
    CZuDV* n = Writable().FindByPath(CZuValPath("anything", "integer"));
    CZuDVRef(n, 1).GetAbsPath(abs);
    EXPECT_STREQ(abs.ToStr(), "anything.integer");
    EXPECT_EQ(ReadOnly().FindByPath(abs), n); // the absolute path leads back
}

TEST(TypePaths, AlternativesAndOpenStops)
{
    PathTestTypes t;
    const CZuDTDAny* any = &t.any;
    EXPECT_EQ(ZuFindAltIdx(any, "INTEGER"), 0);
    EXPECT_EQ(ZuFindAltIdx(any, "^(real|boolean)$"), 1);
    std::unique_ptr<CZuDV> v(t.any.CreateDV(0, nullptr, -1));
    auto* a = static_cast<CZuDVAny*>(v.get());
    CZuDVRef(v.get(), 0).FindByPath(CZuValPath("boolean"));
    EXPECT_EQ(ZuFindAltIdx(any, "^(real|boolean)$", a), 2);
    EXPECT_EQ(ZuFindMbrIdx(&t.inner, "^[cd]$"), 0);
    std::unique_ptr<CZuDV> in(t.inner.CreateDV(0, nullptr, -1));
    CZuDVRef(in.get(), 0).FindByPath(CZuValPath("d"));
    EXPECT_EQ(ZuFindMbrIdx(&t.inner, "^[cd]$", in.get()), 1);
    EXPECT_EQ(ZuFindMbrIdx(&t.inner, "c", in.get()), 0); // a plain name counts absent members too
    int32_t stopped = 0;
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("anything", "nosuch", "x"), ZU_TYPEPATH_STOP_AT_OPEN, &stopped),
              &t.any);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("a"), ZU_TYPEPATH_STOP_AT_OPEN, &stopped), &t.inner);
    EXPECT_EQ(stopped, 0);
}

TEST(TypePaths, ResolvesTypes)
{
    PathTestTypes t;
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("list", "3", "c"), 0), &t.i32);
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("list", ".*"), 0), &t.inner);
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("u", "y"), 0), &t.inner);
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("^l"), 0), &t.arr);
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("^(zz)?$", "a"), 0), &t.inner); // empty-matching pattern skipped
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("raw_data_"), 0), t.root.GetDefaultPlaceHolder());
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("anything", "integer"), 0), CZuDTDInteger::Default());
    EXPECT_THROW(ZuGetSubDTDByPath(&t.root, CZuValPath("kind", "x"), 0), COleException);
    EXPECT_EQ(ZuGetSubDTDByPath(&t.root, CZuValPath("kind", "x"), ZU_TYPEPATH_NULL_ON_FAIL), nullptr);
    try {
        ZuGetSubDTDByPath(&t.root, CZuValPath("nosuch"), 0);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
    }
    try {
        ZuGetSubDTDByPath(&t.root, CZuValPath("kind", "x"), 0);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
}

} // namespace

// A pattern that matches every member and the empty name makes the search branch at every level;
// a long path of them still answers at once, read-only and writable.
TEST(PathSearchCost, BranchingPatternsAreBounded)
{
    PathTestTypes t;
    CZuValPath path;
    for (int i = 0; i < 24; ++i)
        path.AddStep("x|");
    path.AddStep("nosuch");
    const auto start = std::chrono::steady_clock::now();
    CZuTraceTail trace;
    for (int32_t ro : {1, 0}) {
        std::unique_ptr<CZuDV> root(t.NewRoot());
        std::vector<CZuDV*> found;
        CZuDVRef(root.get(), ro).FindAllByPath(found, path, ZU_FIND_NO_COND_CREATE);
        EXPECT_TRUE(found.empty());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    trace.Reset();
    // Ordinary searches are far from the limit.
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuDV* c = CZuDVRef(root.get(), 0).FindByPath(CZuValPath("list", "3", "c"));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(CZuDVRef(root.get(), 1).FindByPath(CZuValPath("x|", "x|", "c")),
              nullptr); // the steps match the empty name
    EXPECT_EQ(CZuDVRef(root.get(), 1).FindByPath(CZuValPath(".*", "3", "c")), c);
    if (trace.IsAvailable()) {
        EXPECT_TRUE(trace.MessagesWith("value path search stopped").empty());
    }
}

// A search that stops at its step budget says so in the trace, once per search, read-only and
// writable.
TEST(PathSearchCost, AStepBudgetReachedIsTraced)
{
    CZuTraceTail trace;
    if (!trace.IsAvailable()) GTEST_SKIP() << "tracing is off";
    PathTestTypes t;
    CZuValPath path;
    for (int i = 0; i < 24; ++i)
        path.AddStep(".*");
    path.AddStep("nosuch");
    for (int32_t ro : {1, 0}) {
        std::unique_ptr<CZuDV> root(t.NewRoot());
        // Lists of present elements: every step of ".*" may stay on a level or go down one.
        for (const char* list : {"nums", "list"}) {
            CZuDVRef arr = CZuDVRef(root.get(), 0).GetSubValByName(list);
            for (int32_t i = 0; i < 4000; ++i)
                arr.GetSubValByIdx(i);
        }
        std::vector<CZuDV*> found;
        CZuDVRef(root.get(), ro).FindAllByPath(found, path, ZU_FIND_NO_COND_CREATE);
    }
    const auto lines = trace.MessagesWith("value path search stopped at its limit");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("of 1000000 steps"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("of 200000 steps"), std::string::npos) << lines[1];
    EXPECT_NE(lines[0].find("nosuch"), std::string::npos) << lines[0];
}
