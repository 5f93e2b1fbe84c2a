// Variable, assignment and operation records, compiled records, events and the engine object.
#include "engine/engine.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "foundation/system/TickCount.h"
#include "platform/File.h"
#include "platform/Rand.h"

#include <gtest/gtest.h>

#include <map>

namespace {
std::unique_ptr<CZuDV> Int(int64_t n)
{
    return std::make_unique<CZuDVInteger>(n, CZuDTDInteger::Default());
}
int64_t IntOf(const CZuDV* v)
{
    return dynamic_cast<const CZuDVInteger*>(v)->GetVal();
}
} // namespace

TEST(OperationKinds, TableRowsAndTemplates)
{
    ASSERT_NE(ZuGetUDVarOpKind(0), nullptr);
    EXPECT_STREQ(ZuGetUDVarOpKind(0)->name, "Assign");
    EXPECT_STREQ(ZuGetUDVarOpKind(5)->templ, "Execute <Script>(<Args>) [optionally store result to X]");
    EXPECT_STREQ(ZuGetUDVarOpKind(15)->name, "Remove optional field or array element");
    EXPECT_EQ(ZuGetUDVarOpKind(16), nullptr);
    EXPECT_EQ(ZuGetUDVarOpKind(-1), nullptr);
    for (int k : {3, 4, 5, 6, 13, 14, 15})
        EXPECT_EQ(ZuGetUDVarOpKind(k)->fn, nullptr) << k;
    for (int k : {0, 1, 2, 7, 8, 9, 10, 11, 12})
        EXPECT_NE(ZuGetUDVarOpKind(k)->fn, nullptr) << k;
}

TEST(OperationKinds, ComparisonsAndArithmetic)
{
    struct Case
    {
        int kind;
        int64_t x, y;
        int32_t result;
    } cases[] = {
        {9, -5, 3, 0}, {9, 3, -5, 1}, {10, 3, 3, 1}, {11, -5, 3, 1}, {12, 3, 3, 1},
        {12, 4, 3, 0}, {7, 3, 3, 1},  {8, 3, 3, 0},  {8, 3, 4, 1},
    };
    for (const Case& c : cases) {
        auto x = Int(c.x), y = Int(c.y);
        EXPECT_EQ(ZuGetUDVarOpKind(c.kind)->fn(x.get(), y.get()), c.result) << c.kind << " " << c.x << " " << c.y;
    }
    auto x = Int(10), y = Int(4);
    EXPECT_EQ(ZuUDVarOpAdd(x.get(), y.get()), 1);
    EXPECT_EQ(IntOf(x.get()), 14);
    EXPECT_EQ(ZuUDVarOpSubtract(x.get(), y.get()), 1);
    EXPECT_EQ(IntOf(x.get()), 10);
    // Non-integer operands: comparisons answer false, add leaves X unchanged.
    CZuDVBoolean flag(TRUE);
    CZuDVCharStr text("abc", nullptr);
    EXPECT_EQ(ZuUDVarOpAdd(x.get(), &flag), 0);
    EXPECT_EQ(IntOf(x.get()), 10);
    EXPECT_EQ(ZuUDVarOpGreater(&text, y.get()), 0);
    EXPECT_EQ(ZuUDVarOpLess(x.get(), &flag), 0);
    EXPECT_EQ(ZuUDVarOpAssign(x.get(), y.get()), 1);
    EXPECT_EQ(IntOf(x.get()), 4);
}

