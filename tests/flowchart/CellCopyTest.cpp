// Copying cells within a store and across stores, the include names and their models, and the
// propagation of a block edit's changes by sheet.
#include "flowchart/compile/CompileDriver.h"
#include "support/ModelFileSupport.h"
#include "support/TextsSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zutest::MakeTid;

CZuSDLCell* AddCell(CZuSDLNodes& n, uint32_t id, int kind, const CTID& node = CTID())
{
    CZuSDLCell* c = n.m_Cells.AddNew(MakeTid(id));
    c->SetKind(kind);
    c->m_NodeTID = node;
    return c;
}

TEST(CellCopy, SendCopyGetsItsOwnEqualNode)
{
    CZuSDL m;
    CZuSDLNodes& n = m.m_Nodes;
    CZuSDLNodeSend* s = n.m_Sends.AddNew(MakeTid(0x70));
    s->m_Action.m_Value = 41;
    s->m_Text = "node text";
    CZuSDLCell* src = AddCell(n, 1, 3, MakeTid(0x70));
    src->m_Variant = 2;
    src->m_Breakpoint = 1;
    src->m_FillColor = 0x123456;
    src->m_Outs.Add(MakeTid(9));
    const CTID copy = n.CopyCell(*src, nullptr, m.m_Sheets[0], 210, 126, CString());
    ASSERT_FALSE(copy.IsNull());
    EXPECT_NE(copy, src->m_TID);
    const CZuSDLCell* c = n.m_Cells.Find(copy);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_Type, 3);
    EXPECT_EQ(c->m_Variant, 2);
    EXPECT_EQ(c->m_Breakpoint, 1);
    EXPECT_EQ(c->m_FillColor, 0x123456);
    EXPECT_EQ(c->m_Outs.GetSize(), 0);
    EXPECT_NE(c->m_NodeTID, MakeTid(0x70));
    const CZuSDLNodeSend* node = n.m_Sends.Find(c->m_NodeTID);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->m_Action.m_Value, 41);
    EXPECT_EQ(node->m_Text, CString("node text"));
    EXPECT_EQ(node->m_RefCount, 1);
    EXPECT_EQ(n.m_Sends.GetSize(), 2);
    const CZuSDLCellOnSheet* place = m.m_Sheets[0].m_CellsOnSheet.Find(copy);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->m_X, 210);
    EXPECT_EQ(place->m_Y, 126);
}

TEST(CellCopy, EveryNodeOwningKindCopiesItsNodeAcrossStores)
{
    CZuSDL from;
    CZuSDLNodes& s = from.m_Nodes;
    s.m_Receives.AddNew(MakeTid(0x60))->m_Action.m_AuxText = "rx";
    s.m_Processes.AddNew(MakeTid(0x90))->m_Name = "Tick";
    s.m_Decisions.AddNew(MakeTid(0x81))->m_Action.m_Ops[0].m_strX = "cond";
    s.m_Operations.AddNew(MakeTid(0x80))->m_Action.m_Ops.SetSize(3);
    CZuSDLNodeProcStart* p = s.m_ProcStarts.AddNew(MakeTid(0x50));
    p->m_Name = "Init";
    p->m_Flags = 1;
    p->m_Action.m_IntList.Add(5);
    CZuSDL to;
    const struct
    {
        int kind;
        uint32_t node;
    } cases[] = {{17, 0x60}, {21, 0x90}, {34, 0x81}, {38, 0x80}, {40, 0x50}};
    uint32_t id = 1;
    for (const auto& c : cases) {
        CZuSDLCell* src = AddCell(s, id++, c.kind, MakeTid(c.node));
        const CTID copy = to.m_Nodes.CopyCell(*src, &s, to.m_Sheets[0], 70, 42, " [lib]");
        const CZuSDLCell* cell = to.m_Nodes.m_Cells.Find(copy);
        ASSERT_TRUE(cell);
        CZuSDLNode* node = to.m_Nodes.GetNode(*cell);
        ASSERT_TRUE(node) << c.kind;
        EXPECT_NE(node->m_TID, MakeTid(c.node));
        EXPECT_EQ(node->m_RefCount, 1);
    }
    EXPECT_EQ(to.m_Nodes.m_Receives[0]->m_Action.m_AuxText, CString("rx"));
    EXPECT_EQ(to.m_Nodes.m_Processes[0]->m_Name, CString("Tick"));
    EXPECT_EQ(to.m_Nodes.m_Decisions[0]->m_Action.m_Ops[0].m_strX, CString("cond"));
    EXPECT_EQ(to.m_Nodes.m_Operations[0]->m_Action.m_Ops.GetSize(), 3);
    const CZuSDLNodeProcStart* q = to.m_Nodes.m_ProcStarts[0];
    EXPECT_EQ(q->m_Name, CString("Init")); // procedures keep their names, no suffix
    EXPECT_EQ(q->m_Flags, 1u);
    ASSERT_EQ(q->m_Action.m_IntList.GetSize(), 1);
    EXPECT_EQ(q->m_Action.m_Node, q);
    // Nothing of the source changed.
    EXPECT_EQ(s.m_Receives.GetSize(), 1);
    EXPECT_EQ(s.m_Cells.GetSize(), 5);
}

