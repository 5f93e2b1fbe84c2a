// The sheet view's command table, its enable rules, and the commands without dialogs.
#include "ui/flowchart_editor/model/SheetCommandTable.h"
#include "ui/flowchart_editor/model/SheetCommandActions.h"

#include "flowchart/edit/SheetEdit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(SheetCommandTable, EveryCommandOnceWithTheMenuTextsAndPrompts)
{
    std::set<int32_t> ids;
    for (const CZuSheetCommand& c : ZuSheetCommands())
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    EXPECT_EQ(ids.size(), 36u);
    const CZuSheetCommand* paste = ZuFindSheetCommand(ZU_CMD_PASTE_INVERTED);
    ASSERT_NE(paste, nullptr);
    EXPECT_STREQ(paste->prompt, "Paste Clipoboard contents trace, changing 'Send' to 'Recieve' and vice versa");
    EXPECT_STREQ(ZuFindSheetCommand(ZU_CMD_CUT)->contextText, "Cut\tCtrl-X");
    EXPECT_STREQ(ZuFindSheetCommand(ZU_CMD_CLEAR_COLOR)->prompt, "Crear Color Mark(s) for selected Block(s)");
    EXPECT_STREQ(ZuFindSheetCommand(ZU_CMD_TOGGLE_BREAKPOINT)->contextText, "Add/Remove Breakpoint after this step");
    EXPECT_STREQ(ZuFindSheetCommand(ZU_CMD_FOLLOW_UP)->prompt, "Enumerate follow-up steps");
    EXPECT_EQ(ZuFindSheetCommand(12345), nullptr);
}