TEST(UserVariables, RecordsCompareAndCopy)
{
    CZuEngine::CUDVarAss a, b;
    a.m_strVarName = b.m_strVarName = "v";
    a.m_strFormula = b.m_strFormula = "1+1";
    a.m_formula.Parse("1+1", nullptr); // no factory: only the compiled form differs
    EXPECT_TRUE(a == b);
    b.m_dwFlags = 1;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(b.IsDisabled());
    // Sort order: the formula text decides before the variable name.
    b = a;
    b.m_strFormula = "2";
    EXPECT_TRUE(b.IsGreater(a));
    EXPECT_TRUE(ZuUDVarAssLess(a, b));

    CZuEngine::CUDVarOp op;
    EXPECT_EQ(op.m_nKind, 0);
    op.m_bOptions = 0x17;
    EXPECT_TRUE(op.IsDisabled() && op.IsInColumn() && op.IsToReport() && op.IsToWatch());
    op.m_nKind = 5;
    EXPECT_TRUE(op.HasArgs());

    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified("count");
    v.m_pDTD = CZuDTDInteger::Default();
    v.SetValue(Int(7));
    EXPECT_TRUE(v.IsOwn());
    CZuEngine::CUDVar copy(v);
    ASSERT_NE(copy.m_pVal.get(), nullptr);
    EXPECT_NE(copy.m_pVal.get(), v.m_pVal.get());
    EXPECT_EQ(IntOf(copy.m_pVal.get()), 7);
    EXPECT_TRUE(copy.IsSameDefinition(v));
    copy.SetValue(Int(8));
    EXPECT_FALSE(copy.IsSameDefinition(v));

    CZuEngine::CUDVars set;
    set.AddIfAbsent(v);
    set.AddIfAbsent(v);
    CZuEngine::CUDVar unnamed;
    set.AddIfAbsent(unnamed);
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.Find("COUNT"), 0);
}

TEST(UserVariables, SharedTextHelpers)
{
    CArrayEx<CString> names;
    EXPECT_STREQ(ZuListAlternatives(names).GetString(), "");
    names.Add("a");
    names.Add("b");
    names.Add("c");
    EXPECT_STREQ(ZuListAlternatives(names).GetString(), "\"a\" or \"b\" or \"c\"");
    EXPECT_TRUE(IsQdlExtension(".QDL"));
    EXPECT_FALSE(IsQdlExtension(".qd"));
    EXPECT_STREQ(ZuGetQdlExtension(FALSE).GetString(), ".qdl");
    EXPECT_TRUE(ZuGetQdlExtension(TRUE).IsEmpty());
    CArrayEx<CArrayEx<CString>> p1, p2;
    p1.Add(ZuStringPair("x", "y"));
    p2.Add(ZuStringPair("x", "y"));
    EXPECT_TRUE(ZuStringPairsEqual(p1, p2));
    p2[0][1] = "Y";
    EXPECT_FALSE(ZuStringPairsEqual(p1, p2));
    for (const char* name : {ZU_CLIPBOARD_UDVARASSES, ZU_CLIPBOARD_UDVAROPS, ZU_CLIPBOARD_UDVARS}) {
        std::unique_ptr<CObject> list(ZuCreateUDVarListByName(name));
        EXPECT_NE(list, nullptr) << name;
    }
    EXPECT_EQ(ZuCreateUDVarListByName("CObject"), nullptr);
}

TEST(CompiledRecords, PositionsAndDefaults)
{
    EXPECT_TRUE(CZuScriptPos(CZuSDLCellCoords(-1, -1, -1), -1).IsNull());
    EXPECT_FALSE(CZuScriptPos(CZuSDLCellCoords(-1, -1, -1), 0).IsNull());
    const CZuSDLCellCoords c(2, (int64_t(7) << 32) | 5);
    EXPECT_EQ(c.nCol, 5);
    EXPECT_EQ(c.nRow, 7);
    EXPECT_TRUE(CZuSDLCellCoords().IsNull());
    CZuSDLCompiledOnProcess p;
    p.m_strText1 = "1000";
    p.m_strText2 = "271828";
    p.m_strText3 = "1";
    EXPECT_TRUE(ZuIsDefaultOnProcess(p));
    p.m_strText3 = "2";
    EXPECT_FALSE(ZuIsDefaultOnProcess(p));
    CZuEngine::CEvent ev;
    EXPECT_EQ(ev.m_nKind, 16u);
    EXPECT_EQ(ev.m_nTimeSec, 0xFFFFFFFFu);
    EXPECT_EQ(ev.m_nTimeNsec, 0xFFFFFFFFu);
    EXPECT_EQ(ev.m_nSeqNo, -1);
    EXPECT_TRUE(ev.m_pos.IsNull());
    EXPECT_EQ(ev.m_nValue5, -1);
}

