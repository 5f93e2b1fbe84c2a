// Identifiers, identified lists and the model's look-ups: node names, the node of a cell,
// reference counts, cell coordinates, the cell at a place and the removal of cells.
#include "../support/ArchiveBytes.h"
#include "support/ModelFileSupport.h"

#include <gtest/gtest.h>

namespace {

using zutest::MakeTid;

TEST(ModelData, DrawnIdentifiersNeverHaveDataOneZeroAndDiffer)
{
    CTID prev;
    for (int i = 0; i < 2000; ++i) {
        CTID t;
        ASSERT_GE(t.Generate(), 0);
        EXPECT_NE(t.Data1, 0u);
        EXPECT_NE(t, prev);
        prev = t;
    }
}

TEST(ModelData, IdentifiersCompareFieldByFieldAsUnsigned)
{
    auto make = [](uint32_t d1, uint16_t d2, uint16_t d3, BYTE d4first, BYTE d4last) {
        CTID t;
        t.Data1 = d1;
        t.Data2 = d2;
        t.Data3 = d3;
        t.Data4[0] = d4first;
        t.Data4[7] = d4last;
        return t;
    };
    const struct
    {
        CTID a, b;
        int expected;
    } cases[] = {
        {make(1, 0, 0, 0, 0), make(2, 0, 0, 0, 0), -1},
        {make(0x80000000u, 0, 0, 0, 0), make(1, 0xFFFF, 0, 0, 0), 1},
        {make(5, 0x8000, 0, 0, 0), make(5, 0x7FFF, 0xFFFF, 0, 0), 1},
        {make(5, 1, 2, 0, 0), make(5, 1, 3, 0, 0), -1},
        {make(5, 1, 2, 0x80, 0), make(5, 1, 2, 0x7F, 0xFF), 1},
        {make(5, 1, 2, 3, 1), make(5, 1, 2, 3, 2), -1},
        {make(5, 1, 2, 3, 4), make(5, 1, 2, 3, 4), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Compare(c.b), c.expected);
        EXPECT_EQ(c.b.Compare(c.a), -c.expected);
    }
}

TEST(ModelData, GuidRecordsOfEveryVersion)
{
    CTID t = MakeTid(0x04030201, 0xAA);
    t.Data2 = 0x0605;
    t.Data3 = 0x0807;
    const auto bytes = zutest::StoreToBytes([&](CArchive& ar) { t.Serialize(ar); });
    EXPECT_EQ(zutest::HexOf(bytes), "020102030405060708AA00000000000000");
    for (BYTE v : {BYTE(0), BYTE(1)}) {
        auto old = bytes;
        old[0] = v;
        CTID back;
        zutest::LoadFromBytes(old, [&](CArchive& ar) { back.Serialize(ar); });
        EXPECT_EQ(back, t);
    }
}

TEST(ModelData, IdentifiedListsKeepTheirIndexInStep)
{
    CZuTIDArray<CZuSDLNodeInt> list;
    for (uint32_t i = 1; i <= 5; ++i)
        list.AddNew(MakeTid(i))->m_Value = static_cast<int32_t>(i);
    delete list.RemoveAt(1);
    EXPECT_EQ(list.FindByTID(MakeTid(2)), -1);
    for (uint32_t i : {1u, 3u, 4u, 5u})
        EXPECT_EQ(list.Find(MakeTid(i))->m_Value, static_cast<int32_t>(i));
    EXPECT_EQ(list.FindByTID(MakeTid(5)), 3);
    EXPECT_TRUE(list.Delete(MakeTid(4)));
    EXPECT_FALSE(list.Delete(MakeTid(4)));
    EXPECT_EQ(list.FindByTID(MakeTid(5)), 2);
    // Sorting a range renumbers the index.
    list.Sort([](const CZuSDLNodeInt* a, const CZuSDLNodeInt* b) { return b->m_Value - a->m_Value; }, 0, -1);
    EXPECT_EQ(list[0]->m_Value, 5);
    EXPECT_EQ(list.FindByTID(MakeTid(5)), 0);
    EXPECT_EQ(list.FindByTID(MakeTid(1)), 2);
    list.Sort([](const CZuSDLNodeInt* a, const CZuSDLNodeInt* b) { return a->m_Value - b->m_Value; }, 1, 3);
    EXPECT_EQ(list[0]->m_Value, 5);
    EXPECT_EQ(list[1]->m_Value, 1);
    EXPECT_EQ(list.FindByTID(MakeTid(3)), 2);
    // Removing the last entry leaves the map empty.
    CZuTIDArray<CZuSDLNodeInt> one;
    one.AddNew(MakeTid(9));
    delete one.RemoveAt(0);
    EXPECT_TRUE(one.GetIndexMapIfAny()->IsEmpty());
    list.DeleteAll();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.Find(MakeTid(5)), nullptr);
    // Without a map the search is linear.
    CZuTIDArray<CZuTIDObject> plain(false);
    plain.AddNew(MakeTid(3));
    EXPECT_EQ(plain.FindByTID(MakeTid(3)), 0);
    EXPECT_FALSE(plain.HasIndexMap());
}

