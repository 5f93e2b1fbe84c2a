// Log events, error and print events, the event prefix of saved logs, the display texts of cells,
// definition sources and function signatures, and the small engine services. Time stamps and
// local times are checked against Debian's Python.
#include "EngineTestStack.h"

#include "../support/ExternalTool.h"
#include "engine/run/DisplayTexts.h"
#include "engine/run/EngineRegex.h"
#include "engine/run/EngineServices.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct CRecorder
{
    std::vector<CZuEngine::CEvent> events;
    static void Event(void* data, const CZuEngine::CEvent& ev) { static_cast<CRecorder*>(data)->events.push_back(ev); }
};

class LogEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine.SetProvider(enginetest::Stack().provider);
        m_engine.SetCallbacks(&CRecorder::Event, nullptr, nullptr, &m_rec);
    }
    uint32_t Text(const char* text, int64_t valueA = -1, const CZuScriptPos* pos = nullptr)
    {
        return m_engine.LogEvent(16, pos, CZuFormatted(text), valueA, 0, CString(), CString(), -1, -1, -1, nullptr);
    }
    CZuEngine m_engine;
    CRecorder m_rec;
};

TEST_F(LogEventsTest, APrintWithoutNewlineContinuesTheLineBefore)
{
    const uint32_t first = Text("a", -1);
    const int32_t lines = SetEventCounter(0);
    SetEventCounter(lines);
    EXPECT_EQ(Text("b", 0), first + 1);
    EXPECT_EQ(SetEventCounter(lines), lines);
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_EQ(m_rec.events[1].m_nSeqNo, m_rec.events[0].m_nSeqNo);
    Text("c", -1);
    EXPECT_EQ(m_rec.events[2].m_nSeqNo, m_rec.events[0].m_nSeqNo + 1);
}

TEST_F(LogEventsTest, NewLineRuleByKind)
{
    struct Case
    {
        DWORD kind;
        int64_t a, b;
        bool newLine;
    };
    for (const Case& c : {Case{2, 0, 0, false}, Case{2, 0, 1, true}, Case{4, 5, 0, false}, Case{4, 5, 1, true},
                          Case{16, 0, 0, false}, Case{16, -1, 0, true}, Case{3, 0, 0, true}, Case{12, 0, 0, true}}) {
        CZuEngine::CEvent ev;
        ev.m_nKind = c.kind;
        ev.m_nValue1 = c.a;
        ev.m_nValue2 = c.b;
        EXPECT_EQ(ev.StartsNewLine(), c.newLine) << c.kind << " " << c.a << " " << c.b;
    }
}

TEST_F(LogEventsTest, ShownInstanceFillsEventsWithoutPosition)
{
    CZuEngine::CExecuteArgs a;
    a.event = &CRecorder::Event;
    a.context = &m_rec;
    a.shownInstance = 7;
    a.native = [](CZuEngine* e) {
        e->LogEvent(16, nullptr, CZuFormatted("x"), -1, 0, CString(), CString(), -1, -1, -1, nullptr);
        const CZuScriptPos pos(CZuSDLCellCoords(0, 0, 0), 12);
        e->LogEvent(16, &pos, CZuFormatted("y"), -1, 0, CString(), CString(), -1, -1, -1, nullptr);
    };
    m_engine.SetFlags(CZuEngine::flagNoTrafficFilters | 1);
    EXPECT_EQ(m_engine.Execute(a), 1);
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_EQ(m_rec.events[0].m_pos.nIdx1, 7);
    EXPECT_TRUE(m_rec.events[0].m_pos.coords.IsNull());
    EXPECT_EQ(m_rec.events[1].m_pos.nIdx1, 12);
    // Not a flowchart: no script label.
    EXPECT_TRUE(m_rec.events[0].m_strScript.IsEmpty());
}

TEST_F(LogEventsTest, NestedBasesLabelTheirEvents)
{
    m_engine.SetScriptName("lbl");
    m_engine.SetInstanceBase(3000000);
    Text("a");
    m_engine.SetInstanceBase(999999);
    Text("b");
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_STREQ(m_rec.events[0].m_strScript.GetString(), "lbl(4)");
    EXPECT_STREQ(m_rec.events[1].m_strScript.GetString(), "lbl");
    // Without a source file the label stands as source.
    EXPECT_STREQ(m_rec.events[1].m_strSource.GetString(), "lbl");
}

