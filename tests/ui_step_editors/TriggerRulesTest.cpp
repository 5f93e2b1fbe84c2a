// The operations list and trigger editor's rules: the repeat text and its radio group, the list
// buttons, moving and toggling several rows, the clipboard payload and the paste that drops the
// operations the target's variables cannot carry, and the Delay marker.
#include "ui/step_editors/model/TriggerRules.h"

#include "datatypes/model/DTDKinds.h"
#include "operations/records/OperationsInstall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Op = CZuEngineRecords::CUDVarOp;

CZuEngineRecords::CUDVars Vars(std::initializer_list<const char*> names)
{
    CZuEngineRecords::CUDVars vars;
    for (const char* n : names) {
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified(n);
        v.m_pDTD = CZuDTDInteger::Default();
        vars.Add(v);
    }
    return vars;
}

Op Assign(const char* x, const char* y)
{
    Op op;
    op.m_nKind = 0;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

CZuEngineRecords::CUDVarOps Five()
{
    CZuEngineRecords::CUDVarOps ops;
    for (const char* y : {"1", "2", "3", "4", "5"})
        ops.Add(Assign("a", y));
    return ops;
}

std::string Order(const CZuEngineRecords::CUDVarOps& ops)
{
    std::string s;
    for (int32_t i = 0; i < ops.GetSize(); ++i)
        s += ops[i].m_strY.GetString();
    return s;
}

TEST(TriggerRules, RepeatTextAndActivateChoice)
{
    CZuMSActionProcess action;
    action.m_Count = "-1";
    CZuTriggerFields f = ZuTriggerLoadFields(action);
    EXPECT_EQ(f.activate, 1); // "Always"
    EXPECT_TRUE(f.count.IsEmpty());
    ZuTriggerActivateChanged(f, 2);
    EXPECT_STREQ(f.count.GetString(), "1");
    ZuTriggerSaveFields(f, action);
    EXPECT_STREQ(action.m_Count.GetString(), "1");
    ZuTriggerActivateChanged(f, 0);
    ZuTriggerSaveFields(f, action);
    EXPECT_STREQ(action.m_Count.GetString(), "0");
    action.m_Count = "7";
    f = ZuTriggerLoadFields(action);
    EXPECT_EQ(f.activate, 2);
    EXPECT_STREQ(f.count.GetString(), "7");
    ZuTriggerActivateChanged(f, 2); // the same choice again keeps the count
    EXPECT_STREQ(f.count.GetString(), "7");
    f.count = "Var1*2";
    f.delay = "250";
    f.period = "100";
    ZuTriggerSaveFields(f, action);
    EXPECT_STREQ(action.m_Count.GetString(), "Var1*2");
    EXPECT_STREQ(action.m_Delay.GetString(), "250");
    EXPECT_STREQ(action.m_Period.GetString(), "100");
}

TEST(TriggerRules, ListButtons)
{
    CZuEngineRecords::CUDVarOps ops = Five();
    ops[3].SetDisabled(1);
    struct Case
    {
        std::vector<int32_t> sel;
        bool readOnly;
        bool edit, del, copy, up, down, toggle, enables;
    };
    const Case cases[] = {
        {{}, false, false, false, false, false, false, false, false},
        {{0}, false, true, true, true, false, true, true, false},
        {{4}, false, true, true, true, true, false, true, false},
        {{2, 3}, false, false, true, true, true, true, true, true},
        {{1}, true, false, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        const ZuOpListButtons b = ZuOpListButtonStates(ops, c.sel, c.readOnly, true);
        EXPECT_EQ(b.add, !c.readOnly);
        EXPECT_EQ(b.edit, c.edit) << c.sel.size();
        EXPECT_EQ(b.del, c.del) << c.sel.size();
        EXPECT_EQ(b.copy, c.copy) << c.sel.size();
        EXPECT_EQ(b.paste, !c.readOnly);
        EXPECT_EQ(b.up, c.up) << c.sel.size();
        EXPECT_EQ(b.down, c.down) << c.sel.size();
        EXPECT_EQ(b.toggle, c.toggle) << c.sel.size();
        EXPECT_EQ(b.toggleEnables, c.enables) << c.sel.size();
    }
    EXPECT_STREQ(ZuOpToggleCaption(true).GetString(), "Enable");
    EXPECT_STREQ(ZuOpToggleCaption(false).GetString(), "Disable");
    EXPECT_FALSE(ZuOpListButtonStates(ops, {1}, false, false).paste);
}

TEST(TriggerRules, SeveralRowsMoveTogetherAndToggle)
{
    CZuEngineRecords::CUDVarOps ops = Five();
    // Rows 2 and 3 (indexes 1 and 2) up: both move, stay selected, row 1 after them.
    EXPECT_EQ(ZuMoveOps(ops, {2, 1}, true), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Order(ops), "23145");
    EXPECT_EQ(ZuMoveOps(ops, {0, 1}, true), (std::vector<int32_t>{0, 1})); // at the top: nothing
    EXPECT_EQ(Order(ops), "23145");
    EXPECT_EQ(ZuMoveOps(ops, {0, 1}, false), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Order(ops), "12345");
    EXPECT_EQ(ZuMoveOps(ops, {3, 4}, false), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(Order(ops), "12345");

    ops[1].SetDisabled(1);
    const ZuOpListButtons b = ZuOpListButtonStates(ops, {0, 1}, false, false);
    ASSERT_TRUE(b.toggleEnables);
    ZuSetOpsDisabled(ops, {0, 1}, !b.toggleEnables);
    EXPECT_FALSE(ops[0].IsDisabled());
    EXPECT_FALSE(ops[1].IsDisabled());
    ZuSetOpsDisabled(ops, {0, 9}, true);
    EXPECT_TRUE(ops[0].IsDisabled());
}

TEST(TriggerRules, CopyAndPasteKeepOnlyOperationsTheTargetCanCarry)
{
    ZuInstallOperations();
    CZuEngineRecords::CUDVarOps source;
    source.Add(Assign("a", "1"));
    source.Add(Assign("b", "a + 1"));
    Op print;
    print.m_nKind = 3;
    print.m_args.Add("a");
    print.SetReport(1);
    source.Add(print);
    const CZuEngineRecords::CUDVarOps copied = ZuCopyOps(source, {2, 0});
    ASSERT_EQ(copied.GetSize(), 2);
    EXPECT_EQ(copied[0].m_nKind, 0);
    const std::vector<BYTE> payload = ZuStoreOpsPayload(ZuCopyOps(source, {0, 1, 2}));

    CZuEngineRecords::CUDVarOps read;
    ASSERT_TRUE(ZuLoadOpsPayload(payload.data(), payload.size(), read));
    ASSERT_EQ(read.GetSize(), 3);
    EXPECT_STREQ(read[2].m_args[0].GetString(), "a");
    EXPECT_TRUE(read[2].IsToReport());

    // The target knows "a" but not "b": the second operation is dropped without a word.
    CZuEngineRecords::CUDVarOps target = Five();
    const CZuEngineRecords::CUDVars aOnly = Vars({"a"});
    EXPECT_TRUE(ZuAnyOpPasses(read, aOnly));
    EXPECT_EQ(ZuPasteOps(target, read, aOnly), (std::vector<int32_t>{5, 6}));
    ASSERT_EQ(target.GetSize(), 7);
    EXPECT_EQ(target[6].m_nKind, 3);
    // Nothing passes where no variable is known: Paste stays disabled.
    CZuEngineRecords::CUDVarOps onlyB;
    onlyB.Add(Assign("b", "1"));
    EXPECT_FALSE(ZuAnyOpPasses(onlyB, aOnly));

    // Damaged payloads read nothing.
    std::vector<BYTE> cut(payload.begin(), payload.end() - 3);
    std::vector<BYTE> longer = payload;
    longer.push_back(0);
    std::vector<BYTE> otherClass = payload;
    otherClass[3] = 'Y';
    for (const std::vector<BYTE>* bad : {&cut, &longer, &otherClass}) {
        CZuEngineRecords::CUDVarOps ops;
        EXPECT_FALSE(ZuLoadOpsPayload(bad->data(), bad->size(), ops));
        EXPECT_EQ(ops.GetSize(), 0);
    }
    CZuEngineRecords::CUDVarOps none;
    EXPECT_FALSE(ZuLoadOpsPayload(nullptr, 0, none));
}

TEST(TriggerRules, RenamesReachTheOperationsAndFailingOnesAreDisabled)
{
    ZuInstallOperations();
    CZuMSActionProcess work;
    work.m_Delay = "base * 2";
    work.m_Ops.Add(Assign("base", "1"));
    work.m_Ops.Add(Assign("other", "base + 1"));
    // "base" became "start" in the variables list opened from the delay's formula editor;
    // "other" is gone.
    CZuMSChanges changes;
    changes.Add(std::make_unique<CZuMSChangeVarId>("base", "start"));
    ZuApplyProcessChanges(work, changes, Vars({"start"}));
    ASSERT_EQ(work.m_Ops.GetSize(), 2);
    EXPECT_STREQ(work.m_Ops[0].m_strX.GetString(), "start");
    EXPECT_FALSE(work.m_Ops[0].IsDisabled());
    EXPECT_STREQ(work.m_Ops[1].m_strY.GetString(), "start + 1");
    EXPECT_TRUE(work.m_Ops[1].IsDisabled()); // kept, shown disabled
    EXPECT_STREQ(work.m_Delay.GetString(), "start * 2");
}

TEST(TriggerRules, DelayMarker)
{
    struct Case
    {
        const char* period;
        const char* repeat;
        bool delay;
    };
    for (const Case& c : {Case{"271828", "1", true}, Case{"271828", "10", false}, Case{"1000", "1", false},
                          Case{"271828 ", "1", false}}) {
        CZuMSActionProcess action;
        action.m_Period = c.period;
        action.m_Count = c.repeat;
        EXPECT_EQ(ZuIsDelayAction(action), c.delay) << c.period << "/" << c.repeat;
    }
}

} // namespace