TEST(ModelData, NodeNamesFromTheTable)
{
    const struct
    {
        int32_t kind;
        const char* name;
    } cases[] = {{0, "Selector"},    {1, "Connector"},   {2, "Block"},      {21, "Trigger"}, {18, "Timeout"},
                 {4, "Start Timer"}, {40, "Start Proc"}, {41, "Stop Proc"}, {48, "Note"},    {99, "Block"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetNodeName(c.kind), CString(c.name)) << c.kind;
}

class ModelLookups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CZuSDLNodes& n = m.m_Nodes;
        n.m_Timers.AddNew(MakeTid(0x10))->m_Name = "T1";
        n.m_ProcStarts.AddNew(MakeTid(0x20))->m_Name = "Init";
        n.m_Sends.AddNew(MakeTid(0x30));
        n.m_States.AddNew(MakeTid(0x40));
        CZuSDLNodeOperations* ops = n.m_Operations.AddNew(MakeTid(0x50));
        ops->m_Action.m_Ops.SetSize(3);
        ops->m_Action.m_Ops[0].m_nKind = 4;
        ops->m_Action.m_Ops[0].m_strX = "Init";
        ops->m_Action.m_Ops[1].m_nKind = 4;
        ops->m_Action.m_Ops[1].m_strX = "init";
        ops->m_Action.m_Ops[2].m_nKind = 3;
        ops->m_Action.m_Ops[2].m_strX = "Init";
        const struct
        {
            uint32_t id;
            int kind;
            uint32_t node;
        } cells[] = {{1, 4, 0x10},  {2, 5, 0x10},  {3, 18, 0x10}, {4, 40, 0x20}, {5, 3, 0x30},
                     {6, 33, 0x40}, {7, 38, 0x50}, {8, 41, 0x20}, {9, 48, 0}};
        for (const auto& c : cells) {
            CZuSDLCell* cell = n.m_Cells.AddNew(MakeTid(c.id));
            cell->SetKind(c.kind);
            cell->m_NodeTID = MakeTid(c.node);
        }
        m.m_Sheets.SetSize(3);
        Place(0, 1, 140, 84);
        Place(0, 2, 139, 83);
        Place(2, 5, 7349, 4241);
        m.m_Sheets[1].m_DefSrc = CZuSDLDefSrc(2);
        m.m_Sheets[1].m_SrcSheetIndex = 4;
        Place(1, 6, 210, 126);
        m.m_Sheets[2].m_DefSrc = CZuSDLDefSrc(1); // own index -1: the document's own
        Place(0, 4, 280, 168);
        Place(2, 4, 280, 168);
    }
    void Place(int sheet, uint32_t cell, int x, int y)
    {
        CZuSDLCellOnSheet* p = m.m_Sheets[sheet].m_CellsOnSheet.AddNew(MakeTid(cell));
        p->m_X = x;
        p->m_Y = y;
    }
    CZuSDL m;
};

TEST_F(ModelLookups, NodeOfACellByKind)
{
    const CZuSDLNodes& n = m.m_Nodes;
    EXPECT_EQ(n.GetNode(*n.m_Cells.Find(MakeTid(2))), n.m_Timers[0]);
    EXPECT_EQ(n.GetNode(*n.m_Cells.Find(MakeTid(4))), n.m_ProcStarts[0]);
    EXPECT_EQ(n.GetNode(*n.m_Cells.Find(MakeTid(7))), n.m_Operations[0]);
    EXPECT_EQ(n.GetNode(*n.m_Cells.Find(MakeTid(8))), nullptr); // Stop Proc
    EXPECT_EQ(n.GetNode(*n.m_Cells.Find(MakeTid(9))), nullptr); // Note
    CZuSDLCell wrong;
    wrong.SetKind(3);
    wrong.m_NodeTID = MakeTid(0x10);
    EXPECT_EQ(n.GetNode(wrong), nullptr);
}