TEST_F(LogEventsTest, NoCallbackNoEventNoCount)
{
    m_engine.SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    const uint32_t before = CZuEngine::GetEventCount();
    EXPECT_EQ(Text("x"), 0u);
    m_engine.LogErrors(CZuFormatted("bad"), nullptr, 1, 2);
    EXPECT_EQ(CZuEngine::GetEventCount(), before);
}

TEST_F(LogEventsTest, TimeStampsLieBetweenPythonClockReadings)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    enginetest::SetSetting(m_engine, {"Logging", "Timestamps"}, 0);
    Text("plain");
    enginetest::SetSetting(m_engine, {"Logging", "Timestamps"}, 1);
    std::string before, after;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", "import time; print(time.time_ns())"}, "", before), 0);
    Text("stamped");
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", "import time; print(time.time_ns())"}, "", after), 0);
    enginetest::SetSetting(m_engine, {"Logging", "Timestamps"}, 0);
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_EQ(m_rec.events[0].m_nTimeSec, 0xFFFFFFFFu);
    EXPECT_EQ(m_rec.events[0].m_nTimeNsec, 0xFFFFFFFFu);
    const unsigned long long stamp =
        static_cast<unsigned long long>(m_rec.events[1].m_nTimeSec) * 1000000000ull + m_rec.events[1].m_nTimeNsec;
    EXPECT_LE(std::stoull(before), stamp);
    EXPECT_GE(std::stoull(after), stamp);
}

TEST_F(LogEventsTest, ErrorEventTexts)
{
    struct Case
    {
        const char* file;
        const char* message;
        const char* shown;
    };
    for (const Case& c : {Case{"", "word", "Error: word"}, Case{"", "", "Error"},
                          Case{"/x/a.qdl", "bad", "Error (in file \"/x/a.qdl\"): bad"},
                          Case{"/x/a.qdl", "", "Error (in file \"/x/a.qdl\")"}}) {
        m_rec.events.clear();
        ZuReportError(&CRecorder::Event, &m_rec, CZuFormatted(c.message), nullptr, 5, 6, c.file, -1, -1, 9);
        ASSERT_EQ(m_rec.events.size(), 1u);
        const CZuEngine::CEvent& ev = m_rec.events[0];
        EXPECT_STREQ(ev.m_text.GetText().GetString(), c.shown);
        EXPECT_STREQ(ev.m_strText1.GetString(), c.message);
        EXPECT_EQ(ev.m_nKind, 15u);
        EXPECT_EQ(ev.m_nValue1, 5);
        EXPECT_EQ(ev.m_nValue2, 6);
        EXPECT_EQ(ev.m_nValue5, -1);
        EXPECT_EQ(ev.m_pos.nIdx1, 9);
        EXPECT_EQ(ev.m_bWrapLines, 1);
        EXPECT_EQ(ev.m_nTimeSec, 0xFFFFFFFFu);
        EXPECT_TRUE(ev.m_strScript.IsEmpty());
    }
}

TEST_F(LogEventsTest, LogErrorsNamesTheIncludeOfThePosition)
{
    m_engine.GetIncludeNames().Add("/inc/lib.qdl");
    CZuScriptPos pos(CZuSDLCellCoords(0, 1, 1), 2, CZuSDLDefSrc(0));
    const uint32_t before = CZuEngine::GetEventCount();
    m_engine.LogErrors(CZuFormatted("oops"), &pos, 62023, -1);
    EXPECT_EQ(CZuEngine::GetEventCount(), before + 1);
    ASSERT_EQ(m_rec.events.size(), 1u);
    EXPECT_STREQ(m_rec.events[0].m_text.GetText().GetString(), "Error (in file \"/inc/lib.qdl\"): oops");
    EXPECT_EQ(m_rec.events[0].m_bHasPos, 1);
    EXPECT_STREQ(m_engine.GetLastRunError().GetString(), "oops");
    EXPECT_EQ(m_engine.GetLastRunErrorCode(), 62023);
    m_engine.GetIncludeNames().RemoveAll();
}

