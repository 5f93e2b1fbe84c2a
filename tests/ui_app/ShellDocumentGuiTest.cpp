// The shell's work on the shown flowchart: a message sequence on the clipboard joins it only when
// the user agrees (the clipboard emptied then, unless "preserveclpbrd"), and an imported capture's
// document starts with one undo snapshot, unmodified.
#include "app/core/NTPPollExample.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "platform/MessageBoxStyles.h"
#include "tests/support/TempFolder.h"
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/ImportCommands.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>

#include <string>
#include <vector>

namespace {

CZuApp* g_app = nullptr;

class ShellDocumentGui : public TempFolderTest
{
public:
    static void SetUpTestSuite() { g_app = ZuGuiTestApp(); }

protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        g_app->SetRunState(kZuRunIdle);
        m_frame = new CZuMainFrame("Marlowin", 1);
        g_app->SetTopWindow(m_frame);
        m_frame->Show();
        ZuInstallDocumentHooks();
        m_manager = new CZuDocManager(m_dir.c_str());
        m_template = new CZuSingleDocTemplate(m_manager, 0);
        CString failure;
        ASSERT_EQ(ZuWriteNTPPollExample(P("poll.qdl").c_str(), failure), 1) << failure.GetString();
        ASSERT_NE(m_template->OpenDocumentFile(P("poll.qdl").c_str(), TRUE, TRUE), nullptr);
        Pump();
    }
    void TearDown() override
    {
        g_app->m_bPreserveClipboard = FALSE;
        m_manager->CloseDocuments(true);
        delete m_manager;
        if (wxTopLevelWindows.Find(m_frame)) m_frame->Destroy();
        g_app->SetTopWindow(nullptr);
        g_app->SetDocument(nullptr);
        Pump();
        TempFolderTest::TearDown();
    }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            g_app->ProcessIdle();
            wxEventLoopBase::GetActive()->DispatchTimeout(10);
        }
    }
    // Puts a sequence of steps on the clipboard in its by-value block.
    static void PutSequence(int steps)
    {
        CZuMS ms;
        for (int i = 0; i < steps; ++i)
            ms.AddTail(std::make_unique<CZuMSActionSleep>(10 * (i + 1)));
        std::vector<BYTE> block;
        ASSERT_TRUE(ZuWriteObjectBlock(ms, block));
        auto* data = new wxCustomDataObject(wxDataFormat(ZU_CF_MS));
        data->SetData(block.size(), block.data());
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->SetData(data);
        wxTheClipboard->Close();
    }
    static bool ClipboardHoldsSequence()
    {
        if (!wxTheClipboard->Open()) return false;
        const bool has = wxTheClipboard->IsSupported(wxDataFormat(ZU_CF_MS));
        wxTheClipboard->Close();
        return has;
    }
    CZuMainFrame* m_frame = nullptr;
    CZuDocManager* m_manager = nullptr;
    CZuSingleDocTemplate* m_template = nullptr;
};

TEST_F(ShellDocumentGui, AClipboardSequenceJoinsOnlyWhenTheUserAgrees)
{
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    ASSERT_NE(doc, nullptr);
    const int64_t sheets = doc->Doc().m_SDL.m_Sheets.GetSize();
    PutSequence(3);
    std::vector<std::string> asked;
    ZuImportClipboardSequence(*g_app, [&](const CString& q) {
        asked.push_back(q.GetString());
        return false;
    });
    ASSERT_EQ(asked, (std::vector<std::string>{"Import 3 steps from the clipboard into this flowchart?"}));
    EXPECT_EQ(doc->Doc().m_SDL.m_Sheets.GetSize(), sheets);
    EXPECT_FALSE(doc->Doc().IsModified());
    EXPECT_TRUE(ClipboardHoldsSequence());

    g_app->m_bPreserveClipboard = TRUE;
    ZuImportClipboardSequence(*g_app, [](const CString&) { return true; });
    EXPECT_EQ(doc->Doc().m_SDL.m_Sheets.GetSize(), sheets + 1);
    EXPECT_TRUE(doc->Doc().IsModified());
    EXPECT_TRUE(ClipboardHoldsSequence());

    g_app->m_bPreserveClipboard = FALSE;
    ZuImportClipboardSequence(*g_app, [](const CString&) { return true; });
    EXPECT_EQ(doc->Doc().m_SDL.m_Sheets.GetSize(), sheets + 2);
    EXPECT_FALSE(ClipboardHoldsSequence());
    // Nothing on the clipboard: no question.
    asked.clear();
    ZuImportClipboardSequence(*g_app, [&](const CString& q) {
        asked.push_back(q.GetString());
        return true;
    });
    EXPECT_TRUE(asked.empty());
}

TEST_F(ShellDocumentGui, ADamagedClipboardSequenceIsNotImported)
{
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    ASSERT_NE(doc, nullptr);
    const int64_t sheets = doc->Doc().m_SDL.m_Sheets.GetSize();
    const std::vector<BYTE> junk = {0xFF, 0xFF, 1, 0, 5, 0, 'C', 'Z', 'u', 'M', 'S', 0xFF, 0xFF, 0xFF, 0xFF};
    auto* data = new wxCustomDataObject(wxDataFormat(ZU_CF_MS));
    data->SetData(junk.size(), junk.data());
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(data);
    wxTheClipboard->Close();
    bool asked = false;
    ZuImportClipboardSequence(*g_app, [&](const CString&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(doc->Doc().m_SDL.m_Sheets.GetSize(), sheets);
    EXPECT_TRUE(ClipboardHoldsSequence());
}

TEST_F(ShellDocumentGui, AnImportedCaptureStartsWithOneUndoSnapshotUnmodified)
{
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    CZuViewSDLSheet* view = ZuGetSheetView();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    view->RecordUndoStep();
    ASSERT_GE(view->UndoList().Count(), 2);
    // What the import puts into the new document.
    CZuSDL imported;
    imported.m_Sheets[0].m_Name = "Imported";
    doc->Doc().m_SDL = imported;
    doc->Doc().SetModifiedFlag(true);
    ZuFinishCaptureImportDocument();
    EXPECT_EQ(view->UndoList().Count(), 1);
    EXPECT_EQ(view->UndoList().Position(), 0);
    EXPECT_TRUE(view->UndoList().IsClean());
    EXPECT_FALSE(doc->Doc().IsModified());
    EXPECT_FALSE(view->UndoList().CanUndo());
}

} // namespace
