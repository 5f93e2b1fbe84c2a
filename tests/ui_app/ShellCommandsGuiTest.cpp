// The shell's commands on a display: the About box with the credits as links (a click on the
// maker's link goes to the browser hook, a screenshot is kept), the credits block's form, Find in
// Files and the batch recompile listing into the Output pane, and the menu items.
#include "app/core/KernelEngine.h"
#include "app/core/ProductInfo.h"
#include "app/core/ProtocolSetUp.h"
#include "app/core/RunDriver.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "tests/support/TempFolder.h"
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/FindInFilesDlg.h"
#include "ui/app/ImportCommands.h"
#include "ui/app/OutputPane.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/controls/RichEditCtrlEx.h"
#include "ui/widgets/dialogs/FindInFilesDialog.h"
#include "ui/widgets/model/FindRules.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

CZuApp* g_app = nullptr;

void Pump()
{
    for (int i = 0; i < 5; ++i) {
        g_app->ProcessIdle();
        wxEventLoopBase::GetActive()->DispatchTimeout(10);
    }
}

TEST(ShellCommandsRtf, CreditsEndWithStopsAndSkipEmptyParts)
{
    CArrayEx<CSoftwareCredit> credits;
    credits.Add(CSoftwareCredit{"'A' library", "https://a.example/", "Ann", "https://ann.example/", "MIT License",
                                "https://mit.example/", ""});
    credits.Add(CSoftwareCredit{"icons", "https://i.example/", "Ivo", "https://ivo.example/", "", "", "modified"});
    EXPECT_EQ(std::string(ZuAboutCreditsRtf(credits).GetString()),
              std::string("Used 3rd party work:\\par\n") +
                  ZuRtfHyperlink("https://a.example/", "'A' library").GetString() + " by " +
                  ZuRtfHyperlink("https://ann.example/", "Ann").GetString() + " used under " +
                  ZuRtfHyperlink("https://mit.example/", "MIT License").GetString() + ";\\par\n" +
                  ZuRtfHyperlink("https://i.example/", "icons").GetString() + " by " +
                  ZuRtfHyperlink("https://ivo.example/", "Ivo").GetString() + ", modified.\\par");
    EXPECT_EQ(std::string(ZuAboutWebLinkRtf().GetString()),
              "{\\rtf1\n" + std::string(ZuRtfHyperlink("https://tessvar.com", "tessvar.com").GetString()) + "\n}");
}

class ShellCommandsGui : public TempFolderTest
{
public:
    static void SetUpTestSuite() { g_app = ZuGuiTestApp(); }

protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZuRegisterOutputPane();
        g_app->SetRunState(kZuRunIdle);
        m_frame = new CZuMainFrame("Marlowin", 1);
        g_app->SetTopWindow(m_frame);
        m_frame->Show();
        g_app->SetEngine(&m_engine);
        g_app->SetRunOutput(&m_frame->GetRunOutput());
        Pump();
    }
    void TearDown() override
    {
        g_app->SetEngine(nullptr);
        g_app->SetRunOutput(nullptr);
        if (wxTopLevelWindows.Find(m_frame)) m_frame->Destroy();
        g_app->SetTopWindow(nullptr);
        ZuRegisterPane(EZuPane::Output, {});
        Pump();
        TempFolderTest::TearDown();
    }
    std::vector<std::string> Rows(int* numbered = nullptr) const
    {
        auto* bar = dynamic_cast<CZuLogBar*>(m_frame->GetDockManager().GetPane("Output").window);
        std::vector<std::string> rows;
        if (!bar || !bar->GetLog()) return rows;
        CZuLog* log = bar->GetLog();
        const int n = log->Core().GetColumnIndex("N");
        for (HTREEITEM row = log->GetTreeView()->Tree().GetRootItem(); row; row = row->next) {
            rows.push_back(row->text.GetString());
            if (numbered && n >= 0 && !log->GetColumnText(row, n).IsEmpty()) ++*numbered;
        }
        return rows;
    }
    CZuMainFrame* m_frame = nullptr;
    CZuKernelRunEngine m_engine;
};

TEST_F(ShellCommandsGui, TheMenusOfferFindInFilesAndTheRecompiles)
{
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    wxMenuItem* find = bar->FindItem(ZuToWxId(ZuCmd::FindInFiles));
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->GetItemLabelText(), "Find in Files...");
    ASSERT_NE(bar->FindItem(ZuToWxId(ZuCmd::RecompileSelected)), nullptr);
    EXPECT_EQ(bar->FindItem(ZuToWxId(ZuCmd::RecompileFolder))->GetItemLabelText(), "All files in folder...");
    ASSERT_NE(bar->FindItem(ZuToWxId(ZuCmd::About)), nullptr);
}

