// The named-item choosers' rules: default names, the checks of the apply and their messages,
// Delete refused with references, the radio choice and the last choice per caption, the include-
// defined procedures, and the state details (NULL, ANY, exclusions, Type texts).
#include "ui/flowchart_editor/model/NodeChooserModel.h"
#include "ui/flowchart_editor/model/StateEditorRules.h"

#include <gtest/gtest.h>

namespace {

CTID Tid(uint32_t n)
{
    CTID t;
    t.Data1 = n;
    t.Data2 = 0x5A;
    return t;
}

CZuSDLNodeInt* AddItem(CZuTIDArray<CZuSDLNodeInt>& list, uint32_t id, const char* name, int32_t refs = 0,
                       int32_t value = 0)
{
    CZuSDLNodeInt* n = list.AddNew(Tid(id));
    n->m_Name = name;
    n->m_RefCount = refs;
    n->m_Value = value;
    return n;
}

class NodeChooserModelTest : public ::testing::Test
{
protected:
    void SetUp() override { CZuNodeChooserModel::ForgetLastChoices(); }
    void TearDown() override { CZuNodeChooserModel::ForgetLastChoices(); }
};

TEST_F(NodeChooserModelTest, DefaultNamesOfNewRows)
{
    struct Case
    {
        EZuChooserKind kind;
        std::vector<const char*> names;
        const char* expected;
    } cases[] = {
        {EZuChooserKind::Timers, {}, "T101"},
        {EZuChooserKind::Timers, {"T101"}, "T102"},
        {EZuChooserKind::Timers, {"T7", "T250", "Tx900", "T12a"}, "T251"},
        {EZuChooserKind::Timers, {"t500", "T"}, "T101"},
        {EZuChooserKind::States, {}, "State 0"},
        {EZuChooserKind::States, {"a", "b"}, "State 2"},
        {EZuChooserKind::References, {}, "A"},
        {EZuChooserKind::References, {"A", "B"}, "C"},
    };
    for (const Case& c : cases) {
        CZuNodeChooserModel m(c.kind, false, false);
        CZuTIDArray<CZuSDLNodeInt> list;
        uint32_t id = 1;
        for (const char* n : c.names)
            AddItem(list, id++, n, 1);
        m.SetItems(list);
        m.FillGrid();
        EXPECT_EQ(m.DefaultName(), c.expected) << c.names.size();
    }
}

TEST_F(NodeChooserModelTest, AddingTimersNumbersThemOnAndTakesTheDefaults)
{
    CZuNodeChooserModel m(EZuChooserKind::Timers, false, false);
    m.FillGrid();
    EXPECT_EQ(m.ColumnCount(), 5);
    EXPECT_EQ(m.Header(3), "Scope");
    EXPECT_EQ(m.Header(4), "Refs");
    const int32_t r1 = m.Add();
    const int32_t r2 = m.Add();
    EXPECT_EQ(m.CellText(r1, 1), "T101");
    EXPECT_EQ(m.CellText(r2, 1), "T102");
    EXPECT_EQ(m.CellText(r2, 2), "1000");
    EXPECT_EQ(m.CellText(r2, 3), "Instance");
    EXPECT_TRUE(m.IsRed(r2));
    EXPECT_TRUE(m.IsReadOnlyCell(r2, 4));
    ASSERT_TRUE(m.SetCellText(r1, 3, "Global"));
    ASSERT_TRUE(m.SetCellText(r1, 2, "250"));
    EXPECT_EQ(m.Ok(), "");
    ASSERT_EQ(m.Items().GetSize(), 2);
    EXPECT_EQ(m.Items()[0]->m_Name, "T101");
    EXPECT_EQ(m.Items()[0]->m_Value, 250);
    EXPECT_EQ(m.Items()[0]->m_Flags & 1, 1u);
    EXPECT_EQ(m.Items()[1]->m_Flags & 1, 0u);
    EXPECT_FALSE(m.Items()[0]->m_TID.IsNull());
}

TEST_F(NodeChooserModelTest, BadTimerValuesAreRefusedWithTheRowsNameAndNumber)
{
    for (const char* bad : {"12a", "-5", "", "99999999999"}) {
        CZuNodeChooserModel m(EZuChooserKind::Timers, false, false);
        CZuTIDArray<CZuSDLNodeInt> list;
        AddItem(list, 1, "alpha", 1, 10);
        AddItem(list, 2, "beta", 1, 20);
        m.SetItems(list);
        m.FillGrid();
        ASSERT_TRUE(m.SetCellText(2, 2, bad));
        const CString expected = CString("Please correct data (") + bad + ") in the \n \"beta\" string #2.";
        EXPECT_EQ(m.Ok(), expected) << bad;
        // A refused apply leaves the working copy alone.
        EXPECT_EQ(m.Items()[1]->m_Value, 20);
    }
}

TEST_F(NodeChooserModelTest, DuplicateNamesAreRefusedExactlyAndSortIgnoringCase)
{
    CZuNodeChooserModel m(EZuChooserKind::References, false, false);
    CZuTIDArray<CZuSDLNodeInt> list;
    AddItem(list, 1, "b", 1);
    AddItem(list, 2, "abc", 1);
    AddItem(list, 3, "ABC", 1);
    m.SetItems(list);
    m.FillGrid();
    EXPECT_EQ(m.CellText(1, 1).CompareNoCase("abc"), 0);
    EXPECT_EQ(m.CellText(2, 1).CompareNoCase("abc"), 0);
    EXPECT_EQ(m.CellText(3, 1), "b");
    EXPECT_EQ(m.Ok(), "");
    ASSERT_TRUE(m.SetCellText(3, 1, "abc"));
    EXPECT_EQ(m.Ok(), "Name 'abc' used more than once");
}

TEST_F(NodeChooserModelTest, DeleteIsRefusedWhileBlocksReferToTheItem)
{
    CZuNodeChooserModel m(EZuChooserKind::Timers, false, false);
    CZuTIDArray<CZuSDLNodeInt> list;
    AddItem(list, 1, "T1", 3);
    AddItem(list, 2, "T2", 0);
    m.SetItems(list);
    m.FillGrid();
    m.SetFocusedRow(1);
    EXPECT_EQ(m.Delete(), "Can't delete, because Refs>0, click 'Find Blocks' button for details.");
    EXPECT_EQ(m.RowCount(), 3);
    CString name;
    EXPECT_EQ(m.FindBlocksItem(&name), Tid(1));
    EXPECT_EQ(name, "T1");
    m.SetFocusedRow(2);
    EXPECT_EQ(m.Delete(), "");
    EXPECT_EQ(m.RowCount(), 2);
    EXPECT_EQ(m.FocusedRow(), 1);
    EXPECT_EQ(m.Ok(), "");
    ASSERT_EQ(m.Items().GetSize(), 1);
    EXPECT_EQ(m.Items()[0]->m_TID, Tid(1));
}

TEST_F(NodeChooserModelTest, ChoosingModeNeedsAChoiceAndRemembersItPerCaption)
{
    CZuTIDArray<CZuSDLNodeInt> list;
    AddItem(list, 1, "T1", 1);
    AddItem(list, 2, "T2", 1);
    {
        CZuNodeChooserModel m(EZuChooserKind::Timers, true, false);
        EXPECT_EQ(m.Caption(), "Timer");
        EXPECT_EQ(m.ColumnWidth(0), 24);
        m.SetItems(list);
        m.FillGrid();
        EXPECT_EQ(m.ChosenRow(), -1);
        EXPECT_EQ(m.Ok(), "Please choose Timer associated with current Block with left-column radio-buttons");
        m.Choose(2);
        EXPECT_EQ(m.Ok(), "");
        EXPECT_EQ(m.Chosen(), Tid(2));
    }
    // A dialog of the same caption without a chosen item preselects it; another caption not.
    CZuNodeChooserModel again(EZuChooserKind::Timers, true, false);
    again.SetItems(list);
    again.FillGrid();
    EXPECT_EQ(again.ChosenRow(), 2);
    EXPECT_EQ(again.FocusedRow(), 2);
    CZuNodeChooserModel listMode(EZuChooserKind::Timers, false, false);
    EXPECT_EQ(listMode.Caption(), "Timers List");
    listMode.SetItems(list);
    listMode.FillGrid();
    EXPECT_EQ(listMode.ChosenRow(), -1);
}

TEST_F(NodeChooserModelTest, DescriptionsOfSavedItemsOnly)
{
    CZuNodeChooserModel m(EZuChooserKind::References, false, false);
    CZuTIDArray<CZuSDLNodeInt> list;
    AddItem(list, 1, "A", 1)->m_Text = "first";
    m.SetItems(list);
    m.FillGrid();
    m.SetFocusedRow(1);
    EXPECT_EQ(m.DescriptionRefusal(), "");
    EXPECT_EQ(m.ItemDescription(), "first");
    m.SetItemDescription("changed");
    m.Add();
    EXPECT_EQ(m.DescriptionRefusal(), "Please save you changes before editing description.");
    EXPECT_EQ(m.Ok(), "");
    EXPECT_EQ(m.Items().GetByTID(Tid(1))->m_Text, "changed");
}

TEST_F(NodeChooserModelTest, ReadOnlyDialogsOfferNoEdits)
{
    CZuNodeChooserModel m(EZuChooserKind::Timers, false, true);
    CZuTIDArray<CZuSDLNodeInt> list;
    AddItem(list, 1, "T1", 1);
    m.SetItems(list);
    m.FillGrid();
    m.SetFocusedRow(1);
    EXPECT_FALSE(m.CanAdd());
    EXPECT_FALSE(m.CanEdit());
    EXPECT_FALSE(m.CanDelete());
    EXPECT_TRUE(m.CanFindBlocks());
    EXPECT_EQ(m.Add(), -1);
    EXPECT_TRUE(m.IsReadOnlyCell(1, 1));
    EXPECT_TRUE(m.Row(1)->greyed);
}

TEST_F(NodeChooserModelTest, IncludedProceduresFollowTheSortedOwnOnesReadOnly)
{
    CZuTIDArray<CZuSDLNodeProcStart> own, included;
    for (auto [id, name, flags] : {std::tuple{1u, "zeta", 0u}, std::tuple{2u, "Alpha", 1u}}) {
        CZuSDLNodeProcStart* p = own.AddNew(Tid(id));
        p->m_Name = name;
        p->m_Flags = flags;
        p->m_RefCount = 1;
    }
    for (auto [id, name, src] : {std::tuple{3u, "beta", 0}, std::tuple{4u, "aaa", 5}}) {
        CZuSDLNodeProcStart* p = included.AddNew(Tid(id));
        p->m_Name = name;
        p->m_DefSrc = CZuSDLDefSrc(src);
    }
    CArrayEx<CString> paths;
    paths.Add("lib/common.qdl");
    CZuNodeChooserModel m(EZuChooserKind::Procedures, true, false);
    EXPECT_FALSE(m.IsChoosing());
    EXPECT_TRUE(m.IsListOnly());
    EXPECT_FALSE(m.CanAdd());
    m.SetProcedures(own, included, paths);
    m.FillGrid();
    ASSERT_EQ(m.RowCount(), 5);
    const char* names[] = {"Alpha", "zeta", "beta", "aaa"};
    const char* details[] = {"Soft Stop Procedure", "", "", ""};
    const char* sources[] = {"", "", "lib/common.qdl", "???"};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(m.CellText(r, 1), names[r - 1]);
        EXPECT_EQ(m.CellText(r, 2), details[r - 1]);
        EXPECT_EQ(m.CellText(r, 3), sources[r - 1]);
        EXPECT_TRUE(m.IsReadOnlyCell(r, 1));
        EXPECT_EQ(m.Row(r)->greyed, r > 2);
    }
    EXPECT_EQ(m.FirstIncludeRow(), 3);
    EXPECT_EQ(m.Header(3), "Definition source");
}

