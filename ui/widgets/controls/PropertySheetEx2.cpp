#include "ui/widgets/controls/PropertySheetEx2.h"

#include "ui/widgets/dialogs/ResizableDialog.h"

int CPropertySheetEx2::s_bResizable = 0;

namespace {
constexpr int kMargin = 7;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 6;
} // namespace

CPropertySheetEx2::CPropertySheetEx2(const CString& caption, wxWindow* parent, int initialPage)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption.GetString()), wxDefaultPosition, wxSize(420, 360),
               wxDEFAULT_DIALOG_STYLE | (s_bResizable ? wxRESIZE_BORDER : 0)),
      m_nInitialPage(initialPage)
{
    SetClientSize(420, 360);
    const wxSize client = GetClientSize();
    m_pBook = new wxNotebook(this, wxID_ANY, wxPoint(kMargin, kMargin),
                             wxSize(client.x - 2 * kMargin, client.y - 3 * kMargin - kButtonHeight));
    const int y = client.y - kMargin - kButtonHeight;
    m_pCancel = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(client.x - kMargin - kButtonWidth, y),
                             wxSize(kButtonWidth, kButtonHeight));
    m_pOk = new wxButton(this, wxID_OK, "OK", wxPoint(client.x - kMargin - 2 * kButtonWidth - kButtonGap, y),
                         wxSize(kButtonWidth, kButtonHeight));
    m_pOk->SetDefault();
    Bind(wxEVT_SIZE, &CPropertySheetEx2::OnSize, this);
    Bind(wxEVT_BUTTON, &CPropertySheetEx2::OnButton, this);
}

void CPropertySheetEx2::AddPage(wxWindow* page, UINT iconId, const char* title)
{
    const wxString label = title ? wxString::FromUTF8(title) : page->GetLabel();
    m_icons.push_back(iconId);
    int image = -1;
    if (iconId) {
        if (m_ilPages.GetImageCount() == 0 && m_sizeIcon.cx == 0) {
            m_ilPages.Create(16, 16);
            m_sizeIcon = SIZE{16, 16};
            m_pBook->SetImageList(&m_ilPages);
        }
        image = m_ilPages.AddIconResource(iconId);
    }
    m_pBook->AddPage(page, label, false, image);
}

void CPropertySheetEx2::InitSheet()
{
    if (m_bInitDone) return;
    m_bInitDone = true;
    // The client size as this set-up leaves it (the toolkit reports a new size later).
    wxSize client = GetClientSize();
    if (m_nInitialPage >= 0 && size_t(m_nInitialPage) < m_pBook->GetPageCount())
        m_pBook->SetSelection(size_t(m_nInitialPage));
    if (m_bFitToPages && m_pBook->GetPageCount() > 0) {
        // The size the pages need: their visible controls with right and bottom margins equal to
        // the left and top ones.
        int needW = 0, needH = 0;
        bool any = false;
        for (size_t i = 0; i < m_pBook->GetPageCount(); ++i) {
            const RECT r = GetVisibleChildrenRect(m_pBook->GetPage(i));
            if (r.right <= r.left || r.bottom <= r.top) continue;
            any = true;
            needW = std::max(needW, r.right + r.left);
            needH = std::max(needH, r.bottom + r.top);
        }
        wxRect display(m_pBook->GetPage(0)->GetPosition(), m_pBook->GetPage(0)->GetSize());
        if (m_pBook->GetPageCount() == 1) {
            // One page shows without tabs: it moves out of the book onto the book's place.
            wxWindow* page = m_pBook->GetPage(0);
            m_pBook->RemovePage(0);
            page->Reparent(this);
            display = wxRect(m_pBook->GetPosition().x, m_pBook->GetPosition().y + 5, m_pBook->GetSize().x,
                             m_pBook->GetSize().y - 5);
            page->SetSize(display);
            page->Show();
            m_pBook->Hide();
        }
        const int surplusW = any ? display.width - needW : display.width;
        const int surplusH = any ? display.height - needH : display.height;
        if (surplusW != 0 || surplusH != 0) {
            // The book (or the lone page) and the buttons follow the sheet's new right and bottom
            // edges.
            for (wxWindow* child : GetChildren()) {
                if (child->IsTopLevel()) continue;
                const wxRect r = child->GetRect();
                if (dynamic_cast<wxButton*>(child))
                    child->Move(r.x - surplusW, r.y - surplusH);
                else
                    child->SetSize(r.x, r.y, r.width - surplusW, r.height - surplusH);
            }
            const wxSize size = GetSize();
            SetSize(size.x - surplusW, size.y - surplusH);
            client -= wxSize(surplusW, surplusH);
            m_lastClient = client;
            m_sizeMinTrack = GetSize();
            SetMinSize(m_sizeMinTrack);
            Centre();
        }
    }
    if (!m_strExtraButton.IsEmpty()) {
        wxButton* model = m_pOk->IsShown() ? m_pOk : m_pCancel;
        const wxRect m = model->GetRect();
        const int left = client.x - (m.x + m.width);
        m_pExtraButton = new wxButton(this, kExtraButtonId, wxString::FromUTF8(m_strExtraButton.GetString()),
                                      wxPoint(left, m.y), wxSize(int(m.width * m_dExtraButtonWidthFactor), m.height));
        m_pExtraButton->SetFont(GetFont());
    }
    if (m_bOkOnly) {
        m_pOk->SetPosition(m_pCancel->GetPosition());
        m_pCancel->Hide();
        SetEscapeId(wxID_OK);
    }
}

int CPropertySheetEx2::DoModal()
{
    InitSheet();
    return ShowModal();
}

void CPropertySheetEx2::OnButton(wxCommandEvent& event)
{
    if (event.GetId() == kExtraButtonId) {
        OnExtraButton();
        return;
    }
    if (event.GetId() == wxID_OK || event.GetId() == wxID_CANCEL) m_nLastActivePage = m_pBook->GetSelection();
    event.Skip();
}

void CPropertySheetEx2::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (!m_pBook) return;
    const wxSize client = GetClientSize();
    if (m_lastClient == wxSize(0, 0)) {
        m_lastClient = client;
        if (m_sizeMinTrack == wxSize(0, 0)) m_sizeMinTrack = GetSize();
        return;
    }
    const int dx = client.x - m_lastClient.x, dy = client.y - m_lastClient.y;
    m_lastClient = client;
    if (dx == 0 && dy == 0) return;
    Freeze();
    for (wxWindow* child : GetChildren()) {
        if (child->IsTopLevel()) continue;
        const wxRect r = child->GetRect();
        if (dynamic_cast<wxButton*>(child))
            child->Move(r.x + dx, r.y + dy);
        else
            child->SetSize(r.x, r.y, r.width + dx, r.height + dy);
    }
    Thaw();
}
