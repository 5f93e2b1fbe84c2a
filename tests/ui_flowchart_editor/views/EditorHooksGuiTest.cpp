// The choosers and editors on a display, reached the way the program reaches them: a State
// block's edit opens the State chooser and takes the chosen state; a Note block's edit opens the
// Note editor (read-only while busy); Find Blocks of the States list writes the usage lines; the
// Includes list edits the document's list; the Output Filter dialog keeps a valid text in its
// history and rewrites a bare number.
#include "tests/ui_widgets/GuiToolkitStart.h"
#include "ui/flowchart_editor/FindUsagesOutput.h"
#include "ui/flowchart_editor/IncludesEditor.h"
#include "ui/flowchart_editor/LogFilterEditor.h"
#include "ui/flowchart_editor/NodeChooser.h"
#include "ui/flowchart_editor/NoteEditor.h"

#include "flowchart/document/DocSDL.h"
#include "flowchart/edit/BlockEdit.h"
#include "ui/widgets/model/HistoryRules.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <unistd.h>

namespace {

class CHooksTestApp : public wxApp
{
};

class CRecorder : public IZuUsageOutput
{
public:
    void StartSearchSession(const CString&) override { lines.clear(); }
    void AddLine(const CString& text, int32_t, const CZuScriptPos&, int32_t, const CString&) override
    {
        lines.push_back(text);
    }
    std::vector<CString> lines;
};

class EditorHooksGui : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (wxTheApp) return;
        ZuStartGuiTestToolkit(new CHooksTestApp, "ui_flowchart_editor_tests");
    }

protected:
    void SetUp() override
    {
        m_saved = ZuSetBlockEditHooks({});
        m_sheetHooks = ZuGetSheetEditHooks();
        ZuInstallChooserHooks();
        CZuNodeChooserModel::ForgetLastChoices();
    }
    void TearDown() override
    {
        CZuSDLNodeChooser::SetOpenedObserver(nullptr);
        CZuSDLNoteEditor::SetOpenedObserver(nullptr);
        CZuSDLNoteEditor::SetPickers({});
        CZuSDLIncludesEditor::SetOpenedObserver(nullptr);
        CZuSDLIncludesEditor::SetEntryRunner(nullptr);
        CZuLogFilterEditor::SetOpenedObserver(nullptr);
        ZuSetUsageOutput(nullptr);
        ZuSetBlockEditHooks(m_saved);
        ZuSetSheetEditHooks(m_sheetHooks);
    }

    CTID AddCell(int32_t kind, const CTID& node, int32_t row)
    {
        CZuSDLCell* c = m_doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        c->SetKind(kind);
        c->m_NodeTID = node;
        CZuSDLCellOnSheet* p = m_doc.m_SDL.m_Sheets[0].m_CellsOnSheet.AddNew(c->m_TID);
        p->m_X = 140;
        p->m_Y = (row + 1) * 42;
        return c->m_TID;
    }
    CTID AddState(const char* name)
    {
        CZuSDLNodeInt* s = m_doc.m_SDL.m_Nodes.m_States.AddNewFresh();
        s->m_Name = name;
        m_doc.m_SDL.m_Nodes.m_StateInfos.AddNew(s->m_TID);
        return s->m_TID;
    }
    static int32_t RowOf(CZuNodeChooserModel& m, const char* name)
    {
        for (int32_t r = 1; r < m.RowCount(); ++r)
            if (m.CellText(r, 1) == name) return r;
        return -1;
    }

    CZuDocSDL m_doc;
    ZuBlockEditHooks m_saved;
    ZuSheetEditHooks m_sheetHooks;
};

TEST_F(EditorHooksGui, AStateBlockTakesTheStateChosenInTheChooser)
{
    const CTID idle = AddState("Idle");
    const CTID wait = AddState("Wait");
    m_doc.m_SDL.m_Nodes.m_NullStateTID = idle;
    const CTID cell = AddCell(kZuCellState, idle, 0);
    bool opened = false;
    CZuSDLNodeChooser::SetOpenedObserver([&](CZuSDLNodeChooser& d) {
        opened = true;
        EXPECT_EQ(d.GetTitle(), "State");
        CZuNodeChooserModel& m = d.Model();
        EXPECT_EQ(m.ChosenRow(), RowOf(m, "Idle"));
        EXPECT_EQ(m.CellText(RowOf(m, "Idle"), 2), "NULL");
        EXPECT_EQ(m.CellText(RowOf(m, "Idle"), m.RefsColumn()), "1");
        m.Choose(RowOf(m, "Wait"));
        d.OnOK();
    });
    ASSERT_TRUE(CZuBlockEditor(m_doc).EditBlock(cell));
    EXPECT_TRUE(opened);
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_Cells.GetByTID(cell)->m_NodeTID, wait);
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_NullStateTID, idle);
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_States.GetSize(), 2);
}

