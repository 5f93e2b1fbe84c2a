#include "ui/flowchart_editor/model/UndoList.h"
#include "ui/flowchart_editor/model/SheetList.h"

#include "flowchart/edit/SheetEdit.h"
#include "flowchart/file/ModelFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

std::vector<BYTE> Saved(CZuSDL& model)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        model.Serialize(ar);
        ar.Close();
    }
    return file.GetData();
}

CZuSDLCell* Place(CZuSDL& model, int32_t sheet, int32_t kind, int32_t x, int32_t y)
{
    CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNewFresh();
    cell->SetKind(kind);
    auto* pos = model.m_Sheets[sheet].m_CellsOnSheet.AddNew(cell->m_TID);
    pos->m_X = x;
    pos->m_Y = y;
    return cell;
}

CZuSheetViewState View(int32_t sheet, int32_t sx = 0)
{
    CZuSheetViewState v;
    v.sheet = sheet;
    v.scrollX = sx;
    return v;
}

struct UndoListTest : ::testing::Test
{
    void SetUp() override
    {
        Place(doc.m_SDL, 0, kZuCellOperations, 140, 84);
        Place(doc.m_SDL, 0, kZuCellNote, 420, 168);
        ASSERT_TRUE(undo.Start(doc, View(0), 0));
    }
    CZuDocSDL doc;
    CZuUndoList undo;
};

} // namespace

