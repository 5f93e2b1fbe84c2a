#include "../support/ArchiveBytes.h"
#include "flowchart/model/ModelArchive.h"

#include <gtest/gtest.h>

namespace {

CTID Tid(uint32_t d1, uint8_t last = 0)
{
    CTID t;
    t.Data1 = d1;
    t.Data4[7] = last;
    return t;
}

TEST(TIDTest, GeneratedNeverHasZeroData1AndTextForm)
{
    for (int i = 0; i < 1000; ++i) {
        CTID t;
        ASSERT_GE(t.Generate(), 0);
        EXPECT_NE(t.Data1, 0u);
    }
    EXPECT_EQ(CTID().ToString(), CString("00000000000000000000000000000000"));
    CTID t;
    t.Data1 = 0x01020304;
    t.Data2 = 0x0506;
    t.Data3 = 0x0708;
    const BYTE d4[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::memcpy(t.Data4, d4, 8);
    EXPECT_EQ(t.ToString(), CString("01020304050607084433221188776655"));
    EXPECT_EQ(t.GetHash(), 0x01020304u);
    // Works with the engine's identifier hash.
    EXPECT_EQ(ZuHashTID(t), ZuHashTID(static_cast<const GUID&>(t)));
}

TEST(TIDTest, EqualityComparesBothHalves)
{
    EXPECT_EQ(Tid(1), Tid(1));
    EXPECT_NE(Tid(1), Tid(1, 9));
    EXPECT_NE(Tid(1), Tid(2));
}

TEST(TIDArrayTest, RemoveFirstOfThreeKeepsLookups)
{
    for (bool withMap : {true, false}) {
        CZuTIDArray<CZuSDLCell> list(withMap);
        list.AddNew(Tid(1));
        list.AddNew(Tid(2));
        list.AddNew(Tid(3));
        EXPECT_EQ(list.HasIndexMap(), withMap);
        EXPECT_TRUE(list.RemoveByTID(Tid(1)));
        EXPECT_FALSE(list.RemoveByTID(Tid(1)));
        EXPECT_EQ(list.FindByTID(Tid(2)), 0);
        EXPECT_EQ(list.FindByTID(Tid(3)), 1);
        EXPECT_EQ(list.FindByTID(Tid(1)), -1);
        EXPECT_EQ(list.GetByTID(Tid(3)), list[1]);
        EXPECT_EQ(list.GetSize(), 2);
    }
}

TEST(TIDArrayTest, BlockGrowthAndSetSizeRebuildsMap)
{
    CZuTIDArray<CZuSDLCellOnSheet> list;
    list.AddNew(Tid(1));
    EXPECT_EQ(list.GetCapacity(), 1);
    for (uint32_t i = 2; i <= 7; ++i)
        list.AddNew(Tid(i));
    EXPECT_EQ(list.GetCapacity(), 11);
    list.SetSize(3, 10);
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.FindByTID(Tid(3)), 2);
    EXPECT_EQ(list.FindByTID(Tid(5)), -1);
    EXPECT_THROW(list.SetSize(-1), CInvalidArgException);
}

TEST(TIDArrayTest, CopyKeepsPositionsAndSelfCopyIsNoOp)
{
    CZuTIDArray<CZuSDLNodeDecision> src;
    for (uint32_t i = 1; i <= 20; ++i)
        src.AddNew(Tid(i * 17));
    CZuTIDArray<CZuSDLNodeDecision> dst;
    dst.AddNew(Tid(999));
    dst.Copy(src);
    ASSERT_EQ(dst.GetSize(), 20);
    for (int32_t i = 0; i < src.GetSize(); ++i)
        EXPECT_EQ(dst.FindByTID(src[i]->m_TID), i);
    EXPECT_EQ(dst.FindByTID(Tid(999)), -1);
    src.Copy(src);
    EXPECT_EQ(src.GetSize(), 20);
    EXPECT_EQ(src.FindByTID(Tid(17 * 20)), 19);
}

TEST(TIDArrayTest, CopyOfDecisionHasItsOwnOperations)
{
    CZuTIDArray<CZuSDLNodeDecision> list;
    CZuSDLNodeDecision* a = list.AddNewFresh();
    ASSERT_EQ(a->m_Action.m_Ops.GetSize(), 1);
    EXPECT_EQ(a->m_Action.m_Ops[0].m_nKind, 7);
    a->m_Action.m_Ops[0].m_strX = "x";
    CZuSDLNodeDecision* b = list.AddCopy(Tid(5), *a);
    b->m_Action.m_Ops[0].m_strX = "y";
    b->m_Action.m_Ops.Add(CZuEngineRecords::CUDVarOp());
    EXPECT_EQ(a->m_Action.m_Ops.GetSize(), 1);
    EXPECT_EQ(a->m_Action.m_Ops[0].m_strX, CString("x"));
    EXPECT_EQ(b->m_TID, Tid(5));
    EXPECT_NE(a->m_TID, b->m_TID);
}

TEST(TIDArrayTest, ProcStartCopyOwnsItsAction)
{
    CZuSDLNodeProcStart a;
    EXPECT_EQ(a.m_Action.m_Node, &a);
    CZuSDLNodeProcStart b(a);
    EXPECT_EQ(b.m_Action.m_Node, &b);
    b = a;
    EXPECT_EQ(b.m_Action.m_Node, &b);
    auto clone = a.m_Action.Clone();
    EXPECT_EQ(static_cast<CZuMSActionProcStart*>(clone.get())->m_Node, &a);
}

TEST(TIDSetTest, GrowthAndIndexUpkeep)
{
    CZuTIDSet set;
    set.SetSize(0, 3);
    EXPECT_EQ(set.GetCapacity(), 3);
    set.Add(Tid(1));
    set.Add(Tid(2));
    set.Add(Tid(3));
    EXPECT_EQ(set.GetCapacity(), 3);
    set.Add(Tid(4));
    EXPECT_EQ(set.GetCapacity(), 8);
    set.GetIndexMap();
    set.RemoveAt(0);
    EXPECT_EQ(set.Find(Tid(2)), 0);
    EXPECT_EQ(set.Find(Tid(4)), 2);
    EXPECT_EQ(set.Find(Tid(1)), -1);
    CZuTIDSet other;
    other.GetIndexMap();
    other.Add(Tid(77));
    other = set;
    EXPECT_EQ(other.GetSize(), 3);
    EXPECT_EQ(other.Find(Tid(77)), -1);
    EXPECT_EQ(other.Find(Tid(3)), 1);
    EXPECT_THROW(set.RemoveAt(5), CInvalidArgException);
}

TEST(ModelTest, NewModelDefaults)
{
    CZuSDL m;
    ASSERT_EQ(m.m_Sheets.GetSize(), 1);
    const CZuSDLSheet& s = m.m_Sheets[0];
    EXPECT_EQ(s.m_Name, CString("Main"));
    EXPECT_EQ(s.m_Width, 7350);
    EXPECT_EQ(s.m_Height, 4242);
    EXPECT_EQ(s.m_DefSrc.m_nValue, -1);
    EXPECT_EQ(s.m_SrcSheetIndex, -1);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(s.m_CellsOnSheet.HasIndexMap());
    EXPECT_EQ(CZuSDLSheet().m_Name, CString("Sheet"));
    EXPECT_EQ(m.m_Nodes.m_Cells.GetSize(), 0);
    EXPECT_TRUE(m.m_Nodes.m_Processes.HasIndexMap());
    EXPECT_TRUE(m.m_Nodes.m_NullStateTID.IsNull());
    EXPECT_EQ(m.m_IncludedSDLs.GetSize(), 0);

    CZuSDLCell c;
    EXPECT_EQ(c.m_Aux, -1);
    EXPECT_EQ(c.m_FillColor, -1);
    EXPECT_EQ(c.m_Font.lfHeight, -12);
    EXPECT_STREQ(c.m_Font.lfFaceName, "Arial");
    EXPECT_EQ(c.m_Border, 1);
    EXPECT_EQ(c.m_Align, 1);
    EXPECT_EQ(c.m_Columns, 2);
    EXPECT_EQ(c.m_Rows, 2);
    CZuSDLNodeOnProcess p;
    EXPECT_EQ(p.m_Action.m_Delay, CString("0"));
    EXPECT_EQ(p.m_Action.m_Period, CString("1000"));
    EXPECT_EQ(p.m_Action.m_Count, CString("10"));
    EXPECT_FALSE(p.IsDelay());
}

TEST(ModelTest, SheetEmptinessFollowsPlacementsAndLinks)
{
    CZuSDLSheet s;
    s.LinkAt(3, 4, 1) = 4; // the hover mark alone is no link
    EXPECT_TRUE(s.IsEmpty());
    s.LinkAt(3, 4, 1) = 1;
    EXPECT_FALSE(s.IsEmpty());
    s.LinkAt(3, 4, 1) = 0;
    s.m_CellsOnSheet.AddNew(Tid(1));
    EXPECT_FALSE(s.IsEmpty());
    s.m_CellsOnSheet.RemoveByTID(Tid(1));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(&s.LinkAt(104, 100, 1), &s.m_LinkMap[21209]);
}

TEST(ModelTest, InsertIntersections)
{
    CArrayEx<CZuSDLSegmentsIntersection> arr;
    CZuSDLSegmentsIntersection a{1, 1, 0, 5};
    CZuSDLSegmentsIntersection b{2, 2, 1, 6};
    CZuSDLSheet::InsertIntersections(arr, 2, a, 1);
    ASSERT_EQ(arr.GetSize(), 3);
    EXPECT_EQ(arr[0], CZuSDLSegmentsIntersection());
    EXPECT_EQ(arr[0].m_bPorts, 255);
    EXPECT_EQ(arr[2], a);
    CZuSDLSheet::InsertIntersections(arr, 1, b, 2);
    ASSERT_EQ(arr.GetSize(), 5);
    EXPECT_EQ(arr[1], b);
    EXPECT_EQ(arr[2], b);
    EXPECT_EQ(arr[4], a);
    EXPECT_THROW(CZuSDLSheet::InsertIntersections(arr, -1, a, 1), CInvalidArgException);
    EXPECT_THROW(CZuSDLSheet::InsertIntersections(arr, 0, a, 0), CInvalidArgException);
}

// A model with content everywhere, and an included model with one of its own.
CZuSDL RichModel()
{
    CZuSDL m;
    CZuSDLCell* c = m.m_Nodes.m_Cells.AddNewFresh();
    c->m_Type = 34;
    c->m_Outs.Add(Tid(9));
    CZuSDLNodeDecision* d = m.m_Nodes.m_Decisions.AddNewFresh();
    c->m_NodeTID = d->m_TID;
    d->m_Action.m_Ops[0].m_strX = "a";
    m.m_Nodes.m_Includes.Add("lib.qdl");
    CZuSDLState* st = m.m_Nodes.m_StateInfos.AddNewFresh();
    st->m_Except.AddNew(Tid(3));
    m.m_Sheets[0].m_CellsOnSheet.AddNew(c->m_TID)->m_X = 140;
    m.m_Sheets[0].LinkAt(1, 1, 0) = 1;
    m.m_Sheets[0].m_Intersections.Add(CZuSDLSegmentsIntersection{1, 1, 0, 5});
    m.m_Compiled.cells.SetSize(1);
    m.m_Compiled.cells[0].strText = "compiled";
    m.m_Compiled.decisions.SetSize(1);
    m.m_Compiled.decisions[0].ops.SetSize(1);
    m.m_Compiled.nIndex2 = 4;
    m.m_IncludeDefs.m_IncPaths.Add("lib.qdl");
    m.m_IncludeDefs.m_IncProcStarts.AddNewFresh()->m_Name = "p";
    auto inc = std::make_unique<CZuSDL>();
    inc->m_IncludedSDLs.Add(std::make_unique<CZuSDL>());
    inc->m_Nodes.m_Includes.Add("nested.qdl");
    m.m_IncludedSDLs.Add(std::move(inc));
    return m;
}

TEST(ModelTest, DeepCopySharesNothing)
{
    auto src = std::make_unique<CZuSDL>(RichModel());
    CZuSDL copy(*src);
    CZuSDL assigned;
    assigned = *src;
    for (CZuSDL* m : {&copy, &assigned}) {
        ASSERT_EQ(m->m_Nodes.m_Cells.GetSize(), 1);
        EXPECT_NE(m->m_Nodes.m_Cells[0], src->m_Nodes.m_Cells[0]);
        EXPECT_EQ(m->m_Nodes.m_Cells[0]->m_TID, src->m_Nodes.m_Cells[0]->m_TID);
        EXPECT_EQ(m->m_Nodes.m_Decisions.FindByTID(src->m_Nodes.m_Decisions[0]->m_TID), 0);
        EXPECT_EQ(m->m_Sheets[0].m_CellsOnSheet[0]->m_X, 140);
        EXPECT_EQ(m->m_Sheets[0].LinkAt(1, 1, 0), 1);
        EXPECT_EQ(m->m_IncludeDefs.m_IncProcStarts[0]->m_Action.m_Node, m->m_IncludeDefs.m_IncProcStarts[0]);
        ASSERT_EQ(m->m_IncludedSDLs.GetSize(), 1);
        EXPECT_NE(&m->m_IncludedSDLs[0], &src->m_IncludedSDLs[0]);
        EXPECT_EQ(m->m_IncludedSDLs[0].m_IncludedSDLs.GetSize(), 1);
    }
    src->m_Compiled.cells[0].strText = "changed";
    src->m_Compiled.decisions[0].ops.RemoveAll();
    src.reset();
    EXPECT_EQ(copy.m_Compiled.cells[0].strText, CString("compiled"));
    EXPECT_EQ(assigned.m_Compiled.decisions[0].ops.GetSize(), 1);
    EXPECT_EQ(assigned.m_Compiled.nIndex2, 4);
    EXPECT_EQ(copy.m_Nodes.m_Decisions[0]->m_Action.m_Ops[0].m_strX, CString("a"));
    EXPECT_EQ(copy.m_IncludedSDLs[0].m_Nodes.m_Includes[0], CString("nested.qdl"));
    EXPECT_EQ(copy.m_Nodes.m_StateInfos[0]->m_Except[0]->m_TID, Tid(3));
    copy = copy;
    EXPECT_EQ(copy.m_IncludedSDLs.GetSize(), 1);
    EXPECT_EQ(copy.m_Nodes.m_Cells.GetSize(), 1);
}

// Fake element serializers: an intersection as its four fields, a sheet as its name, a model as
// its include list and its included models.
void FakeIntersection(CArchive& ar, CZuSDLSegmentsIntersection& is)
{
    if (ar.IsStoring())
        ar << is.m_nCol << is.m_nRow << is.m_bSelected << is.m_bPorts;
    else
        ar >> is.m_nCol >> is.m_nRow >> is.m_bSelected >> is.m_bPorts;
}
void FakeSheet(CArchive& ar, CZuSDLSheet& s)
{
    if (ar.IsStoring())
        ar << s.m_Name;
    else
        ar >> s.m_Name;
}
void FakeModel(CArchive& ar, CZuSDL& m)
{
    ZuSerializeSheets(ar, m.m_Sheets);
    ZuSerializeIncludedSDLs(ar, m.m_IncludedSDLs);
}

class ModelArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuSDLFileHooks h;
        h.serializeIntersection = FakeIntersection;
        h.serializeSheet = FakeSheet;
        h.serializeModel = FakeModel;
        m_old = ZuSetSDLFileHooks(h);
    }
    void TearDown() override { ZuSetSDLFileHooks(m_old); }
    template <class F> std::vector<BYTE> Store(F f) { return zutest::StoreToBytes(f); }
    template <class F> void Load(const std::vector<BYTE>& bytes, F f) { zutest::LoadFromBytes(bytes, f); }
    ZuSDLFileHooks m_old;
};