TEST_F(NodeChooserModelTest, AStateChooserOnAnEmptyFlowchartAddsTheNullState)
{
    CZuNodeChooserModel m(EZuChooserKind::States, true, false);
    m.SetItems(CZuTIDArray<CZuSDLNodeInt>());
    m.SetStates(CZuTIDArray<CZuSDLState>(), CTID());
    m.FillGrid();
    ASSERT_TRUE(m.AddsAtStart());
    const int32_t row = m.Add();
    EXPECT_EQ(m.CellText(row, 1), "State 0");
    EXPECT_EQ(m.CellText(row, 2), "NULL");
    ASSERT_TRUE(m.SetCellText(row, 1, "Idle"));
    EXPECT_EQ(m.Ok(), "");
    ASSERT_EQ(m.Items().GetSize(), 1);
    EXPECT_EQ(m.Items()[0]->m_Name, "Idle");
    EXPECT_EQ(m.Chosen(), m.Items()[0]->m_TID);
    EXPECT_EQ(m.NullState(), m.Chosen());
    EXPECT_EQ(m.StateInfos().GetSize(), 1);
}

TEST_F(NodeChooserModelTest, StatesNeedANullStateAndShowTheirType)
{
    CZuTIDArray<CZuSDLNodeInt> states;
    AddItem(states, 1, "Idle", 2);
    AddItem(states, 2, "Wait", 2);
    AddItem(states, 3, "Any", 1);
    CZuTIDArray<CZuSDLState> infos;
    infos.AddNew(Tid(1));
    infos.AddNew(Tid(2));
    CZuSDLState* any = infos.AddNew(Tid(3));
    any->m_Any = 1;
    any->m_Except.AddNew(Tid(2));
    CZuNodeChooserModel m(EZuChooserKind::States, false, false);
    m.SetItems(states);
    m.SetStates(infos, Tid(1));
    m.FillGrid();
    EXPECT_EQ(m.CellText(1, 2), "ANY except...");
    EXPECT_EQ(m.CellText(2, 2), "NULL");
    EXPECT_EQ(m.CellText(3, 2), "");
    EXPECT_TRUE(m.IsReadOnlyCell(2, 2));
    // NULL and ANY together.
    CString name;
    int32_t type = -1;
    ASSERT_TRUE(m.StateEditorInput(2, name, type));
    EXPECT_EQ(name, "Idle");
    EXPECT_EQ(type, kZuStateNull);
    m.ApplyStateEditor(2, "Idle", kZuStateNormal, {});
    EXPECT_EQ(m.CellText(2, 2), "");
    EXPECT_TRUE(m.NullState().IsNull());
    EXPECT_EQ(m.Ok(), "Every QDL diagram has to have NULL State.To add it, click \"Add\", then \"Edit\" and select "
                      "\"NULL\" radio button.");
    // Wait becomes ANY: it leaves the exclusion list of the other ANY state.
    m.ApplyStateEditor(3, "Wait", kZuStateAny, {Tid(1)});
    EXPECT_EQ(m.CellText(3, 2), "ANY except...");
    EXPECT_EQ(m.CellText(1, 2), "ANY");
    m.ApplyStateEditor(2, "Idle", kZuStateNull, {});
    EXPECT_EQ(m.Ok(), "");
    EXPECT_EQ(m.NullState(), Tid(1));
}

