// The Print operation: names and separators without a format, computed values, columns, formats
// with new-line escapes and labels, the fall-back to %s, numeric conversions of stored and
// computed values, extra arguments, the watch text and the report switch.
#include "operations/print/PrintOperation.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/core/Engine.h"
#include "operations/records/OperationsInstall.h"
#include "stack/provider/Provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CZuEngine::CUDVar Var(const char* name, CZuDTD* dtd)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    return v;
}

struct CPrinted
{
    std::string text;
    std::string watch;
    int64_t report;
    int32_t subItems;
};

struct CRecorder
{
    std::vector<CPrinted> events;
    static void Event(void* data, const CZuEngine::CEvent& ev)
    {
        if (ev.m_nKind != 16) return;
        static_cast<CRecorder*>(data)->events.push_back(
            {ev.m_text.GetText().GetString(), ev.m_strText1.GetString(), ev.m_nValue2, ev.m_text.GetSubItemCount()});
    }
};

CZuDTDStruct* PairType()
{
    static CZuDTDStruct* type = [] {
        auto* t = new CZuDTDStruct;
        t->AddMbr(CZuIdentified("first"), CZuDTDInteger::Default(), FALSE, nullptr);
        t->AddMbr(CZuIdentified("second"), CZuDTDCharStr::Default(), FALSE, nullptr);
        return t;
    }();
    return type;
}

class PrintOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuInstallOperations();
        ZuInstallPrintOperation();
        m_engine.SetCallbacks(&CRecorder::Event, nullptr, nullptr, &m_rec);
        CZuEngine::CUDVars& vars = m_engine.GetRunVariables();
        vars.Add(Var("a", CZuDTDInteger::Default()));
        vars.Add(Var("b", CZuDTDInteger::Default()));
        vars.Add(Var("r", CZuDTDReal::Default()));
        vars.Add(Var("x", CZuDTDCharStr::Default()));
        vars.Add(Var("p", PairType()));
        vars.Add(Var("q", PairType()));
        ZuAsIntegerDV(Value("a"))->SetVal(3);
        ZuAsIntegerDV(Value("b"))->SetVal(-42);
        ZuAsRealDV(Value("r"))->SetVal(2.5);
        ZuAsCharStrDV(Value("x"))->SetChars(CZuCharString("hi"));
    }
    void TearDown() override { ZuSetOperationKindHandler(3, nullptr); }

    CZuDV* Value(const char* name) { return m_engine.GetRunValues().GetValueByName(name); }
    std::string Text(const char* name)
    {
        CZuFormatted line;
        Value(name)->ToFormattedLine(line, 0, nullptr);
        return line.GetText().GetString();
    }

    std::vector<CPrinted> Print(std::vector<const char*> args, const char* format = "", BYTE options = 0)
    {
        CZuEngine::CUDVarOp op;
        op.m_nKind = 3;
        for (const char* a : args)
            op.m_args.Add(a);
        op.m_strPrintFormat = format;
        op.m_bOptions = options;
        int64_t now = 0;
        m_rec.events.clear();
        EXPECT_EQ(ExecuteOperations(&m_engine, nullptr, op, nullptr, now, nullptr, nullptr), 1);
        return m_rec.events;
    }
    std::vector<std::string> Texts(std::vector<const char*> args, const char* format = "", BYTE options = 0)
    {
        std::vector<std::string> out;
        for (const CPrinted& p : Print(args, format, options))
            out.push_back(p.text);
        return out;
    }

    CZuEngine m_engine;
    CRecorder m_rec;
};

using Lines = std::vector<std::string>;

TEST_F(PrintOperationTest, WithoutFormatNamesStoredValuesAndSeparates)
{
    EXPECT_EQ(Texts({"a", "b"}), Lines{"a = 3, b = -42"});
    EXPECT_EQ(Texts({"a + 1"}), Lines{"4"});
    EXPECT_EQ(Texts({"a", "a * 2", "x"}), Lines{"a = 3, 6, x = " + Text("x")});
    EXPECT_EQ(Texts({"\"t\""}), Lines{"t"});
    EXPECT_EQ(Texts({}), Lines{});
}

TEST_F(PrintOperationTest, InColumnGivesOneEventPerArgument)
{
    EXPECT_EQ(Texts({"a", "b", "a + b"}, "", CZuEngine::CUDVarOp::optInColumn), (Lines{"a = 3", "b = -42", "-39"}));
}

