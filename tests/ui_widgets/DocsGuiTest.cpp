// The document manager, the templates sharing one frame, the full-path recent-file list and the
// animated image, with the toolkit running.
#include "GuiTestApp.h"

#include "ui/widgets/docs/DocManagerSDI.h"
#include "ui/widgets/docs/FileDialogXL.h"
#include "ui/widgets/images/AnimatedImage.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
// A document that counts its reads and closes.
class CountingDoc : public wxDocument
{
public:
    bool OnOpenDocument(const wxString& path) override
    {
        ++reads;
        SetFilename(path, false);
        return true;
    }
    bool OnCloseDocument() override
    {
        ++closes;
        return wxDocument::OnCloseDocument();
    }
    bool OnSaveModified() override { return !(cancelSave && IsModified()); }
    bool cancelSave = false;
    static int reads, closes;
    wxDECLARE_DYNAMIC_CLASS(CountingDoc);
};
// A view that draws nothing.
class PlainView : public wxView
{
public:
    void OnDraw(wxDC*) override {}
    wxDECLARE_DYNAMIC_CLASS(PlainView);
};
wxIMPLEMENT_DYNAMIC_CLASS(PlainView, wxView);

int CountingDoc::reads = 0;
int CountingDoc::closes = 0;
wxIMPLEMENT_DYNAMIC_CLASS(CountingDoc, wxDocument);
} // namespace

class DocsGui : public GuiTest
{
protected:
    void SetUp() override
    {
        CountingDoc::reads = CountingDoc::closes = 0;
        dir = std::filesystem::temp_directory_path() / ("marlowin-docs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        manager = new CDocManagerSDIsInSameFrame("QDL Flowcharts and Scripts", TRUE);
        flowcharts = new CSingleDocTemplateSDIsInSameFrame(manager, 128, CLASSINFO(CountingDoc), CLASSINFO(PlainView),
                                                           nullptr, "QDL Flowcharts (*.qdl)", ".qdl", "Flowchart");
        scripts = new CSingleDocTemplateSDIsInSameFrame(manager, 129, CLASSINFO(CountingDoc), CLASSINFO(PlainView),
                                                        nullptr, "Scripts (*.vbs; *.js)", ".vbs;.js", "Script");
    }
    void TearDown() override
    {
        manager->CloseDocuments(true);
        delete manager;
        std::filesystem::remove_all(dir);
        GuiTest::TearDown();
    }
    std::string File(const char* name)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path) << "x";
        return path;
    }
    std::filesystem::path dir;
    CDocManagerSDIsInSameFrame* manager;
    CSingleDocTemplateSDIsInSameFrame *flowcharts, *scripts;
};

TEST_F(DocsGui, OpenPromptOffersTheCombinedEntryFirstAndKeepsTheFolder)
{
    const CZuFileFilter open = manager->BuildFilter(TRUE, nullptr);
    ASSERT_EQ(open.entries.size(), 4u);
    EXPECT_EQ(open.entries[0].label, "QDL Flowcharts and Scripts (*.qdl; *.vbs; *.js)");
    EXPECT_EQ(open.filterIndex, 1);
    EXPECT_EQ(manager->BuildFilter(FALSE, nullptr).entries.size(), 3u);

    const std::string path = File("chosen.qdl");
    int shown = 0;
    manager->m_pfnRunDialog = [&](CFileDialogXL& dialog, CString& chosen) {
        ++shown;
        EXPECT_EQ(dialog.GetFilterIndex(), 0); // the combined entry
        EXPECT_EQ(std::string(dialog.GetWildcard().utf8_str()).rfind("QDL Flowcharts and Scripts", 0), 0u);
        chosen = path.c_str();
        return int(IDOK);
    };
    CString name;
    ASSERT_TRUE(manager->DoPromptFileName(name, "Open", 0, TRUE, nullptr));
    EXPECT_EQ(std::string(name), path);
    EXPECT_EQ(std::string(manager->GetLastFolder()), dir.string());
    // A cancelled prompt leaves the folder.
    manager->m_pfnRunDialog = [](CFileDialogXL&, CString&) { return int(IDCANCEL); };
    manager->SetLastFolder("/elsewhere");
    EXPECT_FALSE(manager->DoPromptFileName(name, "Open", 0, TRUE, nullptr));
    EXPECT_EQ(std::string(manager->GetLastFolder()), "/elsewhere");
    EXPECT_EQ(shown, 1);
}