TEST(CellCopy, TimersAndReferencesAreFoundOrMadeByNameAndSuffix)
{
    CZuSDL from;
    CZuSDLNodeInt* t = from.m_Nodes.m_Timers.AddNew(MakeTid(0x10));
    t->m_Name = "T";
    t->m_Value = 750;
    t->m_Flags = 1;
    from.m_Nodes.m_References.AddNew(MakeTid(0x40))->m_Name = "R";
    CZuSDLCell* stop = AddCell(from.m_Nodes, 1, 5, MakeTid(0x10));
    CZuSDLCell* ref = AddCell(from.m_Nodes, 2, 39, MakeTid(0x40));

    CZuSDL to;
    CZuSDLNodeInt* existing = to.m_Nodes.m_Timers.AddNew(MakeTid(0x99));
    existing->m_Name = "T";
    existing->m_Value = 1;
    struct Case
    {
        const CZuSDLCell* src;
        const char* suffix;
        const char* name;
        bool made;
    };
    const Case cases[] = {
        {stop, "", "T", false},
        {stop, " [lib]", "T [lib]", true},
        {stop, " [lib]", "T [lib]", false},
        {ref, "", "R", true},
        {ref, "", "R", false},
        {ref, " [x]", "R [x]", true},
        {stop, " [LIB]", "T [LIB]", true},
    };
    for (const Case& c : cases) {
        const int32_t timersBefore = to.m_Nodes.m_Timers.GetSize();
        const int32_t refsBefore = to.m_Nodes.m_References.GetSize();
        const CTID copy = to.m_Nodes.CopyCell(*c.src, &from.m_Nodes, to.m_Sheets[0], 70, 42, c.suffix);
        const CZuSDLCell* cell = to.m_Nodes.m_Cells.Find(copy);
        ASSERT_TRUE(cell);
        const CZuSDLNodeInt* node = c.src->m_Type == 39 ? to.m_Nodes.m_References.Find(cell->m_NodeTID)
                                                        : to.m_Nodes.m_Timers.Find(cell->m_NodeTID);
        ASSERT_TRUE(node) << c.name;
        EXPECT_EQ(std::string(node->m_Name), c.name);
        const int32_t added =
            to.m_Nodes.m_Timers.GetSize() - timersBefore + to.m_Nodes.m_References.GetSize() - refsBefore;
        EXPECT_EQ(added, c.made ? 1 : 0) << c.name;
        if (c.made && c.src == stop) {
            EXPECT_EQ(node->m_Value, 750);
            EXPECT_EQ(node->m_Flags, 1u);
        }
    }
    // The pasted timer shows the existing T.
    EXPECT_EQ(std::string(to.m_Nodes.GetCellText(*to.m_Nodes.m_Cells[0], TRUE)), "T (1 ms,  Instance)");
}

