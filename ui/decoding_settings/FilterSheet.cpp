#include "ui/decoding_settings/FilterSheet.h"

#include <wx/utils.h>

#ifndef MARLOWIN_HELP_DIR
#define MARLOWIN_HELP_DIR "docs/help"
#endif

namespace {

ZuHelpOpener& HelpOpener()
{
    static ZuHelpOpener opener;
    return opener;
}

void OpenHelpPage(unsigned context)
{
    if (HelpOpener()) {
        HelpOpener()(context);
        return;
    }
    wxLaunchDefaultBrowser(wxString::Format("file://%s/decoding-settings.html#context-%x", MARLOWIN_HELP_DIR, context));
}

} // namespace

void ZuSetFilterSheetHelpOpener(ZuHelpOpener opener)
{
    HelpOpener() = std::move(opener);
}

CFilterSheet::CFilterSheet(const CString& caption, CDecodingSettings& settings, wxWindow* parent,
                           CDecodingSettingsPage* firstPage)
    : CPropertySheetEx2(caption, parent, 0)
{
    if (firstPage) {
        m_callerPages.emplace_back(firstPage, firstPage->GetParent());
        firstPage->Reparent(GetBookCtrl());
        AddSheetPage(firstPage);
    }
    m_nPagesBefore = int(GetBookCtrl()->GetPageCount());
    m_pPortMap = new CDecodingIPPortMap(GetBookCtrl());
    m_pPortMap->m_pPortMaps = &settings.m_IPPortMaps;
    AddSheetPage(m_pPortMap);
    m_nPagesAfter = int(GetBookCtrl()->GetPageCount());
    // The first page is the active one until the user picks another.
    GetBookCtrl()->ChangeSelection(0);
    m_nActivePage = 0;

    // The sheet grows until its book holds the largest page.
    wxSize need(0, 0);
    for (size_t i = 0; i < GetBookCtrl()->GetPageCount(); ++i)
        need.IncTo(GetBookCtrl()->GetPage(i)->GetMinSize());
    const wxSize book = GetBookCtrl()->GetSize();
    const wxSize needBook = GetBookCtrl()->CalcSizeFromPage(need);
    const wxSize grow(std::max(0, needBook.x - book.x), std::max(0, needBook.y - book.y));
    if (grow != wxSize(0, 0)) {
        for (wxWindow* child : GetChildren()) {
            if (child->IsTopLevel()) continue;
            const wxRect r = child->GetRect();
            if (dynamic_cast<wxButton*>(child))
                child->Move(r.x + grow.x, r.y + grow.y);
            else
                child->SetSize(r.x, r.y, r.width + grow.x, r.height + grow.y);
        }
        SetClientSize(GetClientSize() + grow);
    }
    Centre();
    GetBookCtrl()->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CFilterSheet::OnPageChanged, this);
    Bind(wxEVT_CHAR_HOOK, &CFilterSheet::OnCharHook, this);
    Bind(wxEVT_BUTTON, &CFilterSheet::OnOk, this, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, wxID_HELP);
}

CFilterSheet::~CFilterSheet()
{
    // The caller's pages go back to their parents; the book deletes the sheet's own pages.
    for (auto& [page, parent] : m_callerPages) {
        for (size_t i = 0; i < GetBookCtrl()->GetPageCount(); ++i)
            if (GetBookCtrl()->GetPage(i) == page) {
                GetBookCtrl()->RemovePage(i);
                break;
            }
        page->Hide();
        if (parent) page->Reparent(parent);
    }
}

void CFilterSheet::AddSheetPage(CDecodingSettingsPage* page)
{
    AddPage(page, 0, nullptr);
    // The book switches only to pages that are shown; a caller's page moved into it comes hidden.
    page->Show();
}

void CFilterSheet::InitPages()
{
    if (m_bPagesInitialised) return;
    m_bPagesInitialised = true;
    InitSheet();
    Layout();
    for (size_t i = 0; i < GetBookCtrl()->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CDecodingSettingsPage*>(GetBookCtrl()->GetPage(i))) {
            page->SetSize(GetBookCtrl()->GetPage(0)->GetSize());
            page->Layout();
            page->OnInitPage();
        }
    if (CDecodingSettingsPage* active = GetActivePage()) active->OnSetActive();
    // The book takes a page only once it shows: the active page is selected again then.
    CallAfter([this] {
        if (m_nActivePage >= 0 && GetBookCtrl()->GetSelection() != m_nActivePage)
            GetBookCtrl()->ChangeSelection(size_t(m_nActivePage));
    });
}

int CFilterSheet::DoModal()
{
    InitPages();
    return CPropertySheetEx2::DoModal();
}

void CFilterSheet::RefreshActivePage()
{
    if (CDecodingSettingsPage* page = GetActivePage()) page->OnSetActive();
}

CDecodingSettingsPage* CFilterSheet::GetActivePage() const
{
    if (m_nActivePage < 0 || size_t(m_nActivePage) >= GetBookCtrl()->GetPageCount()) return nullptr;
    return dynamic_cast<CDecodingSettingsPage*>(GetBookCtrl()->GetPage(size_t(m_nActivePage)));
}

void CFilterSheet::OnHelp()
{
    (void)GetActivePage();
    OpenHelpPage(kZuFilterSheetHelpContext);
}

void CFilterSheet::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetSelection() >= 0) m_nActivePage = event.GetSelection();
    if (m_bPagesInitialised) RefreshActivePage();
}

void CFilterSheet::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
        OnHelp();
        return;
    }
    event.Skip();
}

void CFilterSheet::OnOk(wxCommandEvent& event)
{
    // An edit still open is ended first, so that its text reaches the set before the sheet
    // closes.
    if (m_pPortMap) m_pPortMap->GetGrid().EndEditNow();
    event.Skip();
}
