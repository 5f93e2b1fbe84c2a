// The gallery windows of the search and file widgets, for the scripted checks under X. What the
// checks wait for is printed to standard output, one line each.
//   find [slow]   the "Find Gallery" frame with a generated tree: Ctrl+F opens the find dialog,
//                 F3 is Find Next, Ctrl+H prints "history <combo text>|<entry 0>|<entry 1>...";
//                 every caret change prints "caret <text>", every message "message <text>
//                 interrupted=<0|1>". The tree: roots "root R" (R = 0..9), children
//                 "node R.C" (C = 0..4), grandchildren "leaf R.C.L" (L = 0..2); a text whose
//                 numbers (R*100 + C*10 + L, or R*100 + C*10 for a child) are 3 modulo 7 ends in
//                 " target". Children of odd roots are deferred, every root starts collapsed.
//                 With "slow" there are 400 deferred roots "slow R" whose filling takes 10 ms
//                 each, and no target. A closing find dialog prints "closing <its find text>".
//   filedialog EXAMPLES WORKSPACE   the program folders are these; three dialogs run one after
//                 another: an open dialog, a save dialog for "new.qdl" and an open dialog with
//                 multiple selection. Each prints "pressed <button texts>" when the pressed
//                 buttons change, "path N <path>" per chosen path and "end N <IDOK|IDCANCEL>".
//   animation     the "Animation" frame with the splash animation at (10, 10); Ctrl+S stops it,
//                 Ctrl+P starts it again; each prints "animating <0|1>".
#include "FindGallery.h"

#include "platform/Exceptions.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/docs/FileDialogXL.h"
#include "ui/widgets/images/AnimatedImage.h"
#include "ui/widgets/trees/TreeViewEx.h"
#include "ui/widgets/widgets.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <cstdio>

namespace {
constexpr int kFind = 7401, kFindNext = 7402, kHistory = 7403, kStop = 7404, kPlay = 7405;

void Say(const std::string& line)
{
    printf("%s\n", line.c_str());
    fflush(stdout);
}

class GalleryTreeView;
GalleryTreeView* g_view = nullptr;

// The payload of a deferred root: its number.
struct RootData : CTreeItemData
{
    int root = 0;
};

class GalleryTreeView : public CTreeViewEx
{
public:
    explicit GalleryTreeView(bool slow) : m_slow(slow) {}
    void PopulateChildren(HTREEITEM item, CTreeItemData* data) override
    {
        const int r = static_cast<RootData*>(data)->root;
        if (m_slow) {
            wxMilliSleep(10);
            for (int c = 0; c < 3; ++c)
                m_tree.InsertItem(ZuFormat("slow %d.%d", r, c), item);
            return;
        }
        AddChildren(item, r);
    }
    void OnSelectionChanged() override {}
    void Fill()
    {
        if (m_slow) {
            for (int r = 0; r < 400; ++r)
                Defer(m_tree.InsertItem(ZuFormat("slow %d", r)), r);
            return;
        }
        for (int r = 0; r < 10; ++r) {
            HTREEITEM root = m_tree.InsertItem(ZuFormat("root %d", r));
            if (r % 2)
                Defer(root, r);
            else
                AddChildren(root, r);
        }
    }

protected:
    void OnSelChanged(HTREEITEM oldCaret, HTREEITEM newCaret) override
    {
        CTreeViewEx::OnSelChanged(oldCaret, newCaret);
        if (newCaret) Say(std::string("caret ") + newCaret->text.GetString());
    }

private:
    static CString Text(const char* kind, const CString& numbers, int value)
    {
        return ZuFormat("%s %s%s", kind, numbers.GetString(), value % 7 == 3 ? " target" : "");
    }
    void AddChildren(HTREEITEM root, int r)
    {
        for (int c = 0; c < 5; ++c) {
            HTREEITEM child = m_tree.InsertItem(Text("node", ZuFormat("%d.%d", r, c), r * 100 + c * 10), root);
            for (int l = 0; l < 3; ++l)
                m_tree.InsertItem(Text("leaf", ZuFormat("%d.%d.%d", r, c, l), r * 100 + c * 10 + l), child);
        }
    }
    void Defer(HTREEITEM item, int r)
    {
        auto* data = new RootData;
        data->root = r;
        SetItemData(item, data, TRUE, FALSE);
        SetDeferredChildren(item);
    }
    bool m_slow;
};

int SayMessage(const char* text, UINT, int defaultAnswer)
{
    Say(std::string("message ") + text + " interrupted=" + (g_view && g_view->m_search.m_bFindInterrupted ? "1" : "0"));
    return defaultAnswer;
}

class FindFrame : public wxFrame
{
public:
    explicit FindFrame(bool slow) : wxFrame(nullptr, wxID_ANY, "Find Gallery", wxPoint(0, 0), wxSize(420, 480))
    {
        m_view = new GalleryTreeView(slow);
        m_view->Create(this, wxID_ANY, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
        m_view->Fill();
        m_view->Sync();
        g_view = m_view;
        auto* menu = new wxMenu;
        menu->Append(kFind, "&Find...\tCtrl+F");
        menu->Append(kFindNext, "Find &Next\tF3");
        menu->Append(kHistory, "Print &history\tCtrl+H");
        auto* bar = new wxMenuBar;
        bar->Append(menu, "&Edit");
        SetMenuBar(bar);
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { m_view->DoCommand(ID_EDIT_FIND); }, kFind);
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                if (m_view->IsCommandEnabled(ID_EDIT_REPEAT)) m_view->DoCommand(ID_EDIT_REPEAT);
            },
            kFindNext);
        Bind(wxEVT_MENU, &FindFrame::OnHistory, this, kHistory);
        // Bound after the view's own handler, so heard before it.
        m_view->Bind(ZU_EVT_FINDREPLACE, [](wxCommandEvent& e) {
            auto* dialog = dynamic_cast<CFindReplaceDialogWithHistory*>(e.GetEventObject());
            if ((e.GetInt() & FR_DIALOGTERM) && dialog)
                Say(std::string("closing ") + dialog->GetFindString().GetString());
            e.Skip();
        });
        m_view->SetFocus();
    }
    ~FindFrame() override { g_view = nullptr; }

