#include "ui/widgets/views/MultiPaged.h"

#include <wx/sizer.h>

bool CMultiPaged::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                         long style)
{
    if (!wxFrame::Create(parent, id, title, pos, size, style)) return false;
    m_tab = new wxNotebook(this, kTabId, wxDefaultPosition, wxDefaultSize, wxNB_FIXEDWIDTH);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tab, 1, wxEXPAND);
    SetSizer(sizer);
    std::vector<wxWindow*> pages;
    pages.swap(m_pages);
    for (wxWindow* page : pages)
        AddPage(page);
    m_tab->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CMultiPaged::OnPageChanged, this);
    return true;
}

int CMultiPaged::AddPage(wxWindow* page)
{
    if (!page) return -1;
    page->Reparent(m_tab);
    m_pages.push_back(page);
    m_tab->AddPage(page, page->GetLabel(), m_pages.size() == 1);
    if (m_pages.size() == 1) {
        m_nActive = 0;
        Layout();
    }
    return int(m_pages.size()) - 1;
}

bool CMultiPaged::ShowPage(int index)
{
    if (index < 0 || size_t(index) >= m_pages.size()) return false;
    m_nActive = index;
    if (m_tab->GetSelection() != index) m_tab->ChangeSelection(size_t(index));
    wxWindow* page = m_pages[size_t(index)];
    page->Update();
    return OnPageShown(page);
}

void CMultiPaged::SelectPage(wxWindow* page)
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page) {
            ShowPage(int(i));
            return;
        }
}

wxWindow* CMultiPaged::GetActivePage() const
{
    const int sel = m_nActive;
    if (sel == wxNOT_FOUND || size_t(sel) >= m_pages.size()) return nullptr;
    return m_pages[size_t(sel)];
}

void CMultiPaged::OnPageChanged(wxBookCtrlEvent& event)
{
    if (event.GetSelection() != wxNOT_FOUND) ShowPage(event.GetSelection());
    event.Skip();
}
