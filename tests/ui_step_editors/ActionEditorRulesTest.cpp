// The step editor base without its window: the apply-to-all boxes at initialisation and their
// exclusivity, the OK sequence (out flags, the question, Cancel in the question keeping the
// dialog's state for the next OK), and rows removed by selection.
#include "ui/step_editors/model/EditorRules.h"
#include "ui/step_editors/model/RowRemoval.h"

#include "foundation/containers/ArrayEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ActionEditorRules, ApplyToAllBoxesAtInitialisation)
{
    struct Case
    {
        int32_t changedIn;
        bool onSheet, readOnly;
        ZuApplyToAllBoxes want;
    };
    const Case cases[] = {
        {0, true, false, {false, false, false, false}}, {1, true, false, {true, true, true, true}},
        {1, false, false, {true, true, false, false}},  {1, true, true, {true, false, true, false}},
        {1, false, true, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        const ZuApplyToAllBoxes b = ZuApplyToAllBoxStates(c.changedIn, c.onSheet, c.readOnly);
        EXPECT_EQ(b.flowchartShown, c.want.flowchartShown);
        EXPECT_EQ(b.flowchartEnabled, c.want.flowchartEnabled);
        EXPECT_EQ(b.sheetShown, c.want.sheetShown);
        EXPECT_EQ(b.sheetEnabled, c.want.sheetEnabled);
    }
}

TEST(ActionEditorRules, BoxesAreExclusive)
{
    int32_t all = 1, sheet = 0;
    sheet = 1;
    ZuToggleApplyToAll(1066, all, sheet);
    EXPECT_EQ(all, 0);
    all = 1;
    ZuToggleApplyToAll(1065, all, sheet);
    EXPECT_EQ(sheet, 0);
    all = 0;
    ZuToggleApplyToAll(1065, all, sheet); // clearing one leaves the other
    EXPECT_EQ(all + sheet, 0);

    int32_t scope = -1;
    CString kind;
    EXPECT_FALSE(ZuApplyToAllFromBoxes(0, 0, "'Send'", scope, kind));
    EXPECT_TRUE(ZuApplyToAllFromBoxes(1, 0, "'Send'", scope, kind));
    EXPECT_EQ(scope, 0);
    EXPECT_STREQ(kind.GetString(), "'Send'");
    EXPECT_TRUE(ZuApplyToAllFromBoxes(0, 1, "'Receive'", scope, kind));
    EXPECT_EQ(scope, 1);
}

CZuMSChanges List(const std::string& kinds)
{
    CZuMSChanges list;
    for (char k : kinds) {
        if (k == 'R') list.Add(std::make_unique<CZuMSChangeVarId>("a", "b"));
        if (k == 'T') list.Add(std::make_unique<CZuMSChangeMsgType>());
    }
    return list;
}

TEST(ActionEditorRules, OKWritesTheOutFlags)
{
    struct Case
    {
        std::string changes;
        int32_t box1065, box1066;
        bool varEdited;
        bool confirm;
        bool closes;
        int32_t changed, onSheet;
        size_t kept;
        int asked;
    };
    const Case cases[] = {
        {"", 0, 0, false, true, true, 0, 0, 0, 0},   // nothing changed
        {"", 1, 0, false, true, true, 0, 0, 0, 0},   // a box set, no record: no question
        {"", 0, 0, true, true, true, 1, 0, 0, 0},    // variables edited in a nested dialog
        {"T", 0, 0, false, true, true, 0, 0, 0, 0},  // both boxes clear: the change is dropped
        {"RT", 0, 0, false, true, true, 1, 0, 1, 0}, // the rename stays
        {"T", 1, 0, false, true, true, 1, 0, 1, 1},
        {"TT", 0, 1, false, true, true, 1, 1, 2, 1},   // asked once, the sheet scope
        {"T", 1, 0, false, false, false, -7, 0, 1, 1}, // Cancel in the question
    };
    for (const Case& c : cases) {
        ZuVarEditFlags::Global() = {1, 0, 0};
        CZuVarEditFlagsScope scope;
        if (c.varEdited) ZuVarEditFlags::Global().edited = 1;
        CZuMSChanges list = List(c.changes);
        int32_t changed = -7, onSheet = -7;
        int asked = 0;
        CString question;
        const bool closes = ZuActionEditorOK(
            scope, list,
            [&](int32_t& sheetScope, CString& kind) {
                return ZuApplyToAllFromBoxes(c.box1065, c.box1066, "'Send'", sheetScope, kind);
            },
            [&](const CString& q) {
                ++asked;
                question = q;
                return c.confirm;
            },
            &changed, &onSheet);
        EXPECT_EQ(closes, c.closes) << c.changes;
        EXPECT_EQ(changed, c.changed) << c.changes;
        EXPECT_EQ(onSheet, c.onSheet) << c.changes;
        EXPECT_EQ(list.m_Items.size(), c.kept) << c.changes;
        EXPECT_EQ(asked, c.asked) << c.changes;
        if (c.box1066 && asked) {
            EXPECT_STREQ(question.GetString(),
                         "Are you sure to apply these changes to ALL 'Send' steps on this sheet?");
        }
        if (closes) {
            EXPECT_EQ(ZuVarEditFlags::Global().added, 1) << c.changes;
        }
        if (!scope.Finished()) scope.Finish();
    }
    ZuVarEditFlags::Global() = {};
}

TEST(ActionEditorRules, CancelInTheQuestionKeepsTheVariableEditsForTheNextOK)
{
    ZuVarEditFlags::Global() = {0, 0, 0};
    CZuVarEditFlagsScope scope;
    ZuVarEditFlags::Global().deleted = 1; // a variable deleted in a nested dialog
    CZuMSChanges list = List("T");
    int32_t changed = 0;
    bool answer = false;
    auto apply = [](int32_t& s, CString& k) { return ZuApplyToAllFromBoxes(1, 0, "'Receive'", s, k); };
    auto confirm = [&](const CString&) { return answer; };
    EXPECT_FALSE(ZuActionEditorOK(scope, list, apply, confirm, &changed, nullptr));
    EXPECT_EQ(ZuVarEditFlags::Global().deleted, 1); // still the dialog's state
    EXPECT_EQ(list.m_Items.size(), 1u);
    // The user clears the box and presses OK again: the deletion still counts.
    EXPECT_TRUE(ZuActionEditorOK(
        scope, list, [](int32_t&, CString&) { return false; }, confirm, &changed, nullptr));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(list.m_Items.empty());
    EXPECT_EQ(ZuVarEditFlags::Global().deleted, 0);
}

TEST(ActionEditorRules, CancelGivesTheOuterEditorItsFlagsAndTheInnerEdits)
{
    ZuVarEditFlags::Global() = {1, 0, 0}; // the outer editor had added a variable
    CZuVarEditFlagsScope inner;
    ZuVarEditFlags::Global().edited = 1; // edited inside the inner one, then Cancel
    inner.Abandon();
    EXPECT_EQ(ZuVarEditFlags::Global().added, 1);
    EXPECT_EQ(ZuVarEditFlags::Global().edited, 1);
    EXPECT_EQ(ZuVarEditFlags::Global().deleted, 0);
    ZuVarEditFlags::Global() = {};
}

TEST(RowRemoval, SelectedRowsGoByIdentityNotByShiftedIndex)
{
    struct Case
    {
        std::vector<int32_t> selected;
        std::string left;
    };
    const Case cases[] = {
        {{1, 2}, "ADE"},        {{0, 2, 4}, "BD"}, {{4, 0}, "BCD"},       {{2, 2, 2}, "ABDE"},
        {{-1, 5, 99}, "ABCDE"}, {{}, "ABCDE"},     {{0, 1, 2, 3, 4}, ""},
    };
    for (const Case& c : cases) {
        CArrayEx<char> rows;
        for (char ch : std::string("ABCDE"))
            rows.Add(ch);
        const int32_t removed = ZuRemoveSelectedRows(rows, c.selected);
        std::string left;
        for (int64_t i = 0; i < rows.GetSize(); ++i)
            left += rows[i];
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(removed, static_cast<int32_t>(5 - left.size()));
    }
}

} // namespace
