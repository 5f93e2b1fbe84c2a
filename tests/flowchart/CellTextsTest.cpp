// Cell texts by kind, node checksums against Python's CRC, identifier texts, and the cell search:
// filters, per-kind texts, match texts, position order, stopping, regular expressions.
#include "../engine/EngineTestStack.h"
#include "datatypes/model/DTD.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/ViewText.h"
#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/file/ModelFile.h"
#include "operations/checksums/ElementChecksum.h"
#include "platform/File.h"
#include "stack/provider/ProviderState.h"
#include "support/ModelFileSupport.h"
#include "support/TextsSupport.h"
#include "transport/net/ValueAccess.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace {

using zutest::MakeTid;

class CellTextsTest : public ::testing::Test
{
protected:
    zutest::FlowchartFileForms forms;
    zutest::FakeActionTexts texts;
};

CZuSDLCell* AddCell(CZuSDL& m, uint32_t id, int kind, const CTID& node = CTID(), int sheet = 0, int x = 70, int y = 42)
{
    CZuSDLCell* c = m.m_Nodes.m_Cells.AddNew(MakeTid(id));
    c->SetKind(kind);
    c->m_NodeTID = node;
    if (sheet >= 0) {
        CZuSDLCellOnSheet* p = m.m_Sheets[sheet].m_CellsOnSheet.AddNew(c->m_TID);
        p->m_X = x;
        p->m_Y = y;
    }
    return c;
}

CZuSDLNodeInt* AddState(CZuSDLNodes& n, uint32_t id, const char* name)
{
    CZuSDLNodeInt* s = n.m_States.AddNew(MakeTid(id));
    s->m_Name = name;
    return s;
}