TEST_F(ModelArchiveTest, IntersectionsInPlaceAndOneAtATimeAgree)
{
    for (int n : {3, 999, 1000, 1500}) {
        CArrayEx<CZuSDLSegmentsIntersection> arr;
        for (int i = 0; i < n; ++i)
            arr.Add(CZuSDLSegmentsIntersection{i, -i, static_cast<BYTE>(i & 1), static_cast<BYTE>(i)});
        auto bytes = Store([&](CArchive& ar) { ZuSerializeIntersections(ar, arr); });
        CArrayEx<CZuSDLSegmentsIntersection> back;
        back.Add(CZuSDLSegmentsIntersection());
        Load(bytes, [&](CArchive& ar) { ZuSerializeIntersections(ar, back); });
        EXPECT_TRUE(back == arr) << n;
        EXPECT_EQ(Store([&](CArchive& ar) { ZuSerializeIntersections(ar, back); }), bytes);
    }
}

TEST_F(ModelArchiveTest, ManySheetsAndIdentifiers)
{
    CArrayEx<CZuSDLSheet> sheets;
    sheets.SetSize(1200);
    sheets[1100].m_Name = "x";
    auto bytes = Store([&](CArchive& ar) { ZuSerializeSheets(ar, sheets); });
    CArrayEx<CZuSDLSheet> back;
    Load(bytes, [&](CArchive& ar) { ZuSerializeSheets(ar, back); });
    ASSERT_EQ(back.GetSize(), 1200);
    EXPECT_EQ(back[1100].m_Name, CString("x"));
    EXPECT_EQ(back[0].m_Width, 7350);

    CArrayEx<CTID> tids;
    for (uint32_t i = 0; i < 1001; ++i)
        tids.Add(Tid(i + 1, static_cast<uint8_t>(i)));
    bytes = Store([&](CArchive& ar) { ZuSerializeTIDs(ar, tids); });
    // A count, then GUID records: a version byte and the 16 bytes of each identifier.
    EXPECT_EQ(bytes.size(), 2u + 1001u * 17u);
    CArrayEx<CTID> tback;
    Load(bytes, [&](CArchive& ar) { ZuSerializeTIDs(ar, tback); });
    EXPECT_TRUE(tback == tids);
}