TEST_F(ModelLookups, ReferenceCounts)
{
    const CZuSDLNodes& n = m.m_Nodes;
    for (int kind : {4, 5, 18})
        EXPECT_EQ(n.CountRefs(kind, MakeTid(0x10), CString()), 3) << kind;
    // One Start Proc cell plus the one exact "Init" procedure call (the Stop Proc cell is kind 41).
    EXPECT_EQ(n.CountRefs(40, MakeTid(0x20), "Init"), 2);
    EXPECT_EQ(n.CountRefs(41, MakeTid(0x20), "Init"), 1);
    EXPECT_EQ(n.CountRefs(3, MakeTid(0x30), CString()), 1);
    EXPECT_EQ(n.CountRefs(17, MakeTid(0x30), CString()), 0);
}

TEST_F(ModelLookups, CellCoordinatesAndTheCellAtAPlace)
{
    CZuSDLDefSrc src(7);
    EXPECT_TRUE(m.GetCellCoords(MakeTid(1), src) == CZuSDLCellCoords(0, 1, 1));
    EXPECT_EQ(src.m_nValue, -1);
    EXPECT_TRUE(m.GetCellCoords(MakeTid(2), src) == CZuSDLCellCoords(0, 0, 0));
    EXPECT_TRUE(m.GetCellCoords(MakeTid(5), src) == CZuSDLCellCoords(2, 103, 99));
    EXPECT_EQ(src.m_nValue, -1);
    // A sheet taken from an include: its own index and its definition source.
    EXPECT_TRUE(m.GetCellCoords(MakeTid(6), src) == CZuSDLCellCoords(4, 2, 2));
    EXPECT_EQ(src.m_nValue, 2);
    src = CZuSDLDefSrc(3);
    EXPECT_TRUE(m.GetCellCoords(MakeTid(9), src).IsNull());
    EXPECT_EQ(src.m_nValue, -1);

    EXPECT_EQ(m.FindCellAt(CZuSDLCellCoords(0, 1, 1)), m.m_Nodes.m_Cells.Find(MakeTid(1)));
    EXPECT_EQ(m.FindCellAt(CZuSDLCellCoords(2, 103, 99)), m.m_Nodes.m_Cells.Find(MakeTid(5)));
    EXPECT_EQ(m.FindCellAt(CZuSDLCellCoords(1, 1, 1)), nullptr);
    EXPECT_EQ(m.FindCellAt(CZuSDLCellCoords(3, 1, 1)), nullptr);
    EXPECT_EQ(m.FindCellAt(CZuSDLCellCoords(-1, 1, 1)), nullptr);
}

TEST_F(ModelLookups, DeletingACellDeletesItsOwnNodeOnly)
{
    m.DeleteCell(MakeTid(4)); // Start Proc, placed on two sheets
    EXPECT_EQ(m.m_Nodes.m_Cells.Find(MakeTid(4)), nullptr);
    EXPECT_EQ(m.m_Nodes.m_ProcStarts.GetSize(), 0);
    EXPECT_EQ(m.m_Sheets[0].m_CellsOnSheet.Find(MakeTid(4)), nullptr);
    EXPECT_EQ(m.m_Sheets[2].m_CellsOnSheet.Find(MakeTid(4)), nullptr);
    m.DeleteCell(MakeTid(1)); // a timer cell: the timer is shared and stays
    EXPECT_EQ(m.m_Nodes.m_Timers.GetSize(), 1);
    m.DeleteCell(MakeTid(6)); // a state cell: the state stays
    EXPECT_EQ(m.m_Nodes.m_States.GetSize(), 1);
    m.DeleteCell(MakeTid(5));
    EXPECT_EQ(m.m_Nodes.m_Sends.GetSize(), 0);
    EXPECT_EQ(m.m_Nodes.m_Cells.GetSize(), 5);
    // An identifier of no cell only clears placements.
    Place(1, 77, 70, 42);
    m.DeleteCell(MakeTid(77));
    EXPECT_EQ(m.m_Sheets[1].m_CellsOnSheet.Find(MakeTid(77)), nullptr);
    EXPECT_EQ(m.m_Nodes.m_Cells.GetSize(), 5);
}

TEST(ModelData, CellsKeepOwnTextOnlyForOptionsAndNotes)
{
    for (int kind : {37, 48, 3, 33}) {
        CZuSDLCell c;
        c.SetKind(kind);
        c.SetOwnText("t");
        EXPECT_EQ(c.m_Text, CString(kind == 37 || kind == 48 ? "t" : "")) << kind;
    }
    CZuSDLCellTIDAndCoordsArray arr;
    arr.AddCellAt(MakeTid(3), CZuSDLCellCoords(1, 2, 3));
    EXPECT_TRUE(arr.Find(MakeTid(3))->m_Coords == CZuSDLCellCoords(1, 2, 3));
}

} // namespace