TEST_F(UndoListTest, UndoAfterEachKindOfEditRestoresTheModelBeforeIt)
{
    struct Edit
    {
        const char* name;
        std::function<void(CZuDocSDL&)> apply;
    } edits[] = {
        {"place", [](CZuDocSDL& d) { Place(d.m_SDL, 0, kZuCellSend, 280, 84); }},
        {"move", [](CZuDocSDL& d) { d.m_SDL.m_Sheets[0].m_CellsOnSheet[0]->m_X = 560; }},
        {"delete block",
         [](CZuDocSDL& d) {
             const CTID tid = d.m_SDL.m_Sheets[0].m_CellsOnSheet[0]->m_TID;
             CZuSheetEditor(d).DeleteCell(tid);
         }},
        {"note text",
         [](CZuDocSDL& d) {
             for (int32_t i = 0; i < d.m_SDL.m_Nodes.m_Cells.GetSize(); ++i)
                 d.m_SDL.m_Nodes.m_Cells[i]->SetOwnText("changed");
         }},
        {"link", [](CZuDocSDL& d) { d.m_SDL.m_Sheets[0].LinkAt(3, 3, 0) = 1; }},
        {"add sheet", [](CZuDocSDL& d) { ZuAddSheet(d.m_SDL, "  Init "); }},
        {"rename sheet", [](CZuDocSDL& d) { d.m_SDL.m_Sheets[0].m_Name = "Other"; }},
        {"breakpoint", [](CZuDocSDL& d) { d.m_SDL.m_Nodes.m_Cells[0]->m_Breakpoint = 1; }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const std::vector<BYTE> before = Saved(doc.m_SDL);
        e.apply(doc);
        const std::vector<BYTE> after = Saved(doc.m_SDL);
        ASSERT_NE(before, after);
        ASSERT_TRUE(undo.RecordUndoStep(doc, View(0, 7), -1));
        CZuSheetViewState shown;
        ASSERT_TRUE(undo.Undo(doc, shown));
        EXPECT_EQ(Saved(doc.m_SDL), before);
        EXPECT_EQ(shown.scrollX, 7);
        ASSERT_TRUE(undo.Redo(doc, shown));
        EXPECT_EQ(Saved(doc.m_SDL), after);
    }
}

TEST_F(UndoListTest, DeleteSheetRemovesItsBlocksAndUndoBringsThemBack)
{
    ZuAddSheet(doc.m_SDL, "Second");
    Place(doc.m_SDL, 1, kZuCellSend, 140, 84);
    ASSERT_TRUE(undo.RecordUndoStep(doc, View(1), -1));
    const std::vector<BYTE> before = Saved(doc.m_SDL);
    const int32_t cells = doc.m_SDL.m_Nodes.m_Cells.GetSize();
    ASSERT_TRUE(ZuDeleteSheet(doc, 1));
    EXPECT_EQ(doc.m_SDL.m_Sheets.GetSize(), 1);
    EXPECT_EQ(doc.m_SDL.m_Nodes.m_Cells.GetSize(), cells - 1);
    ASSERT_TRUE(undo.RecordUndoStep(doc, View(0), -1));
    CZuSheetViewState shown;
    ASSERT_TRUE(undo.Undo(doc, shown));
    EXPECT_EQ(Saved(doc.m_SDL), before);
    EXPECT_EQ(doc.m_SDL.m_Sheets.GetSize(), 2);
    EXPECT_EQ(shown.sheet, 0);
    // A single sheet is never deleted.
    CZuDocSDL one;
    EXPECT_FALSE(ZuDeleteSheet(one, 0));
    EXPECT_EQ(one.m_SDL.m_Sheets.GetSize(), 1);
}

TEST_F(UndoListTest, ANewEditCutsTheRedoListAndCleanPositionFollows)
{
    undo.MarkSaved();
    for (int i = 0; i < 3; ++i) {
        Place(doc.m_SDL, 0, kZuCellSend, 140 + 140 * i, 252);
        ASSERT_TRUE(undo.RecordUndoStep(doc, View(0), -1));
    }
    EXPECT_EQ(undo.Count(), 4);
    EXPECT_FALSE(undo.IsClean());
    CZuSheetViewState shown;
    ASSERT_TRUE(undo.Undo(doc, shown));
    ASSERT_TRUE(undo.Undo(doc, shown));
    ASSERT_TRUE(undo.Undo(doc, shown));
    EXPECT_TRUE(undo.IsClean());
    EXPECT_FALSE(undo.Undo(doc, shown));
    ASSERT_TRUE(undo.Redo(doc, shown));
    Place(doc.m_SDL, 0, kZuCellReceive, 700, 84);
    ASSERT_TRUE(undo.RecordUndoStep(doc, View(0), -1));
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(undo.Count(), 3);
    EXPECT_FALSE(undo.IsClean());
    // The clean snapshot was among the dropped redo states only when it lay beyond: here it is
    // still position 0.
    EXPECT_EQ(undo.CleanPosition(), 0);
    undo.MarkSaved();
    ASSERT_TRUE(undo.Undo(doc, shown));
    Place(doc.m_SDL, 0, kZuCellReceive, 840, 84);
    ASSERT_TRUE(undo.RecordUndoStep(doc, View(0), -1));
    EXPECT_EQ(undo.CleanPosition(), -1);
}

TEST_F(UndoListTest, TheStateBeforeTheEditTakesTheSheetOverride)
{
    Place(doc.m_SDL, 0, kZuCellSend, 140, 252);
    ASSERT_TRUE(undo.RecordUndoStep(doc, View(0, 30), 2));
    EXPECT_EQ(undo.At(0).view[1].sheet, 2);
    EXPECT_EQ(undo.At(0).view[1].scrollX, 30);
    EXPECT_EQ(undo.At(1).view[0].sheet, 0);
    EXPECT_EQ(doc.m_SDL.m_Compiled.bCompiledPresent, 0);
}

TEST_F(UndoListTest, ADamagedSnapshotLeavesTheDocumentAsItWas)
{
    Place(doc.m_SDL, 0, kZuCellSend, 140, 252);
    ASSERT_TRUE(undo.RecordUndoStep(doc, View(0), -1));
    // Cut the earlier snapshot in half: the undo fails, says why and keeps the document.
    auto& first = const_cast<CZuUndoList::CState&>(undo.At(0));
    std::vector<BYTE> bytes = first.file.GetData();
    bytes.resize(bytes.size() / 2);
    first.file.Attach(bytes);
    const std::vector<BYTE> now = Saved(doc.m_SDL);
    CZuSheetViewState shown;
    CString error;
    EXPECT_FALSE(undo.Undo(doc, shown, &error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(Saved(doc.m_SDL), now);
    EXPECT_EQ(undo.Position(), 1);
}

TEST_F(UndoListTest, ASnapshotThatCannotBeWrittenRecordsNoStep)
{
    // A Send node without its action records fails to write.
    const ZuSDLActionArchiveHooks old = ZuSetSDLActionArchiveHooks({});
    CZuSDLCell* send = Place(doc.m_SDL, 0, kZuCellSend, 140, 252);
    send->m_NodeTID = doc.m_SDL.m_Nodes.m_Sends.AddNewFresh()->m_TID;
    CString error;
    const bool recorded = undo.RecordUndoStep(doc, View(0), -1, &error);
    ZuSetSDLActionArchiveHooks(old);
    EXPECT_FALSE(recorded);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.Position(), 0);
}

TEST(SheetListTest, NewSheetsAreTrimmedAndPromptedByNumber)
{
    CZuSDL model;
    ZuAddSheet(model, "B");
    ZuAddSheet(model, "C");
    EXPECT_STREQ(ZuNewSheetPrompt(model), "Enter sheet S4 name");
    EXPECT_EQ(ZuAddSheet(model, "  Init\t"), 3);
    EXPECT_STREQ(model.m_Sheets[3].m_Name, "Init");
    EXPECT_EQ(model.m_Sheets[3].m_Width, 7350);
    EXPECT_EQ(ZuAddSheet(model, "   "), 4);
    EXPECT_STREQ(model.m_Sheets[4].m_Name, "");
}