TEST_F(DocsGui, TemplatesShareTheFrame)
{
    CString s;
    EXPECT_TRUE(scripts->GetDocString(s, CSingleDocTemplateSDIsInSameFrame::filterExt));
    EXPECT_EQ(std::string(s), ".vbs;.js");
    EXPECT_FALSE(scripts->GetDocString(s, CSingleDocTemplateSDIsInSameFrame::windowTitle));
    scripts->m_pszWindowTitle = "";
    EXPECT_TRUE(scripts->GetDocString(s, CSingleDocTemplateSDIsInSameFrame::windowTitle));
    EXPECT_TRUE(s.IsEmpty());
    // Either extension of the list, in any case.
    EXPECT_TRUE(scripts->FileMatchesTemplate("/x/a.JS"));
    EXPECT_FALSE(flowcharts->FileMatchesTemplate("/x/a.JS"));
    EXPECT_EQ(manager->FindTemplateForPath("/x/b.Vbs"), scripts);

    const std::string chart = File("a.qdl"), script = File("b.vbs");
    wxDocument* first = flowcharts->OpenDocumentFile(chart.c_str());
    ASSERT_NE(first, nullptr);
    // Opening the same file again reads it again.
    EXPECT_EQ(flowcharts->OpenDocumentFile(chart.c_str()), first);
    EXPECT_EQ(CountingDoc::reads, 2);
    wxDocument* doc;
    EXPECT_EQ(flowcharts->MatchDocType(chart.c_str(), &doc), ZuYesAttemptNative);
    EXPECT_EQ(doc, nullptr);
    // A document of another template closes the first: one document at a time.
    ASSERT_NE(scripts->OpenDocumentFile(script.c_str()), nullptr);
    EXPECT_EQ(CountingDoc::closes, 1);
    EXPECT_EQ(manager->GetDocuments().GetCount(), 1u);
    EXPECT_EQ(manager->GetFileHistory()->GetCount(), 2u);
    // A modified document whose save is cancelled keeps the open from happening.
    wxDocument* open = manager->GetDocuments().GetFirst()->GetData()
                           ? static_cast<wxDocument*>(manager->GetDocuments().GetFirst()->GetData())
                           : nullptr;
    ASSERT_NE(open, nullptr);
    open->Modify(true);
    static_cast<CountingDoc*>(open)->cancelSave = true;
    EXPECT_EQ(flowcharts->OpenDocumentFile(chart.c_str()), nullptr);
    EXPECT_EQ(manager->GetDocuments().GetCount(), 1u);
    EXPECT_TRUE(open->IsModified());
    open->Modify(false);
}

TEST_F(DocsGui, RecentFilesShowFullPathsAndRoundTrip)
{
    CRecentFileListWithFullPaths list(5100, "Recent File List Test", "File%d", 16);
    wxMenu menu;
    menu.Append(ZuToWxId(5100), "Recent File");
    list.UseMenu(&menu);
    wxMenuItem* empty = menu.FindItem(ZuToWxId(5100));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->IsEnabled());
    EXPECT_EQ(empty->GetItemLabel(), "Recent File");
    for (int i = 0; i < 18; ++i)
        list.AddFileToHistory(wxString::Format("/w/R&D/file%d.qdl", i));
    EXPECT_EQ(list.GetCount(), 16u);
    EXPECT_EQ(menu.GetMenuItemCount(), 16u);
    EXPECT_EQ(menu.FindItem(ZuToWxId(5100))->GetItemLabel(), "/w/R&&D/file17.qdl");
    EXPECT_TRUE(menu.FindItem(ZuToWxId(5100))->IsEnabled());
    list.WriteList();
    CRecentFileListWithFullPaths again(5100, "Recent File List Test", "File%d", 16);
    again.ReadList();
    EXPECT_EQ(again.GetEntries(), list.GetEntries());
    list.RemoveMenu(&menu);
}

TEST_F(DocsGui, EveryRecentEntryCarriesItsOwnCommand)
{
    // Program ids at or above the toolkit's limit get reserved toolkit ids as they are first
    // asked for: those of neighbouring commands are not neighbours there.
    ZuToWxId(61150);
    CRecentFileListWithFullPaths list(61100, "Recent File List Ids", "File%d", 16);
    ZuToWxId(61151);
    wxMenu menu;
    menu.Append(ZuToWxId(61100), "Recent File");
    list.UseMenu(&menu);
    for (int i = 0; i < 3; ++i)
        list.AddFileToHistory(wxString::Format("/w/f%d.qdl", i));
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        wxMenuItem* item = menu.FindItemByPosition(i);
        EXPECT_EQ(ZuFromWxId(item->GetId()), 61100u + i) << i;
        EXPECT_EQ(item->GetItemLabel(), list.GetHistoryFile(i));
    }
    // Fewer entries: the list's items go, no other item with them.
    menu.Append(ZuToWxId(61151), "Other");
    list.RemoveFileFromHistory(0);
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_NE(menu.FindItem(ZuToWxId(61151)), nullptr);
    EXPECT_EQ(menu.FindItem(ZuToWxId(61102)), nullptr);
    list.RemoveMenu(&menu);
}