TEST_F(ModelArchiveTest, IncludedModelsNestAndDepthIsBounded)
{
    CZuSDL m;
    m.m_IncludedSDLs.Add(std::make_unique<CZuSDL>());
    m.m_IncludedSDLs[0].m_IncludedSDLs.Add(std::make_unique<CZuSDL>());
    auto bytes = Store([&](CArchive& ar) { FakeModel(ar, m); });
    CZuSDL back;
    Load(bytes, [&](CArchive& ar) { FakeModel(ar, back); });
    ASSERT_EQ(back.m_IncludedSDLs.GetSize(), 1);
    EXPECT_EQ(back.m_IncludedSDLs[0].m_IncludedSDLs.GetSize(), 1);
    EXPECT_EQ(back.m_IncludedSDLs[0].m_Sheets[0].m_Name, CString("Main"));

    // Each level: one sheet "a", one included model; far deeper than the limit.
    std::vector<BYTE> deep;
    for (int i = 0; i < 200; ++i)
        deep.insert(deep.end(), {1, 0, 1, 'a', 1, 0});
    CZuSDL victim;
    EXPECT_THROW(Load(deep, [&](CArchive& ar) { FakeModel(ar, victim); }), CArchiveException);
    // A short archive ends with end of file.
    bytes.pop_back();
    EXPECT_THROW(Load(bytes, [&](CArchive& ar) { FakeModel(ar, victim); }), CArchiveException);
}

TEST_F(ModelArchiveTest, FragmentCarriesModelAndPickedCells)
{
    CZuSDLFragment f;
    f.m_Picked.Add(Tid(7));
    auto bytes = Store([&](CArchive& ar) { f.Serialize(ar); });
    std::unique_ptr<CObject> obj(CZuSDLFragment::CreateObject());
    auto* g = static_cast<CZuSDLFragment*>(obj.get());
    Load(bytes, [&](CArchive& ar) { g->Serialize(ar); });
    ASSERT_EQ(g->m_Picked.GetSize(), 1);
    EXPECT_EQ(g->m_Picked[0], Tid(7));
    EXPECT_EQ(g->m_SDL.m_Sheets[0].m_Name, CString("Main"));
}

} // namespace