TEST_F(EditorHooksGui, ANoteBlockIsEditedInTheNoteEditor)
{
    const CTID cell = AddCell(kZuCellNote, CTID(), 0);
    m_doc.m_SDL.m_Nodes.m_Cells.GetByTID(cell)->SetOwnText("old");
    CZuSDLNoteEditor::SetPickers({nullptr, [](wxWindow*, int32_t& c) {
                                      c = 0x00FF00;
                                      return true;
                                  }});
    CZuSDLNoteEditor::SetOpenedObserver([](CZuSDLNoteEditor& d) {
        auto* text = dynamic_cast<wxTextCtrl*>(d.FindWindow(1118));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetValue(), "old");
        text->SetValue("two\nlines");
        d.OnBackColor();
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        d.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    });
    ASSERT_TRUE(CZuBlockEditor(m_doc).EditBlock(cell));
    const CZuSDLCell* c = m_doc.m_SDL.m_Nodes.m_Cells.GetByTID(cell);
    EXPECT_EQ(c->m_Text, "two\nlines");
    EXPECT_EQ(c->m_FillColor, 0x00FF00);

    // While a script runs the editor shows the note with OK disabled.
    ZuSheetEditHooks busy = m_sheetHooks;
    busy.isBusy = [] { return true; };
    ZuSetSheetEditHooks(busy);
    bool okEnabled = true;
    CZuSDLNoteEditor::SetOpenedObserver([&](CZuSDLNoteEditor& d) {
        okEnabled = d.FindWindow(wxID_OK)->IsEnabled();
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(CZuBlockEditor(m_doc).EditBlock(cell));
    EXPECT_FALSE(okEnabled);
}

TEST_F(EditorHooksGui, FindBlocksOfTheStatesListWritesTheUsages)
{
    const CTID idle = AddState("Idle");
    m_doc.m_SDL.m_Nodes.m_NullStateTID = idle;
    AddCell(kZuCellState, idle, 0);
    AddCell(kZuCellState, idle, 2);
    CRecorder out;
    ZuSetUsageOutput(&out);
    CZuSDLNodeChooser::SetOpenedObserver([&](CZuSDLNodeChooser& d) {
        EXPECT_EQ(d.GetTitle(), "States List");
        d.Model().SetFocusedRow(RowOf(d.Model(), "Idle"));
        d.OnFindBlocks();
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(ZuEditStates(m_doc));
    ASSERT_EQ(out.lines.size(), 5u);
    EXPECT_EQ(out.lines[0], "Searching for 'Idle'...");
    EXPECT_EQ(out.lines[4], "2 occurrence(s) have been found");
}

TEST_F(EditorHooksGui, TheIncludesListEditsTheDocumentsList)
{
    m_doc.m_SDL.m_Nodes.m_Includes.Add("a.qdl");
    CZuSDLIncludesEditor::SetEntryRunner([](wxWindow*, CString& text) {
        EXPECT_EQ(text, "a.qdl"); // a new entry starts with the last one
        text = "lib/b.qdl";
        return true;
    });
    CZuSDLIncludesEditor::SetOpenedObserver([](CZuSDLIncludesEditor& d) {
        d.OnAdd();
        EXPECT_EQ(d.SelectedIndex(), 1);
        EXPECT_EQ(d.GetList()->GetItemText(1, 1), "lib/b.qdl");
        d.GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        d.GetList()->SetItemState(1, 0, wxLIST_STATE_SELECTED);
        d.OnDelete();
        EXPECT_EQ(d.GetList()->GetItemCount(), 1);
        EXPECT_EQ(d.GetList()->GetItemText(0, 0), "1");
        d.EndModal(wxID_OK);
    });
    int32_t open = 5;
    EXPECT_TRUE(ZuEditIncludes(m_doc, open, false));
    EXPECT_EQ(open, -1);
    ASSERT_EQ(m_doc.m_SDL.m_Nodes.m_Includes.GetSize(), 1);
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_Includes[0], "lib/b.qdl");
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(EditorHooksGui, TheOutputFilterKeepsValidTextsInItsHistory)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("marlowin-filter-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);

    CZuLogFilterEditor::SetOpenedObserver([](CZuLogFilterEditor& d) {
        d.GetCombo()->SetValue("7");
        d.OnOK();
    });
    CString filter = "Instance > 2";
    bool apply = false;
    ASSERT_TRUE(ZuEditInstanceFilter(nullptr, filter, apply));
    EXPECT_EQ(filter, "Instance == 7");
    EXPECT_TRUE(apply);
    EXPECT_EQ(ZuLoadHistory(kZuInstanceFilterHistory, ZuReadUserProfile), std::vector<CString>{"7"});
    std::vector<CString> shown;
    CZuLogFilterEditor::SetOpenedObserver([&](CZuLogFilterEditor& d) {
        for (unsigned i = 0; i < d.GetCombo()->GetCount(); ++i)
            shown.push_back(CString(d.GetCombo()->GetString(i).utf8_str().data()));
        EXPECT_EQ(d.GetCombo()->GetValue(), "Instance == 7");
        // Enter in the filter text presses OK.
        auto* ok = dynamic_cast<wxButton*>(d.FindWindow(wxID_OK));
        EXPECT_TRUE(ok && d.GetDefaultItem() == ok);
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(ZuEditInstanceFilter(nullptr, filter, apply));
    EXPECT_EQ(shown, (std::vector<CString>{"", "7"}));

    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir);
}

} // namespace
