#include "ui/widgets/dialogs/ResizableDialog.h"

#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/model/ViewRules.h"

#include <wx/bookctrl.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <climits>
#include <map>

namespace {
RECT ToRect(const wxRect& r)
{
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}
wxRect ToWx(const RECT& r)
{
    return wxRect(r.left, r.top, r.Width(), r.Height());
}
} // namespace

CResizableDialog::CResizableDialog(UINT nIDTemplate, wxWindow* parent) : CDialogEx2(nIDTemplate, parent) {}

CResizableDialog::~CResizableDialog()
{
    if (m_bEnableSaveRestore) SavePlacement();
}

void CResizableDialog::AddAnchor(wxWindow* control, SIZE topLeft, SIZE bottomRight)
{
    if (!control) return;
    Layout layout;
    layout.window = control;
    if (dynamic_cast<wxListBox*>(control)) layout.adjustHorizontalScroll = TRUE;
    if (dynamic_cast<wxStaticText*>(control)) layout.needsRefresh = TRUE;
    const wxSize client = GetClientSize();
    layout.rule = ZuMakeAnchorRule(ToRect(control->GetRect()), SIZE{client.x, client.y}, topLeft, bottomRight);
    m_layouts.push_back(layout);
}

void CResizableDialog::AddAnchor(int controlId, SIZE topLeft, SIZE bottomRight)
{
    AddAnchor(FindWindow(controlId), topLeft, bottomRight);
}

void CResizableDialog::RemoveAnchor(wxWindow* control)
{
    for (auto it = m_layouts.begin(); it != m_layouts.end(); ++it)
        if (it->window.get() == control) {
            m_layouts.erase(it);
            return;
        }
}

void CResizableDialog::SetMinTrackSize(SIZE size)
{
    m_ptMinTrackSize = size;
    m_bUseMinTrack = true;
    SetMinSize(wxSize(size.cx, size.cy));
}

void CResizableDialog::RemoveMinTrackSize()
{
    m_bUseMinTrack = false;
    SetMinSize(wxDefaultSize);
}

BOOL CResizableDialog::OnInitDialog()
{
    CDialogEx2::OnInitDialog();
    const wxSize size = GetSize();
    m_ptMinTrackSize = SIZE{size.x, size.y};
    if (m_bUseMinTrack) SetMinSize(size);
    Bind(wxEVT_SIZE, &CResizableDialog::OnSize, this);
    m_bInitDone = true;
    return TRUE;
}

void CResizableDialog::OnSize(wxSizeEvent&)
{
    // Handled whole: the toolkit's default would stretch a lone child over the client area.
    if (m_bInitDone) ArrangeLayout();
}

void CResizableDialog::ArrangeLayout()
{
    const wxSize client = GetClientSize();
    const SIZE c{client.x, client.y};
    std::vector<wxWindow*> refresh;
    Freeze();
    for (Layout& layout : m_layouts) {
        wxWindow* window = layout.window.get();
        if (!window) continue;
        const RECT place = ZuPlaceAnchored(layout.rule, c);
        if (ToRect(window->GetRect()) != place) window->SetSize(ToWx(place));
        if (layout.needsRefresh) refresh.push_back(window);
    }
    Thaw();
    for (wxWindow* window : refresh) {
        window->Refresh();
        window->Update();
    }
}

void CResizableDialog::EnableSaveRestore(const char* section, const char* entry)
{
    m_sSection = section ? section : "";
    m_sEntry = entry ? entry : "";
    m_bEnableSaveRestore = true;
    LoadWindowRect(this, GetPlacementKey(), m_ptMinTrackSize, m_sSection, m_sEntry);
}

void CResizableDialog::SavePlacement()
{
    SaveWindowRect(this, GetPlacementKey(), m_sSection, m_sEntry);
}

void CResizableDialog::EndModal(int retCode)
{
    if (m_bEnableSaveRestore) SavePlacement();
    CDialogEx2::EndModal(retCode);
}

void CResizableDialog::FitToVisibleChildren()
{
    // A dialog attached to another window shows its controls in its host: the host is fitted.
    wxWindow* host = GetAttachedHost(this);
    wxWindow* shown = host ? host : this;
    const RECT r = GetVisibleChildrenRect(shown);
    for (wxWindow* child : shown->GetChildren())
        if (!child->IsTopLevel()) {
            const wxPoint p = child->GetPosition();
            child->Move(p.x - r.left, p.y - r.top);
        }
    shown->SetSize(r.Width(), r.Height());
    // The limit is the dialog's own (a host is laid out by the window it sits in).
    SetMinTrackSize(SIZE{r.Width(), r.Height()});
}

