// Find and Find Next of the tree view over the process's one find dialog and search settings.
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/trees/ParasiticTreeView.h"
#include "ui/widgets/trees/TreeViewEx.h"

#include "platform/StringResources.h"

#include <wx/display.h>
#include <wx/utils.h>

#include <chrono>

namespace {
constexpr UINT IDS_SEARCH_TEXT_NOT_FOUND = 65222;
const ZuStringResource kFindStrings[] = {{IDS_SEARCH_TEXT_NOT_FOUND, "Search text not found"}};
const ZuStringTableRegistrar kFindStringsRegistrar(kFindStrings);

// Esc held down, read from the keyboard's state at most every 20 ms of one search: nothing is
// taken from the event queue, so keys typed meanwhile stay there.
std::function<bool()> EscapePoll()
{
    using Clock = std::chrono::steady_clock;
    return [last = Clock::time_point(), held = false]() mutable {
        const Clock::time_point now = Clock::now();
        if (now - last >= std::chrono::milliseconds(20)) {
            last = now;
            held = wxGetKeyState(WXK_ESCAPE);
        }
        return held;
    };
}
} // namespace

BOOL CTreeViewEx::FindItemText(const CString& text, BOOL down, BOOL matchCase, BOOL wholeWord)
{
    m_search.m_pollEscape = m_pollEscape ? m_pollEscape : EscapePoll();
    m_search.m_nPollInterval = 1;
    const BOOL found = m_search.FindItemText(text, down, matchCase, wholeWord);
    if (found) {
        m_tree.EnsureVisible(m_tree.GetCaret());
        if (CParasiticTreeView* host = GetHost()) host->Refresh();
    }
    m_bNeedsRepaint = true;
    Sync();
    return found;
}

void CTreeViewEx::OnEditFind()
{
    m_search.m_bRestartFind = TRUE;
    ZuShowSharedFindDialog(this, ZuGetFindState().Flags());
}

void CTreeViewEx::OnEditRepeat()
{
    CZuFindState& state = ZuGetFindState();
    wxBusyCursor wait;
    if (!FindItemText(state.strFind, state.bNext, state.bCase, state.bWord)) {
        m_search.m_bRestartFind = TRUE;
        wxBell();
    }
}

void CTreeViewEx::OnFindReplace(wxCommandEvent& e)
{
    auto* dialog = dynamic_cast<CFindReplaceDialogWithHistory*>(e.GetEventObject());
    const DWORD flags = DWORD(e.GetInt());
    if (flags & FR_DIALOGTERM) {
        CZuFindState& state = ZuGetFindState();
        if (state.pFindReplaceDlg == dialog) state.pFindReplaceDlg = nullptr;
        return;
    }
    if ((flags & FR_FINDNEXT) && dialog) FindNextFromDialog(dialog, flags);
}

void CTreeViewEx::FindNextFromDialog(CFindReplaceDialogWithHistory* dialog, DWORD flags)
{
    CZuFindState& state = ZuGetFindState();
    state.strFind = dialog->GetFindString();
    state.bNext = (flags & FR_DOWN) != 0;
    state.bCase = (flags & FR_MATCHCASE) != 0;
    state.bWord = (flags & FR_WHOLEWORD) != 0;
    dialog->CommitHistory();
    BOOL found;
    {
        wxBusyCursor wait;
        found = FindItemText(state.strFind, state.bNext, state.bCase, state.bWord);
    }
    if (found) {
        MoveWindowAwayFromCaret(dialog);
        return;
    }
    m_search.m_bRestartFind = TRUE;
    wxBell();
    ZuMessageBox(ZuFindStringResource(IDS_SEARCH_TEXT_NOT_FOUND), MB_ICONINFORMATION, IDOK);
}

void CTreeViewEx::MoveWindowAwayFromCaret(wxWindow* window)
{
    HTREEITEM caret = m_tree.GetCaret();
    RECT row;
    if (!caret || !window || !m_tree.GetItemRect(caret, &row, false)) return;
    const wxPoint topLeft = ClientToScreen(wxPoint(row.left, row.top));
    const wxRect rowRect(topLeft, wxSize(std::max(1, int(row.right - row.left)), int(row.bottom - row.top)));
    wxRect win = window->GetScreenRect();
    if (!win.Intersects(rowRect)) return;
    const int screenHeight = wxGetDisplaySize().y;
    if (win.height < rowRect.GetTop())
        win.y = rowRect.GetTop() - 20 - win.height;
    else if (win.height + rowRect.GetBottom() < screenHeight)
        win.y = rowRect.GetBottom() + 40;
    window->SetSize(win);
    window->Refresh();
}