TEST_F(DocsGui, AnAnimationStartedOffTheScreenPlaysOnceItShows)
{
    // The toolkit draws each frame straight into the window: one the screen does not show yet
    // would put it at the screen's corner, so no frame is drawn before the window shows.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Animation", wxPoint(200, 200), wxSize(80, 80));
    auto* image = new CAnimatedImage;
    ASSERT_TRUE(image->Create(frame, wxID_ANY, wxPoint(10, 10), wxSize(20, 20)));
    ASSERT_TRUE(image->LoadFromResource(IDR_SPLASH_ANIMATION, "GIF"));
    EXPECT_TRUE(image->StartAnimation());
    EXPECT_TRUE(image->IsAnimating());
    Settle(150);
    EXPECT_FALSE(image->IsPlaying());
    frame->Show();
    // The program's event loop idles in between.
    for (int i = 0; i < 40 && !image->IsPlaying(); ++i) {
        Settle(50);
        App().ProcessIdle();
    }
    EXPECT_TRUE(image->IsPlaying());
    // Stopped before it ever showed: it does not start later.
    image->StopAnimation();
    frame->Hide();
    EXPECT_TRUE(image->StartAnimation());
    image->StopAnimation();
    frame->Show();
    Settle(150);
    App().ProcessIdle();
    EXPECT_FALSE(image->IsAnimating());
    frame->Destroy();
    Settle(50);
}

TEST_F(DocsGui, AnimatedImagePlaysStopsAndStartsAgain)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Animation");
    auto* image = new CAnimatedImage;
    ASSERT_TRUE(image->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(20, 20)));
    EXPECT_FALSE(image->StartAnimation()); // nothing loaded
    image->StopAnimation();                // never started: nothing happens
    EXPECT_FALSE(image->LoadFromResource(IDR_SPLASH_ANIMATION, "PNG"));
    EXPECT_FALSE(image->LoadFromResource(1, "GIF"));
    const unsigned char junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_FALSE(image->LoadFromMemory(junk, sizeof junk));
    ASSERT_TRUE(image->LoadFromResource(IDR_SPLASH_ANIMATION, "GIF"));
    EXPECT_EQ(image->GetFrameCount(), 8u);
    image->SetBackgroundColor(0xD6D3D0);
    EXPECT_EQ(image->GetBackgroundColour(), wxColour(0xD0, 0xD3, 0xD6));
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(image->StartAnimation());
        EXPECT_TRUE(image->IsAnimating());
        Settle(120);
        image->StopAnimation();
        EXPECT_FALSE(image->IsAnimating());
    }
    // Destroyed while it plays: the timer goes with the window.
    EXPECT_TRUE(image->StartAnimation());
    frame->Destroy();
    Settle(150);
}

TEST_F(DocsGui, FileDialogOffersTheProgramFoldersThatExist)
{
    const std::filesystem::path examples = dir / "Examples", workspace = dir / "Workspace";
    std::filesystem::create_directories(examples);
    std::filesystem::create_directories(workspace);
    ZuSetProgramFoldersHook([&] {
        return CZuProgramFolders{examples.c_str(), (dir / "Common").c_str(), workspace.c_str()};
    });
    {
        // A bare name starts in Workspace, a full path where it points.
        CFileDialogXL bare(FALSE, nullptr, "new.qdl");
        EXPECT_EQ(std::string(bare.GetDirectory().utf8_str()), workspace.string());
        CFileDialogXL full(FALSE, nullptr, (examples / "x.qdl").c_str());
        EXPECT_NE(std::string(full.GetDirectory().utf8_str()), workspace.string());

        CFileDialogXL dialog(TRUE);
        ASSERT_EQ(dialog.GetButtons().size(), 2u);
        std::vector<std::vector<bool>> changes;
        dialog.m_onPressedChanged = [&](const CFileDialogXL& d) { changes.push_back(d.GetPressed()); };
        dialog.Navigate(ID_FOLDER_EXAMPLES);
        dialog.Navigate(ID_FOLDER_COMMON); // no such button
        std::filesystem::remove_all(workspace);
        dialog.Navigate(ID_FOLDER_WORKSPACE); // gone since: nothing happens
        dialog.RefreshButtons((dir / "elsewhere").c_str());
        EXPECT_EQ(changes, (std::vector<std::vector<bool>>{{true, false}, {false, false}}));
    }
    ZuSetProgramFoldersHook(nullptr);
    CFileDialogXL plain(TRUE);
    EXPECT_TRUE(plain.GetButtons().empty());
}
