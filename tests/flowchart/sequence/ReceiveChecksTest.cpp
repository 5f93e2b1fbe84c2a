// Receive PCO sets and the checks of Receive and Send assignments and of operations, on the
// small stack of the sequence tests.
#include "SmallStackFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using flowtest::CAss;
using flowtest::CPCOs;
using flowtest::Ids;

class ReceiveChecksTest : public flowtest::CSmallStackTest
{
};

TEST_F(ReceiveChecksTest, PCOListOperations)
{
    CZuGnrlzdPDUTypes types;
    types.Add(Type(D, &query));
    types.Add(Whole(L));
    types.Add(Type(D, &gone));
    EXPECT_EQ(Ids(CZuMSActionReceive::CollectPCOs(types)), Ids(List({D, L})));
    CPCOs rest;
    CZuMSActionReceive::Subtract(List({L, U, T, D}), List({T, X, L}), rest);
    EXPECT_EQ(Ids(rest), Ids(List({U, D})));
    // Into the list itself.
    CPCOs self = List({L, U});
    CZuMSActionReceive::Subtract(self, List({L}), self);
    EXPECT_EQ(Ids(self), Ids(List({U})));
    EXPECT_EQ(Ids(CZuMSActionReceive::CollectPCOsBelow(List({D}))), Ids(List({L, U, T})));
    EXPECT_EQ(Ids(CZuMSActionReceive::CollectPCOsBelow(List({U, X}))), Ids(List({L})));
    EXPECT_TRUE(CZuMSActionReceive::CollectPCOsBelow(List({L})).IsEmpty());
}

TEST_F(ReceiveChecksTest, SingleExpectedDescriptor)
{
    struct Case
    {
        std::vector<CZuGnrlzdPDUType> expected;
        CPCOs additional;
        const CZuDTD* single;
    };
    const std::vector<Case> cases = {
        {{Type(D, &query)}, {}, &query},
        {{Whole(U)}, {}, &seg},                          // a PCO with one registered type
        {{Whole(D)}, {}, nullptr},                       // two registered types
        {{Type(D, &query)}, List({L}), nullptr},         // an additional PCO
        {{Type(D, &query), Type(U, &seg)}, {}, nullptr}, // two expected types
        {{}, {}, nullptr},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CZuMSActionReceive r;
        for (const CZuGnrlzdPDUType& t : cases[i].expected)
            r.m_ExpectedTypes.Add(t);
        r.m_AdditionalPCOs = cases[i].additional;
        EXPECT_EQ(r.GetSingleExpectedDTD(), cases[i].single) << "case " << i;
    }
}

TEST_F(ReceiveChecksTest, AdjustReplacesExpectedTypesThatCannotBeReceived)
{
    struct Case
    {
        const char* name;
        std::vector<CZuGnrlzdPDUType> expected;
        CZuPCO* lastTop; // recorded with nothing above it
        const CZuDTD* lastType;
        CZuGnrlzdPDUType result;
    };
    const std::vector<Case> cases = {
        {"lost receive flag", {Type(D, &gone)}, D, &query, Type(D, &query)},
        {"one of two lost it", {Type(D, &query), Type(D, &gone)}, D, nullptr, Whole(D)},
        {"empty list, no defaults", {}, nullptr, nullptr, CZuGnrlzdPDUType()},
        {"still receivable", {Type(U, &seg), Whole(T)}, D, &query, Type(U, &seg)},
    };
    for (const Case& c : cases) {
        CZuPDUDefaults fresh;
        if (c.lastTop) fresh.SetPCOPair(nullptr, c.lastTop);
        if (c.lastType) fresh.SetType(c.lastTop, c.lastType, FALSE);
        CZuMSActionReceive r;
        r.m_State = CZuMSAction::kStateGiven;
        for (const CZuGnrlzdPDUType& t : c.expected)
            r.m_ExpectedTypes.Add(t);
        CZuMSAdjustContext ctx = Context();
        ctx.defaults = &fresh;
        r.Adjust(ctx);
        ASSERT_GE(r.m_ExpectedTypes.GetSize(), 1) << c.name;
        EXPECT_TRUE(r.m_ExpectedTypes[0] == c.result) << c.name << ": " << r.m_ExpectedTypes[0].GetName().GetString();
        if (c.expected.empty() || c.result != c.expected[0]) {
            EXPECT_EQ(r.m_ExpectedTypes.GetSize(), 1) << c.name;
        }
    }
}