TEST_F(LogEventsTest, PrintsFollowTheVerbosityAndDelimitSetting)
{
    for (int32_t level : {-1, 3, 4}) {
        m_engine.SetVerbosity(level);
        m_engine.LogPrint(CZuFormatted("p"), nullptr, 0, "");
    }
    EXPECT_TRUE(m_rec.events.empty());
    m_engine.SetVerbosity(0);
    enginetest::SetSetting(m_engine, {"Logging", "Delimit lines"}, 1);
    m_engine.LogPrint(CZuFormatted("p"), nullptr, 1, "w");
    enginetest::SetSetting(m_engine, {"Logging", "Delimit lines"}, 0);
    m_engine.LogPrint(CZuFormatted("q"), nullptr, 0, "");
    m_engine.SetVerbosity(2);
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_EQ(m_rec.events[0].m_nKind, 16u);
    EXPECT_EQ(m_rec.events[0].m_nValue1, -1);
    EXPECT_EQ(m_rec.events[0].m_nValue2, 1);
    EXPECT_STREQ(m_rec.events[0].m_strText1.GetString(), "w");
    EXPECT_EQ(m_rec.events[1].m_nValue1, 0);
    EXPECT_EQ(m_rec.events[1].m_nSeqNo, m_rec.events[0].m_nSeqNo);
}

TEST_F(LogEventsTest, AStopEndsANativeRoutineAtItsNextEvent)
{
    m_engine.SetFlags(1);
    m_engine.RequestStop(false);
    EXPECT_THROW(Text("x"), COleException);
    EXPECT_EQ(m_rec.events.size(), 1u);
    m_engine.SetFlags(0);
}

// Display texts.

TEST(DisplayTexts, ColumnLettersMatchPython)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string expected;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3",
                            {"-c", "print(' '.join(chr(65+n) if n < 26 else chr(64+n//26)+chr(65+n%26) "
                                   "for n in range(100)))"},
                            "", expected),
              0);
    std::string ours;
    for (int32_t n = 0; n < 100; ++n)
        ours += (n ? " " : "") + std::string(ZuColumnLetters(n).GetString());
    EXPECT_EQ(ours + "\n", expected);
    EXPECT_STREQ(ZuColumnLetters(25).GetString(), "Z");
    EXPECT_STREQ(ZuColumnLetters(26).GetString(), "AA");
    EXPECT_STREQ(ZuColumnLetters(52).GetString(), "BA");
}

TEST(DisplayTexts, CellCoordinatesFormatAndParse)
{
    EXPECT_STREQ(CZuSDLCellCoords(0, 2, 4).Format().GetString(), "S1:C-05");
    EXPECT_STREQ(CZuSDLCellCoords().Format().GetString(), "");
    CZuSDLCellCoords c;
    ASSERT_EQ(c.Parse("S2:AA-10"), 1);
    EXPECT_EQ(c, CZuSDLCellCoords(1, 26, 9));
    for (const char* bad : {"S0:A-01", "s1:A-01", "S1:a-01", "S1:A-00", "S1:A-", "S1:DW-01", "S1:A-01x", ""}) {
        CZuSDLCellCoords d(5, 5, 5);
        EXPECT_EQ(d.Parse(bad), 0) << bad;
        EXPECT_EQ(d, CZuSDLCellCoords(5, 5, 5)) << bad;
    }
    EXPECT_EQ(CZuSDLCellCoords(0, 5, 1).Compare(CZuSDLCellCoords(1, 0, 0)), -1);
    EXPECT_EQ(CZuSDLCellCoords(1, 0, 2).Compare(CZuSDLCellCoords(1, 0, 1)), 1);
    EXPECT_EQ(CZuSDLCellCoords(1, 0, 2).Compare(CZuSDLCellCoords(1, 0, 2)), 0);
}

TEST(DisplayTexts, EventPrefixLayout)
{
    CZuEngine::CEvent ev;
    ev.m_nKind = 15;
    ev.m_nSeqNo = 4;
    EXPECT_STREQ(ev.FormatPrefix().GetString(), "");
    ev.m_nKind = 16;
    ev.m_pos = CZuScriptPos(CZuSDLCellCoords(0, 2, 4), 12);
    ev.m_strSource = "main.qdl";
    EXPECT_STREQ(ev.FormatPrefix().GetString(), "00004      [12] [main.qdl]   S1:C-05: ");
    ev.m_pos.nIdx1 = -1;
    ev.m_nSeqNo = -1;
    ev.m_strSource = "";
    EXPECT_STREQ(ev.FormatPrefix().GetString(), "            S1:C-05: ");
}