namespace {
std::vector<wxWindow*> GroupMembers(wxWindow* control)
{
    std::vector<wxWindow*> members{control};
    wxWindow* parent = control->GetParent();
    if (!parent) return members;
    const RECT outer = ToRect(control->GetRect());
    for (wxWindow* sibling : parent->GetChildren())
        if (sibling != control && !sibling->IsTopLevel() && outer.Encloses(ToRect(sibling->GetRect())))
            members.push_back(sibling);
    return members;
}

void EnableTree(wxWindow* window, bool enable)
{
    window->Enable(enable);
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel()) EnableTree(child, enable);
}

bool IsVisibleGroupBox(wxWindow* window)
{
    return dynamic_cast<wxStaticBox*>(window) && window->IsShown();
}
} // namespace

void ShowGroup(wxWindow* control, int nCmdShow)
{
    if (!control) return;
    for (wxWindow* w : GroupMembers(control))
        w->Show(nCmdShow != SW_HIDE);
}

void EnableGroup(wxWindow* control, BOOL enable)
{
    if (!control) return;
    for (wxWindow* w : GroupMembers(control))
        EnableTree(w, enable != FALSE);
}

void HideControlAndCollapse(wxWindow* control)
{
    if (!control || !control->GetParent()) return;
    wxWindow* parent = control->GetParent();
    const RECT c = ToRect(control->GetScreenRect());
    ShowGroup(control, SW_HIDE);
    std::vector<wxWindow*> others;
    std::vector<CCollapseSibling> siblings;
    for (wxWindow* child : parent->GetChildren()) {
        if (child == control || child->IsTopLevel()) continue;
        others.push_back(child);
        siblings.push_back(CCollapseSibling{ToRect(child->GetScreenRect()), IsVisibleGroupBox(child)});
    }
    const wxSize client = parent->GetClientSize();
    const int clientBottom = parent->ClientToScreen(wxPoint(0, client.y)).y;
    const CCollapsePlan plan = ZuPlanCollapse(c, siblings, clientBottom);
    const int h = plan.height;
    for (int k : plan.moved) {
        const wxPoint p = others[size_t(k)]->GetPosition();
        others[size_t(k)]->Move(p.x, p.y - h);
    }
    for (int k : plan.shrunk) {
        const wxSize s = others[size_t(k)]->GetSize();
        others[size_t(k)]->SetSize(s.x, s.y - h);
    }
    const wxSize outer = parent->GetSize();
    int height = outer.y - h;
    if (plan.lowestMovedBottom != INT_MIN) {
        const int lowestClient = parent->ScreenToClient(wxPoint(0, plan.lowestMovedBottom)).y;
        height = std::max(height, (outer.y - client.y) + lowestClient - h + 10);
    }
    if (parent->IsTopLevel()) parent->SetMinSize(wxDefaultSize);
    parent->SetSize(outer.x, height);
}

RECT GetVisibleChildrenRect(wxWindow* parent)
{
    RECT r;
    if (!parent) return r;
    for (wxWindow* child : parent->GetChildren())
        if (!child->IsTopLevel() && child->IsShown()) r = ZuUnionRect(r, ToRect(child->GetRect()));
    return r;
}

namespace {
CWindowPlacement ReadPlacement(wxWindow* window)
{
    CWindowPlacement p;
    p.normalPosition = ToRect(window->GetScreenRect());
    if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(window)) {
        if (tlw->IsMaximized())
            p.showCmd = SW_SHOWMAXIMIZED;
        else if (tlw->IsIconized())
            p.showCmd = SW_SHOWMINIMIZED;
    }
    return p;
}
} // namespace

BOOL LoadWindowRect(wxWindow* window, UINT key, SIZE minSize, const CString& section, const CString& entry)
{
    if (!window) return FALSE;
    std::optional<CWindowPlacement> placement;
    if (!section.IsEmpty()) {
        CWinAppEx2* app = ZuGetWinAppEx2();
        if (app) placement = ZuParsePlacementText(app->GetProfileString(section, entry, ""));
    } else
        placement = CPlacementMap::Instance().Find(key);
    if (!placement) return FALSE;
    const SIZE screen{wxSystemSettings::GetMetric(wxSYS_SCREEN_X, window),
                      wxSystemSettings::GetMetric(wxSYS_SCREEN_Y, window)};
    const RECT r = ZuClampPlacementRect(placement->normalPosition, screen, minSize);
    window->SetSize(ToWx(r));
    if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(window)) {
        if (placement->showCmd == SW_SHOWMAXIMIZED)
            tlw->Maximize();
        else if (placement->showCmd == SW_SHOWMINIMIZED)
            tlw->Iconize();
    }
    return TRUE;
}