TEST_F(ReceiveChecksTest, AdjustSetsTheTimeoutUnlessGiven)
{
    options.m_ReceiveTimeout = 1234;
    CZuMSActionReceive fresh(CZuGnrlzdPDUTypes(Type(D, &query)));
    fresh.Adjust(Context());
    EXPECT_EQ(fresh.m_Timeout, 1234);
    CZuMSActionReceive given(CZuGnrlzdPDUTypes(Type(D, &query)));
    given.m_State = CZuMSAction::kStateGiven;
    given.m_Timeout = 50;
    given.Adjust(Context());
    EXPECT_EQ(given.m_Timeout, 50);
}

TEST_F(ReceiveChecksTest, PruneDropsAdditionalPCOsNotBelowAnExpectedOne)
{
    struct Case
    {
        std::vector<CZuGnrlzdPDUType> expected;
        CPCOs additional;
        CPCOs kept;
    };
    const std::vector<Case> cases = {
        {{Type(D, &query)}, List({X, L, D, T}), List({L, T})},
        {{Type(U, &seg)}, List({T, L}), List({L})},
        {{}, List({L, U}), List({})},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CZuMSActionReceive r;
        for (const CZuGnrlzdPDUType& t : cases[i].expected)
            r.m_ExpectedTypes.Add(t);
        r.m_AdditionalPCOs = cases[i].additional;
        r.PruneAdditionalPCOs(options);
        EXPECT_EQ(Ids(r.m_AdditionalPCOs), Ids(cases[i].kept)) << "case " << i;
    }
}

TEST_F(ReceiveChecksTest, AmbiguousLayersAreSettledByAdditionalPCOs)
{
    CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(D, &query)));
    std::unique_ptr<CZuExceptionDV> report;
    // From L, U and T lead equally towards D.
    EXPECT_EQ(r.FindAmbiguityPCO(&report), U);
    EXPECT_NE(report, nullptr);
    const CPCOs preferT = List({T});
    EXPECT_EQ(r.FindAmbiguityPCO(nullptr, &preferT), T);
    // Naming one of the two settles it.
    r.m_AdditionalPCOs.Add(T);
    EXPECT_EQ(r.FindAmbiguityPCO(), nullptr);
    CZuMSActionReceive upper(CZuGnrlzdPDUTypes(Type(U, &seg)));
    EXPECT_EQ(upper.FindAmbiguityPCO(), nullptr);
}

TEST_F(ReceiveChecksTest, AdjustAddsAdditionalPCOsOnlyWithAmbiguityChecks)
{
    struct Case
    {
        const char* name;
        int32_t check;
        int32_t state;
        bool storedList; // the defaults hold an additional-PCO list for D
        bool lastStackThroughT;
        CPCOs result;
    };
    const std::vector<Case> cases = {
        {"checks off", 0, CZuMSAction::kStateNew, false, false, List({})},
        {"first proposal", 1, CZuMSAction::kStateNew, false, false, List({U})},
        {"last stack preferred", 1, CZuMSAction::kStateNew, false, true, List({T})},
        {"stored list copied", 1, CZuMSAction::kStateNew, true, true, List({L, T})},
        // A given step is only pruned, which with checks on still settles the ambiguity.
        {"given step", 1, CZuMSAction::kStateGiven, true, false, List({U})},
    };
    for (const Case& c : cases) {
        CZuPDUDefaults d;
        if (c.lastStackThroughT) {
            d.SetPCOPair(nullptr, D);
            d.SetPCOPair(D, T);
            d.SetPCOPair(T, L);
        }
        if (c.storedList) d.SetPCOList(D, List({L, T}));
        options.m_CheckAmbiguities = c.check;
        CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(D, &query)));
        r.m_State = c.state;
        CZuMSAdjustContext ctx = Context();
        ctx.defaults = &d;
        r.Adjust(ctx);
        EXPECT_EQ(Ids(r.m_AdditionalPCOs), Ids(c.result)) << c.name;
    }
}

