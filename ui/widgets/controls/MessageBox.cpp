#include "ui/widgets/controls/MessageBox.h"

#include "platform/Exceptions.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/app/WinAppEx2.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/thread.h>

namespace {
ZuSplashHider& SplashHider()
{
    static ZuSplashHider hider;
    return hider;
}

wxString FromBytes(const char* text)
{
    wxString w = wxString::FromUTF8(text ? text : "");
    if (w.empty() && text && *text) w = wxString(text, wxCSConv(wxFONTENCODING_CP1252));
    return w;
}

int HookedMessageBox(const char* text, UINT type, int defaultAnswer)
{
    // Without a running toolkit (before the application's start-up, after its end) the default
    // answer is taken; during start-up the box is shown (a file named on the command line that
    // cannot be opened is reported to the user there).
    CWinAppEx2* app = ZuGetWinAppEx2();
    const bool starting = app && app->IsStarting();
    if (!wxTheApp || !(wxTheApp->IsMainLoopRunning() || starting) || !wxThread::IsMain()) {
        std::fprintf(stderr, "%s\n", text ? text : "");
        return defaultAnswer;
    }
    return AppMessageBox(nullptr, ZuGetWinAppEx2(), text, type, 0);
}
} // namespace

void ZuSetSplashHider(ZuSplashHider hider)
{
    SplashHider() = std::move(hider);
}

void ZuInstallAppMessageBox(bool install)
{
    ZuSetMessageBoxHook(install ? &HookedMessageBox : nullptr);
}

CAppMessageDialog::CAppMessageDialog(wxWindow* parent, const char* text, UINT type)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      m_plan(ZuPlanMessageBox(type))
{
    SetTitle(FromBytes(m_plan.caption.GetString()));
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxArtID art;
    switch (m_plan.icon) {
    case MB_ICONERROR: art = wxART_ERROR; break;
    case MB_ICONQUESTION: art = wxART_QUESTION; break;
    case MB_ICONWARNING: art = wxART_WARNING; break;
    case MB_ICONINFORMATION: art = wxART_INFORMATION; break;
    default: break;
    }
    if (!art.empty())
        row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0, wxALL, 10);
    auto* label = new wxStaticText(this, wxID_ANY, FromBytes(text));
    label->Wrap(wxSystemSettings::GetMetric(wxSYS_SCREEN_X, this) / 2);
    row->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    top->Add(row, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    wxButton* first = nullptr;
    for (const CMessageButton& b : m_plan.buttons) {
        auto* button = new wxButton(this, b.answer, wxString::FromUTF8(b.label));
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { EndModal(e.GetId()); });
        buttons->Add(button, 0, wxALL, 5);
        if (!first) first = button;
    }
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    if (first) {
        first->SetDefault();
        first->SetFocus();
        SetAffirmativeId(first->GetId());
    }
    SetEscapeId(m_plan.escapeAnswer ? m_plan.escapeAnswer : wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && m_plan.escapeAnswer == 0) return; // Esc does not end it
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (m_plan.escapeAnswer == 0 && e.CanVeto()) {
            e.Veto();
            return;
        }
        EndModal(m_plan.escapeAnswer ? m_plan.escapeAnswer : m_plan.buttons.front().answer);
    });
    CentreOnParent();
    // A box shown at once after its owner can be stacked below the owner, which the window
    // manager may map after it: once the box shows, it goes on top.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown()) CallAfter([this] { Raise(); });
    });
}

wxWindow* ZuModalOwner(wxWindow* owner)
{
    wxWindow* parent = owner ? wxGetTopLevelParent(owner) : wxGetActiveWindow();
    if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
    if (parent) parent = wxGetTopLevelParent(parent);
    // A window closed a moment ago stays active until the next idle time deletes it, with its
    // children: a dialog on the stack must never become one of them.
    if (parent && (parent->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(parent))))
        parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // A progress window may have disabled the owner: it must not stay behind a disabled window.
    if (parent && !parent->IsShown()) parent = nullptr;
    return parent;
}

int AppMessageBox(wxWindow* owner, CWinAppEx2* app, const char* text, UINT type, UINT)
{
    if (!app) app = ZuGetWinAppEx2();
    // The splash window goes first, so that the box is not hidden behind it.
    if (app && app->m_pSplashScreen) {
        CSplashScreenEx* splash = app->m_pSplashScreen;
        app->m_pSplashScreen = nullptr;
        if (SplashHider()) SplashHider()(splash);
    }
    CAppMessageDialog box(ZuModalOwner(owner), text, type);
    ZuUiTrace("msgbox", {{"text", text ? text : ""}, {"caption", std::string(box.GetTitle().utf8_str())}});
    // The modal run disables the other windows and gives each its former state back.
    return box.ShowModal();
}