private:
    void OnHistory(wxCommandEvent&)
    {
        CFindReplaceDialogWithHistory* dialog = ZuGetFindState().pFindReplaceDlg;
        if (!dialog || !dialog->m_wndFindHistory) {
            Say("history none");
            return;
        }
        std::string line = "history " + std::string(dialog->m_wndFindHistory->GetValue().utf8_str());
        for (unsigned i = 0; i < dialog->m_wndFindHistory->GetCount(); ++i)
            line += "|" + std::string(dialog->m_wndFindHistory->GetString(i).utf8_str());
        Say(line);
    }
    GalleryTreeView* m_view;
};

const char* PressedText(const CFileDialogXL& d)
{
    static std::string text;
    text.clear();
    for (size_t i = 0; i < d.GetButtons().size(); ++i)
        if (d.GetPressed()[i]) text += std::string(text.empty() ? "" : ",") + d.GetButtons()[i].text;
    if (text.empty()) text = "-";
    return text.c_str();
}

void RunFileDialogs(const std::vector<std::string>& args)
{
    const CString examples = args.size() > 0 ? args[0].c_str() : "";
    const CString workspace = args.size() > 1 ? args[1].c_str() : "";
    ZuSetProgramFoldersHook([=] { return CZuProgramFolders{examples, CString(), workspace}; });
    struct Run
    {
        BOOL open;
        const char* name;
        DWORD flags;
    } runs[] = {{TRUE, nullptr, CFileDialogXL::OFN_FILEMUSTEXIST},
                {FALSE, "new.qdl", CFileDialogXL::OFN_OVERWRITEPROMPT},
                {TRUE, nullptr, CFileDialogXL::OFN_ALLOWMULTISELECT}};
    int n = 0;
    for (const Run& r : runs) {
        ++n;
        CFileDialogXL dialog(r.open, nullptr, r.name, r.flags, "Text files (*.txt)|*.txt|All files|*");
        dialog.SetIcon(138);
        dialog.m_onPressedChanged = [](const CFileDialogXL& d) { Say(std::string("pressed ") + PressedText(d)); };
        const int answer = dialog.DoModal();
        for (const CString& p : dialog.GetPathNames())
            Say(ZuFormat("path %d %s", n, p.GetString()).GetString());
        Say(ZuFormat("end %d %s", n, answer == IDOK ? "IDOK" : "IDCANCEL").GetString());
    }
}

class AnimationFrame : public wxFrame
{
public:
    AnimationFrame() : wxFrame(nullptr, wxID_ANY, "Animation", wxPoint(0, 0), wxSize(200, 120))
    {
        auto* panel = new wxPanel(this);
        m_image = new CAnimatedImage;
        m_image->Create(panel, wxID_ANY, wxPoint(10, 10), wxSize(20, 20));
        m_image->SetBackgroundColor(0xD6D3D0);
        const BOOL loaded = m_image->LoadFromResource(IDR_SPLASH_ANIMATION, "GIF");
        Say(ZuFormat("loaded %d frames %u", loaded, m_image->GetFrameCount()).GetString());
        m_image->StartAnimation();
        m_image->Show();
        auto* menu = new wxMenu;
        menu->Append(kStop, "&Stop\tCtrl+S");
        menu->Append(kPlay, "&Play\tCtrl+P");
        auto* bar = new wxMenuBar;
        bar->Append(menu, "&Animation");
        SetMenuBar(bar);
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                m_image->StopAnimation();
                Say(ZuFormat("animating %d", m_image->IsAnimating() ? 1 : 0).GetString());
            },
            kStop);
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                m_image->StartAnimation();
                Say(ZuFormat("animating %d", m_image->IsAnimating() ? 1 : 0).GetString());
            },
            kPlay);
    }

private:
    CAnimatedImage* m_image;
};
} // namespace

bool OpenFindGallery(CWinAppEx2& app, const std::string& mode, const std::vector<std::string>& args)
{
    if (mode == "find") {
        ZuSetMessageBoxHook(&SayMessage);
        (new FindFrame(!args.empty() && args[0] == "slow"))->Show();
        return true;
    }
    if (mode == "filedialog") {
        app.CallAfter([args] {
            RunFileDialogs(args);
            wxTheApp->ExitMainLoop();
        });
        // A frame keeps the main loop running while the dialogs show.
        (new wxFrame(nullptr, wxID_ANY, "File Dialogs", wxPoint(0, 0), wxSize(200, 80)))->Show();
        return true;
    }
    if (mode == "animation") {
        (new AnimationFrame)->Show();
        return true;
    }
    return false;
}