TEST(SheetCommandTable, EnableRules)
{
    using S = CZuSheetCommandState;
    auto with = [](auto change) {
        S s;
        change(s);
        return s;
    };
    const S idle;
    const S busy = with([](S& s) { s.busy = true; });
    const S compiling = with([](S& s) { s.busy = s.compiling = true; });
    const S selected = with([](S& s) { s.selectedOnSheet = 2; });
    const S selectedBusy = with([](S& s) { s.selectedOnSheet = 2, s.busy = true; });
    struct Case
    {
        int32_t id;
        const S& state;
        bool enabled;
    };
    const S undo = with([](S& s) { s.canUndo = true; });
    const S undoBusy = with([](S& s) { s.canUndo = s.busy = true; });
    const S redo = with([](S& s) { s.canRedo = true; });
    const S fragment = with([](S& s) { s.clipFragment = s.clipAction = true; });
    const S steps = with([](S& s) { s.clipAction = true; });
    const S type = with([](S& s) { s.clipMsgType = true; });
    const S content = with([](S& s) { s.sheetHasContent = true; });
    const S contentBusy = with([](S& s) { s.sheetHasContent = s.busy = true; });
    const S found = with([](S& s) { s.findTextEmpty = false, s.outputHasLines = true; });
    const S foundNoLines = with([](S& s) { s.findTextEmpty = false; });
    const S twoSheets = with([](S& s) { s.sheetCount = 2; });
    const S twoSheetsBusy = with([](S& s) { s.sheetCount = 2, s.busy = true; });
    const S lastOfTwo = with([](S& s) { s.sheetCount = 2, s.sheetIndex = 1; });
    const S oneSend = with([](S& s) { s.selectedOnSheet = 1, s.singleKind = kZuCellSend; });
    const S oneReference = with([](S& s) { s.selectedOnSheet = 1, s.singleKind = kZuCellReference; });
    const S stateV0 = with([](S& s) { s.selectedOnSheet = 1, s.singleKind = kZuCellState, s.singleVariant = 0; });
    const S stateV1 = with([](S& s) { s.selectedOnSheet = 1, s.singleKind = kZuCellState, s.singleVariant = 1; });
    const S twoSends = with([](S& s) { s.selectedOnSheet = 2, s.singleKind = -1; });
    const S breakpoints = with([](S& s) { s.hasBreakpoints = true; });
    const Case cases[] = {
        {ZU_CMD_UNDO, idle, false},
        {ZU_CMD_UNDO, undo, true},
        {ZU_CMD_UNDO, undoBusy, false},
        {ZU_CMD_REDO, redo, true},
        {ZU_CMD_REDO, undo, false},
        {ZU_CMD_CUT, selected, true},
        {ZU_CMD_CUT, selectedBusy, false},
        {ZU_CMD_CUT, idle, false},
        {ZU_CMD_DELETE, selectedBusy, false},
        {ZU_CMD_COPY, selectedBusy, true},
        {ZU_CMD_COPY, idle, false},
        {ZU_CMD_MARK_COLOR, selected, true},
        {ZU_CMD_CLEAR_COLOR, idle, false},
        {ZU_CMD_PASTE, idle, false},
        {ZU_CMD_PASTE, fragment, true},
        {ZU_CMD_PASTE, steps, true},
        {ZU_CMD_PASTE, type, true},
        // After a Copy in the flowchart the clipboard holds a fragment: no Paste Inverted.
        {ZU_CMD_PASTE_INVERTED, fragment, false},
        {ZU_CMD_PASTE_INVERTED, steps, true},
        {ZU_CMD_PASTE_INVERTED, type, false},
        {ZU_CMD_SELECT_ALL, content, true},
        {ZU_CMD_SELECT_ALL, contentBusy, false},
        {ZU_CMD_SELECT_ALL, idle, false},
        {ZU_CMD_FIND, busy, true},
        {ZU_CMD_FIND_NEXT, found, true},
        {ZU_CMD_FIND_NEXT, foundNoLines, false},
        {ZU_CMD_VARIABLES, busy, true},
        {ZU_CMD_VARIABLES, compiling, false},
        {ZU_CMD_STATES, compiling, true},
        {ZU_CMD_TIMERS, compiling, true},
        {ZU_CMD_PROCEDURES, compiling, false},
        {ZU_CMD_INCLUDES, compiling, false},
        {ZU_CMD_ADD_SHEET, busy, false},
        {ZU_CMD_RENAME_SHEET, idle, true},
        {ZU_CMD_DELETE_SHEET, idle, false},
        {ZU_CMD_DELETE_SHEET, twoSheets, true},
        {ZU_CMD_DELETE_SHEET, twoSheetsBusy, false},
        {ZU_CMD_MOVE_SHEET_LEFT, twoSheets, false},
        {ZU_CMD_MOVE_SHEET_RIGHT, twoSheets, true},
        {ZU_CMD_MOVE_SHEET_LEFT, lastOfTwo, true},
        {ZU_CMD_MOVE_SHEET_RIGHT, lastOfTwo, false},
        {ZU_CMD_TOGGLE_BREAKPOINT, oneSend, true},
        {ZU_CMD_TOGGLE_BREAKPOINT, oneReference, false},
        {ZU_CMD_TOGGLE_BREAKPOINT, stateV0, false},
        {ZU_CMD_TOGGLE_BREAKPOINT, stateV1, true},
        {ZU_CMD_TOGGLE_BREAKPOINT, twoSends, false},
        {ZU_CMD_REMOVE_BREAKPOINTS, idle, false},
        {ZU_CMD_REMOVE_BREAKPOINTS, breakpoints, true},
        {ZU_CMD_EXPORT, busy, true},
        {ZU_CMD_ZOOM_IN, busy, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuSheetCommandEnabled(c.id, c.state), c.enabled) << c.id;
}

class SheetCommandActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CZuSDLSheet second;
        second.m_Name = "Two";
        doc.m_SDL.m_Sheets.Add(second);
        a = Place(0, kZuCellSend, 140, 84);
        b = Place(0, kZuCellReference, 420, 84);
        c = Place(1, kZuCellState, 140, 84);
    }
    CTID Place(int32_t sheet, int32_t kind, int32_t x, int32_t y)
    {
        CZuSDLCell* cell = doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kind);
        CZuSDLCellOnSheet* at = doc.m_SDL.m_Sheets[sheet].m_CellsOnSheet.AddNew(cell->m_TID);
        at->m_X = x;
        at->m_Y = y;
        return cell->m_TID;
    }
    CZuSDLCell& Cell(const CTID& t) { return *doc.m_SDL.m_Nodes.m_Cells.GetByTID(t); }

    CZuDocSDL doc;
    CTID a, b, c;
};