TEST(CellCopy, StatesAreMadeWithTheirExceptedStates)
{
    CZuSDL from;
    CZuSDLNodes& s = from.m_Nodes;
    for (auto [id, name] : std::vector<std::pair<uint32_t, const char*>>{
             {0x30, "S"}, {0x20, "A"}, {0x21, "B"}, {0x22, "AnyToo"}, {0x23, "Known"}})
        s.m_States.AddNew(MakeTid(id))->m_Name = name;
    CZuSDLState* attr = s.m_StateInfos.AddNew(MakeTid(0x30));
    attr->m_Any = 1;
    for (uint32_t e : {0x20u, 0x21u, 0x22u, 0x23u})
        attr->m_Except.AddNew(MakeTid(e));
    s.m_StateInfos.AddNew(MakeTid(0x22))->m_Any = 1; // an any-state is never an excepted copy
    s.m_StateInfos.AddNew(MakeTid(0x20))->m_Any = 0;
    CZuSDLCell* src = AddCell(s, 1, 33, MakeTid(0x30));

    CZuSDL to;
    to.m_Nodes.m_States.AddNew(MakeTid(0x77))->m_Name = "Known";
    const CTID copy = to.m_Nodes.CopyCell(*src, &s, to.m_Sheets[0], 70, 42, " [lib]");
    const CZuSDLCell* cell = to.m_Nodes.m_Cells.Find(copy);
    ASSERT_TRUE(cell);
    const CZuSDLNodeInt* state = to.m_Nodes.m_States.Find(cell->m_NodeTID);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->m_Name, CString("S")); // states take no suffix
    const CZuSDLState* made = to.m_Nodes.m_StateInfos.Find(cell->m_NodeTID);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_Any, 1);
    std::vector<std::string> except;
    for (int32_t i = 0; i < made->m_Except.GetSize(); ++i) {
        const CZuSDLNodeInt* e = to.m_Nodes.m_States.Find(made->m_Except[i]->m_TID);
        ASSERT_TRUE(e);
        except.push_back(std::string(e->m_Name));
        if (e->m_Name != "Known") {
            const CZuSDLState* ea = to.m_Nodes.m_StateInfos.Find(e->m_TID);
            ASSERT_TRUE(ea);
            EXPECT_EQ(ea->m_Any, 0);
        }
    }
    EXPECT_EQ(except, (std::vector<std::string>{"A", "B", "Known"}));
    EXPECT_EQ(made->m_Except[2]->m_TID, MakeTid(0x77));
    EXPECT_EQ(to.m_Nodes.m_States.GetSize(), 4);
    EXPECT_EQ(std::string(to.m_Nodes.GetCellText(*cell, TRUE)), "S (Any except: A, B, Known)");
    // A second copy finds S by name.
    to.m_Nodes.CopyCell(*src, &s, to.m_Sheets[0], 140, 42, "");
    EXPECT_EQ(to.m_Nodes.m_States.GetSize(), 4);
    EXPECT_EQ(to.m_Nodes.m_Cells[1]->m_NodeTID, cell->m_NodeTID);
}

TEST(CellCopy, CopiesInOneStoreShareTheNodesThatCellsShare)
{
    CZuSDL m;
    CZuSDLNodes& n = m.m_Nodes;
    n.m_Timers.AddNew(MakeTid(0x10))->m_Name = "T";
    n.m_States.AddNew(MakeTid(0x30))->m_Name = "S";
    n.m_ProcStarts.AddNew(MakeTid(0x50))->m_Name = "P";
    const struct
    {
        int kind;
        uint32_t node;
        bool keepsNode;
    } cases[] = {{4, 0x10, true}, {33, 0x30, true}, {41, 0x50, false}, {37, 0, true}, {6, 0, true}};
    uint32_t id = 1;
    for (const auto& c : cases) {
        CZuSDLCell* src = AddCell(n, id++, c.kind, MakeTid(c.node));
        src->m_Outs.Add(MakeTid(99));
        src->SetOwnText("own");
        const CTID copy = n.CopyCell(*src, nullptr, m.m_Sheets[0], 70, 42, " [x]");
        const CZuSDLCell* cell = n.m_Cells.Find(copy);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->m_NodeTID == MakeTid(c.node), c.keepsNode) << c.kind;
        // Option and Stop Proc take only the listed fields (no successors).
        EXPECT_EQ(cell->m_Outs.GetSize(), (c.kind == 37 || c.kind == 41) ? 0 : 1) << c.kind;
        if (c.kind == 37) {
            EXPECT_EQ(cell->m_Text, CString("own"));
        }
    }
    EXPECT_EQ(n.m_Timers.GetSize(), 1);
    EXPECT_EQ(n.m_States.GetSize(), 1);
    EXPECT_EQ(n.m_ProcStarts.GetSize(), 1);
}