TEST_F(ReceiveChecksTest, ConstructorFromAPacketHonoursAmbiguityChecks)
{
    // A packet received through T.
    CZuObjectPDUTree tree(TRUE, Value(&frame));
    auto* mid = new CZuPDUNode(Value(&seg2));
    tree.InsertChild(mid);
    mid->InsertChild(new CZuPDUNode(Value(&query)));
    options.m_CheckAmbiguities = 0;
    CZuMSActionReceive plain(CZuGnrlzdPDUTypes(Type(D, &query)), &tree, options, -2);
    EXPECT_TRUE(plain.m_AdditionalPCOs.IsEmpty());
    options.m_CheckAmbiguities = 1;
    CZuMSActionReceive checked(CZuGnrlzdPDUTypes(Type(D, &query)), &tree, options, -2);
    EXPECT_EQ(Ids(checked.m_AdditionalPCOs), Ids(List({T})));
}

TEST_F(ReceiveChecksTest, CandidateAdditionalPCOs)
{
    CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(D, &query)));
    EXPECT_EQ(Ids(r.GetCandidateAdditionalPCOs(-1)), Ids(List({L, U, T})));
    r.m_AdditionalPCOs = List({U});
    EXPECT_EQ(Ids(r.GetCandidateAdditionalPCOs(-1)), Ids(List({L, T})));
    EXPECT_EQ(Ids(r.GetCandidateAdditionalPCOs(0)), Ids(List({L, U, T})));
    // Expected types at two PCOs: neither is taken out of the layers below.
    CZuMSActionReceive two(CZuGnrlzdPDUTypes(Type(D, &query), Type(U, &seg)));
    EXPECT_EQ(Ids(two.GetCandidateAdditionalPCOs(-1)), Ids(List({L, U, T})));
}

TEST_F(ReceiveChecksTest, AccessibleDescriptors)
{
    CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(D, &query)));
    r.m_AdditionalPCOs = List({T});
    const CArrayEx<CZuDTD*> all = r.CollectAccessibleDTDs();
    ASSERT_EQ(all.GetSize(), 2);
    EXPECT_EQ(all[0], &query);
    EXPECT_EQ(all[1], &seg2);
    const CPCOs leaveOutT = List({T});
    EXPECT_EQ(r.CollectAccessibleDTDs(nullptr, &leaveOutT).GetSize(), 1);
    EXPECT_EQ(r.CollectAccessibleDTDs(nullptr, nullptr, true).GetSize(), 1);
    const CPCOs onlyX = List({X});
    EXPECT_TRUE(r.CollectAccessibleDTDs(&onlyX).IsEmpty());
}

TEST_F(ReceiveChecksTest, ReceiveAssignmentsAreRetargetedOrDisabled)
{
    struct Case
    {
        const char* name;
        std::vector<CZuGnrlzdPDUType> expected;
        CZuGnrlzdPDUType entry;
        const char* var;
        bool disabled;
        CZuGnrlzdPDUType after;
    };
    const std::vector<Case> cases = {
        {"single expected type wins", {Type(D, &query)}, Type(X, &other), "v", false, Type(D, &query)},
        {"accessible stays", {Type(D, &query), Type(U, &seg)}, Type(U, &seg), "v", false, Type(U, &seg)},
        {"neither expected nor additional",
         {Type(D, &query), Type(U, &seg)},
         Type(X, &other),
         "v",
         false,
         Type(D, &query)},
        {"whole expected PCO stays", {Type(D, &query), Whole(U)}, Whole(U), "v", false, Whole(U)},
        {"no expected type", {}, Type(X, &other), "v", true, Type(X, &other)},
        {"unknown variable", {Type(D, &query), Type(U, &seg)}, Type(U, &seg), "nosuch", true, Type(U, &seg)},
    };
    for (const Case& c : cases) {
        CZuMSActionReceive r;
        for (const CZuGnrlzdPDUType& t : c.expected)
            r.m_ExpectedTypes.Add(t);
        r.m_Assignments.Add(Ass(c.entry, 2, c.var));
        r.ValidateAssignments(&vars);
        EXPECT_EQ(r.m_Assignments[0].IsDisabled(), c.disabled) << c.name;
        EXPECT_TRUE(r.m_Assignments[0].m_pduType == c.after) << c.name;
        if (!(c.after == c.entry)) {
            EXPECT_EQ(r.m_Assignments[0].m_nSameTypeIdx, -1) << c.name;
        }
    }
    // Without variables nothing is checked.
    CZuMSActionReceive none;
    none.m_Assignments.Add(Ass(Type(X, &other)));
    none.ValidateAssignments(nullptr);
    EXPECT_FALSE(none.m_Assignments[0].IsDisabled());
}

