// The flowchart template in the main frame: an opened flowchart shows its sheet tabs in the
// frame's centre and becomes the run driver's document; a damaged file is refused with the
// reader's message and leaves the open document; an open file is read again; a read-only file
// asks for a new name, and what is saved reloads to the same bytes; "save" saves each shown
// document; the sheet commands reach the sheet view from the frame.
#include "tests/ui_app/GuiTestApp.h"

#include "ui/flowchart_editor/ViewSDL.h"

#include "app/core/DocTemplate.h"
#include "app/core/NTPPollExample.h"
#include "platform/MessageBoxStyles.h"
#include "tests/support/TempFolder.h"
#include "ui/app/FrameIds.h"
#include "ui/app/OutputPane.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/panes/LogPane.h"
#include "ui/widgets/docs/FileDialogXL.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

namespace {

CZuApp* g_app = nullptr;
std::vector<std::string> g_messages;
int g_answer = IDOK;

int RecordMessage(const char* text, UINT, int)
{
    g_messages.emplace_back(text);
    return g_answer;
}

class DocTemplateGui : public TempFolderTest
{
public:
    static void SetUpTestSuite() { g_app = ZuGuiTestApp(); }

protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        g_messages.clear();
        g_answer = IDOK;
        ZuSetMessageBoxHook(&RecordMessage);
        g_app->SetRunState(kZuRunIdle);
        m_frame = new CZuMainFrame("Marlowin", 1);
        g_app->SetTopWindow(m_frame);
        m_frame->Show();
        ZuInstallDocumentHooks();
        m_manager = new CZuDocManager(m_dir.c_str());
        m_template = new CZuSingleDocTemplate(m_manager, 0);
        m_path = P("poll.qdl");
        CString failure;
        ASSERT_EQ(ZuWriteNTPPollExample(m_path.c_str(), failure), 1) << failure.GetString();
    }
    void TearDown() override
    {
        g_app->m_bSaveAfterLoad = FALSE;
        m_manager->CloseDocuments(true);
        delete m_manager;
        if (wxTopLevelWindows.Find(m_frame)) m_frame->Destroy();
        g_app->SetTopWindow(nullptr);
        g_app->SetDocument(nullptr);
        Pump();
        ZuSetMessageBoxHook(nullptr);
        TempFolderTest::TearDown();
    }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            g_app->ProcessIdle();
            wxEventLoopBase::GetActive()->DispatchTimeout(10);
        }
    }
    void Command(int id)
    {
        wxCommandEvent cmd(wxEVT_MENU, id);
        cmd.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(cmd);
    }
    bool Enabled(int id)
    {
        wxUpdateUIEvent update(id);
        update.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(update);
        return update.GetEnabled();
    }
    // The save dialog answers with the path (empty: Cancel) and counts its showings.
    void AnswerSaveDialog(const std::string& path)
    {
        m_manager->m_pfnRunDialog = [this, path](CFileDialogXL&, CString& chosen) {
            ++m_dialogs;
            if (path.empty()) return int(IDCANCEL);
            chosen = path.c_str();
            return int(IDOK);
        };
    }
    CZuViewSDL* Tabs() const { return ZuGetFlowchartView() ? ZuGetFlowchartView()->GetTabView() : nullptr; }

    CZuMainFrame* m_frame = nullptr;
    CZuDocManager* m_manager = nullptr;
    CZuSingleDocTemplate* m_template = nullptr;
    std::string m_path;
    int m_dialogs = 0;
};

TEST_F(DocTemplateGui, AnOpenedFlowchartShowsItsSheetTabsAndIsTheRunDocument)
{
    wxDocument* doc = m_template->OpenDocumentFile(m_path.c_str(), TRUE, TRUE);
    ASSERT_NE(doc, nullptr);
    Pump();
    CZuFlowchartDocument* flowchart = ZuGetFlowchartDocument();
    ASSERT_EQ(flowchart, doc);
    EXPECT_EQ(g_app->GetDocSDL(), &flowchart->RunDocument());
    EXPECT_STREQ(g_app->GetDocSDL()->path, m_path.c_str());
    ASSERT_NE(Tabs(), nullptr);
    EXPECT_EQ(Tabs()->GetParent(), m_frame->GetSheetHost());
    EXPECT_TRUE(Tabs()->IsShown());
    EXPECT_EQ(Tabs()->GetTabCount(), flowchart->Doc().m_SDL.m_Sheets.GetSize());
    EXPECT_EQ(std::string(Tabs()->GetTabControl()->GetPageText(0).utf8_str()), "S1: Poll");
    EXPECT_NE(std::string(m_frame->GetTitle().utf8_str()).find("poll.qdl"), std::string::npos);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(std::string(m_manager->GetFileHistory()->GetHistoryFile(0).utf8_str()), m_path);
}