TEST(CellCopy, AMissingSourceNodeGivesACellWithoutNode)
{
    CZuSDL from, to;
    for (int kind : {3, 17, 21, 34, 38, 40, 18, 39, 33}) {
        CZuSDLCell* src = AddCell(from.m_Nodes, static_cast<uint32_t>(kind), kind, MakeTid(0xDEAD));
        const CTID copy = to.m_Nodes.CopyCell(*src, &from.m_Nodes, to.m_Sheets[0], 70, 42, "");
        const CZuSDLCell* cell = to.m_Nodes.m_Cells.Find(copy);
        ASSERT_TRUE(cell) << kind;
        EXPECT_TRUE(cell->m_NodeTID.IsNull()) << kind;
        EXPECT_EQ(cell->m_Type, kind);
    }
    BYTE present = 1;
    EXPECT_EQ(to.m_Nodes.GetNodeChecksum(*to.m_Nodes.m_Cells[0], present), 0);
    EXPECT_EQ(present, 0);
}

TEST(CellCopy, InstalledHooksCopyForTheCompileDriverAndTheSheets)
{
    const ZuCompileHooks oldCompile = ZuSetCompileHooks(ZuCompileHooks());
    ZuCompileHooks withStep = oldCompile;
    withStep.buildLinks = [](CZuSDLNodes&, CArrayEx<CZuSDLSheet>&) {};
    ZuSetCompileHooks(withStep);
    const ZuSheetEditHooks oldSheet = ZuGetSheetEditHooks();
    const ZuBlockEditHooks oldBlock = ZuSetBlockEditHooks(ZuBlockEditHooks());
    ZuSetBlockEditHooks(oldBlock);

    ZuInstallCellCopyHooks();
    const ZuCompileHooks now = ZuSetCompileHooks(ZuCompileHooks());
    ZuSetCompileHooks(now);
    EXPECT_EQ(now.buildLinks, withStep.buildLinks); // the other members stay
    ASSERT_TRUE(now.importCell);
    CZuSDL from, to;
    from.m_Nodes.m_Timers.AddNew(MakeTid(0x10))->m_Name = "T";
    CZuSDLCell* src = AddCell(from.m_Nodes, 1, 18, MakeTid(0x10));
    now.importCell(to.m_Nodes, to.m_Sheets[0], *src, 140, 84, from.m_Nodes, " [inc]");
    ASSERT_EQ(to.m_Nodes.m_Timers.GetSize(), 1);
    EXPECT_EQ(to.m_Nodes.m_Timers[0]->m_Name, CString("T [inc]"));
    EXPECT_EQ(to.m_Sheets[0].m_CellsOnSheet[0]->m_X, 140);

    ASSERT_TRUE(ZuGetSheetEditHooks().importCell);
    CZuSDLCell* own = AddCell(to.m_Nodes, 2, 48);
    own->SetOwnText("n");
    CZuSDLCellOnSheet* p = to.m_Sheets[0].m_CellsOnSheet.AddNew(own->m_TID);
    p->m_X = 350;
    p->m_Y = 210;
    const CTID copy = ZuGetSheetEditHooks().importCell(to, own->m_TID, 0);
    const CZuSDLCellOnSheet* q = to.m_Sheets[0].m_CellsOnSheet.Find(copy);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->m_X, 350);
    EXPECT_EQ(q->m_Y, 210);

    const ZuBlockEditHooks block = ZuSetBlockEditHooks(ZuBlockEditHooks());
    ZuSetBlockEditHooks(block);
    EXPECT_TRUE(block.applyChanges);
    ASSERT_TRUE(block.getCellText);
    EXPECT_EQ(block.getCellText(to.m_Nodes, *to.m_Nodes.m_Cells[0]), CString("Timeout T [inc]"));

    ZuSetCompileHooks(oldCompile);
    ZuSetSheetEditHooks(oldSheet);
    ZuSetBlockEditHooks(oldBlock);
}

// A model that names its included flowcharts and keeps one model each (the model's first sheet
// carries the name, so the pairs can be checked).
CZuSDL WithIncludes(const std::vector<std::string>& names, size_t models)
{
    CZuSDL m;
    for (const auto& n : names)
        m.m_IncludeDefs.m_IncPaths.Add(n.c_str());
    for (size_t i = 0; i < models; ++i) {
        auto inc = std::make_unique<CZuSDL>();
        inc->m_Sheets[0].m_Name = names[i].c_str();
        m.m_IncludedSDLs.Add(std::move(inc));
    }
    return m;
}