TEST_F(ShellCommandsGui, TheAboutBoxShowsTheCreditsAsLinksAndOpensTheMakersSiteOverHttps)
{
    std::vector<std::string> opened;
    ZuSetLinkOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    // The frame out of the way of the picture.
    m_frame->Hide();
    auto* dlg = new CAboutDlg(m_frame);
    dlg->Move(40, 40);
    dlg->Show();
    dlg->Raise();
    // Until the window manager has placed it and it has painted.
    for (int i = 0; i < 40; ++i) {
        Pump();
        dlg->Update();
    }
    const std::string text = dlg->GetLegalCtrl()->GetValue().utf8_string();
    EXPECT_NE(text.find(ZuGetCompanyInfo().legalNotice.GetString()), std::string::npos);
    EXPECT_NE(text.find("Used 3rd party work:"), std::string::npos);
    size_t at = 0;
    const auto& credits = ZuGetSoftwareCredits();
    std::set<std::string> targets;
    for (const auto& l : dlg->GetLegalCtrl()->GetLinks())
        targets.insert(l.target);
    for (int64_t i = 0; i < credits.GetSize(); ++i) {
        const size_t p = text.find(credits[i].title.GetString(), at);
        ASSERT_NE(p, std::string::npos) << credits[i].title.GetString();
        at = p;
        EXPECT_TRUE(targets.count(credits[i].titleLink.GetString())) << credits[i].titleLink.GetString();
        EXPECT_TRUE(targets.count(credits[i].authorLink.GetString())) << credits[i].authorLink.GetString();
    }
    EXPECT_NE(text.find("GMP authors used under LGPLv3."), std::string::npos);
    EXPECT_EQ(dlg->GetVersionCtrl()->GetValue().utf8_string(), "Version " + std::string(ZuGetVersionInfo().GetText()));

    // The screenshot for people (the window found by its title), then a real click on the maker's link.
    std::filesystem::create_directories(ZU_IMPORT_SHOTS);
    const std::string shot = std::string(ZU_IMPORT_SHOTS) + "/about-box.png";
    std::filesystem::remove(shot);
    if (std::system("command -v import >/dev/null && command -v xdotool >/dev/null") == 0) {
        // Taken in the background while the dialog keeps painting.
        std::system(("(id=$(timeout 10 xdotool search --sync --onlyvisible --name '^About$' | head -1) && sleep 0.5 && "
                     "eval $(xdotool getwindowgeometry --shell \"$id\") && "
                     "import -window root -crop \"${WIDTH}x${HEIGHT}+${X}+${Y}\" 'png:" +
                     shot + ".tmp' && mv '" + shot + ".tmp' '" + shot + "') &")
                        .c_str());
        for (int i = 0; i < 300 && !std::filesystem::exists(shot); ++i)
            Pump();
        EXPECT_TRUE(std::filesystem::exists(shot));
    }
    CRichEditCtrlEx* web = dlg->GetWebCtrl();
    ASSERT_EQ(web->GetLinks().size(), 1u);
    EXPECT_EQ(web->GetLinks()[0].target, "https://" + std::string(ZuGetCompanyInfo().webDomainDisplay.GetString()));
    wxPoint p = web->PositionToCoords(web->GetLinks()[0].from + 1);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent m(type);
        m.SetPosition(p);
        m.SetEventObject(web);
        web->ProcessWindowEvent(m);
    }
    Pump();
    if (opened.empty()) web->OpenLink(web->GetLinks()[0].target); // when the toolkit gives no caret positions
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://tessvar.com");
    dlg->Destroy();
    ZuSetLinkOpener(nullptr);
    Pump();
}

TEST_F(ShellCommandsGui, FindInFilesListsItsHitsInTheOutputPane)
{
    Write("a.txt", "one\nab and ab\nno\nlast ab\r\n");
    std::filesystem::create_symlink(P("missing"), P("b.txt"));
    CZuFindInFilesState v;
    v.findText = "ab";
    v.fileMask = "*.txt";
    v.lastFolder = m_dir.c_str();
    const auto r = ZuFindInFilesWithValues(*g_app, *m_frame, v);
    Pump();
    EXPECT_EQ(r.hits, 2);
    // The hits keep their numbers (column "N"), as the error line of the unreadable file has its.
    int numbered = 0;
    const auto rows = Rows(&numbered);
    EXPECT_EQ(numbered, 3);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "Searching for text 'ab'. Press 'Esc' to interrupt...");
    std::vector<std::string> middle(rows.begin() + 1, rows.begin() + 4);
    std::sort(middle.begin(), middle.end());
    EXPECT_EQ(middle[0], "Error (in file \"" + P("b.txt") + "\"): cannot read file \"" + P("b.txt") +
                             "\", No such file or directory");
    EXPECT_EQ(middle[1], "Line 2: ab and ab");
    EXPECT_EQ(middle[2], "Line 4: last ab");
    EXPECT_EQ(rows[5], "2 occurrence(s) in 1 files have been found");
    EXPECT_FALSE(g_app->GetDriver().m_bSearching);
}

