// Sequence steps: descriptions, list texts, defaults, adjusting, counterparts, unique names.
#include "../StackRegistryFixture.h"
#include "../support/ModelFileSupport.h"
#include "flowchart/model/SDL.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

namespace {

class StepsTest : public CStackRegistryTest
{
protected:
    void SetUp() override
    {
        CStackRegistryTest::SetUp();
        m_savedOptions = ZuGetMSOptions();
    }
    void TearDown() override
    {
        ZuGetMSOptions() = m_savedOptions;
        CStackRegistryTest::TearDown();
    }
    static std::unique_ptr<CZuDV> Hello(int kind)
    {
        std::unique_ptr<CZuDV> v = enginetest::Stack().hello->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(v.get(), "Kind", kind);
        return v;
    }
    static std::unique_ptr<CZuDV> Bye()
    {
        std::unique_ptr<CZuDV> v = enginetest::Stack().bye->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(v.get(), "Kind", 2);
        return v;
    }
    CZuMSOptions m_savedOptions;
};

TEST_F(StepsTest, ListTextPadsTheNumberAndDescribesSleep)
{
    CZuMSActionSleep sleep(300);
    sleep.m_Number = 7;
    EXPECT_STREQ(sleep.GetListText(), "7.   Sleep   (T = 300 ms)");
    EXPECT_STREQ(sleep.GetDescription(FALSE), "Sleep   (T = 300 ms)");
    CZuMSActionSleep unnumbered(5);
    EXPECT_STREQ(unnumbered.GetListText(), "-1.  Sleep   (T = 5 ms)");
    sleep.m_Number = 123456;
    EXPECT_STREQ(sleep.GetListText(), "123456.Sleep   (T = 300 ms)");
}

TEST_F(StepsTest, ReceiveDescriptions)
{
    const enginetest::CTestStack& st = enginetest::Stack();
    CZuGnrlzdPDUTypes whole;
    whole.Add(CZuGnrlzdPDUType(static_cast<const CZuPCO*>(st.control)));
    CZuMSActionReceive r(whole);
    r.m_Timeout = 2000;
    const CString id = st.control->GetId();
    EXPECT_EQ(r.GetDescription(TRUE), "Receive any <" + id + "> message  (T = 2000 ms)");
    EXPECT_EQ(r.GetDescription(FALSE), id);
    r.m_ExpectedTypes.Add(CZuGnrlzdPDUType(st.demo, st.hello));
    r.m_Timeout = -1;
    EXPECT_EQ(r.GetDescription(TRUE), "Receive any <" + id + "> message, <Demo.Hello>");
    CZuMSActionReceive empty;
    empty.m_Timeout = 100;
    EXPECT_STREQ(empty.GetDescription(TRUE), "Receive ");
}

TEST_F(StepsTest, SendDescribesItsTopPDUsWithSameTypeNumbers)
{
    CZuMSActionSend one(Hello(1).get());
    EXPECT_STREQ(one.GetDescription(TRUE), "Send    <Demo.Hello>");
    EXPECT_STREQ(one.GetDescription(FALSE), "Demo.Hello");
    // Two Hello PDUs above one carrier: both repeat, numbered from 1; the Bye does not repeat.
    CZuMSActionSend many(Hello(1).get());
    many.m_PDUTree.InsertChild(new CZuPDUNode(Hello(2).release()));
    many.m_PDUTree.InsertChild(new CZuPDUNode(Bye().release()));
    many.m_PDUTree.InsertChild(new CZuPDUNode(Hello(3).release()));
    EXPECT_STREQ(many.GetDescription(TRUE), "Send    <Demo.Hello (1)>, <Demo.Bye>, <Demo.Hello (2)>");
    CZuMSActionSend none;
    EXPECT_STREQ(none.GetDescription(TRUE), "Send    ");
}

TEST_F(StepsTest, ReceiveTimeoutFollowsTheStoredDefault)
{
    CZuGnrlzdPDUTypes types;
    types.Add(CZuGnrlzdPDUType(enginetest::Stack().demo, enginetest::Stack().hello));
    CZuMSActionReceive first(types, nullptr, ZuGetMSOptions(), -2);
    EXPECT_EQ(first.m_Timeout, 10000);
    EXPECT_EQ(first.m_State, 1);
    first.m_Timeout = 500;
    EXPECT_EQ(first.StoreDefaults(ZuGetMSOptions(), nullptr), 500);
    CZuMSActionReceive next(types, nullptr, ZuGetMSOptions(), -2);
    EXPECT_EQ(next.m_Timeout, 500);
    CZuMSActionReceive given(types, nullptr, ZuGetMSOptions(), 42);
    EXPECT_EQ(given.m_Timeout, 42);
}

TEST_F(StepsTest, SleepAdjustKeepsGivenTimesOnly)
{
    ZuGetMSOptions().m_SleepTime = 750;
    CZuMSActionSleep given(300);
    given.Adjust({});
    EXPECT_EQ(given.m_Time, 300);
    CZuMSActionSleep fromFactory;
    EXPECT_EQ(fromFactory.m_Time, 1000);
    EXPECT_EQ(fromFactory.m_State, 0);
    fromFactory.Adjust({});
    EXPECT_EQ(fromFactory.m_Time, 750);
    CZuMSActionSleep stored(20);
    EXPECT_EQ(stored.StoreDefaults(ZuGetMSOptions(), nullptr), 20);
    EXPECT_EQ(ZuGetMSOptions().m_SleepTime, 20);
}

TEST_F(StepsTest, ProcedureStartNamesBecomeUnique)
{
    struct Case
    {
        std::vector<const char*> others;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {{"Init", "Init(3)"}, "Init", "Init(4)"},
        {{"Proc"}, "Proc", "Proc(2)"},
        {{"Proc"}, "Other", "Other"},
        {{"Init(3)"}, "Init(3)", "Init(4)"},
        {{"A ( 2 )"}, "A ( 2 )", "A(3)"},
        {{"B(02)"}, "B(02)", "B(02)(2)"}, // "02" does not print back unchanged: no number
    };
    for (const Case& c : cases) {
        CZuTIDArray<CZuSDLNodeProcStart> all;
        uint32_t tid = 1;
        for (const char* o : c.others)
            all.AddNew(zutest::MakeTid(tid++))->m_Name = o;
        CZuSDLNodeProcStart* node = all.AddNew(zutest::MakeTid(0xEE));
        node->m_Name = c.name;
        CZuMSAdjustContext ctx;
        ctx.procStarts = &all;
        node->m_Action.Adjust(ctx);
        EXPECT_STREQ(node->m_Name, c.expected) << c.name;
    }
}

TEST_F(StepsTest, CountersOfSendAndReceive)
{
    CZuMSActionSend send(Hello(1).get());
    send.m_Number = 4;
    std::unique_ptr<CZuMSAction> r = send.MakeCounterpart(ZuGetMSOptions(), nullptr);
    auto* receive = dynamic_cast<CZuMSActionReceive*>(r.get());
    ASSERT_NE(receive, nullptr);
    EXPECT_EQ(receive->m_Number, 4);
    EXPECT_EQ(receive->m_Timeout, ZuGetMSOptions().m_ReceiveTimeout);
    ASSERT_EQ(receive->m_ExpectedTypes.GetSize(), 1);
    EXPECT_STREQ(receive->m_ExpectedTypes[0].GetName(), "Demo.Hello");
    ASSERT_NE(receive->m_ReceivedTree.GetValue(), nullptr);

    std::unique_ptr<CZuMSAction> s = receive->MakeCounterpart(ZuGetMSOptions(), nullptr);
    auto* back = dynamic_cast<CZuMSActionSend*>(s.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_Number, 4);
    ASSERT_NE(back->m_PDUTree.GetValue(), nullptr);
    EXPECT_NE(back->m_PDUTree.GetValue(), receive->m_ReceivedTree.GetValue());

    CZuMSActionSend empty;
    EXPECT_EQ(empty.MakeCounterpart(ZuGetMSOptions(), nullptr), nullptr);
    CZuMSActionReceive nothing;
    EXPECT_EQ(nothing.MakeCounterpart(ZuGetMSOptions(), nullptr), nullptr);
    CZuMSActionSleep sleep(1);
    EXPECT_EQ(sleep.MakeCounterpart(ZuGetMSOptions(), nullptr), nullptr);
}

TEST_F(StepsTest, ReceivedTreeDropsValuelessNodes)
{
    CZuObjectPDUTree tree(Hello(1).get());
    CZuPDUNode* empty = new CZuPDUNode(nullptr);
    empty->InsertChild(new CZuPDUNode(Bye().release())); // goes with its value-less parent
    tree.InsertChild(empty);
    tree.InsertChild(new CZuPDUNode(Bye().release()));
    CZuMSActionReceive r(CZuGnrlzdPDUTypes(), &tree, ZuGetMSOptions(), -1);
    ASSERT_EQ(r.m_ReceivedTree.GetChildCount(), 1);
    EXPECT_NE(r.m_ReceivedTree.GetChild(0)->GetValue(), nullptr);
}

TEST_F(StepsTest, ClonesAreIndependentAndKeepEveryField)
{
    CZuMSActionProcess p;
    p.m_Delay = "d";
    p.m_Number = 3;
    p.m_Aux1 = 5;
    p.m_Tag = 9;
    p.m_IntList.Add(4);
    p.m_Texts.Add("t");
    std::unique_ptr<CZuMSAction> c = p.Clone();
    auto* q = dynamic_cast<CZuMSActionProcess*>(c.get());
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->m_Delay, "d");
    EXPECT_EQ(q->m_Number, 3);
    EXPECT_EQ(q->m_Aux1, 5);
    EXPECT_EQ(q->m_Tag, 9);
    ASSERT_EQ(q->m_IntList.GetSize(), 1);
    p.m_Texts[0] = "changed";
    EXPECT_STREQ(q->m_Texts[0], "t");
    EXPECT_STREQ(q->GetDescription(TRUE), "Trigger");
}

TEST_F(StepsTest, ProcessNamesVariablesOfItsTextsAsWholeWords)
{
    CZuEngineRecords::CUDVars vars;
    vars.Add(flowtest::Var("Count", enginetest::Stack().hello));
    vars.Add(flowtest::Var("n", enginetest::Stack().hello));
    vars.Add(flowtest::Var("period", enginetest::Stack().hello));
    CZuMSActionProcess p;
    p.m_Delay = "count * 2";
    p.m_Period = "periods";
    p.m_Count = "10";
    CArrayEx<CString> names;
    p.CollectVarNames(vars, names);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_STREQ(names[0], "Count");
}

} // namespace