TEST(PropagateEdit, EveryIncludeNameKeepsItsOwnModel)
{
    struct Case
    {
        std::vector<std::string> names;
        size_t models;
        std::vector<std::string> newNames;
        std::vector<std::string> keptNames;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, 3, {"a", "c", "d"}, {"a", "c"}},
        {{"a", "b", "c"}, 3, {"b", "c"}, {"b", "c"}},
        {{"a", "b", "c"}, 3, {"a", "b"}, {"a", "b"}},
        {{"a", "b", "c"}, 3, {"c", "a"}, {"a", "c"}},
        {{"a", "b", "c"}, 3, {}, {}},
        {{"a", "b", "c"}, 3, {"a", "b", "c"}, {"a", "b", "c"}},
        {{"a", "b", "c"}, 2, {"b", "c", "x"}, {"b", "c"}},
        {{"a", "b"}, 2, {"x", "b"}, {"b"}},
    };
    for (const Case& c : cases) {
        CZuSDL m = WithIncludes(c.names, c.models);
        CArrayEx<CString> now;
        for (const auto& n : c.newNames)
            now.Add(n.c_str());
        m.PropagateEdit(&now, FALSE, nullptr, CZuMSChanges(), 0, -1);
        std::vector<std::string> kept;
        for (int64_t i = 0; i < m.m_IncludeDefs.m_IncPaths.GetSize(); ++i)
            kept.push_back(std::string(m.m_IncludeDefs.m_IncPaths[i]));
        EXPECT_EQ(kept, c.keptNames);
        ASSERT_LE(m.m_IncludedSDLs.GetSize(), static_cast<int32_t>(kept.size()));
        for (int32_t i = 0; i < m.m_IncludedSDLs.GetSize(); ++i)
            EXPECT_EQ(std::string(m.m_IncludedSDLs[i].m_Sheets[0].m_Name), kept[static_cast<size_t>(i)]);
    }
}

// A change that is not a rename.
class CFieldChange : public CZuMSChange
{
public:
    std::unique_ptr<CZuMSChange> Clone() const override { return std::make_unique<CFieldChange>(*this); }
};

struct Applied
{
    const CZuMSAction* action;
    std::string change;
    DWORD flags;
};
std::vector<Applied> g_applied;
std::vector<const CZuMSAction*> g_adjusted;

// Records the change; only field changes alter an action.
int32_t RecordChange(CZuMSAction& a, const CZuMSChange& c, DWORD flags)
{
    const char* kind = dynamic_cast<const CZuMSChangeVarId*>(&c)     ? "var"
                       : dynamic_cast<const CZuMSChangeProcIds*>(&c) ? "proc"
                                                                     : "field";
    g_applied.push_back({&a, kind, flags});
    return std::string(kind) == "field" ? 1 : 0;
}

class PropagateEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuMSActionServices s = ZuGetMSActionServices();
        m_oldServices = s;
        s.applyChange = RecordChange;
        ZuSetMSActionServices(s);
        m_oldSheet = ZuGetSheetEditHooks();
        ZuSheetEditHooks h = m_oldSheet;
        h.adjustAction = [](CZuSDL&, CZuMSAction& a) { g_adjusted.push_back(&a); };
        ZuSetSheetEditHooks(h);
        g_applied.clear();
        g_adjusted.clear();

        m.m_Sheets.SetSize(2);
        CZuSDLNodes& n = m.m_Nodes;
        send = n.m_Sends.AddNew(MakeTid(0x70));
        edited = n.m_Sends.AddNew(MakeTid(0x71));
        recv = n.m_Receives.AddNew(MakeTid(0x60));
        proc = n.m_Processes.AddNew(MakeTid(0x90));
        dec = n.m_Decisions.AddNew(MakeTid(0x81));
        ops = n.m_Operations.AddNew(MakeTid(0x80));
        unplaced = n.m_Operations.AddNew(MakeTid(0x82));
        Place(1, 3, 0x70, 0);
        Place(2, 3, 0x71, 0);
        Place(3, 17, 0x60, 1);
        Place(4, 21, 0x90, 0);
        Place(5, 34, 0x81, 1);
        Place(6, 38, 0x80, 1);
        Place(7, 38, 0x80, 0); // the same node also shown on sheet 0
        AddCell(n, 8, 38, MakeTid(0x82));
        changes.Add(std::make_unique<CZuMSChangeVarId>("old", "new"));
        changes.Add(std::make_unique<CFieldChange>());
        changes.Add(std::make_unique<CZuMSChangeProcIds>("P", "Q"));
    }
    void TearDown() override
    {
        ZuSetMSActionServices(m_oldServices);
        ZuSetSheetEditHooks(m_oldSheet);
    }
    void Place(uint32_t id, int kind, uint32_t node, int sheet)
    {
        AddCell(m.m_Nodes, id, kind, MakeTid(node));
        CZuSDLCellOnSheet* p = m.m_Sheets[sheet].m_CellsOnSheet.AddNew(MakeTid(id));
        p->m_X = static_cast<int32_t>(id) * 70;
        p->m_Y = 42;
    }
    // The changes that reached an action, in order.
    std::string ChangesOf(const CZuMSAction* a) const
    {
        std::string s;
        for (const auto& x : g_applied)
            if (x.action == a) s += (s.empty() ? "" : ",") + x.change;
        return s;
    }

    CZuSDL m;
    CZuSDLNodeSend* send = nullptr;
    CZuSDLNodeSend* edited = nullptr;
    CZuSDLNodeReceive* recv = nullptr;
    CZuSDLNodeOnProcess* proc = nullptr;
    CZuSDLNodeDecision* dec = nullptr;
    CZuSDLNodeOperations* ops = nullptr;
    CZuSDLNodeOperations* unplaced = nullptr;
    CZuMSChanges changes;