TEST_F(CellTextsTest, TextOfEveryKind)
{
    CZuSDL m;
    CZuSDLNodes& n = m.m_Nodes;
    CZuSDLNodeInt* t1 = n.m_Timers.AddNew(MakeTid(0x10));
    t1->m_Name = "T1";
    t1->m_Value = 500;
    t1->m_Flags = 1;
    CZuSDLNodeInt* t2 = n.m_Timers.AddNew(MakeTid(0x11));
    t2->m_Name = "T2";
    t2->m_Value = 0;
    for (uint32_t i = 0; i < 5; ++i)
        AddState(n, 0x20 + i, std::string(1, static_cast<char>('A' + i)).c_str());
    AddState(n, 0x30, "S");
    CZuSDLState* any = n.m_StateInfos.AddNew(MakeTid(0x30));
    any->m_Any = 1;
    for (uint32_t i = 0; i < 4; ++i)
        any->m_Except.AddNew(MakeTid(0x20 + i));
    AddState(n, 0x31, "S2");
    CZuSDLState* few = n.m_StateInfos.AddNew(MakeTid(0x31));
    few->m_Any = 1;
    few->m_Except.AddNew(MakeTid(0x20));
    few->m_Except.AddNew(MakeTid(0x99)); // no name: counts, shows nothing
    few->m_Except.AddNew(MakeTid(0x21));
    AddState(n, 0x32, "S3");
    CZuSDLState* five = n.m_StateInfos.AddNew(MakeTid(0x32));
    five->m_Any = 1;
    five->m_Except.AddNew(MakeTid(0x99));
    for (uint32_t i = 0; i < 3; ++i)
        five->m_Except.AddNew(MakeTid(0x20 + i));
    AddState(n, 0x33, "Plain");
    n.m_StateInfos.AddNew(MakeTid(0x33));
    AddState(n, 0x34, "Null");
    n.m_NullStateTID = MakeTid(0x34);
    n.m_References.AddNew(MakeTid(0x40))->m_Name = "Ref";
    n.m_ProcStarts.AddNew(MakeTid(0x50))->m_Name = "Init";
    CZuSDLNodeReceive* rEmpty = n.m_Receives.AddNew(MakeTid(0x60));
    rEmpty->m_Action.m_AuxText = "nothing";
    CZuSDLNodeReceive* rFull = n.m_Receives.AddNew(MakeTid(0x61));
    rFull->m_Action.m_AuxText = "hello";
    rFull->m_Action.m_ExpectedTypes.Add(CZuGnrlzdPDUType(enginetest::Stack().demo));
    n.m_Sends.AddNew(MakeTid(0x70))->m_Action.m_Value = 7;
    CZuSDLNodeOperations* ops = n.m_Operations.AddNew(MakeTid(0x80));
    ops->m_Action.m_Ops.SetSize(2);
    ops->m_Action.m_Ops[0].m_strX = "first";
    ops->m_Action.m_Ops[1].m_strX = "second";
    n.m_Decisions.AddNew(MakeTid(0x81))->m_Action.m_Ops[0].m_strX = "cond";
    CZuSDLNodeOnProcess* named = n.m_Processes.AddNew(MakeTid(0x90));
    named->m_Name = "Poll";
    CZuSDLNodeOnProcess* unnamed = n.m_Processes.AddNew(MakeTid(0x91));
    unnamed->m_Action.m_Delay = "250";

    struct Case
    {
        int kind;
        uint32_t node;
        BYTE variant;
        const char* own;
        const char* plain;
        const char* detailed;
    };
    const Case cases[] = {
        {5, 0x10, 0, "", "Stop T1", "T1 (500 ms,  Global)"},
        {4, 0x10, 0, "", "Start T1", "T1 (500 ms,  Global)"},
        {18, 0x11, 0, "", "Timeout T2", "T2 (0 ms,  Instance)"},
        {18, 0x12, 0, "", "", ""},
        {33, 0x30, 0, "", "S", "S (Any except: A, B, C...)"},
        {33, 0x31, 0, "", "S2", "S2 (Any except: A, B)"},
        {33, 0x32, 0, "", "S3", "S3 (Any except: A, B...)"},
        {33, 0x33, 1, "", "Plain", "Plain"},
        {33, 0x34, 0, "", "Null", "Null (NULL)"},
        {17, 0x60, 0, "", "Empty Filter", "Empty Filter"},
        {17, 0x61, 0, "", "recv hello", "recv hello"},
        {17, 0x62, 0, "", "", ""},
        {3, 0x70, 0, "", "send 7", "send 7"},
        {3, 0x71, 0, "", "", ""},
        {38, 0x80, 0, "", "first", "first\nsecond"},
        {34, 0x81, 0, "", "cond", "cond"},
        {21, 0x90, 1, "", "Poll", "Poll"},
        {21, 0x91, 1, "", "250 ms", "250 ms"},
        {21, 0x91, 0, "", "", ""},
        {39, 0x40, 0, "", "Ref", "Ref"},
        {40, 0x50, 0, "", "Init", "Init"},
        {41, 0x50, 0, "", "", ""},
        {37, 0, 0, "yes", "yes", "yes"},
        {48, 0, 0, "two\r\nlines", "two\r\nlines", "two\r\nlines"},
        {1, 0, 0, "", "", ""},
        {6, 0, 0, "", "", ""},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        CZuSDLCell* cell = AddCell(m, id++, c.kind, c.node ? MakeTid(c.node) : CTID());
        cell->m_Variant = c.variant;
        cell->SetOwnText(c.own);
        EXPECT_EQ(std::string(n.GetCellText(*cell, FALSE)), c.plain) << c.kind << " " << c.node;
        EXPECT_EQ(std::string(n.GetCellText(*cell, TRUE)), c.detailed) << c.kind << " " << c.node;
    }
}

// The file record of a cell's node, written by the file layer's own record writers.
std::vector<BYTE> NodeRecord(const CZuSDLNodes& n, const CZuSDLCell& c)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        const CTID& id = c.m_NodeTID;
        switch (c.m_Type) {
        case 3: ZuSerializeSDLNodeSend(ar, *n.m_Sends.Find(id)); break;
        case 17: ZuSerializeSDLNodeReceive(ar, *n.m_Receives.Find(id)); break;
        case 21: ZuSerializeSDLNodeOnProcess(ar, *n.m_Processes.Find(id)); break;
        case 34: ZuSerializeSDLNodeDecision(ar, *n.m_Decisions.Find(id)); break;
        case 38: ZuSerializeSDLNodeOperations(ar, *n.m_Operations.Find(id)); break;
        case 4:
        case 5:
        case 18: ZuSerializeNodeInt(ar, *n.m_Timers.Find(id)); break;
        case 33: ZuSerializeNodeInt(ar, *n.m_States.Find(id)); break;
        case 39: ZuSerializeNodeInt(ar, *n.m_References.Find(id)); break;
        case 40:
        case 41: ZuSerializeNodeInt(ar, *n.m_ProcStarts.Find(id)); break;
        default: break;
        }
        ar.Close();
    }
    return file.Detach();
}

