// The block text writer and the flowchart report: the new-flowchart text, the kept reports of
// the golden flowcharts, the cases of each table cell and section, and export failures.
#include "../engine/EngineTestStack.h"
#include "datatypes/model/DTDKinds.h"
#include "flowchart/edit/BlockEdit.h"
#include "foundation/script/Identified.h"
#include "stack/provider/ProviderState.h"
#include "support/ModelFileSupport.h"
#include "support/TextsSupport.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using zutest::MakeTid;
using zutest::ReportText;

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string("zu_report_") + std::to_string(::getpid()) + "_" + name))
        .string();
}

std::vector<std::string> g_messages;
int CaptureBox(const char* text, UINT, int answer)
{
    g_messages.push_back(text ? text : "");
    return answer;
}

class TextReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        ZuSetMessageBoxHook(CaptureBox);
        m_oldRegistry = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    }
    void TearDown() override
    {
        ZuSetMessageBoxHook(nullptr);
        ZuSetCurrentRegistry(m_oldRegistry);
    }

    zutest::FlowchartFileForms forms;
    zutest::FakeActionTexts texts;

private:
    CZuDataTypeRegistry* m_oldRegistry = nullptr;
};

TEST_F(TextReportTest, WriterTablesPadAndContinue)
{
    const std::string path = TempPath("writer.txt");
    {
        CZuBlockTextFile f;
        CString error;
        ASSERT_TRUE(f.Open(path.c_str(), 14, error)) << error;
        f.BeginBlock("Outer");
        CArrayEx<CString> headers;
        for (const char* h : {"A", "Bee", "C"})
            headers.Add(h);
        f.BeginTable(headers);
        CArrayEx<CString> row;
        for (const char* c : {"xy", "1\n22\r\n333", "last\nmore"})
            row.Add(c);
        f.WriteRow(row);
        CArrayEx<CString> wide;
        for (const char* c : {"longer than three", "b", "c"})
            wide.Add(c);
        f.WriteRow(wide);
        f.WriteField("k", "v");
        f.EndTable();
        f.WriteField("empty", "");
        f.WriteBool("yes", 1);
        f.WriteBool("no", 2);
        f.EndBlock("Outer");
        f.WriteLine("end");
        f.Close();
    }
    EXPECT_EQ(zutest::ReadTextFile(path), "\n"
                                          "Outer:\n"
                                          "    # A   | Bee | C\n"
                                          "    # -------------\n"
                                          "    | xy  | 1   | last\n"
                                          "    |     | 22  | more\n"
                                          "    |     | 333 | \n"
                                          "    | longer than three | b   | c\n"
                                          "    k  : v\n"
                                          "    empty:\n"
                                          "    yes: true\n"
                                          "    no: false\n"
                                          "end\n");
    std::filesystem::remove(path);
}

TEST_F(TextReportTest, WriterReferenceModeAndFormatVersion)
{
    const std::string path = TempPath("ref.cfg");
    const std::string ref = TempPath("ref.descr");
    {
        CZuBlockTextFile f;
        CString error;
        ASSERT_TRUE(f.Open(path.c_str(), 2, error)) << error;
        f.BeginBlock("Some Block");
        f.WriteField("Field Name", "1", "what it is");
        f.EndBlock("Some Block");
    }
    const std::string refName = std::filesystem::path(ref).filename().string();
    const std::string mainName = std::filesystem::path(path).filename().string();
    EXPECT_EQ(zutest::ReadTextFile(path), "# For help and reference see \"" + refName +
                                              "\"\n\nformat_version: 82\n\nsome_block:\n  field_name: 1\n");
    EXPECT_EQ(zutest::ReadTextFile(ref), "This is reference file for \"" + mainName +
                                             "\"\n(it is NOT analyzed by any program).\n\nformat_version: integer (do "
                                             "not change this value)\n\n  field_name: what it is\n");
    std::filesystem::remove(path);
    std::filesystem::remove(ref);
    // Reading a file that is not there: a clear failure, not a crash.
    CZuBlockTextFile r;
    CString error;
    EXPECT_FALSE(r.Open(path.c_str(), 0, error));
    EXPECT_FALSE(error.IsEmpty());
}