TEST_F(ShellCommandsGui, FindInFilesListsFlowchartHitsWithTheirCells)
{
    std::filesystem::copy_file(std::string(PROJECT_EXAMPLES) + "/NTP-Time-Poll.qdl", P("poll.qdl"));
    CZuFindInFilesState v;
    v.findText = "Idle";
    v.fileMask = "*.qdl";
    v.lastFolder = m_dir.c_str();
    const auto r = ZuFindInFilesWithValues(*g_app, *m_frame, v);
    Pump();
    ASSERT_GT(r.hits, 0);
    auto* bar = dynamic_cast<CZuLogBar*>(m_frame->GetDockManager().GetPane("Output").window);
    ASSERT_TRUE(bar && bar->GetLog());
    CZuLog* log = bar->GetLog();
    const int n = log->Core().GetColumnIndex("N"), cell = log->Core().GetColumnIndex("Cell");
    ASSERT_GE(cell, 0);
    int hits = 0;
    for (HTREEITEM row = log->GetTreeView()->Tree().GetRootItem(); row; row = row->next) {
        if (log->GetColumnText(row, n).IsEmpty()) continue;
        ++hits;
        EXPECT_NE(std::string(log->GetColumnText(row, cell).GetString()).rfind("S1:", 0), std::string::npos)
            << row->text.GetString();
        // The hit names its file, so a double-click opens it.
        const std::string path = log->Core().GetSourceLocation(row).path.GetString();
        EXPECT_TRUE(path.size() >= 8 && path.compare(path.size() - 8, 8, "poll.qdl") == 0) << path;
    }
    EXPECT_EQ(hits, r.hits);
}

// Presses Find in the Find in Files dialog once it is up.
class CFindPresser : public wxTimer
{
public:
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CFindInFilesDialog*>(w);
            if (!dialog || !dialog->IsShown() || pressed) continue;
            title = dialog->GetTitle().utf8_string();
            find = dialog->m_strFind.GetString();
            wxCommandEvent press(wxEVT_BUTTON, IDOK);
            press.SetEventObject(dialog->FindWindow(IDOK));
            dialog->FindWindow(IDOK)->ProcessWindowEvent(press);
            pressed = true;
        }
    }
    bool pressed = false;
    std::string title, find;
};

TEST_F(ShellCommandsGui, TheCommandOffersTheSharedFindTextAndSearchesWithFind)
{
    Write("sub/b.txt", "x\nthe needle\n");
    ZuGetFindState().strFind = "needle";
    CZuFindInFilesState& state = ZuGetFindInFilesState();
    state.lastFolder = m_dir.c_str();
    state.fileMask = "*.txt";
    state.subfolders = true;
    CFindPresser presser;
    presser.Start(200);
    ZuRunFindInFilesCommand(*g_app, *m_frame);
    presser.Stop();
    Pump();
    EXPECT_TRUE(presser.pressed);
    EXPECT_EQ(presser.title, "Find In Files");
    EXPECT_EQ(presser.find, "needle");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], "Line 2: the needle");
    EXPECT_EQ(rows[3], "1 occurrence(s) in 1 files have been found");
    EXPECT_EQ(std::string(ZuGetFindState().strFind.GetString()), "needle");
}

TEST_F(ShellCommandsGui, TheBatchRecompileListsEveryFlowchart)
{
    ZuProtocolSetUp();
    const std::string example = std::string(PROJECT_EXAMPLES) + "/NTP-Time-Poll.qdl";
    CZuSDL model;
    ZuLoadSDLFile(example.c_str(), model);
    model.m_Compiled = CZuSDLCompiled();
    CString reason;
    ASSERT_TRUE(ZuWriteFlowchartReplacing(model, P("old.qdl").c_str(), reason));
    CArrayEx<CString> paths;
    paths.Add(P("old.qdl").c_str());
    const auto r = ZuRecompileFilesInWorkbench(*g_app, *m_frame, paths);
    Pump();
    EXPECT_EQ(r.rewritten, 1);
    const auto rows = Rows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "Recompiling '" + P("old.qdl") + "'...");
    EXPECT_EQ(rows.back(), "1 files successfully processed, 1 files rewritten");
    EXPECT_EQ(g_app->GetRunState(), kZuRunIdle);
}

} // namespace