TEST_F(DocTemplateGui, OnlyFlowchartFilesInAnyCaseAreAccepted)
{
    EXPECT_TRUE(m_template->FileMatchesTemplate("/a/b.qdl"));
    EXPECT_TRUE(m_template->FileMatchesTemplate("/a/B.QDL"));
    EXPECT_FALSE(m_template->FileMatchesTemplate("/a/b.txt"));
    EXPECT_FALSE(m_template->FileMatchesTemplate("/a/b"));
}

TEST_F(DocTemplateGui, ADamagedFileIsRefusedWithTheReadersMessageAndTheOpenOneStays)
{
    ASSERT_NE(m_template->OpenDocumentFile(m_path.c_str(), TRUE, TRUE), nullptr);
    CZuFlowchartDocument* before = ZuGetFlowchartDocument();
    CZuViewSDL* tabs = Tabs();
    const std::string whole = ReadAll(m_path);
    Write("cut.qdl", whole.substr(0, whole.size() / 3));
    EXPECT_EQ(m_template->OpenDocumentFile(P("cut.qdl").c_str(), TRUE, TRUE), nullptr);
    Pump();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].back(), '.');
    EXPECT_EQ(ZuGetFlowchartDocument(), before);
    EXPECT_EQ(Tabs(), tabs);
    EXPECT_TRUE(tabs->IsShown());
    EXPECT_STREQ(before->GetPath(), m_path.c_str());
    EXPECT_EQ(g_app->GetDocSDL(), &before->RunDocument());
}

TEST_F(DocTemplateGui, AnOpenFileIsReadAgainAndSheetCommandsReachTheView)
{
    ASSERT_NE(m_template->OpenDocumentFile(m_path.c_str(), TRUE, TRUE), nullptr);
    CZuViewSDLSheet* sheet = ZuGetSheetView();
    ASSERT_NE(sheet, nullptr);
    const int sheets = Tabs()->GetTabCount();
    sheet->m_askSheetName = [](const CString&, CString& name) {
        name = "Second";
        return true;
    };
    EXPECT_FALSE(Enabled(ZU_ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ZU_ID_DELETE_SHEET));
    Command(ZU_ID_ADD_NEW_SHEET);
    EXPECT_EQ(Tabs()->GetTabCount(), sheets + 1);
    EXPECT_TRUE(ZuGetFlowchartDocument()->IsModified());
    EXPECT_TRUE(Enabled(ZU_ID_EDIT_UNDO));
    EXPECT_TRUE(Enabled(ZU_ID_DELETE_SHEET));
    Command(ZU_ID_ZOOM_IN);
    EXPECT_EQ(sheet->GetZoom(), 307);
    Command(ZU_ID_ZOOM_NORMAL);
    EXPECT_EQ(sheet->GetZoom(), 256);

    // While a script runs the editing commands are off.
    g_app->SetRunState(kZuRunRunning);
    EXPECT_FALSE(Enabled(ZU_ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ZU_ID_ADD_NEW_SHEET));
    g_app->SetRunState(kZuRunIdle);

    // The same file again: the changes are offered for saving (No), then the file is read.
    g_answer = IDNO;
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    ASSERT_NE(m_template->OpenDocumentFile(m_path.c_str(), TRUE, TRUE), nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("Save changes to"), std::string::npos);
    EXPECT_EQ(ZuGetFlowchartDocument(), doc);
    EXPECT_EQ(Tabs()->GetTabCount(), sheets);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(Enabled(ZU_ID_EDIT_UNDO));
}

TEST_F(DocTemplateGui, AReadOnlyFileAsksForANewNameAndTheSavedFileReloadsToTheSameBytes)
{
    ASSERT_NE(m_template->OpenDocumentFile(m_path.c_str(), TRUE, TRUE), nullptr);
    ASSERT_EQ(::chmod(m_path.c_str(), 0444), 0);
    const std::string original = ReadAll(m_path);

    // Cancelled: nothing saved, false.
    AnswerSaveDialog("");
    EXPECT_FALSE(ZuGetFlowchartDocument()->Save());
    EXPECT_EQ(m_dialogs, 1);

    AnswerSaveDialog(P("copy"));
    Command(ZuFrameCmd::FileSave);
    EXPECT_EQ(m_dialogs, 2);
    EXPECT_EQ(ReadAll(m_path), original);
    const std::string copy = P("copy.qdl");
    EXPECT_STREQ(ZuGetFlowchartDocument()->GetPath(), copy.c_str());
    EXPECT_STREQ(g_app->GetDocSDL()->path, copy.c_str());
    EXPECT_NE(std::string(m_frame->GetTitle().utf8_str()).find("copy.qdl"), std::string::npos);

    // The copy opened and saved again (a writable file: no dialog) gives the same bytes.
    const std::string saved = ReadAll(copy);
    ASSERT_FALSE(saved.empty());
    ASSERT_NE(m_template->OpenDocumentFile(copy.c_str(), TRUE, TRUE), nullptr);
    EXPECT_TRUE(ZuGetFlowchartDocument()->Save());
    EXPECT_EQ(m_dialogs, 2);
    EXPECT_EQ(ReadAll(copy), saved);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(DocTemplateGui, ANewFlowchartAsksForItsNameWhenSaved)
{
    g_app->NewDocument(0);
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetPath().IsEmpty());
    EXPECT_EQ(Tabs()->GetTabCount(), doc->Doc().m_SDL.m_Sheets.GetSize());
    EXPECT_NE(std::string(m_frame->GetTitle().utf8_str()).find("Untitled"), std::string::npos);
    AnswerSaveDialog(P("fresh.qdl"));
    EXPECT_TRUE(doc->Save());
    EXPECT_EQ(m_dialogs, 1);
    CString message;
    EXPECT_TRUE(ZuCheckFlowchartLoad(P("fresh.qdl").c_str(), message)) << message.GetString();
}