TEST_F(TextReportTest, NewFlowchartReport)
{
    CZuSDL m;
    // The header: "Id" padded to 30, two more spaces, then the other headers; 91 characters.
    const std::string header =
        "Id" + std::string(28, ' ') + "   | Pos.    | Out(s)     | CRC   | Type        | Description";
    ASSERT_EQ(header.size(), 91u);
    const std::string expected = "\nBlocks:\n    # " + header + "\n    # " + std::string(91, '-') +
                                 "\n    \n"
                                 "\nStates:\n"
                                 "\nTimers:\n"
                                 "\nRequests:\n"
                                 "\nReceives:\n"
                                 "\nSends:\n"
                                 "\nDecisions:\n"
                                 "\nOperations:\n"
                                 "\nProc. Starts:\n";
    EXPECT_EQ(ReportText(m), expected);
}

// Compares a report with a kept file; MARLOWIN_WRITE_GOLDEN writes the file instead.
void CheckGolden(const std::string& report, const char* name)
{
    const std::string path = zutest::TextsDataDir() + "/" + name;
    if (std::getenv("MARLOWIN_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << report;
        GTEST_SKIP() << "golden report written";
    }
    const std::string kept = zutest::ReadTextFile(path);
    ASSERT_FALSE(kept.empty()) << "missing " << path;
    EXPECT_EQ(report, kept);
}

TEST_F(TextReportTest, GoldenFlowchartFileReport)
{
    CZuSDL m;
    const std::string bytes = zutest::ReadTextFile(zutest::TextsDataDir() + "/golden-v3.qdl");
    ASSERT_FALSE(bytes.empty());
    zutest::LoadModel(std::vector<BYTE>(bytes.begin(), bytes.end()), m);
    CheckGolden(ReportText(m), "golden-v3-report.txt");
}

CZuEngineRecords::CUDVarOp Op(int kind, const char* x, const char* y)
{
    CZuEngineRecords::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

CZuEngineRecords::CUDVarAss Ass(const char* var, const CZuGnrlzdPDUType& type, std::initializer_list<const char*> path,
                                bool disabled)
{
    CZuEngineRecords::CUDVarAss a;
    a.m_strVarName = var;
    a.m_pduType = type;
    for (const char* p : path)
        a.m_path.AddStep(p);
    a.m_dwFlags = disabled ? 1 : 0;
    return a;
}

CZuEngineRecords::CUDVar Var(const char* name, DWORD flags, const char* description, std::unique_ptr<CZuDV> value,
                             CZuDTD* type)
{
    CZuEngineRecords::CUDVar v;
    v.m_pDTD = type;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(description), CZuDocReference());
    v.m_dwFlags = flags;
    if (value) v.SetValue(std::move(value));
    return v;
}

// Every kind of block and node, long texts, several successors and variables.
CZuSDL FullModel()
{
    enginetest::CTestStack& st = enginetest::Stack();
    CZuSDL m;
    m.m_Sheets.SetSize(2);
    CZuSDLNodes& n = m.m_Nodes;
    n.m_NullStateTID = MakeTid(0x100);
    n.m_States.AddNew(MakeTid(0x100))->m_Name = "NULL";
    n.m_StateInfos.AddNew(MakeTid(0x100));
    n.m_States.AddNew(MakeTid(0x101))->m_Name = "Idle";
    CZuSDLState* any = n.m_StateInfos.AddNew(MakeTid(0x101));
    any->m_Any = 1;
    any->m_Except.AddNew(MakeTid(0x102));
    any->m_Except.AddNew(MakeTid(0x1FF)); // unknown: only its separator
    any->m_Except.AddNew(MakeTid(0x100));
    n.m_States.AddNew(MakeTid(0x102))->m_Name = "Busy";
    n.m_StateInfos.AddNew(MakeTid(0x102));
    CZuSDLNodeInt* t = n.m_Timers.AddNew(MakeTid(0x200));
    t->m_Name = "Guard";
    t->m_Value = 1500;
    t->m_Flags = 1;
    CZuSDLNodeInt* t2 = n.m_Timers.AddNew(MakeTid(0x201));
    t2->m_Name = "Retry";
    t2->m_Value = -1; // shown unsigned
    n.m_References.AddNew(MakeTid(0x300))->m_Name = "Loop";
    CZuSDLNodeProcStart* p = n.m_ProcStarts.AddNew(MakeTid(0x400));
    p->m_Name = "Init";
    p->m_Flags = 1;
    n.m_ProcStarts.AddNew(MakeTid(0x401))->m_Name = "Done";

    const char* repeats[] = {"0", "-1", "abc", "25", " +7x"};
    for (uint32_t i = 0; i < 5; ++i) {
        CZuSDLNodeOnProcess* pr = n.m_Processes.AddNew(MakeTid(0x500 + i));
        pr->m_Name = i == 1 ? "" : ZuFormat("Req%u", i);
        pr->m_Action.m_Delay = ZuFormat("%u", 100 * i);
        pr->m_Action.m_Count = repeats[i];
    }
    CZuMSActionProcess& withOps = n.m_Processes[0]->m_Action;
    CZuEngineRecords::CUDVarOp print = Op(3, "", "");
    print.m_args.Add("counter");
    print.m_args.Add("x + 1");
    print.m_strPrintFormat = "%d items";
    withOps.m_Ops.Add(print);
    CZuEngineRecords::CUDVarOp shown = print;
    shown.SetPrintInColumn(1);
    shown.SetWatch(1);
    shown.SetDisabled(1);
    withOps.m_Ops.Add(shown);

    CZuSDLNodeOperations* ops = n.m_Operations.AddNew(MakeTid(0x600));
    const CZuEngineRecords::CUDVarOp all[] = {
        Op(0, "counter", "counter * 2"), Op(1, "x", "1"),         Op(2, "x", "2"),  Op(4, "Init", ""),
        Op(5, "rc", "scripts/run.js"),   Op(6, "rc", "Api.Call"), Op(7, "a", "b"),  Op(13, "", "3"),
        Op(14, "", "a > b && c"),        Op(15, "pdu.Field", ""), Op(12, "x", "y"),
    };
    for (const auto& o : all)
        ops->m_Action.m_Ops.Add(o);
    ops->m_Action.m_Ops[4].m_args.Add("arg one");
    n.m_Operations.AddNew(MakeTid(0x601));

    CZuSDLNodeDecision* dec = n.m_Decisions.AddNew(MakeTid(0x700));
    dec->m_Action.m_Ops[0] = Op(9, "counter", "10");
    dec->m_Action.m_Ops.Add(Op(0, "ignored", "1"));

    CZuSDLNodeReceive* rx = n.m_Receives.AddNew(MakeTid(0x800));
    rx->m_Action.m_AuxText = "hello or bye";
    rx->m_Action.m_ExpectedTypes.Add(CZuGnrlzdPDUType(st.demo, st.hello));
    rx->m_Action.m_ExpectedTypes.Add(CZuGnrlzdPDUType(st.control));
    rx->m_Action.m_AdditionalPCOs.Add(st.control);
    rx->m_Action.m_InstanceKey.Add(Ass("key", CZuGnrlzdPDUType(st.demo, st.hello), {"Value"}, false));
    rx->m_Action.m_Assignments.Add(Ass("got", CZuGnrlzdPDUType(st.demo, st.hello), {"Text"}, true));
    rx->m_Action.m_Assignments.Add(Ass("kind", CZuGnrlzdPDUType(st.demo, st.hello), {"Kind"}, false));
    n.m_Receives.AddNew(MakeTid(0x801))->m_Action.m_AuxText = "empty";

    CZuSDLNodeSend* tx = n.m_Sends.AddNew(MakeTid(0x900));
    {
        std::unique_ptr<CZuDV> hello = st.hello->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(hello.get(), "Kind", 1);
        ZuSetMbrInt(hello.get(), "Value", 42);
        const BYTE text[] = {'h', 'i'};
        ZuSetMbrOctets(hello.get(), "Text", text, 2);
        tx->m_Action.m_PDUTree = CZuObjectPDUTree(TRUE, hello.release());
        std::unique_ptr<CZuDV> bye = st.bye->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(bye.get(), "Kind", 2);
        tx->m_Action.m_PDUTree.InsertChild(new CZuPDUNode(bye.release()));
    }
    tx->m_Action.m_Value = 3;
    tx->m_Action.m_Assignments.Add(Ass("sent", CZuGnrlzdPDUType(st.demo, st.hello), {"Value"}, false));
    n.m_Sends.AddNew(MakeTid(0x901));

    struct Row
    {
        uint32_t id;
        int kind;
        uint32_t node;
        int sheet;
        int col;
        int row;
        BYTE variant;
    };
    const Row rows[] = {
        {0x20, 33, 0x101, 0, 1, 0, 0},  {0x11, 33, 0x102, 0, 1, 2, 1},   {0x12, 33, 0x100, 0, 2, 2, 2},
        {0x13, 33, 0x101, 0, 3, 2, 3},  {0x14, 4, 0x200, 0, 1, 4, 0},    {0x15, 5, 0x201, 0, 1, 5, 0},
        {0x16, 18, 0x200, 0, 1, 6, 0},  {0x17, 3, 0x900, 0, 1, 7, 0},    {0x18, 3, 0x9FF, 0, 5, 7, 0},
        {0x19, 17, 0x800, 0, 1, 8, 0},  {0x1A, 17, 0x801, 1, 1, 8, 0},   {0x1B, 21, 0x500, 1, 1, 9, 0},
        {0x1C, 21, 0x501, 1, 2, 9, 1},  {0x1D, 34, 0x700, 1, 27, 10, 0}, {0x1E, 38, 0x600, 1, 1, 11, 0},
        {0x1F, 39, 0x300, 1, 1, 12, 0}, {0x21, 40, 0x400, 1, 1, 13, 0},  {0x22, 41, 0x400, 1, 1, 14, 0},
        {0x23, 37, 0, 0, 8, 1, 0},      {0x24, 37, 0, 0, 9, 1, 1},       {0x25, 48, 0, 0, 10, 20, 0},
        {0x26, 1, 0, 0, 11, 20, 0},     {0x27, 6, 0, 0, 12, 20, 0},      {0x10, 38, 0x601, 1, 104, 100, 0},
    };
    for (const Row& r : rows) {
        CZuSDLCell* c = n.m_Cells.AddNew(MakeTid(r.id));
        c->SetKind(r.kind);
        if (r.node) c->m_NodeTID = MakeTid(r.node);
        c->m_Variant = r.variant;
        CZuSDLCellOnSheet* pos = m.m_Sheets[r.sheet].m_CellsOnSheet.AddNew(c->m_TID);
        pos->m_X = (r.col + 1) * 70 + 3;
        pos->m_Y = (r.row + 1) * 42 + 1;
    }
    n.m_Cells.Find(MakeTid(0x23))->SetOwnText("yes");
    n.m_Cells.Find(MakeTid(0x24))->SetOwnText("no");
    n.m_Cells.Find(MakeTid(0x25))
        ->SetOwnText(
            "A long note that runs on well past the width of the description column\r\nsecond line\r\nthird line");
    // Successors: several (given out of identifier order), one on no sheet (left out), a State of
    // variant 1 with successors (shown empty), a Decision with three.
    CZuSDLCell* send = n.m_Cells.Find(MakeTid(0x17));
    send->m_Outs.Add(MakeTid(0x19));
    send->m_Outs.Add(MakeTid(0x15));
    send->m_Outs.Add(MakeTid(0xABC));
    n.m_Cells.Find(MakeTid(0x11))->m_Outs.Add(MakeTid(0x14));
    n.m_Cells.Find(MakeTid(0x20))->m_Outs.Add(MakeTid(0x14));
    CZuSDLCell* d = n.m_Cells.Find(MakeTid(0x1D));
    for (uint32_t s : {0x1Fu, 0x1Eu, 0x1Bu})
        d->m_Outs.Add(MakeTid(s));
    // Variables.
    n.m_UDVars.Add(Var("counter", 0, "how many", nullptr, CZuDTDInteger::Default()));
    n.m_UDVars.Add(Var("limit", 4, "", nullptr, CZuDTDInteger::Default()));
    n.m_UDVars.Add(Var("shared", 2, "", nullptr, CZuDTDInteger::Default()));
    {
        std::unique_ptr<CZuDV> hello = st.hello->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(hello.get(), "Kind", 1);
        ZuSetMbrInt(hello.get(), "Value", 7);
        n.m_UDVars.Add(Var("greeting", 6, "a Hello to send", std::move(hello), st.hello));
    }
    return m;
}

TEST_F(TextReportTest, GoldenFullReport)
{
    CheckGolden(ReportText(FullModel()), "golden-full-report.txt");
}

// The lines of a report that hold the text.
std::vector<std::string> LinesWith(const std::string& report, const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(start, end - start);
        if (line.find(text) != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The cells of a table row, without their padding.
std::vector<std::string> RowCells(const std::string& row)
{
    std::vector<std::string> cells;
    if (row.size() < 6) return cells;
    std::string line = row.substr(6);
    size_t pos = 0;
    for (;;) {
        const size_t bar = line.find(" | ", pos);
        std::string cell = line.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        while (!cell.empty() && cell.back() == ' ')
            cell.pop_back();
        cells.push_back(cell);
        if (bar == std::string::npos) break;
        pos = bar + 3;
    }
    return cells;
}

// The six cells of the table row whose Id column holds the identifier text.
std::vector<std::string> RowOf(const std::string& report, const CTID& node)
{
    const auto lines = LinesWith(report, "| " + std::string(node.ToString()));
    return lines.empty() ? std::vector<std::string>() : RowCells(lines[0]);
}

TEST_F(TextReportTest, BlockRowsByCase)
{
    const CZuSDL m = FullModel();
    const std::string report = ReportText(m);
    struct Case
    {
        uint32_t node;
        std::vector<std::string> cells; // Pos., Out(s), CRC ("*" any five digits), Type, Description
    };
    const Case cases[] = {
        {0x101, {"S1:D-03", "", "*", "State", "Idle (Any except: Busy, NULL)"}},
        {0x102, {"S1:B-03", "", "*", "State (In)", "Busy"}},
        {0x100, {"S1:C-03", "", "*", "State (Thr)", "NULL (NULL)"}},
        {0x9FF, {"S1:F-08", "", "", "Send", ""}},
        {0x700, {"S2:AB-11", "-> S2:B-10", "*", "Decision", "counter"}},
        {0x601, {"S2:DA-101", "", "*", "Operations", ""}},
        {0x201, {"S1:B-06", "", "*", "Stop Timer", "Retry (-1 ms,  Instance)"}},
    };
    for (const Case& c : cases) {
        const auto cells = RowOf(report, MakeTid(c.node));
        ASSERT_EQ(cells.size(), 6u) << c.node;
        EXPECT_EQ(cells[1], c.cells[0]) << c.node;
        EXPECT_EQ(cells[2], c.cells[1]) << c.node;
        if (c.cells[2] == "*")
            EXPECT_EQ(cells[3].size(), 5u) << c.node;
        else
            EXPECT_EQ(cells[3], c.cells[2]) << c.node;
        EXPECT_EQ(cells[4], c.cells[3]) << c.node;
        EXPECT_EQ(cells[5], c.cells[4]) << c.node;
    }
    // Kinds without node show the node identifier they hold (zeros) and no CRC; the Option's
    // variant gives its arrow.
    EXPECT_EQ(LinesWith(report, "| Option (->) | yes").size(), 1u);
    EXPECT_EQ(LinesWith(report, "| Option (<-) | no").size(), 1u);
    for (const char* type : {"Connector", "Delay", "Option (->)", "Option (<-)", "Note"}) {
        const auto rows = LinesWith(report, std::string("| ") + type + " ");
        ASSERT_EQ(rows.size(), 1u) << type;
        const auto cells = RowCells(rows[0]);
        ASSERT_EQ(cells.size(), 6u) << type;
        EXPECT_EQ(cells[0], "00000000000000000000000000000000") << type;
        EXPECT_EQ(cells[3], "") << type;
    }
    EXPECT_EQ(LinesWith(report, "| S1:B-01 | -> S1:B-05 | ").size(), 1u);
    EXPECT_EQ(LinesWith(report, "| State (Out) | Idle").size(), 1u);
    // Two successors: the row and a continuation row holding three spaces and the position.
    EXPECT_EQ(LinesWith(report, "| -> S1:B-06 | ").size(), 1u);
    const std::string cont = "    | " + std::string(32, ' ') + " | " + std::string(7, ' ') + " |    S1:B-09 | " +
                             std::string(5, ' ') + " | " + std::string(11, ' ') + " | ";
    EXPECT_EQ(LinesWith(report, cont).size(), 1u);
    // A description of three lines continues in two rows with the other columns empty.
    EXPECT_EQ(LinesWith(report, "|             | second line").size(), 1u);
    EXPECT_EQ(LinesWith(report, "|             | third line").size(), 1u);
    // The rows are in identifier order: the cell 0x10 on the last sheet comes first.
    const auto first = LinesWith(report, "| S2:DA-101");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_LT(report.find(first[0]), report.find("| S1:B-01"));
}

TEST_F(TextReportTest, SectionLinesByCase)
{
    const std::string report = ReportText(FullModel());
    const char* present[] = {
        "        Type: Any\n        Except: Busy, , NULL\n",
        "        Name: NULL\n        Type: Null\n",
        "        Name: Guard\n        Value: 1500\n        Scope: Global\n",
        "        Value: 4294967295\n        Scope: Instance\n",
        "        Repeat: Never\n",
        "        Repeat: Always\n",
        "        Repeat: 25\n",
        "        Repeat:  +7x\n",
        "            Operation 1:\n                Type: Print\n                X   :\n                Y   :\n"
        "                Args[0]: counter\n"
        "                Args[1]: x + 1\n                Options:\n                Format: %d items\n",
        "                Options: In column, To watch\n                Format: %d items\n                Disabled: "
        "true\n",
        "            Type: X := Y\n            X   : counter\n            Y   : counter * 2\n",
        "            Type: Execute Procedure\n            Proc: Init\n",
        "            Type: Execute Script\n            X: rc\n            Script: scripts/run.js\n            Args[0]: "
        "arg one\n",
        "            Type: Execute API Call\n            X: rc\n            Call: Api.Call\n",
        "            Type: Stop execution\n            Code: 3\n",
        "            Type: Generic logical expression\n            Exp.: a > b && c\n",
        "            Type: Remove optional field or array element\n            X: pdu.Field\n",
        "            Type: X <= Y\n",
        "        Type: X > Y\n        X   : counter\n        Y   : 10\n\nOperations:\n",
        "        Proc. Name: Init\n        Soft stop: true\n",
        "        Proc. Name: Done\n        Soft stop: false\n",
        "\n        Expected PDU(s):\n",
        "        Additional PCOs:\n",
        "        Instance key:\n",
        "            // ",
        "\n        Packet Layers:\n            - ",
        "\nVariables:\n    \n    counter:\n        Type: ",
        "        Scope: Instance\n        Description: how many\n",
        "        Scope: Const\n",
        "        Scope: Global\n",
        "        Description: a Hello to send\n        Initial value: ",
    };
    for (const char* text : present)
        EXPECT_NE(report.find(text), std::string::npos) << text;
    // A receive of a whole PCO names the PCO directly followed by the marker.
    const std::string control = std::string(enginetest::Stack().control->GetId());
    EXPECT_EQ(LinesWith(report, control + ".--- any PDU ---").size(), 1u);
    // The decision writes its first operation only.
    const size_t decisions = report.find("\nDecisions:");
    const std::string section = report.substr(decisions, report.find("\nOperations:") - decisions);
    EXPECT_EQ(section.find("ignored"), std::string::npos);
    // A variable without a description writes none.
    EXPECT_EQ(LinesWith(report, "Description:").size(), 2u);
}

TEST_F(TextReportTest, ExportStepWritesTheFileAndReportsFailures)
{
    CZuSDL m = FullModel();
    const std::string path = TempPath("export.txt");
    ASSERT_TRUE(ZuExportFlowchartText(m, path.c_str()));
    EXPECT_TRUE(g_messages.empty());
    const std::string written = zutest::ReadTextFile(path);
    EXPECT_EQ(written.substr(0, 8), "\nBlocks:");
    std::filesystem::remove(path);

    // Cannot open: the open's error text in a message box, nothing written.
    EXPECT_FALSE(ZuExportFlowchartText(m, "/nonexistent-dir/report.txt"));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("/nonexistent-dir/report.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir/report.txt"));

    // A write error: reported the same way, never thrown.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
    g_messages.clear();
    bool ok = true;
    EXPECT_NO_THROW(ok = ZuExportFlowchartText(m, "/dev/full"));
    EXPECT_FALSE(ok);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("/dev/full"), std::string::npos);
}

TEST_F(TextReportTest, BlockEditorExportThroughTheInstalledHooks)
{
    ZuBlockEditHooks others;
    others.beep = [] {};
    const ZuBlockEditHooks old = ZuSetBlockEditHooks(others);
    ZuInstallTextReportHooks();
    const ZuBlockEditHooks now = ZuSetBlockEditHooks(ZuBlockEditHooks());
    ZuSetBlockEditHooks(now);
    EXPECT_EQ(now.beep, others.beep); // the other members stay
    CZuDocSDL doc;
    doc.m_SDL = FullModel();
    CZuBlockEditor ed(doc);
    const std::string path = TempPath("editor.txt");
    ed.ExportTextReport(path.c_str());
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(zutest::ReadTextFile(path), ReportText(doc.m_SDL));
    std::filesystem::remove(path);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_NO_THROW(ed.ExportTextReport("/dev/full"));
        EXPECT_EQ(g_messages.size(), 1u);
    }
    // The document's own export step writes the same report.
    const std::string docPath = TempPath("document.txt");
    EXPECT_TRUE(doc.Export(docPath.c_str()));
    EXPECT_EQ(zutest::ReadTextFile(docPath), ReportText(doc.m_SDL));
    std::filesystem::remove(docPath);
    ZuSetBlockEditHooks(old);
}

} // namespace