void SaveWindowRect(wxWindow* window, UINT key, const CString& section, const CString& entry)
{
    if (!window) return;
    const CWindowPlacement placement = ReadPlacement(window);
    if (!section.IsEmpty()) {
        if (CWinAppEx2* app = ZuGetWinAppEx2())
            app->WriteProfileString(section, entry, ZuFormatPlacementText(placement));
        return;
    }
    CPlacementMap::Instance().Store(key, placement);
}

void LayOutChildrenNow(wxWindow* window)
{
    // A tabbed window's pages get the size of its page area.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) {
        const wxSize frame = book->CalcSizeFromPage(wxSize(0, 0));
        const wxSize page(std::max(0, book->GetSize().x - frame.x), std::max(0, book->GetSize().y - frame.y));
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            book->GetPage(i)->SetSize(page);
    }
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        child->SendSizeEvent();
        LayOutChildrenNow(child);
    }
}

void HoldWindowSize(wxWindow* window, int width, int height)
{
    auto held = [window, width, height] {
        const wxSize now = window->GetSize();
        return wxSize(width < 0 ? now.x : width, height < 0 ? now.y : height);
    };
    window->Bind(wxEVT_SIZE, [window, held](wxSizeEvent& e) {
        e.Skip();
        if (window->GetSize() == held()) return;
        window->CallAfter([window, held] {
            if (window->GetSize() != held()) window->SetSize(held());
        });
    });
}

namespace {

// Hands the commands of an attached dialog's controls, which now come up through the host, to
// the dialog first.
class CAttachForwarder : public wxEvtHandler
{
public:
    explicit CAttachForwarder(wxWindow* dialog) : m_dialog(dialog) {}

protected:
    bool TryBefore(wxEvent& event) override
    {
        if (m_dialog && event.IsCommandEvent() && m_dialog->GetEventHandler()->ProcessEventLocally(event)) return true;
        return wxEvtHandler::TryBefore(event);
    }

private:
    wxWeakRef<wxWindow> m_dialog;
};

std::map<wxWindow*, wxWeakRef<wxWindow>>& AttachedHosts()
{
    static std::map<wxWindow*, wxWeakRef<wxWindow>> hosts;
    return hosts;
}

constexpr long kFrameStyles =
    wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxMINIMIZE_BOX | wxBORDER_MASK;

} // namespace

wxWindow* GetAttachedHost(wxWindow* window)
{
    auto it = AttachedHosts().find(window);
    return it == AttachedHosts().end() ? nullptr : it->second.get();
}

void AttachAsChild(wxWindow* window, wxWindow* newParent)
{
    if (!window) return;
    if (!window->IsTopLevel()) {
        // A child window changes its parent and loses or regains its frame.
        if (newParent) {
            window->SetWindowStyleFlag((window->GetWindowStyleFlag() & ~kFrameStyles) | wxBORDER_NONE);
            window->Reparent(newParent);
        } else if (wxWindow* top = wxGetTopLevelParent(window); top && top != window) {
            window->SetWindowStyleFlag((window->GetWindowStyleFlag() & ~wxBORDER_NONE) | wxDEFAULT_DIALOG_STYLE);
            window->Reparent(top);
        }
        return;
    }
    wxWindow* host = GetAttachedHost(window);
    if (newParent) {
        if (host) {
            host->Reparent(newParent);
            return;
        }
        host =
            new wxPanel(newParent, wxID_ANY, wxPoint(0, 0), window->GetClientSize(), wxBORDER_NONE | wxTAB_TRAVERSAL);
        host->SetName(window->GetName());
        const wxWindowList children = window->GetChildren();
        for (wxWindow* child : children)
            if (!child->IsTopLevel()) child->Reparent(host);
        host->PushEventHandler(new CAttachForwarder(window));
        window->Hide();
        AttachedHosts()[window] = host;
        return;
    }
    if (!host) {
        // The host went with the window it sat in, and the controls with it.
        AttachedHosts().erase(window);
        return;
    }
    const wxWindowList children = host->GetChildren();
    for (wxWindow* child : children)
        child->Reparent(window);
    host->PopEventHandler(true);
    host->Destroy();
    AttachedHosts().erase(window);
}
