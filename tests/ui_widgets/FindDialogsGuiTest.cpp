// The find dialog with history and the find-in-files dialog as windows: reports to the parent,
// the history moves and their profile, the length and folder and pattern refusals, the options.
#include "GuiTestApp.h"

#include "platform/Exceptions.h"
#include "ui/widgets/dialogs/FindInFilesDialog.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/model/HistoryRules.h"

#include <wx/checkbox.h>
#include <wx/frame.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
std::vector<std::string> g_messages;

int RecordMessage(const char* text, UINT, int defaultAnswer)
{
    g_messages.emplace_back(text);
    return defaultAnswer;
}

std::vector<std::string> Entries(wxComboBox* combo)
{
    std::vector<std::string> list;
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        list.emplace_back(combo->GetString(i).utf8_str());
    return list;
}

std::vector<std::string> Stored(const char* section)
{
    std::vector<std::string> list;
    for (const CString& s : ZuLoadHistory(section, ZuReadUserProfile))
        list.emplace_back(s.GetString());
    return list;
}
} // namespace

class FindDialogsGui : public GuiTest
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        ZuSetMessageBoxHook(&RecordMessage);
        folder = std::filesystem::temp_directory_path() / ("marlowin-fifg-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        ZuSetMessageBoxHook(nullptr);
        std::filesystem::remove_all(folder);
        GuiTest::TearDown();
    }
    std::filesystem::path folder;
};

TEST_F(FindDialogsGui, FindNextReportsAndCommitsTheHistory)
{
    const CString section = "Test History A";
    ZuSaveHistory(section + "\\Find", {"older", "Needle"}, ZuWriteUserProfile);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner");
    std::vector<int> reports;
    frame->Bind(ZU_EVT_FINDREPLACE, [&](wxCommandEvent& e) { reports.push_back(e.GetInt()); });
    auto* dialog = new CFindReplaceDialogWithHistory(section);
    ZuGetFindState().pFindReplaceDlg = dialog;
    ASSERT_TRUE(dialog->Create(TRUE, "needle", "", FR_DOWN | FR_MATCHCASE, frame));
    EXPECT_EQ(Entries(dialog->m_wndFindHistory), (std::vector<std::string>{"older", "Needle"}));
    // Only wider: the height cannot grow.
    dialog->Show();
    Settle(100);
    const wxSize first = dialog->GetSize();
    dialog->SetSize(first.x + 60, first.y + 80);
    for (int i = 0; i < 40 && dialog->GetSize().y != first.y; ++i)
        Settle(25);
    EXPECT_EQ(dialog->GetSize().y, first.y);
    EXPECT_EQ(dialog->GetSize().x, first.x + 60);

    wxCommandEvent click(wxEVT_BUTTON, IDOK);
    dialog->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(DWORD(reports[0]), FR_FINDNEXT | FR_DOWN | FR_MATCHCASE);
    // The text that differs in case only replaces the entry at the top.
    EXPECT_TRUE(dialog->CommitHistory());
    EXPECT_EQ(Entries(dialog->m_wndFindHistory), (std::vector<std::string>{"needle", "older"}));

    // A text of 128 characters is refused; the history stays.
    dialog->m_wndFindHistory->SetValue(std::string(128, 'x'));
    EXPECT_FALSE(dialog->CommitHistory());
    EXPECT_EQ(g_messages, (std::vector<std::string>{"Too long find string."}));
    EXPECT_EQ(Entries(dialog->m_wndFindHistory), (std::vector<std::string>{"needle", "older"}));

    // An entry picked from the list is what the next search looks for.
    dialog->m_wndFindHistory->SetSelection(1);
    EXPECT_EQ(std::string(dialog->GetFindString()), "older");

    // Closing saves the history, tells the owner and clears the process's dialog.
    dialog->Move(140, 120);
    Settle();
    const wxPoint placed = dialog->GetPosition();
    dialog->Close();
    Settle();
    EXPECT_TRUE(DWORD(reports.back()) & FR_DIALOGTERM);
    EXPECT_EQ(ZuGetFindState().pFindReplaceDlg, nullptr);
    EXPECT_EQ(Stored(section + "\\Find"), (std::vector<std::string>{"needle", "older"}));
    // Opened again in the same run, it comes back at its place.
    auto* again = new CFindReplaceDialogWithHistory(section);
    ASSERT_TRUE(again->Create(TRUE, "", "", FR_DOWN, frame));
    EXPECT_EQ(again->GetPosition(), placed);
    again->Close();
    Settle();
    frame->Destroy();
}