TEST_F(ReceiveChecksTest, InstanceKeyIsCheckedAndSorted)
{
    CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(D, &query), Type(U, &seg)));
    r.m_InstanceKey.Add(Ass(Type(U, &seg), -1, "v"));
    r.m_InstanceKey.Add(Ass(Type(D, &query), -1, "nosuch"));
    r.m_InstanceKey.Add(Ass(Type(D, &query), -1, "v"));
    r.ValidateAssignments(&vars);
    ASSERT_EQ(r.m_InstanceKey.GetSize(), 3);
    for (int64_t i = 1; i < r.m_InstanceKey.GetSize(); ++i)
        EXPECT_LE(CZuMSActionReceive::CompareInstanceKeyConditions(r.m_InstanceKey[i - 1], r.m_InstanceKey[i]), 0);
    int disabled = 0;
    for (int64_t i = 0; i < r.m_InstanceKey.GetSize(); ++i)
        if (r.m_InstanceKey[i].IsDisabled()) {
            ++disabled;
            EXPECT_STREQ(r.m_InstanceKey[i].m_strVarName, "nosuch");
        }
    EXPECT_EQ(disabled, 1);
    const CAss a = Ass(Type(D, &query)), b = Ass(Type(U, &seg));
    EXPECT_EQ(CZuMSActionReceive::CompareInstanceKeyConditions(a, b), -1);
    EXPECT_EQ(CZuMSActionReceive::CompareInstanceKeyConditions(b, a), 1);
    EXPECT_EQ(CZuMSActionReceive::CompareInstanceKeyConditions(a, a), 0);
}

TEST_F(ReceiveChecksTest, AuxTexts)
{
    CZuMSActionReceive r;
    r.m_AuxText = "a";
    r.m_AuxTexts.Add("b");
    r.m_AuxTexts.Add("");
    r.m_AuxTexts.Add("a");
    r.m_AuxTexts.Add("b");
    CArrayEx<CString> with = r.CollectAuxTexts(true), without = r.CollectAuxTexts(false);
    ASSERT_EQ(with.GetSize(), 2);
    EXPECT_STREQ(with[0], "a");
    EXPECT_STREQ(with[1], "b");
    ASSERT_EQ(without.GetSize(), 2);
    EXPECT_STREQ(without[0], "b");
    r.ClearAuxTexts(&vars, false);
    EXPECT_EQ(r.m_AuxTexts.GetSize(), 4);
    r.ClearAuxTexts(&vars, true);
    EXPECT_TRUE(r.m_AuxText.IsEmpty());
    EXPECT_TRUE(r.m_AuxTexts.IsEmpty());
}