TEST_F(DocTemplateGui, SaveOnTheCommandLineSavesEachShownDocument)
{
    struct utimbuf old
    {
        1000000000, 1000000000
    };
    ASSERT_EQ(::utime(m_path.c_str(), &old), 0);
    g_app->m_bSaveAfterLoad = TRUE;
    ASSERT_NE(m_template->OpenDocumentFile(m_path.c_str(), TRUE, TRUE), nullptr);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 1000000000);
    EXPECT_FALSE(ZuGetFlowchartDocument()->IsModified());
    EXPECT_EQ(m_dialogs, 0);
}

TEST_F(DocTemplateGui, CommandsGoToTheOutputPaneOrTheFocusWindowFirst)
{
    ASSERT_NE(m_template->OpenDocumentFile(m_path.c_str(), TRUE, TRUE), nullptr);
    CZuViewSDLSheet* sheet = ZuGetSheetView();
    sheet->m_askSheetName = [](const CString&, CString& name) {
        name = "Second";
        return true;
    };
    Command(ZU_ID_ADD_NEW_SHEET);
    const int sheets = Tabs()->GetTabCount();
    // Undo: the Output pane first; when it handles it, the sheet view never hears of it.
    wxWindow* output = m_frame->GetDockManager().GetPane("Output").window;
    ASSERT_NE(output, nullptr);
    int outputUndos = 0;
    auto onUndo = [&](wxCommandEvent&) { ++outputUndos; };
    output->Bind(wxEVT_MENU, onUndo, ZU_ID_EDIT_UNDO);
    Command(ZU_ID_EDIT_UNDO);
    EXPECT_EQ(outputUndos, 1);
    EXPECT_EQ(Tabs()->GetTabCount(), sheets);
    output->Unbind(wxEVT_MENU, onUndo, ZU_ID_EDIT_UNDO);
    Command(ZU_ID_EDIT_UNDO);
    EXPECT_EQ(Tabs()->GetTabCount(), sheets - 1);

    // Copy: the focus window first, unless it is the frame or the view.
    auto* field = new wxWindow(m_frame->GetSheetHost(), wxID_ANY);
    int copies = 0;
    field->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++copies; }, 57634);
    field->SetFocus();
    Pump();
    if (wxWindow::FindFocus() != field) GTEST_SKIP() << "the window manager gave the focus elsewhere";
    Command(57634);
    EXPECT_EQ(copies, 1);
    sheet->SetFocus();
    Pump();
    Command(57634);
    EXPECT_EQ(copies, 1);
    field->Destroy();
}

TEST_F(DocTemplateGui, TheOutputPaneGetsTheFlowchartLayoutAndTheFirstSavedPath)
{
    // A frame with the Output pane, made before the first frame update of the process.
    m_frame->Destroy();
    ZuRegisterOutputPane();
    m_frame = new CZuMainFrame("Marlowin", 1);
    g_app->SetTopWindow(m_frame);
    m_frame->Show();
    auto* bar = dynamic_cast<CZuLogBar*>(m_frame->GetDockManager().GetPane("Output").window);
    ZuRegisterPane(EZuPane::Output, {});
    ASSERT_NE(bar, nullptr);
    bar->GetLog()->Core().SetupColumns(false);
    ZuSetFirstFrameUpdatePending(true);
    g_app->NewDocument(0);
    EXPECT_TRUE(bar->GetLog()->IsFlowchartLayout());
    EXPECT_FALSE(ZuIsFirstFrameUpdatePending());
    // Only the first frame update lays the columns out.
    bar->GetLog()->Core().SetupColumns(false);
    ASSERT_NE(m_template->OpenDocumentFile(m_path.c_str(), TRUE, TRUE), nullptr);
    EXPECT_FALSE(bar->GetLog()->IsFlowchartLayout());

    g_app->NewDocument(0);
    AnswerSaveDialog(P("first.qdl"));
    ASSERT_TRUE(ZuGetFlowchartDocument()->Save());
    EXPECT_EQ(std::string(bar->GetLog()->Core().GetScriptPath()), P("first.qdl"));
}

} // namespace
