#include "ui/widgets/views/TabViewEx.h"

#include <wx/sizer.h>
#include <wx/utils.h>

std::function<wxWindow*(wxWindow* parent)> CTabViewEx::s_pContentViewClass;

bool CTabViewEx::Create(wxWindow* parent, wxWindowID id)
{
    if (!wxPanel::Create(parent, id)) return false;
    m_tabs = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_MULTILINE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CTabViewEx::OnPageChanged, this);
    m_tabs->Bind(wxEVT_RIGHT_DOWN, &CTabViewEx::OnRightDown, this);
    Bind(wxEVT_SIZE, &CTabViewEx::OnSize, this);
    // The focus goes on to the content view.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (m_pContentView && m_pContentView->IsShown()) m_pContentView->SetFocus();
    });
    if (s_pContentViewClass) m_pContentView = s_pContentViewClass(this);
    if (m_pContentView) m_pContentView->Hide();
    return true;
}

bool CTabViewEx::Destroy()
{
    m_pContentView = nullptr;
    return wxPanel::Destroy();
}

int CTabViewEx::InsertTab(int index, const wxString& text)
{
    auto* page = new wxPanel(m_tabs);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    const int at = std::clamp(index, 0, int(m_tabs->GetPageCount()));
    m_tabs->InsertPage(size_t(at), page, text, m_tabs->GetPageCount() == 0);
    if (m_tabs->GetSelection() == at) ShowContentIn(at);
    return at;
}

void CTabViewEx::SetTabText(int index, const wxString& text)
{
    if (index < 0 || size_t(index) >= m_tabs->GetPageCount()) return;
    // The toolkit reads the text of a new tab as a label, but shows a changed one as it is.
    m_tabs->SetPageText(size_t(index), wxStripMenuCodes(text, wxStrip_Mnemonics));
}

wxString CTabViewEx::GetTabText(int index) const
{
    if (index < 0 || size_t(index) >= m_tabs->GetPageCount()) return wxString();
    return m_tabs->GetPageText(size_t(index));
}

void CTabViewEx::DeleteTab(int index)
{
    if (index < 0 || size_t(index) >= m_tabs->GetPageCount()) return;
    // The content view never goes with a page.
    if (m_pContentView && m_pContentView->GetParent() == m_tabs->GetPage(size_t(index))) {
        m_pContentView->Hide();
        m_pContentView->Reparent(this);
    }
    m_tabs->DeletePage(size_t(index));
    if (m_tabs->GetSelection() != wxNOT_FOUND) ShowContentIn(m_tabs->GetSelection());
}

int CTabViewEx::GetTabCount() const
{
    return int(m_tabs->GetPageCount());
}

int CTabViewEx::GetCurSel() const
{
    return m_tabs->GetSelection();
}

void CTabViewEx::SetCurSel(int index)
{
    m_tabs->SetSelection(size_t(index));
}

void CTabViewEx::ShowContentIn(int index)
{
    if (!m_pContentView || index < 0 || size_t(index) >= m_tabs->GetPageCount()) return;
    wxWindow* page = m_tabs->GetPage(size_t(index));
    if (m_pContentView->GetParent() != page) {
        if (wxSizer* old = m_pContentView->GetContainingSizer()) old->Detach(m_pContentView);
        m_pContentView->Reparent(page);
        page->GetSizer()->Add(m_pContentView, 1, wxEXPAND);
    }
    m_pContentView->Show();
    page->Layout();
    m_pContentView->Refresh();
}

void CTabViewEx::OnSize(wxSizeEvent& event)
{
    // While Ctrl is held the content stays where it is.
    if (wxGetKeyState(WXK_CONTROL)) return;
    event.Skip();
}

void CTabViewEx::OnPageChanged(wxBookCtrlEvent& event)
{
    ShowContentIn(event.GetSelection());
    OnTabChanged(event.GetSelection());
    event.Skip();
}

void CTabViewEx::OnRightDown(wxMouseEvent& event)
{
    // Selects the tab under the point without telling the parent, and repaints at once.
    const int hit = m_tabs->HitTest(event.GetPosition());
    if (hit != wxNOT_FOUND && hit != m_tabs->GetSelection()) {
        m_tabs->ChangeSelection(size_t(hit));
        ShowContentIn(hit);
        if (m_pContentView) m_pContentView->Update();
    }
}
