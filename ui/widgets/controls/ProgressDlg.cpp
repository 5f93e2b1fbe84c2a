#include "ui/widgets/controls/ProgressDlg.h"

#include "foundation/system/TickCount.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/images/ImageListEx.h"

#include <wx/button.h>
#include <wx/stattext.h>

namespace {
constexpr int IDC_PROGRESS_BAR = 1004;
constexpr int IDC_PERCENT = 1006;
constexpr int IDC_MESSAGE = 1008;
constexpr int IDC_TIME = 2236;

void RegisterTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(
        IDD_PROGRESS,
        CDialogTemplate{"Please Wait", wxSize(360, 150), false, [](wxWindow* d) {
                            new wxStaticText(d, IDC_MESSAGE, "Processing...\nPlease wait.", wxPoint(10, 10),
                                             wxSize(340, 40), wxST_NO_AUTORESIZE);
                            new CProgressCtrlEx(d, IDC_PROGRESS_BAR, 100, wxPoint(10, 56), wxSize(290, 20));
                            new wxStaticText(d, IDC_PERCENT, " 0 %", wxPoint(306, 58), wxSize(44, 20),
                                             wxST_NO_AUTORESIZE | wxALIGN_RIGHT);
                            new wxStaticText(d, IDC_TIME, "", wxPoint(10, 84), wxSize(340, 20), wxST_NO_AUTORESIZE);
                            new wxButton(d, IDCANCEL, "Cancel", wxPoint(140, 112), wxSize(80, 28));
                        }});
}

wxString W(const char* s)
{
    return wxString::FromUTF8(s ? s : "");
}

CString C(const wxString& s)
{
    return CString(s.utf8_str().data());
}

wxWindow* MainWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}
} // namespace

void CProgressCtrlEx::SetPos(int p)
{
    if (p == m_nLastPos) return;
    m_nLastPos = p;
    // The bar draws the value at once; the range check keeps it inside.
    const int max = GetRange();
    SetValue(p < 0 ? 0 : p > max ? max : p);
}

int CProgressDlg::s_nRange = 100;
bool CProgressDlg::s_bCancelRequested = false;

CProgressDlg::CProgressDlg() = default;

void CProgressDlg::OnCancel()
{
    s_bCancelRequested = true;
}

CProgressDlg::~CProgressDlg()
{
    if (m_bOwnerDisabled && m_pOwner) m_pOwner->Enable();
    m_bOwnerDisabled = false;
}

BOOL CProgressDlg::OnInitDialog()
{
    m_pBar = dynamic_cast<CProgressCtrlEx*>(FindWindow(IDC_PROGRESS_BAR));
    if (m_pBar) {
        m_pBar->SetRange(s_nRange > 0 ? s_nRange : 1);
        m_pBar->m_nLastPos = -1;
        m_pBar->SetPos(0);
    }
    // Enter does nothing; Esc, the close box and Cancel only ask the operation to stop.
    SetAffirmativeId(wxID_NONE);
    SetEscapeId(wxID_NONE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDCANCEL);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE) {
            OnCancel();
            return;
        }
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
            OnOK();
            return;
        }
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (e.CanVeto()) {
            e.Veto();
            OnCancel();
            return;
        }
        Destroy();
    });
    Centre();
    return TRUE;
}

bool CProgressDlg::Destroy()
{
    if (m_bOwnerDisabled && m_pOwner) m_pOwner->Enable();
    m_bOwnerDisabled = false;
    m_pOwner = nullptr;
    m_bWindow = false;
    m_pBar = nullptr;
    return CDialogEx2::Destroy();
}

CString CProgressDlg::GetMessageText() const
{
    wxWindow* w = FindWindow(IDC_MESSAGE);
    return w ? C(w->GetLabel()) : CString();
}

CString CProgressDlg::GetPercentText() const
{
    wxWindow* w = FindWindow(IDC_PERCENT);
    return w && w->IsShown() ? C(w->GetLabel()) : CString();
}

CString CProgressDlg::GetTimeText() const
{
    wxWindow* w = FindWindow(IDC_TIME);
    return w ? C(w->GetLabel()) : CString();
}

namespace {
// The window object of the current progress, null between BeginProgress and EndProgress.
CProgressDlg*& Current()
{
    static CProgressDlg* current = nullptr;
    return current;
}
} // namespace