TEST_F(ReceiveChecksTest, SendAssignmentsFollowThePDUTree)
{
    // L Frame carrying T Seg carrying D Query.
    CZuObjectPDUTree tree(TRUE, Value(&frame));
    auto* mid = new CZuPDUNode(Value(&seg2));
    tree.InsertChild(mid);
    mid->InsertChild(new CZuPDUNode(Value(&query)));
    struct Case
    {
        const char* name;
        CZuGnrlzdPDUType entry;
        int32_t index;
        bool accepted;
        CZuGnrlzdPDUType after;
    };
    const std::vector<Case> cases = {
        {"same type and index", Type(D, &query), -1, true, Type(D, &query)},
        {"same type, other index", Type(D, &query), 1, true, Type(D, &query)},
        {"another type of the PCO", Type(D, &gone), -1, true, Type(D, &query)},
        {"whole PCO", Whole(D), -1, true, Type(D, &query)},
        {"a PCO beside one in the tree", Type(U, &seg), -1, true, Type(T, &seg2)},
        {"unrelated", Type(X, &other), -1, false, Type(X, &other)},
    };
    for (const Case& c : cases) {
        CAss a = Ass(c.entry, c.index);
        EXPECT_EQ(CZuMSActionSend::CheckSendAssignment(tree, a, nullptr), c.accepted) << c.name;
        EXPECT_TRUE(a.m_pduType == c.after) << c.name << ": " << a.m_pduType.GetName().GetString();
        if (c.accepted) {
            EXPECT_EQ(a.m_nSameTypeIdx, -1) << c.name;
        }
    }
    CAss unknown = Ass(Type(D, &query), -1, "nosuch");
    EXPECT_FALSE(CZuMSActionSend::CheckSendAssignment(tree, unknown, &vars));
}

TEST_F(ReceiveChecksTest, SendValidationRemovesRepeatsAndDisablesMisfits)
{
    const std::unique_ptr<CZuDV> value(Value(&query));
    CZuMSActionSend s(value.get());
    s.m_Assignments.Add(Ass(Type(D, &query)));
    s.m_Assignments.Add(Ass(Type(X, &other)));
    s.m_Assignments.Add(Ass(Type(D, &query)));
    s.m_Assignments.Add(Ass(Type(X, &other)));
    s.ValidateAssignments(nullptr);
    EXPECT_EQ(s.m_Assignments.GetSize(), 4);
    s.ValidateAssignments(&vars);
    ASSERT_EQ(s.m_Assignments.GetSize(), 2);
    EXPECT_FALSE(s.m_Assignments[0].IsDisabled());
    EXPECT_TRUE(s.m_Assignments[1].IsDisabled());
}

TEST_F(ReceiveChecksTest, SendAdjustDropsTheGivenStateOfATreeThatCannotBeSent)
{
    // X has no transceiver and nothing below it: its PDU cannot be sent.
    const std::unique_ptr<CZuDV> value(Value(&other));
    CZuMSActionSend s(value.get());
    s.m_State = CZuMSAction::kStateGiven;
    s.m_Assignments.Add(Ass(Type(D, &query)));
    s.Adjust(Context());
    EXPECT_EQ(s.m_State, CZuMSAction::kStateNew);
    ASSERT_EQ(s.m_Assignments.GetSize(), 1);
    EXPECT_TRUE(s.m_Assignments[0].IsDisabled());
    CZuMSActionSend empty;
    empty.m_State = CZuMSAction::kStateGiven;
    empty.Adjust(Context());
    EXPECT_EQ(empty.m_State, CZuMSAction::kStateGiven);
    EXPECT_TRUE(empty.m_PDUTree.IsEmptyTree());
}

TEST_F(ReceiveChecksTest, InvalidOperationsAreDisabled)
{
    struct Case
    {
        int32_t kind;
        const char* x;
        bool disabledInOperations;
        bool disabledInProcess;
    };
    // Only acting kinds are disabled in an Operations block; a Process disables every misfit.
    const std::vector<Case> cases = {
        {0, "v", false, false},
        {0, "nosuch", true, true},
        {7, "nosuch", false, true},
    };
    for (const Case& c : cases) {
        CZuMSActionOperations ops;
        ops.m_Ops.Add(flowtest::Op(c.kind, c.x, "1"));
        CZuMSActionProcess proc;
        proc.m_Ops.Add(flowtest::Op(c.kind, c.x, "1"));
        ops.Adjust(Context(false));
        proc.Adjust(Context(false));
        EXPECT_FALSE(ops.m_Ops[0].IsDisabled());
        EXPECT_FALSE(proc.m_Ops[0].IsDisabled());
        ops.Adjust(Context());
        proc.Adjust(Context());
        EXPECT_EQ(ops.m_Ops[0].IsDisabled(), c.disabledInOperations) << c.kind << " " << c.x;
        EXPECT_EQ(proc.m_Ops[0].IsDisabled(), c.disabledInProcess) << c.kind << " " << c.x;
    }
}

} // namespace
