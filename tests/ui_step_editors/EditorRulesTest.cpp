// The step editors' shared rules: the variable-edit flags around a nested editor, the
// apply-to-all question, the change-list walk of OK and the formula editor's text pipeline.
#include "ui/step_editors/model/EditorRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VarEditFlags, ScopeClearsThenRestoresAndReportsEditOrDelete)
{
    struct Case
    {
        ZuVarEditFlags during;
        int32_t changed;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{0, 0, 1}, 1}, {{1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        ZuVarEditFlags::Global() = {1, 0, 1};
        CZuVarEditFlagsScope scope;
        EXPECT_EQ(ZuVarEditFlags::Global().added, 0);
        EXPECT_EQ(ZuVarEditFlags::Global().deleted, 0);
        ZuVarEditFlags::Global() = c.during;
        EXPECT_EQ(scope.Finish(), c.changed);
        EXPECT_EQ(ZuVarEditFlags::Global().added, 1);
        EXPECT_EQ(ZuVarEditFlags::Global().edited, 0);
        EXPECT_EQ(ZuVarEditFlags::Global().deleted, 1);
    }
    ZuVarEditFlags::Global() = {};
}

TEST(VarEditFlags, NestedScopesGiveTheOuterEditorTheInnerEdits)
{
    ZuVarEditFlags::Global() = {};
    CZuVarEditFlagsScope outer;
    {
        CZuVarEditFlagsScope inner;
        ZuVarEditFlags::Global().edited = 1; // the variables list editor closed with OK
        EXPECT_EQ(inner.Finish(), 1);
    }
    // The inner editor restored what it saw when it opened: the outer one learns nothing of it
    // through the flags, only through its own result.
    EXPECT_EQ(outer.Finish(), 0);
}

TEST(ApplyToAll, QuestionText)
{
    EXPECT_STREQ(ZuApplyToAllQuestion("'Receive'", false).GetString(),
                 "Are you sure to apply these changes to ALL 'Receive' steps?");
    EXPECT_STREQ(ZuApplyToAllQuestion("'Send'", true).GetString(),
                 "Are you sure to apply these changes to ALL 'Send' steps on this sheet?");
}

// A list of changes named by letters: R a variable rename, P a procedure-id change, M a type
// change (any other kind).
CZuMSChanges Make(const std::string& kinds)
{
    CZuMSChanges list;
    for (char k : kinds) {
        if (k == 'R')
            list.Add(std::make_unique<CZuMSChangeVarId>("a", "b"));
        else if (k == 'P')
            list.Add(std::make_unique<CZuMSChangeProcIds>("p", "q"));
        else
            list.Add(std::make_unique<CZuMSChangeMsgType>());
    }
    return list;
}

std::string Kinds(const CZuMSChanges& list)
{
    std::string s;
    for (const auto& c : list.m_Items)
        s += dynamic_cast<const CZuMSChangeVarId*>(c.get())     ? 'R'
             : dynamic_cast<const CZuMSChangeProcIds*>(c.get()) ? 'P'
                                                                : 'M';
    return s;
}

TEST(ChangeListWalk, Table)
{
    struct Case
    {
        std::string in;
        bool apply;      // the editor's apply-to-all answer
        int32_t scope;   // its sheet scope
        bool confirm;    // the user's answer to the question
        bool result;     // OK goes on
        std::string out; // the list afterwards
        int asked;       // questions put
        int32_t onSheet; // the on-sheet flag afterwards (starts 0)
    };
    const std::vector<Case> cases = {
        {"", true, 0, true, true, "", 0, 0},         {"RP", true, 0, true, true, "RP", 0, 0},
        {"MRM", false, 0, true, true, "R", 0, 0},    {"MMM", false, 0, true, true, "", 0, 0},
        {"RMM", true, 0, true, true, "RMM", 1, 0},   {"RMM", true, 1, true, true, "RMM", 1, 1},
        {"MPM", true, 1, false, false, "MPM", 1, 1},
    };
    for (const Case& c : cases) {
        CZuMSChanges list = Make(c.in);
        int asked = 0;
        int32_t onSheet = 0;
        std::string question;
        const bool r = ZuWalkChangeList(
            list,
            [&](int32_t& scope, CString& kind) {
                scope = c.scope;
                kind = "'Receive'";
                return c.apply;
            },
            [&](const CString& q) {
                ++asked;
                question = q.GetString();
                return c.confirm;
            },
            &onSheet);
        EXPECT_EQ(r, c.result) << c.in;
        EXPECT_EQ(Kinds(list), c.out) << c.in;
        EXPECT_EQ(asked, c.asked) << c.in;
        EXPECT_EQ(onSheet, c.onSheet) << c.in;
        if (asked) {
            EXPECT_EQ(question, ZuApplyToAllQuestion("'Receive'", c.scope == 1).GetString());
        }
    }
}

TEST(ChangeListWalk, NullOnSheetFlagIsLeftAlone)
{
    CZuMSChanges list = Make("M");
    EXPECT_TRUE(ZuWalkChangeList(
        list,
        [](int32_t& scope, CString&) {
            scope = 1;
            return true;
        },
        [](const CString&) { return true; }, nullptr));
    EXPECT_EQ(Kinds(list), "M");
}

TEST(FormulaEdit, CancelKeepsTheCallersTextAcceptNormalises)
{
    struct Case
    {
        const char* before;
        bool accepted;
        const char* edited;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"a=b", false, "x=y", "a=b"}, // Cancel: not even normalised
        {"a=b", true, "x=y", "x==y"},
        {"a=b", true, "x#y", "x<>y"},
        {"a=b", true, "a>=b", "a>=b"},
        {"a=b", true, "s=\"k=v#\"", "s==\"k=v#\""},
        {"a", true, "a<=b | c==d", "a<=b | c==d"},
    };
    for (const Case& c : cases) {
        CString text(c.before);
        CZuMSChanges none;
        ZuFinishFormulaEdit(text, c.accepted, CString(c.edited), none, nullptr, nullptr, nullptr, 0);
        EXPECT_STREQ(text.GetString(), c.after) << c.edited;
    }
}

TEST(FormulaEdit, PrivateChangesReachBothListsAndTheOperationTextsEvenOnCancel)
{
    CZuMSChanges priv;
    priv.Add(std::make_unique<CZuMSChangeVarId>("count", "total"));
    CZuMSChanges caller, editor;
    CString x("count+1"), y("\"count\""), arg("count");
    CString* texts[] = {&x, &y, &arg, nullptr};
    CString text("keep=me");
    ZuFinishFormulaEdit(text, false, CString("ignored"), priv, &caller, &editor, texts, 4);
    EXPECT_STREQ(text.GetString(), "keep=me");
    EXPECT_EQ(Kinds(caller), "R");
    EXPECT_EQ(Kinds(editor), "R");
    EXPECT_STREQ(x.GetString(), "total+1");
    EXPECT_STREQ(y.GetString(), "\"count\""); // inside a string literal: not a name
    EXPECT_STREQ(arg.GetString(), "total");
    // The same list as caller and editor list gets the copies once.
    CZuMSChanges same;
    ZuFinishFormulaEdit(text, true, CString("a"), priv, &same, &same, nullptr, 0);
    EXPECT_EQ(Kinds(same), "R");
}

} // namespace