TEST(DisplayTexts, EventPrefixTimesMatchPythonAcrossDaylightSaving)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const char* saved = std::getenv("TZ");
    const std::string savedTz = saved ? saved : "";
    // Seconds around the changes of 2024 in both zones (nanoseconds whole microseconds).
    const std::vector<uint32_t> instants = {1711846799u, 1711846800u, 1730001599u, 1730001600u,
                                            1710053999u, 1710054000u, 1730613599u, 1730613600u};
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
        setenv("TZ", zone, 1);
        tzset();
        std::string script = "import datetime, zoneinfo\nz = zoneinfo.ZoneInfo('" + std::string(zone) + "')\n";
        script += "for s in [";
        for (uint32_t s : instants)
            script += std::to_string(s) + ",";
        script += "]:\n    print(datetime.datetime.fromtimestamp(s, z).strftime('%H:%M:%S') + '.123456')\n";
        std::string expected;
        ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script}, "", expected), 0);
        std::string ours;
        for (uint32_t s : instants) {
            CZuEngine::CEvent ev;
            ev.m_nKind = 16;
            ev.m_pos = CZuScriptPos(CZuSDLCellCoords(0, 0, 0), 1);
            ev.m_nTimeSec = s;
            ev.m_nTimeNsec = 123456000u;
            const std::string prefix = ev.FormatPrefix().GetString();
            ours += prefix.substr(0, prefix.find(' ')) + "\n";
        }
        EXPECT_EQ(ours, expected) << zone;
    }
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DisplayTexts, DefinitionSources)
{
    CArrayEx<CString> files;
    files.Add("a.qdl");
    CArrayEx<CZuEngine::CTextIncludesGroupCompiled> groups;
    groups.SetSize(2);
    groups[0].m_includes.Add(CZuTextInclude{"defs.txt", "p1.py"});
    groups[1].m_includes.Add(CZuTextInclude{"defs.txt", "p2.py"});
    groups[1].m_includes.Add(CZuTextInclude{"other.txt", "p3.py"});
    EXPECT_STREQ(ZuFormatDefSource(-1, -1, groups, files).GetString(), "This file");
    EXPECT_STREQ(ZuFormatDefSource(0, -1, groups, files).GetString(), "a.qdl");
    EXPECT_STREQ(ZuFormatDefSource(5, -1, groups, files).GetString(), "???");
    EXPECT_STREQ(ZuFormatDefSource(0, 1, groups, files).GetString(), "a.qdl / defs.txt (p2.py)");
    EXPECT_STREQ(ZuFormatDefSource(-1, 2, groups, files).GetString(), "other.txt");
    EXPECT_STREQ(ZuFormatDefSource(-1, 7, groups, files).GetString(), "???");
}

TEST(DisplayTexts, FunctionSignatures)
{
    struct Case
    {
        std::vector<std::pair<const char*, DWORD>> args;
        const char* bracketed;
        const char* plain;
    };
    const DWORD opt = CZuFunRegistry::argOptional, rep = CZuFunRegistry::argRepeatable;
    const std::vector<Case> cases = {
        {{{"a", 0}, {"b", opt}}, "a [, b]", "a, b"},
        {{{"a", opt}}, "[a]", "a"},
        {{{"a", 0}, {"b", opt}, {"c", 0}}, "a, [b], c", "a, b, c"},
        {{{"x", rep}}, "x1 [, x2 [, ...]]", "x1, x2, ..."},
        {{{"k", rep}, {"v", rep}}, "k1, v1 [, k2, v2 [, ...]]", "k1, v1, k2, v2, ..."},
    };
    for (const Case& c : cases) {
        CZuFunRegistry::CRegisteredFun fun(CZuIdentified("f"), nullptr, nullptr, 0, CZuFunRegistry::CRegFunArg());
        for (const auto& [name, type] : c.args)
            fun.AddArg(CZuFunRegistry::CRegFunArg(CZuIdentified(name), type));
        EXPECT_STREQ(ZuFormatFunctionArgs(fun, 0).GetString(), c.bracketed);
        EXPECT_STREQ(ZuFormatFunctionArgs(fun, 0x10).GetString(), c.plain);
    }
}

// Small services.

TEST(EngineServices, VerbosityTests)
{
    const bool above[] = {false, false, true, true, true, true, true, true, false, true, true};
    const bool detailed[] = {false, false, false, true, true, true, true, true, false, false, true};
    for (int32_t level = -1; level <= 9; ++level) {
        EXPECT_EQ(ZuIsVerbosityAboveMinimal(level), above[level + 1]) << level;
        EXPECT_EQ(ZuIsVerbosityDetailed(level), detailed[level + 1]) << level;
    }
}