TEST_F(SheetCommandActionsTest, StateOfTheSheetForTheRules)
{
    CZuSheetCommandState s;
    CZuSheetEditor(doc).AddToSelection(c); // on the other sheet
    ZuGatherSheetCommandState(doc, 0, s);
    EXPECT_EQ(s.selectedOnSheet, 0);
    EXPECT_EQ(s.sheetCount, 2);
    EXPECT_TRUE(s.sheetHasContent);
    EXPECT_FALSE(s.hasBreakpoints);
    CZuSheetEditor(doc).AddToSelection(b);
    ZuGatherSheetCommandState(doc, 0, s);
    EXPECT_EQ(s.selectedOnSheet, 1);
    EXPECT_EQ(s.singleKind, kZuCellReference);
    EXPECT_FALSE(ZuSheetCommandEnabled(ZU_CMD_TOGGLE_BREAKPOINT, s));

    CZuDocSDL empty;
    empty.m_SDL.m_Sheets[0].LinkAt(3, 3, 0) = 1; // a connector alone is content
    ZuGatherSheetCommandState(empty, 0, s);
    EXPECT_TRUE(s.sheetHasContent);
}

TEST_F(SheetCommandActionsTest, ColourMarks)
{
    EXPECT_FALSE(ZuSetSelectionColor(doc, 0x00FF00));
    CZuSheetEditor(doc).AddToSelection(a);
    CZuSheetEditor(doc).AddToSelection(c);
    EXPECT_TRUE(ZuSetSelectionColor(doc, 0x00FF00));
    EXPECT_EQ(Cell(a).m_FillColor, 0x00FF00);
    EXPECT_EQ(Cell(c).m_FillColor, 0x00FF00);
    EXPECT_EQ(Cell(b).m_FillColor, -1);
    EXPECT_EQ(ZuFirstSelectedColor(doc), 0x00FF00);
    EXPECT_TRUE(ZuSetSelectionColor(doc, -1));
    EXPECT_EQ(Cell(a).m_FillColor, -1);
}

TEST_F(SheetCommandActionsTest, BreakpointsToggleAndGoAllAtOnce)
{
    EXPECT_FALSE(ZuRemoveAllBreakpoints(doc)); // none set: no change, no undo step
    CZuSheetEditor(doc).AddToSelection(a);
    ASSERT_TRUE(ZuToggleBreakpoint(doc));
    EXPECT_EQ(Cell(a).m_Breakpoint, 1);
    EXPECT_EQ(doc.m_Breakpoints.GetCount(), 1);
    ASSERT_TRUE(ZuToggleBreakpoint(doc));
    EXPECT_EQ(Cell(a).m_Breakpoint, 0);
    EXPECT_EQ(doc.m_Breakpoints.GetCount(), 0);
    ZuToggleBreakpoint(doc);
    Cell(c).m_Breakpoint = 1;
    CZuSheetCommandState s;
    ZuGatherSheetCommandState(doc, 0, s);
    EXPECT_TRUE(ZuSheetCommandEnabled(ZU_CMD_REMOVE_BREAKPOINTS, s));
    EXPECT_TRUE(ZuRemoveAllBreakpoints(doc));
    EXPECT_EQ(Cell(a).m_Breakpoint, 0);
    EXPECT_EQ(Cell(c).m_Breakpoint, 0);
    EXPECT_TRUE(doc.m_Breakpoints.IsEmpty());
}

TEST_F(SheetCommandActionsTest, RenameAndMoveSheets)
{
    EXPECT_TRUE(ZuRenameSheet(doc.m_SDL, 1, "  Poll loop \t"));
    EXPECT_STREQ(doc.m_SDL.m_Sheets[1].m_Name, "Poll loop");
    EXPECT_FALSE(ZuRenameSheet(doc.m_SDL, 5, "x"));
    EXPECT_STREQ(ZuRenameSheetTitle(1), "Enter sheet S2 name");
    EXPECT_STREQ(ZuRenameSheetTitle(-1), "Enter sheet S1 name");

    EXPECT_EQ(ZuMoveSheet(doc.m_SDL, 0, -1), -1);
    EXPECT_EQ(ZuMoveSheet(doc.m_SDL, 1, 1), -1);
    EXPECT_EQ(ZuMoveSheet(doc.m_SDL, 1, -1), 0);
    EXPECT_STREQ(doc.m_SDL.m_Sheets[0].m_Name, "Poll loop");
    EXPECT_EQ(doc.m_SDL.m_Sheets[0].m_CellsOnSheet.FindByTID(c), 0);
    EXPECT_EQ(doc.m_SDL.m_Sheets[1].m_CellsOnSheet.GetSize(), 2);
}

} // namespace