TEST_F(NodeChooserModelTest, DeletingAStateDropsItFromExclusionsAndTheNullState)
{
    CZuTIDArray<CZuSDLNodeInt> states;
    AddItem(states, 1, "A", 1);
    AddItem(states, 2, "B", 0);
    CZuTIDArray<CZuSDLState> infos;
    CZuSDLState* a = infos.AddNew(Tid(1));
    a->m_Any = 1;
    a->m_Except.AddNew(Tid(2));
    infos.AddNew(Tid(2));
    CZuNodeChooserModel m(EZuChooserKind::States, false, false);
    m.SetItems(states);
    m.SetStates(infos, Tid(2));
    m.FillGrid();
    m.SetFocusedRow(2);
    EXPECT_EQ(m.Delete(), "");
    EXPECT_TRUE(m.NullState().IsNull());
    EXPECT_EQ(m.CellText(1, 2), "ANY");
    ASSERT_NE(m.StateInfos().GetByTID(Tid(1)), nullptr);
    EXPECT_EQ(m.StateInfos().GetByTID(Tid(1))->m_Except.GetSize(), 0);
}

TEST(StateEditorRulesTest, ExclusionListOffersTheStatesThatAreNotAny)
{
    CZuTIDArray<CZuSDLNodeInt> states;
    AddItem(states, 1, "Edited");
    AddItem(states, 2, "Null");
    AddItem(states, 3, "Other");
    AddItem(states, 4, "Star");
    CZuTIDArray<CZuSDLState> infos;
    CZuSDLState* edited = infos.AddNew(Tid(1));
    edited->m_Any = 1;
    edited->m_Except.AddNew(Tid(3));
    infos.AddNew(Tid(2));
    infos.AddNew(Tid(3));
    infos.AddNew(Tid(4))->m_Any = 1;
    std::vector<CZuExclusionEntry> entries = ZuExclusionEntries(states, infos, Tid(1));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Null");
    EXPECT_FALSE(entries[0].checked);
    EXPECT_EQ(entries[1].name, "Other");
    EXPECT_TRUE(entries[1].checked);
    // Normal keeps the check marks; OK stores them whatever the type.
    EXPECT_FALSE(ZuExclusionListEnabled(kZuStateNormal));
    EXPECT_TRUE(ZuExclusionListEnabled(kZuStateAny));
    entries[0].checked = true;
    EXPECT_EQ(ZuCheckedExclusions(entries), (std::vector<CTID>{Tid(2), Tid(3)}));
    int32_t back = 0xFFFFFF;
    bool transparent = true;
    ZuNoteTakeBackColour(back, transparent, 0x00FF00);
    EXPECT_EQ(back, 0x00FF00);
    EXPECT_FALSE(transparent);
}

} // namespace