TEST(EngineServices, HooksAnswerZeroWithoutACurrentEngine)
{
    ASSERT_EQ(CZuEngine::GetCurrent(), nullptr);
    EXPECT_EQ(ZuAreHugeDVsAllowedHook(), 0);
    EXPECT_EQ(ZuIsStepInstanceHook(), 0);
    CZuEngine engine;
    engine.SetProvider(enginetest::Stack().provider);
    CZuEngine::CCurrentScope current(&engine);
    engine.SetSteppingInstance(true);
    EXPECT_EQ(ZuIsStepInstanceHook(), 1);
    enginetest::SetSetting(engine, {"Allow huge size data"}, 1);
    EXPECT_EQ(ZuAreHugeDVsAllowedHook(), 1);
}

TEST(EngineServices, ArgumentsAreStoredLastFirst)
{
    VARIANT args[3];
    for (int i = 0; i < 3; ++i) {
        VariantInit(&args[i]);
        args[i].vt = VT_I4;
        args[i].lVal = 10 + i;
    }
    DISPPARAMS params{args, nullptr, 3, 0};
    UINT argErr = 0;
    EXPECT_EQ(ZuGetArg(&params, 0, &argErr).lVal, 12);
    EXPECT_THROW(ZuGetArg(&params, 3, &argErr), COleException);
    args[1].vt = VT_ERROR;
    args[1].scode = DISP_E_PARAMNOTFOUND;
    EXPECT_THROW(ZuGetArg(&params, 1, &argErr), COleException);
    EXPECT_EQ(argErr, 1u);
    EXPECT_THROW(ZuCheckMaxArgCount(&params, 2, &argErr), COleException);
    EXPECT_EQ(argErr, 3u);
    EXPECT_STREQ(ZuGetStringArg(&params, 2, &argErr).GetString(), "10");
}

TEST(EngineServices, BooleanResultsAndUselessCalls)
{
    VARIANT r;
    VariantInit(&r);
    ZuReturnBool(&r, true, 0, "f");
    EXPECT_EQ(r.vt, VT_BOOL);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    EXPECT_EQ(ZuCheckUselessApiCall(nullptr, 8, "f", FALSE), 0);
    try {
        ZuCheckUselessApiCall(nullptr, 8, "f", TRUE);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_STREQ(ZuGetExceptionText(e).GetString(),
                     "'f' API return value is not stored, and this API has no side effect, so the call is useless");
    }
}

TEST(EngineServices, TreeLookups)
{
    CZuTree<int> root(0);
    auto* a = new CZuTree<int>(1);
    auto* b = new CZuTree<int>(2);
    root.InsertChild(a);
    a->InsertChild(b);
    CArrayEx<const CZuTree<int>*> list;
    EXPECT_EQ(ZuIsNodeOrAncestorIn(list, b), 0);
    list.Add(a);
    EXPECT_EQ(ZuIsNodeOrAncestorIn(list, b), 1);
    list.RemoveAll();
    list.Add(b);
    EXPECT_EQ(ZuIsNodeOrAncestorIn(list, static_cast<const CZuTree<int>*>(a)), 0);

    CArrayEx<CArrayEx<int>> paths;
    paths.SetSize(3);
    paths[0].Add(0);
    paths[1].Add(0);
    paths[1].Add(0);
    paths[2].Add(5);
    CArrayEx<CZuTree<int>*> out;
    EXPECT_EQ(ZuCollectTreeNodes(paths, 2, &root, out), 1);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(ZuCollectTreeNodes(paths, -1, &root, out), 0);
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(TimerQueue, RemoveHandsBackTheInstanceAndLowersTheLevels)
{
    CZuTimerQueue q;
    int a = 0, b = 0;
    // Insert until some node rises above the base level.
    std::vector<CZuTimerQueue::CNode*> nodes;
    nodes.push_back(q.Insert(&a, 10));
    while (q.GetLevels() == 1)
        nodes.push_back(q.Insert(&b, 20 + static_cast<int64_t>(nodes.size())));
    for (size_t i = 1; i < nodes.size(); ++i) {
        void* held = nullptr;
        q.Remove(nodes[i], &held);
        EXPECT_EQ(held, &b);
    }
    // The levels left are those of the remaining node.
    EXPECT_EQ(q.GetLevels(), nodes[0]->nLevels);
    EXPECT_EQ(q.GetCount(), 1);
    EXPECT_TRUE(q.CheckLinks());
    q.Clear();
    EXPECT_EQ(q.GetLevels(), 1);
    EXPECT_EQ(q.GetCount(), 0);
}

} // namespace