TEST_F(FindDialogsGui, RegularExpressionBoxDisablesWholeWord)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner");
    auto* dialog = new CFindReplaceDialogWithHistory("Test History B", FALSE, FALSE, TRUE, TRUE);
    ASSERT_TRUE(dialog->Create(TRUE, "", "", FR_WHOLEWORD, frame));
    auto* whole = dynamic_cast<wxCheckBox*>(dialog->FindWindow(1040));
    ASSERT_TRUE(whole && dialog->m_btnRegExp);
    EXPECT_EQ(dialog->FindWindow(IDOK)->GetLabel(), "Find All");
    for (bool ticked : {true, false}) {
        dialog->m_btnRegExp->SetValue(ticked);
        wxCommandEvent e(wxEVT_CHECKBOX, 2003);
        dialog->GetEventHandler()->ProcessEvent(e);
        EXPECT_EQ(whole->IsEnabled(), !ticked);
        EXPECT_EQ(dialog->MatchWholeWord(), !ticked);
    }
    dialog->Close();
    Settle();
    frame->Destroy();
}

namespace {
// Runs the dialog modally and drives it from inside the modal loop.
int RunDriven(CFindInFilesDialog& dialog, std::function<void(CFindInFilesDialog&)> drive)
{
    dialog.CallAfter([&dialog, drive] {
        drive(dialog);
        if (dialog.IsModal()) dialog.EndModal(IDCANCEL);
    });
    return dialog.DoModal();
}
} // namespace

TEST_F(FindDialogsGui, FindInFilesRefusesMissingFoldersAndBadPatterns)
{
    const CString section = "Test FIF A";
    const std::string good = folder.string();
    CArrayEx<CString> types, folders;
    types.Add("*.qdl");
    types.Add("*.qdl");
    folders.Add(CString((good).c_str()));
    ZuSaveHistory(section + "\\Folder", {CString(good.c_str())}, ZuWriteUserProfile);
    CFindInFilesDialog dialog(section, 0, "text", "*.txt", types, CString((good + "//").c_str()), folders, FALSE, TRUE,
                              FALSE, FALSE, nullptr);
    std::vector<bool> answers;
    const int result = RunDriven(dialog, [&](CFindInFilesDialog& d) {
        // The caller's folder is in the history already (written in other capitals would match
        // too); the file types are added as given.
        EXPECT_EQ(Entries(d.m_wndFolder).size(), 1u);
        EXPECT_EQ(Entries(d.m_wndFileTypes), (std::vector<std::string>{"*.qdl", "*.qdl"}));
        d.m_wndFolder->SetValue(good + "/missing/");
        answers.push_back(d.OnOK());
        d.m_wndFolder->SetValue(good + "//");
        auto* regExp = dynamic_cast<wxCheckBox*>(d.FindWindow(IDC_FIF_REGEXP));
        regExp->SetValue(true);
        wxCommandEvent e(wxEVT_CHECKBOX, IDC_FIF_REGEXP);
        d.GetEventHandler()->ProcessEvent(e);
        EXPECT_FALSE(d.FindWindow(IDC_FIF_WHOLE_WORDS)->IsEnabled());
        d.m_wndFind->SetValue("a(b");
        answers.push_back(d.OnOK());
        d.m_wndFind->SetValue("a(b|c)");
        answers.push_back(d.OnOK());
    });
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0], "Folder '" + good + "/missing/' doesn't exist");
    EXPECT_EQ(g_messages[1].rfind("Error in regular expression: ", 0), 0u) << g_messages[1];
    EXPECT_EQ(std::string(dialog.m_strFolder), good + "//");
    EXPECT_TRUE(dialog.m_bRegExp);
    EXPECT_EQ(Stored(section + "\\Find"), (std::vector<std::string>{"a(b|c)"}));
    EXPECT_EQ(Stored(section + "\\Folder"), (std::vector<std::string>{good + "//", good}));
}

TEST_F(FindDialogsGui, FindInFilesCancelKeepsTheHistories)
{
    const CString section = "Test FIF B";
    ZuSaveHistory(section + "\\Find", {"kept"}, ZuWriteUserProfile);
    CArrayEx<CString> none;
    CFindInFilesDialog dialog(section, 0, "new text", "", none, CString(folder.c_str()), none, TRUE, FALSE, TRUE, FALSE,
                              nullptr);
    const int result = RunDriven(dialog, [&](CFindInFilesDialog& d) {
        d.m_wndFind->SetValue("changed");
        d.m_pfnBrowseFolder = [&](const CString&) { return CString((folder.string() + "///").c_str()); };
        d.OnBrowse();
        EXPECT_EQ(std::string(d.m_wndFolder->GetValue().utf8_str()), folder.string());
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Stored(section + "\\Find"), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(Stored(section + "\\Folder").empty());
}