TEST_F(PrintOperationTest, Formats)
{
    struct Case
    {
        std::vector<const char*> args;
        const char* format;
        Lines lines;
    } cases[] = {
        // The escape \n starts a new event; the label goes in front of the value.
        {{"a", "b"}, "v=%d\\nw=%d", {"v=3", "w=-42"}},
        {{"a", "b"}, "[%5d|%-5d]", {"[    3|-42  ]"}},
        // A text under an integer conversion falls back to %s.
        {{"x"}, "<%d>", {"<hi>"}},
        {{"\"txt\""}, "<%5d>", {"<txt>"}},
        // A stored integer is numeric; a stored real prints its text through %s.
        {{"a"}, "%5.2f", {" 3.00"}},
        {{"a + 0.25"}, "%.3f", {"3.250"}},
        {{"a + 0.5"}, "%d", {"4"}},
        {{"a"}, "%x|%o|%X", {"3|"}},
        // F shows the name.
        {{"a"}, "%Fd", {"a = 3"}},
        // More arguments than directives: the first after the trailing text, the rest separated,
        // each with its default text (stored values named).
        {{"a", "b", "a + b"}, "(%d) end", {"(3) endb = -42, -39"}},
        {{"a"}, "%d%%", {"3%"}},
        {{"a"}, "no conversion", {"no conversiona = 3"}},
        // Widths beyond the limit are clamped.
        {{"a"}, "%99999d", {std::string(4095, ' ') + "3"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(c.args, c.format), c.lines) << c.format;
}

TEST_F(PrintOperationTest, MultiLineValuesKeepTheirLines)
{
    CZuFormatted line;
    Value("p")->ToFormattedLine(line, 0, nullptr);
    const int32_t lines = line.GetSubItemCount();
    ASSERT_GT(lines, 0);
    // One value gives its lines to the event; of several, each multi-line one becomes a sub-piece.
    const std::vector<CPrinted> one = Print({"p"});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].subItems, lines);
    EXPECT_EQ(one[0].text, "p = " + std::string(line.GetText().GetString()));
    const std::vector<CPrinted> two = Print({"p", "a", "q"});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].subItems, 2);
    const std::vector<CPrinted> column = Print({"p", "q"}, "", CZuEngine::CUDVarOp::optInColumn);
    ASSERT_EQ(column.size(), 2u);
    EXPECT_EQ(column[1].subItems, lines);
}

TEST_F(PrintOperationTest, StoredRealPrintsItsTextThroughS)
{
    EXPECT_EQ(Texts({"r"}, "%5.2f"), Lines{Text("r")});
}

TEST_F(PrintOperationTest, WatchTextAndReport)
{
    const std::vector<CPrinted> p =
        Print({"1", "x"}, "", CZuEngine::CUDVarOp::optToWatch | CZuEngine::CUDVarOp::optToReport);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].watch, "1\n$x = " + Text("x"));
    EXPECT_EQ(p[0].report, 1);
    const std::vector<CPrinted> plain = Print({"1", "x"});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].watch, "");
    EXPECT_EQ(plain[0].report, 0);
}

TEST_F(PrintOperationTest, WatchTextFollowsFormatLines)
{
    const std::vector<CPrinted> p = Print({"a", "b"}, "v=%d\\nw=%d;", CZuEngine::CUDVarOp::optToWatch);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].text, "v=3");
    EXPECT_EQ(p[0].watch, "v=3");
    EXPECT_EQ(p[1].text, "w=-42;");
    EXPECT_EQ(p[1].watch, "w=-42;");
}

class CBareProvider : public CZuProvider
{
public:
    void PerformConstruction(DWORD, const CSockAddr&, const CSockAddr&) override {}
};

TEST_F(PrintOperationTest, VerbosityDisablesOrDropsThePrint)
{
    static CBareProvider provider; // the Settings type keeps the first provider for the process
    m_engine.SetProvider(&provider);
    struct Case
    {
        int32_t level;
        size_t events;
    } cases[] = {{-1, 0}, {0, 1}, {2, 1}, {3, 0}, {4, 0}, {8, 1}};
    for (const Case& c : cases) {
        m_engine.SetVerbosity(c.level);
        EXPECT_EQ(Print({"a", "b"}).size(), c.events) << c.level;
    }
}

} // namespace