namespace {

TEST(EngineRegex, CompilesOrAnswersTheLibraryText)
{
    boost::regex re;
    CString error;
    EXPECT_EQ(ZuCompileRegex("a+b", re, &error), 1);
    EXPECT_TRUE(boost::regex_search("xaab", re));
    EXPECT_EQ(ZuCompileRegex("(", re, &error), 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(ZuCompileRegex(CString(std::string(ZU_MAX_REGEX_PATTERN + 1, 'a').c_str()), re, nullptr), 0);
}

} // namespace

namespace {

TEST(EngineServices, DescriptionUpToASetOfCharacters)
{
    const CZuIdentified ident(CString("id"), CString(), CString("First line.\r\nSecond line"), CZuDocReference());
    EXPECT_STREQ(ZuDescriptionUpTo(ident, "\r\n").GetString(), "First line.");
    EXPECT_STREQ(ZuDescriptionUpTo(ident, ".").GetString(), "First line");
    EXPECT_STREQ(ZuDescriptionUpTo(CZuIdentified("x"), "\r\n").GetString(), "");
}

TEST(EngineServices, RunResultFollowsReferences)
{
    CZuEngine engine;
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    inner.bstrVal = SysAllocString(u"five");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &inner;
    EXPECT_FALSE(engine.HasRunResult());
    engine.SetRunResult(ref);
    EXPECT_TRUE(engine.HasRunResult());
    EXPECT_EQ(engine.GetRunResult().vt, VT_BSTR);
    VariantClear(&inner);
}

TEST(EngineServices, ClockValueReadsTheEngineAndRefusesWrites)
{
    CZuEngine engine;
    engine.SetFlags(CZuEngine::flagVirtualTime);
    engine.SetClock(2500999);
    CZuEngine::CVirtTimeInt clock(&engine);
    EXPECT_EQ(clock.GetVal(), 2500);
    EXPECT_THROW(clock.SetVal(5), CZuExceptionDV);
    EXPECT_EQ(clock.GetVal(), 2500);
}

} // namespace

namespace {

TEST(DisplayTexts, AssignmentTexts)
{
    CZuEngine::CUDVarAss a;
    a.m_strVarName = "len";
    a.m_pduType = CZuGnrlzdPDUType(enginetest::Stack().demo, enginetest::Stack().hello);
    a.m_path = CZuValPath("Text");
    EXPECT_STREQ(a.GetFieldText().GetString(), "Demo.Hello.Text");
    EXPECT_STREQ(a.GetText(0).GetString(), "Demo.Hello.Text := len");
    EXPECT_STREQ(a.GetText(1).GetString(), "len := Demo.Hello.Text");
    EXPECT_STREQ(a.GetText(2).GetString(), "len == Demo.Hello.Text");
    EXPECT_STREQ(a.GetText(3).GetString(), "");
    a.m_nSameTypeIdx = 1;
    a.m_strFormula = "Packet_field.length + 1";
    EXPECT_STREQ(a.GetFieldText().GetString(), "Demo.Hello (2).Text.length + 1");
}

} // namespace

namespace {

TEST(DisplayTexts, VariableTypeTexts)
{
    CZuEngine::CUDVar own;
    own.m_pDTD = CZuDTDInteger::Default();
    EXPECT_STREQ(own.GetTypeText(TRUE).GetString(), CZuDTDInteger::Default()->GetKindName().GetString());
    CZuEngine::CUDVar like;
    like.m_pDTD = nullptr;
    like.m_likeType = CZuGnrlzdPDUType(enginetest::Stack().demo, enginetest::Stack().hello);
    like.m_likePath = CZuValPath("Value");
    EXPECT_STREQ(like.GetTypeText(FALSE).GetString(), "Demo.Hello.Value");
    EXPECT_STREQ(like.GetTypeText(TRUE).GetString(),
                 ("Demo.Hello.Value ::= " + CZuDTDInteger::Default()->GetKindName()).GetString());
    like.m_likePath = CZuValPath("NoSuchField");
    EXPECT_STREQ(like.GetTypeText(TRUE).GetString(), "");
}

} // namespace