TEST(CompiledRecords, CountedArraysRoundTripAroundTheThousand)
{
    for (int count : {0, 3, 999, 1000, 1500}) {
        CArrayEx<uint16_t> out;
        for (int i = 0; i < count; ++i)
            out.Add(static_cast<uint16_t>(i * 7));
        CArrayEx<CZuTextInclude> incs;
        incs.Add(CZuTextInclude{"a.txt", "p.js"});
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ZuSerialize(ar, out);
            ZuSerialize(ar, incs);
        }
        file.SeekToBegin();
        CArrayEx<uint16_t> in;
        in.Add(99); // replaced by what is read
        CArrayEx<CZuTextInclude> incsIn;
        {
            CArchive ar(&file, CArchive::load);
            ZuSerialize(ar, in);
            ZuSerialize(ar, incsIn);
        }
        ASSERT_EQ(in.GetSize(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(in[i], static_cast<uint16_t>(i * 7));
        ASSERT_EQ(incsIn.GetSize(), 1);
        EXPECT_TRUE(incsIn[0] == incs[0]);
    }
}

TEST(CompiledRecords, TruncatedLargeArrayFailsWithoutGrowingAhead)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteCount(100000); // far more elements than the bytes that follow
        ar << static_cast<WORD>(1);
    }
    file.SeekToBegin();
    CArrayEx<uint16_t> in;
    CArchive ar(&file, CArchive::load);
    EXPECT_ANY_THROW(ZuSerialize(ar, in));
    EXPECT_LE(in.GetSize(), 1);
}

TEST(EngineObject, FreshEngineAndInstanceNumbers)
{
    CZuEngine engine;
    EXPECT_EQ(engine.GetFlags(), 0u);
    EXPECT_EQ(engine.GetProvider(), nullptr);
    EXPECT_EQ(engine.GetNativeDTReg(), nullptr);
    EXPECT_EQ(engine.GetEventCallback(), nullptr);
    EXPECT_EQ(engine.GetGeneralInterrupter().GetCode(), 226u);
    EXPECT_EQ(engine.GetWaitInterrupter().GetCode(), 114u);
    EXPECT_EQ(engine.GetCellInterrupter().GetCode(), 3u);
    EXPECT_EQ(engine.GetMarkedCellInterrupter().GetCode(), 515u);
    engine.SetInstanceBase(0);
    for (int i = 0; i < 1000000; ++i)
        ASSERT_EQ(engine.NextInstanceNumber(), i);
    EXPECT_EQ(engine.NextInstanceNumber(), 1);
    engine.SetInstanceBase(2000000);
    EXPECT_EQ(engine.NextInstanceNumber(), 2000000);
    EXPECT_EQ(engine.NextInstanceNumber(), 2000001);
    CZuEngine::CSDLProcessState s;
    s.m_nNumber = 3000000;
    EXPECT_TRUE(s.IsDefaultInstance());
}

TEST(EngineObject, VirtualTimeSleepAdvancesAtOnce)
{
    CZuEngine engine;
    engine.SetFlags(CZuEngine::flagVirtualTime);
    engine.StartClock(0, 0);
    const int64_t before = engine.GetTime();
    EXPECT_EQ(engine.Sleep(100), 10u);
    EXPECT_EQ(engine.GetTime() - before, 100);
    engine.SetFlags(0);
    engine.StartClock(ZuGetTickCount(), 0);
    EXPECT_LT(engine.GetTime(), 50);
    EXPECT_LT(engine.GetGeneralInterrupter().GetElapsed(), 50u);
}

