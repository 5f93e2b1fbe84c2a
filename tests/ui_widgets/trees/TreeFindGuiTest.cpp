// Find and Find Next of tree views on a display: one find dialog for the process, its searches
// going to the view that opened it, a replace dialog of another view replaced, Find Next's
// enabling, a miss reported by a message only from the dialog, and the dialog moved off the caret.
#include "GuiTestApp.h"

#include "platform/Exceptions.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/trees/TreeViewEx.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_messages;

int RecordMessage(const char* text, UINT, int defaultAnswer)
{
    g_messages.emplace_back(text);
    return defaultAnswer;
}

class TreeFindGui : public GuiTest
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        ZuSetMessageBoxHook(&RecordMessage);
        ZuGetFindState() = CZuFindState{};
        frame = new wxFrame(nullptr, wxID_ANY, "Find test", wxPoint(0, 0), wxSize(500, 400));
        for (CTreeViewEx*& view : views) {
            view = new CTreeViewEx;
            ASSERT_TRUE(view->Create(frame, wxID_ANY, TVS_HASBUTTONS | TVS_LINESATROOT));
            for (int i = 0; i < 30; ++i)
                view->Tree().InsertItem(ZuFormat("row %d%s", i, i % 10 == 5 ? " mark" : ""));
        }
        views[0]->SetSize(0, 0, 250, 400);
        views[1]->SetSize(250, 0, 250, 400);
        frame->Show();
        Settle(100);
    }
    void TearDown() override
    {
        if (CFindReplaceDialogWithHistory* d = ZuGetFindState().pFindReplaceDlg) d->Close();
        Settle();
        frame->Destroy();
        Settle();
        ZuSetMessageBoxHook(nullptr);
        GuiTest::TearDown();
    }
    void Press(CFindReplaceDialogWithHistory* dialog, const char* text)
    {
        dialog->m_wndFindHistory->SetValue(text);
        wxCommandEvent click(wxEVT_BUTTON, IDOK);
        dialog->GetEventHandler()->ProcessEvent(click);
    }
    static std::vector<std::string> Entries(CFindReplaceDialogWithHistory* d)
    {
        std::vector<std::string> list;
        for (unsigned i = 0; i < d->m_wndFindHistory->GetCount(); ++i)
            list.emplace_back(d->m_wndFindHistory->GetString(i).utf8_str());
        return list;
    }
    std::string Caret(CTreeViewEx* v) { return v->Tree().GetCaret() ? v->Tree().GetCaret()->text.GetString() : "-"; }

    wxFrame* frame = nullptr;
    CTreeViewEx* views[2] = {nullptr, nullptr};
};

TEST_F(TreeFindGui, OneDialogForTheProcessSearchingForItsView)
{
    EXPECT_FALSE(views[0]->IsCommandEnabled(ID_EDIT_REPEAT)); // no find text yet
    views[0]->DoCommand(ID_EDIT_FIND);
    CFindReplaceDialogWithHistory* dialog = ZuGetFindState().pFindReplaceDlg;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    // Find in the other view only brings the same dialog forward.
    views[1]->DoCommand(ID_EDIT_FIND);
    EXPECT_EQ(ZuGetFindState().pFindReplaceDlg, dialog);
    EXPECT_EQ(dialog->GetOwnerWindow(), views[0]);

    Press(dialog, "mark");
    EXPECT_EQ(Caret(views[0]), "row 5 mark");
    EXPECT_EQ(Caret(views[1]), "-");
    EXPECT_EQ(Entries(dialog), std::vector<std::string>{"mark"});
    Press(dialog, "mark");
    Press(dialog, "mark");
    EXPECT_EQ(Caret(views[0]), "row 25 mark");
    EXPECT_TRUE(g_messages.empty());
    // The dialog does not cover the caret's row.
    RECT row;
    ASSERT_TRUE(views[0]->Tree().GetItemRect(views[0]->Tree().GetCaret(), &row, false));
    const wxRect rowOnScreen(views[0]->ClientToScreen(wxPoint(row.left, row.top)),
                             wxSize(int(row.right - row.left), int(row.bottom - row.top)));
    EXPECT_FALSE(dialog->GetScreenRect().Intersects(rowOnScreen));
    // The sequence is over: a miss with a beep and the message from the dialog.
    Press(dialog, "mark");
    EXPECT_EQ(g_messages, std::vector<std::string>{"Search text not found"});

    // Find Next with the shared text in the other view: no message on a miss.
    EXPECT_TRUE(views[1]->IsCommandEnabled(ID_EDIT_REPEAT));
    views[1]->DoCommand(ID_EDIT_REPEAT);
    EXPECT_EQ(Caret(views[1]), "row 5 mark");
    ZuGetFindState().strFind = "absent";
    views[1]->DoCommand(ID_EDIT_REPEAT);
    EXPECT_EQ(g_messages.size(), 1u);
}

TEST_F(TreeFindGui, ReplaceDialogOfAnotherViewIsReplaced)
{
    auto* replace = new CFindReplaceDialogWithHistory("Search History");
    ASSERT_TRUE(replace->Create(FALSE, "", "", FR_DOWN, views[1]));
    ZuGetFindState().pFindReplaceDlg = replace;
    ZuGetFindState().bFindOnly = false;
    wxWeakRef<wxWindow> old(replace);
    views[0]->DoCommand(ID_EDIT_FIND);
    Settle();
    App().ProcessIdle(); // closed windows are deleted at idle time
    EXPECT_FALSE(old);
    CFindReplaceDialogWithHistory* dialog = ZuGetFindState().pFindReplaceDlg;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsFindOnly());
    EXPECT_EQ(dialog->GetOwnerWindow(), views[0]);
}
} // namespace

// A menu accelerator pressed in a tree reaches the frame's command when its update rule enables
// it now, whatever the item showed when its menu last opened.
TEST_F(TreeFindGui, AMenuAcceleratorInTheTreeFollowsTheCommandsRuleNow)
{
    auto* edit = new wxMenu;
    wxMenuItem* item = edit->Append(4711, "Find the next one\tF3");
    auto* bar = new wxMenuBar;
    bar->Append(edit, "&Edit");
    frame->SetMenuBar(bar);
    // As its menu last showed it: disabled.
    item->Enable(false);
    bool enabled = false;
    int commands = 0;
    frame->Bind(
        wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) { e.Enable(enabled); }, 4711);
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++commands; }, 4711);
    auto press = [&] {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_F3;
        key.SetEventObject(views[0]);
        views[0]->GetEventHandler()->ProcessEvent(key);
    };
    press();
    EXPECT_EQ(commands, 0);
    enabled = true;
    press();
    EXPECT_EQ(commands, 1);
    frame->SetMenuBar(nullptr);
    delete bar;
}