private:
    ZuMSActionServices m_oldServices;
    ZuSheetEditHooks m_oldSheet;
};

TEST_F(PropagateEditTest, WithoutSheetEveryOtherBlockTakesEveryChange)
{
    // Every other block took the field change, so each counts as changed.
    EXPECT_EQ(m.PropagateEdit(nullptr, TRUE, edited, changes, 0x5, -1), 6);
    for (const CZuMSAction* a :
         {static_cast<CZuMSAction*>(&send->m_Action), static_cast<CZuMSAction*>(&recv->m_Action),
          static_cast<CZuMSAction*>(&proc->m_Action), static_cast<CZuMSAction*>(&dec->m_Action),
          static_cast<CZuMSAction*>(&ops->m_Action), static_cast<CZuMSAction*>(&unplaced->m_Action)})
        EXPECT_EQ(ChangesOf(a), "var,field,proc");
    EXPECT_EQ(ChangesOf(&edited->m_Action), "");
    for (const auto& x : g_applied)
        EXPECT_EQ(x.flags, x.action == &recv->m_Action ? 0x5u : 0u);
    // Lists in the order sends, receives, processes, decisions, operations; each adjusted once.
    const std::vector<const CZuMSAction*> order = {&send->m_Action, &recv->m_Action, &proc->m_Action,
                                                   &dec->m_Action,  &ops->m_Action,  &unplaced->m_Action};
    EXPECT_EQ(g_adjusted, order);
}

TEST_F(PropagateEditTest, ASheetLimitsAllButRenamesToItsBlocks)
{
    // Only the blocks shown on the sheet took the field change.
    EXPECT_EQ(m.PropagateEdit(nullptr, TRUE, edited, changes, 0x5, 0), 3);
    EXPECT_EQ(ChangesOf(&send->m_Action), "var,field,proc");
    EXPECT_EQ(ChangesOf(&proc->m_Action), "var,field,proc");
    EXPECT_EQ(ChangesOf(&ops->m_Action), "var,field,proc"); // one of its cells lies on sheet 0
    EXPECT_EQ(ChangesOf(&recv->m_Action), "var,proc");
    EXPECT_EQ(ChangesOf(&dec->m_Action), "var,proc");
    EXPECT_EQ(ChangesOf(&unplaced->m_Action), "var,proc");
    EXPECT_EQ(ChangesOf(&edited->m_Action), "");
    g_applied.clear();
    m.PropagateEdit(nullptr, TRUE, edited, changes, 0, 1);
    EXPECT_EQ(ChangesOf(&send->m_Action), "var,proc");
    EXPECT_EQ(ChangesOf(&recv->m_Action), "var,field,proc");
}

TEST_F(PropagateEditTest, NoPropagationLeavesTheBlocksAlone)
{
    CArrayEx<CString> names;
    m.PropagateEdit(&names, FALSE, edited, changes, 0, -1);
    EXPECT_TRUE(g_applied.empty());
    EXPECT_TRUE(g_adjusted.empty());
}

} // namespace