TEST(EngineObject, StopsThroughThePollAndPostponedStops)
{
    CZuEngine engine;
    EXPECT_FALSE(engine.GetGeneralInterrupter().CheckInterrupt());
    static int polls = 0;
    engine.SetCallbacks(
        nullptr, [](void*, int32_t, const CZuScriptPos*) { return ++polls, 0; }, nullptr, nullptr);
    EXPECT_FALSE(engine.GetCellInterrupter().CheckInterrupt());
    EXPECT_EQ(polls, 1);
    engine.RequestStop(true);
    EXPECT_THROW(engine.GetWaitInterrupter().CheckInterrupt(), CZuEngine::CStopException);
    EXPECT_TRUE(engine.GetWaitInterrupter().CheckInterrupt());
}

TEST(TimerQueue, OrderedByDueTimeNewestFirstAmongEquals)
{
    ZuSRand(1);
    CZuTimerQueue q;
    int a = 0, b = 0, c = 0, d = 0;
    q.Insert(&a, 50);
    q.Insert(&b, 10);
    q.Insert(&c, 50);
    CZuTimerQueue::CNode* nd = q.Insert(&d, 30);
    ASSERT_TRUE(q.CheckLinks());
    std::vector<void*> order;
    for (auto* n = q.First(); n; n = n->next[0])
        order.push_back(n->pInstance);
    EXPECT_EQ(order, (std::vector<void*>{&b, &d, &c, &a}));
    int e = 0;
    q.Insert(&e, 50, true); // replaces the first node of due time 50
    EXPECT_EQ(q.GetCount(), 4);
    q.Remove(nd);
    ASSERT_TRUE(q.CheckLinks());
    order.clear();
    for (auto* n = q.First(); n; n = n->next[0])
        order.push_back(n->pInstance);
    EXPECT_EQ(order, (std::vector<void*>{&b, &e, &a}));
    q.Clear();
    EXPECT_EQ(q.GetLevels(), 1);
    EXPECT_EQ(q.First(), nullptr);
}

TEST(TimerQueue, LevelsStayWithinFiveAndLinksHoldUnderChurn)
{
    ZuSRand(12345);
    CZuTimerQueue q;
    std::vector<CZuTimerQueue::CNode*> nodes;
    for (int i = 0; i < 5000; ++i)
        nodes.push_back(q.Insert(nullptr, (i * 7919) % 1000));
    EXPECT_LE(q.GetLevels(), 5);
    EXPECT_GE(q.GetLevels(), 3);
    ASSERT_TRUE(q.CheckLinks());
    for (size_t i = 0; i < nodes.size(); i += 2)
        q.Remove(nodes[i]);
    ASSERT_TRUE(q.CheckLinks());
    EXPECT_EQ(q.GetCount(), 2500);
}

TEST(EngineObject, ResetRunStateFreesThePerRunState)
{
    CZuEngine engine;
    int a = 0;
    engine.GetTimerQueue().Insert(&a, 5);
    engine.GetInstancePaths().SetSize(2);
    engine.SetKeptPath(1);
    engine.GetUnexpectedMemory().result = 3;
    engine.GetDecodeCache().pduTree = std::make_unique<CZuObjectPDUTree>();
    engine.RequestStop(false);
    engine.ResetRun();
    EXPECT_EQ(engine.GetTimerQueue().GetCount(), 0);
    EXPECT_EQ(engine.GetInstancePaths().GetSize(), 0);
    EXPECT_EQ(engine.GetKeptPath(), -1);
    EXPECT_EQ(engine.GetUnexpectedMemory().result, 0);
    EXPECT_EQ(engine.GetDecodeCache().pduTree, nullptr);
    EXPECT_FALSE(engine.IsStopRequested());
}