TEST_F(CellTextsTest, NodeChecksumsAreTheCrcOfTheFileRecords)
{
    if (!zutest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is missing";
    CZuSDL m = zutest::RandomModel(5, 300, 4);
    const CZuSDLNodes& n = m.m_Nodes;
    std::vector<std::string> lines;
    std::vector<WORD> ours;
    std::set<int> kinds;
    for (int32_t i = 0; i < n.m_Cells.GetSize(); ++i) {
        const CZuSDLCell& c = *n.m_Cells[i];
        BYTE present = 9;
        const WORD crc = n.GetNodeChecksum(c, present);
        const bool hasNode = n.GetNode(c) != nullptr || ((c.m_Type == 41) && n.m_ProcStarts.Find(c.m_NodeTID));
        ASSERT_EQ(present, hasNode ? 1 : 0) << c.m_Type;
        if (!present) {
            EXPECT_EQ(crc, 0);
            continue;
        }
        kinds.insert(c.m_Type);
        lines.push_back("crc\t" + zutest::Hex(NodeRecord(n, c)));
        ours.push_back(crc);
    }
    EXPECT_EQ(kinds, (std::set<int>{3, 4, 5, 17, 18, 21, 33, 34, 38, 39, 40, 41}));
    bool ok = false;
    const auto answers = zutest::RunTextOracle(lines, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(std::to_string(ours[i]), answers[i]) << lines[i];
}

TEST_F(CellTextsTest, ChecksumIsStableAndFollowsEveryStoredField)
{
    CZuSDL m;
    CZuSDLNodeInt* t = m.m_Nodes.m_Timers.AddNew(MakeTid(0x10));
    t->m_Name = "T1";
    t->m_Value = 500;
    CZuSDLCell* c = AddCell(m, 1, 18, MakeTid(0x10));
    BYTE present = 0;
    const WORD base = m.m_Nodes.GetNodeChecksum(*c, present);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(m.m_Nodes.GetNodeChecksum(*c, present), base);
    CZuSDL copy = m;
    EXPECT_EQ(copy.m_Nodes.GetNodeChecksum(*copy.m_Nodes.m_Cells[0], present), base);
    const std::vector<std::function<void(CZuSDLNodeInt&)>> changes = {
        [](CZuSDLNodeInt& x) { x.m_Name = "T2"; },
        [](CZuSDLNodeInt& x) { x.m_Value = 501; },
        [](CZuSDLNodeInt& x) { x.m_Flags = 1; },
        [](CZuSDLNodeInt& x) { x.m_Text = "note"; },
        [](CZuSDLNodeInt& x) { x.m_DefSrc = CZuSDLDefSrc(0); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        CZuSDLNodeInt saved = *t;
        changes[i](*t);
        EXPECT_NE(m.m_Nodes.GetNodeChecksum(*c, present), base) << i;
        *t = saved;
    }
    // The run-time counts are not stored, so they do not count.
    t->m_RefCount = 12;
    EXPECT_EQ(m.m_Nodes.GetNodeChecksum(*c, present), base);
}

TEST_F(CellTextsTest, KindsWithoutNodeAndMissingNodesHaveNoChecksum)
{
    CZuSDL m;
    for (int kind : {0, 1, 6, 37, 48, 3, 17, 21, 34, 38, 18, 33, 39, 40, 41}) {
        CZuSDLCell* c = AddCell(m, static_cast<uint32_t>(100 + kind), kind, MakeTid(0x777));
        BYTE present = 7;
        EXPECT_EQ(m.m_Nodes.GetNodeChecksum(*c, present), 0) << kind;
        EXPECT_EQ(present, 0) << kind;
    }
}

TEST_F(CellTextsTest, IdentifierTextsFollowTheLittleEndianLayout)
{
    if (!zutest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is missing";
    std::mt19937 rng(3);
    std::vector<std::string> lines;
    std::vector<std::string> ours;
    for (int i = 0; i < 64; ++i) {
        CTID t;
        std::vector<BYTE> bytes(16);
        for (auto& b : bytes)
            b = static_cast<BYTE>(rng());
        if (i == 0) std::fill(bytes.begin(), bytes.end(), 0xFF);
        std::memcpy(static_cast<GUID*>(&t), bytes.data(), 16);
        lines.push_back("tid\t" + zutest::Hex(bytes));
        ours.push_back(std::string(t.ToString()));
    }
    bool ok = false;
    const auto answers = zutest::RunTextOracle(lines, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(answers, ours);
}

// A search with the plain text and flags; answers the identifiers (Data1) in result order.
std::vector<uint32_t> Find(CZuSDL& m, const char* text, BOOL matchCase = FALSE, BOOL wholeWord = FALSE,
                           const CTID* nodeFilter = nullptr, int32_t filterKind = 0,
                           const CArrayEx<CString>* vars = nullptr,
                           CMapEx<CTID, const CTID&, CString, const CString&>* texts = nullptr)
{
    CArrayEx<CZuSDLCell*> found;
    CMapEx<CTID, const CTID&, CString, const CString&> own;
    const int32_t count = m.FindCells(found, texts ? *texts : own, &enginetest::Stack().provider->GetRegistry(),
                                      nullptr, text, nullptr, matchCase, wholeWord, nodeFilter, filterKind, vars);
    std::vector<uint32_t> ids;
    for (int64_t i = 0; i < found.GetSize(); ++i)
        ids.push_back(found[i]->m_TID.Data1);
    EXPECT_EQ(count, static_cast<int32_t>(ids.size()));
    return ids;
}

TEST_F(CellTextsTest, ResultsComeInPositionOrder)
{
    CZuSDL m;
    m.m_Sheets.SetSize(3);
    m.m_Sheets[2].m_DefSrc = CZuSDLDefSrc(0); // a sheet of the first include, its sheet 0
    m.m_Sheets[2].m_SrcSheetIndex = 0;
    struct Place
    {
        uint32_t id;
        int sheet;
        int col;
        int row;
    };
    // Listed out of order; the expected order is by source, sheet, column, row.
    const Place places[] = {{1, 1, 0, 0}, {2, 0, 3, 1},  {3, 0, 1, 5}, {4, 2, 0, 0},
                            {5, 0, 1, 2}, {6, -1, 0, 0}, {7, 1, 0, 7}};
    for (const Place& p : places) {
        CZuSDLCell* c = AddCell(m, p.id, 48, CTID(), p.sheet, (p.col + 1) * 70 + 10, (p.row + 1) * 42 + 5);
        c->SetOwnText("note");
    }
    EXPECT_EQ(Find(m, "note"), (std::vector<uint32_t>{6, 5, 3, 2, 1, 7, 4}));
    // The slot of the sorted model is put back after the search.
    EXPECT_EQ(CZuSDL::CompareCellPositions(m.m_Nodes.m_Cells[0], m.m_Nodes.m_Cells[1]), 0);
}

TEST_F(CellTextsTest, PollStopsTheSearchAndLeavesTheCellsFoundUnsorted)
{
    CZuSDL m;
    for (uint32_t i = 1; i <= 5; ++i)
        AddCell(m, i, 48, CTID(), 0, (10 - static_cast<int>(i)) * 70, 42)->SetOwnText("x");
    CArrayEx<CZuSDLCell*> found;
    CMapEx<CTID, const CTID&, CString, const CString&> texts;
    int calls = 0;
    std::vector<std::pair<int, int>> args;
    auto poll = [&](int32_t a, int32_t b) {
        args.emplace_back(a, b);
        return ++calls == 4 ? 2 : 0;
    };
    EXPECT_EQ(m.FindCells(found, texts, nullptr, poll, "x", nullptr, FALSE, FALSE, nullptr, 0, nullptr), -1);
    ASSERT_EQ(found.GetSize(), 3);
    EXPECT_EQ(found[0]->m_TID.Data1, 1u);
    EXPECT_EQ(found[2]->m_TID.Data1, 3u);
    EXPECT_EQ(args.front(), std::make_pair(5, 0));
    // Without a stop every cell is polled once and the order is by position.
    calls = -100;
    found.RemoveAll();
    EXPECT_EQ(m.FindCells(found, texts, nullptr, poll, "x", nullptr, FALSE, FALSE, nullptr, 0, nullptr), 5);
    EXPECT_EQ(found[0]->m_TID.Data1, 5u);
}

TEST_F(CellTextsTest, NodeProcedureAndVariableFilters)
{
    CZuSDL m;
    CZuSDLNodes& n = m.m_Nodes;
    n.m_Timers.AddNew(MakeTid(0x10))->m_Name = "T";
    n.m_Timers.AddNew(MakeTid(0x11))->m_Name = "U";
    n.m_ProcStarts.AddNew(MakeTid(0x50))->m_Name = "Init";
    CZuSDLNodeOperations* calls = n.m_Operations.AddNew(MakeTid(0x80));
    calls->m_Action.m_Ops.SetSize(1);
    calls->m_Action.m_Ops[0].m_nKind = 4;
    calls->m_Action.m_Ops[0].m_strX = "Init";
    CZuSDLNodeOperations* other = n.m_Operations.AddNew(MakeTid(0x81));
    other->m_Action.m_Ops.SetSize(1);
    other->m_Action.m_Ops[0].m_nKind = 4;
    other->m_Action.m_Ops[0].m_strX = "Initial";
    CZuSDLNodeOnProcess* trig = n.m_Processes.AddNew(MakeTid(0x90));
    trig->m_Action.m_Ops.SetSize(1);
    trig->m_Action.m_Ops[0].m_nKind = 4;
    trig->m_Action.m_Ops[0].m_strX = "Init";
    CZuSDLNodeSend* send = n.m_Sends.AddNew(MakeTid(0x70));
    send->m_Action.m_Assignments.SetSize(1);
    send->m_Action.m_Assignments[0].m_strVarName = "alpha";
    CZuSDLNodeReceive* recv = n.m_Receives.AddNew(MakeTid(0x60));
    recv->m_Action.m_Assignments.SetSize(1);
    recv->m_Action.m_Assignments[0].m_strVarName = "beta";
    int col = 0;
    auto add = [&](uint32_t id, int kind, uint32_t node) { AddCell(m, id, kind, MakeTid(node), 0, (++col) * 70, 42); };
    add(1, 4, 0x10);
    add(2, 5, 0x10);
    add(3, 18, 0x10);
    add(4, 18, 0x11);
    add(5, 40, 0x50);
    add(6, 41, 0x50);
    add(7, 38, 0x80);
    add(8, 38, 0x81);
    add(9, 21, 0x90);
    add(10, 3, 0x70);
    add(11, 17, 0x60);
    const CTID timer = MakeTid(0x10);
    const CTID proc = MakeTid(0x50);
    // Timer kinds count as one on both sides; an empty text searches nothing more.
    EXPECT_EQ(Find(m, "", FALSE, FALSE, &timer, 4), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Find(m, "", FALSE, FALSE, &timer, 18), (std::vector<uint32_t>{1, 2, 3}));
    // A procedure: its Start Proc cell and the exact calls of Trigger and Operations blocks.
    EXPECT_EQ(Find(m, "Init", TRUE, TRUE, &proc, 40), (std::vector<uint32_t>{5, 7, 9}));
    CArrayEx<CString> vars;
    vars.Add("beta");
    vars.Add("alpha");
    EXPECT_EQ(Find(m, "", FALSE, FALSE, nullptr, 0, &vars), (std::vector<uint32_t>{10, 11}));
}

TEST_F(CellTextsTest, TextSearchLooksIntoEachKindAndKeepsTheMatchText)
{
    CZuSDL m;
    CZuSDLNodes& n = m.m_Nodes;
    enginetest::CTestStack& st = enginetest::Stack();
    CZuSDLNodeOnProcess* trig = n.m_Processes.AddNew(MakeTid(0x90));
    trig->m_Name = "Tick";
    trig->m_Action.m_Period = "7777";
    CZuSDLNodeOnProcess* trigOps = n.m_Processes.AddNew(MakeTid(0x91));
    trigOps->m_Name = "Tock";
    trigOps->m_Action.m_Ops.SetSize(1);
    trigOps->m_Action.m_Ops[0].m_strX = "zeta";
    trigOps->m_Action.m_Ops[0].m_strY = "42";
    CZuSDLNodeDecision* dec = n.m_Decisions.AddNew(MakeTid(0x81));
    dec->m_Action.m_Ops[0].m_strX = "cond";
    dec->m_Action.m_Ops[0].m_strY = "omega";
    CZuSDLNodeReceive* recv = n.m_Receives.AddNew(MakeTid(0x60));
    recv->m_Action.m_ExpectedTypes.Add(CZuGnrlzdPDUType(st.demo));
    recv->m_Action.m_AuxText = "r";
    recv->m_Action.m_AdditionalPCOs.Add(st.control);
    recv->m_Action.m_InstanceKey.SetSize(1);
    recv->m_Action.m_InstanceKey[0].m_strVarName = "keyvar";
    recv->m_Action.m_InstanceKey[0].m_pduType = CZuGnrlzdPDUType(st.demo);
    CZuSDLNodeSend* send = n.m_Sends.AddNew(MakeTid(0x70));
    {
        std::unique_ptr<CZuDV> hello = st.hello->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(hello.get(), "Kind", 1);
        ZuSetMbrInt(hello.get(), "Value", 93);
        send->m_Action.m_PDUTree = CZuObjectPDUTree(TRUE, hello.release());
    }
    send->m_Action.m_Assignments.SetSize(1);
    send->m_Action.m_Assignments[0].m_strVarName = "sentvar";
    int col = 0;
    auto add = [&](uint32_t id, int kind, uint32_t node) {
        return AddCell(m, id, kind, node ? MakeTid(node) : CTID(), 0, (++col) * 70, 42);
    };
    add(1, 21, 0x90);
    add(2, 21, 0x91);
    add(3, 34, 0x81);
    add(4, 17, 0x60);
    add(5, 3, 0x70);
    add(6, 48, 0)->SetOwnText("the omega note");

    struct Case
    {
        const char* text;
        std::vector<uint32_t> cells;
        const char* matchOfFirst; // "" when the cell's own text shows it
    };
    const CString demoName = st.demo->GetId();
    const CString control = st.control->GetId();
    const Case cases[] = {
        {"7777", {1}, "7777"}, {"zeta", {2}, ""}, {"omega", {3, 6}, ""}, {"keyvar ==", {4}, ""},
        {"sentvar", {5}, ""},  {"93", {5}, ""},   {"Tick", {1}, ""},
    };
    for (const Case& c : cases) {
        CMapEx<CTID, const CTID&, CString, const CString&> texts;
        EXPECT_EQ(Find(m, c.text, TRUE, FALSE, nullptr, 0, nullptr, &texts), c.cells) << c.text;
        CString match;
        const bool stored = texts.Lookup(MakeTid(c.cells[0]), match);
        if (*c.matchOfFirst)
            EXPECT_EQ(std::string(match), c.matchOfFirst) << c.text;
        else
            EXPECT_TRUE(stored ? match.Find(c.text) >= 0 : true) << c.text;
    }
    // Match texts name where the hit was: the operation, the PCO, the assignment, the field.
    CMapEx<CTID, const CTID&, CString, const CString&> texts;
    Find(m, "zeta", TRUE, FALSE, nullptr, 0, nullptr, &texts);
    CString t;
    ASSERT_TRUE(texts.Lookup(MakeTid(2), t));
    EXPECT_GE(t.Find("zeta"), 0);
    EXPECT_EQ(Find(m, control, TRUE, FALSE, nullptr, 0, nullptr, &texts), (std::vector<uint32_t>{4}));
    ASSERT_TRUE(texts.Lookup(MakeTid(4), t));
    EXPECT_EQ(t, control);
    CMapEx<CTID, const CTID&, CString, const CString&> sendTexts;
    EXPECT_EQ(Find(m, "93", TRUE, FALSE, nullptr, 0, nullptr, &sendTexts), (std::vector<uint32_t>{5}));
    ASSERT_TRUE(sendTexts.Lookup(MakeTid(5), t));
    EXPECT_EQ(std::string(t), std::string(demoName) + ".Hello.Value = 93");
    CMapEx<CTID, const CTID&, CString, const CString&> assTexts;
    EXPECT_EQ(Find(m, "sentvar", TRUE, FALSE, nullptr, 0, nullptr, &assTexts), (std::vector<uint32_t>{5}));
    ASSERT_TRUE(assTexts.Lookup(MakeTid(5), t));
    EXPECT_EQ(t.Right(11), CString(" := sentvar"));
    // The Note shows "omega" itself: no match text is kept for it.
    CMapEx<CTID, const CTID&, CString, const CString&> noteTexts;
    Find(m, "omega", TRUE, FALSE, nullptr, 0, nullptr, &noteTexts);
    EXPECT_FALSE(noteTexts.Lookup(MakeTid(6), t));
}

TEST_F(CellTextsTest, MatchCaseAndWholeWord)
{
    CZuSDL m;
    const char* notes[] = {"Alpha beta", "alphabet", "ALPHA_1", "x alpha", "alpha."};
    uint32_t id = 1;
    for (const char* t : notes) {
        AddCell(m, id, 48, CTID(), 0, static_cast<int>(id) * 70, 42)->SetOwnText(t);
        ++id;
    }
    struct Case
    {
        BOOL matchCase;
        BOOL wholeWord;
        std::vector<uint32_t> cells;
    };
    const Case cases[] = {
        {FALSE, FALSE, {1, 2, 3, 4, 5}},
        {TRUE, FALSE, {2, 4, 5}},
        {FALSE, TRUE, {1, 4, 5}},
        {TRUE, TRUE, {4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(m, "alpha", c.matchCase, c.wholeWord), c.cells) << c.matchCase << c.wholeWord;
}

TEST_F(CellTextsTest, RegularExpressionSearchAgreesWithPython)
{
    if (!zutest::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is missing";
    CZuSDL m;
    const std::vector<std::string> notes = {"Start T1", "timer 500 ms", "INVITE sip:bob", "ack",   "a.b.c",
                                            "abc",      "x=1; y=22",    "Option yes",     "tab x", ""};
    uint32_t id = 1;
    for (const auto& t : notes) {
        AddCell(m, id, 48, CTID(), 0, static_cast<int>(id) * 70, 42)->SetOwnText(t.c_str());
        ++id;
    }
    const std::vector<std::string> patterns = {"^a",     "b$", "[0-9]{2,}", "a\\.b", "sip:[a-z]+", "(yes|no)",
                                               "T[0-9]", "^$", "\\d+ ms",   "c",     "y=2+",       "[^a-z ]"};
    std::vector<std::string> lines;
    for (const auto& p : patterns) {
        std::string line = "re\t" + p;
        for (const auto& t : notes)
            line += "\t" + t;
        lines.push_back(line);
    }
    bool ok = false;
    const auto answers = zutest::RunTextOracle(lines, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(answers.size(), patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i) {
        const boost::regex re(patterns[i]);
        CArrayEx<CZuSDLCell*> found;
        CMapEx<CTID, const CTID&, CString, const CString&> texts;
        m.FindCells(
            found, texts, nullptr, nullptr, "",
            [&re](const CString& t) { return boost::regex_search(t.GetString(), re); }, FALSE, FALSE, nullptr, 0,
            nullptr);
        std::string ours;
        for (int64_t k = 0; k < found.GetSize(); ++k)
            ours += (k ? " " : "") + std::to_string(found[k]->m_TID.Data1 - 1);
        EXPECT_EQ(ours, answers[i]) << patterns[i];
    }
}

} // namespace

namespace {

TEST(ReportValueText, LabelsArePaddedOrCut)
{
    std::unique_ptr<CZuDV> v = CZuDTDInteger::Default()->CreateDV(0, nullptr, -1);
    ZuAsIntegerDV(v.get())->SetVal(7);
    const CString value = ZuGetViewText(v.get(), FALSE);
    struct Case
    {
        int labelLength;
        int depth;
        BOOL indent;
        int valueColumn; // where the value starts on the line
    };
    const Case cases[] = {
        {0, 0, TRUE, 46},  {5, 0, TRUE, 46},   {43, 0, TRUE, 46},  {41, 1, TRUE, 46},
        {44, 0, TRUE, 47}, {42, 1, TRUE, 47},  {82, 0, TRUE, 85},  {90, 0, TRUE, 85},
        {80, 3, TRUE, 85}, {10, 0, FALSE, 10}, {90, 2, FALSE, 90},
    };
    for (const Case& c : cases) {
        CString out = "before";
        AppendValueText(CString('L', c.labelLength), v.get(), out, c.depth, c.indent);
        const std::string text(out);
        ASSERT_EQ(text.substr(0, 7), "before\n") << c.labelLength;
        const std::string line = text.substr(7);
        EXPECT_EQ(line.size(), static_cast<size_t>(c.valueColumn + value.GetLength())) << c.labelLength;
        EXPECT_EQ(line.substr(static_cast<size_t>(c.valueColumn)), std::string(value)) << c.labelLength;
        if (c.indent) {
            EXPECT_EQ(line.substr(0, static_cast<size_t>(2 * c.depth)),
                      std::string(static_cast<size_t>(2 * c.depth), ' '));
        }
    }
}

} // namespace