BOOL BeginProgress(const char* message, int range, const char* timeFormat, BOOL cancelable, UINT iconId)
{
    RegisterTemplate();
    CProgressDlg*& dlg = Current();
    if (!dlg) {
        auto* fresh = new CProgressDlg;
        wxWindow* owner = MainWindow();
        if (owner) owner = wxGetTopLevelParent(owner);
        if (owner && owner->IsEnabled()) {
            owner->Disable();
            fresh->m_bOwnerDisabled = true;
            fresh->m_pOwner = owner;
        }
        if (!fresh->Create(IDD_PROGRESS, MainWindow())) {
            if (fresh->m_bOwnerDisabled && owner) owner->Enable();
            delete fresh;
            return TRUE;
        }
        fresh->m_bWindow = true;
        fresh->m_estimator.Reset();
        fresh->Show();
        dlg = fresh;
    }
    if (iconId) {
        CImageListEx list;
        list.Create(16, 16);
        if (list.AddIconResource(iconId) >= 0) {
            wxIcon icon;
            icon.CopyFromBitmap(list.GetBitmap(0));
            dlg->SetIcon(icon);
        }
    }
    if (wxWindow* w = dlg->FindWindow(IDC_MESSAGE)) w->SetLabel(W(message));
    dlg->m_strTimeFormat = timeFormat ? timeFormat : "";
    wxWindow* percent = dlg->FindWindow(IDC_PERCENT);
    if (range >= 0) {
        CProgressDlg::s_nRange = range;
        if (dlg->GetBar()) dlg->GetBar()->SetRange(range > 0 ? range : 1);
        CProgressDlg::s_bCancelRequested = false;
        if (percent) percent->Show();
    } else if (percent) {
        percent->Hide();
    }
    if (wxWindow* cancel = dlg->FindWindow(IDCANCEL)) cancel->Enable(cancelable != FALSE);
    if (wxWindow* main = MainWindow(); main && main != dlg) main->Disable();
    dlg->Enable();
    dlg->m_dwLastUpdate = 0;
    dlg->m_bPumped = false;
    dlg->m_nLastPos = 0;
    if (CWinAppEx2* app = ZuGetWinAppEx2()) app->ResetIdle();
    return TRUE;
}

BOOL UpdateProgress(uint64_t done, int64_t total, int scale)
{
    CProgressDlg* dlg = Current();
    if (!dlg || !dlg->HasWindow()) return TRUE;
    if (total < 1) total = CProgressDlg::s_nRange;
    const int pos = ZuProgressPosition(done, total, CProgressDlg::s_nRange, scale);
    // Everything pending is handled, at most once per tick: asking the display for events costs
    // more than the rest of an update, and a tick is far below what a user notices.
    const DWORD tick = ZuGetTickCount();
    if (tick != dlg->m_dwLastUpdate || !dlg->m_bPumped) {
        dlg->m_bPumped = true;
        if (CWinAppEx2* app = ZuGetWinAppEx2()) app->PumpMessagesFor(kZuPumpNoLimit);
        // The toolkit draws its windows in its own main-loop passes, which the pump above does
        // not run: without them the window stays unpainted while the operation goes on.
        if (wxTheApp) wxTheApp->Yield(true);
        // A handler run by the pump may have ended the progress.
        dlg = Current();
        if (!dlg || !dlg->HasWindow()) return TRUE;
    }
    dlg->m_dwLastUpdate = tick;
    if (CProgressDlg::s_bCancelRequested) return FALSE;
    wxWindow* timeLine = dlg->FindWindow(IDC_TIME);
    if (!dlg->m_strTimeFormat.IsEmpty()) {
        uint64_t elapsed = 0;
        int64_t remaining = 0;
        double rate = 0;
        if (dlg->m_estimator.Estimate(done, total, elapsed, remaining, &rate) && timeLine) {
            const CString e = ZuFormatTimeSpan(int64_t(elapsed), "%H:%M:%S");
            const CString r = remaining < 0 ? CString("?") : ZuFormatTimeSpan(remaining, "%H:%M:%S");
            timeLine->SetLabel(W(ZuProgressTimeLine(dlg->m_strTimeFormat, done, total, rate, e, r).GetString()));
        }
    } else if (timeLine && !timeLine->GetLabel().empty()) {
        timeLine->SetLabel(wxEmptyString);
    }
    if (pos != dlg->m_nLastPos) {
        if (dlg->GetBar()) dlg->GetBar()->SetPos(pos);
        if (wxWindow* percent = dlg->FindWindow(IDC_PERCENT))
            percent->SetLabel(W(ZuProgressPercentText(pos, CProgressDlg::s_nRange).GetString()));
        dlg->m_nLastPos = pos;
    }
    return TRUE;
}

bool IsProgressCancelled()
{
    return CProgressDlg::s_bCancelRequested;
}

void EndProgress()
{
    CProgressDlg*& dlg = Current();
    if (dlg) {
        dlg->Destroy();
        dlg = nullptr;
    }
    if (wxWindow* main = MainWindow()) main->Enable();
}

void SetProgressMessage(const char* message)
{
    if (CProgressDlg* dlg = Current())
        if (wxWindow* w = dlg->FindWindow(IDC_MESSAGE)) w->SetLabel(W(message));
}

void EnableProgressCancel(BOOL enable)
{
    if (CProgressDlg* dlg = Current())
        if (wxWindow* w = dlg->FindWindow(IDCANCEL)) w->Enable(enable != FALSE);
}

bool IsProgressCancelEnabled()
{
    CProgressDlg* dlg = Current();
    wxWindow* w = dlg ? dlg->FindWindow(IDCANCEL) : nullptr;
    return w && w->IsEnabled();
}
