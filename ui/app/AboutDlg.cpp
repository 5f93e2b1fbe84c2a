#include "ui/app/AboutDlg.h"

#include "app/core/ProductInfo.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/RichEditCtrlEx.h"
#include "ui/widgets/model/RichTextSubset.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

CString ZuAboutCreditsRtf(const CArrayEx<CSoftwareCredit>& credits)
{
    CString rtf = "Used 3rd party work:\\par";
    for (int64_t i = 0; i < credits.GetSize(); ++i) {
        const CSoftwareCredit& c = credits[i];
        rtf += "\n";
        rtf += ZuRtfHyperlink(c.titleLink, c.title);
        rtf += " by ";
        rtf += ZuRtfHyperlink(c.authorLink, c.author);
        if (!c.licence.IsEmpty()) {
            rtf += " used under ";
            rtf += ZuRtfHyperlink(c.licenceLink, c.licence);
        }
        if (!c.note.IsEmpty()) rtf += ", " + c.note;
        rtf += i + 1 < credits.GetSize() ? ";" : ".";
        rtf += "\\par";
    }
    return rtf;
}

CString ZuAboutWebLinkRtf()
{
    const CString& domain = ZuGetCompanyInfo().webDomainDisplay;
    // The maker's site is reached over https.
    return "{\\rtf1\n" + ZuRtfHyperlink("https://" + domain, domain) + "\n}";
}

CString ZuAboutLegalRtf()
{
    return "{\\rtf1\n" + ZuGetCompanyInfo().legalNotice + " \\par \\par " + ZuAboutCreditsRtf(ZuGetSoftwareCredits()) +
           "\n}";
}

namespace {

// Icon 512: a 256 x 48 banner with the product's name.
wxBitmap ProductBanner()
{
    wxBitmap bmp(256, 48);
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(32, 64, 112)));
    dc.Clear();
    dc.SetBrush(wxBrush(wxColour(240, 176, 48)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawCircle(24, 24, 14);
    wxFont font(wxFontInfo(20).Bold().FaceName("Arial"));
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(ZuWx(ZuGetProductInfo().productName), 50, 8);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

CRichEditCtrlEx* MakeRich(wxWindow* parent, int id, long style, bool singleLine, const wxSize& size)
{
    auto* ctrl = new CRichEditCtrlEx();
    ctrl->Create(style | wxTE_READONLY | wxBORDER_NONE, wxRect(wxPoint(0, 0), size), parent, id, singleLine);
    ctrl->EnableLinks(true);
    ctrl->SetBackgroundColour(parent->GetBackgroundColour());
    return ctrl;
}

} // namespace

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, IDD_ABOUTBOX, "About", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    auto* product = new wxStaticText(this, IDC_ABOUT_PRODUCT, wxEmptyString);
    auto* notice =
        new wxStaticText(this, IDC_ABOUT_NOTICE, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    // The fonts from the dialog's text font: the title twice its height, weight 600, the text
    // 1.2 times its height, both Arial.
    const wxFont base = GetFont();
    const int height = base.GetPixelSize().GetHeight() > 0 ? base.GetPixelSize().GetHeight() : 13;
    m_titleFont = wxFont(wxFontInfo(wxSize(0, height * 2)).FaceName("Arial").Weight(600));
    m_textFont = wxFont(wxFontInfo(wxSize(0, height * 12 / 10)).FaceName("Arial"));
    product->SetFont(m_titleFont);
    notice->SetFont(m_textFont);

    m_pWeb = MakeRich(this, IDC_ABOUT_WEB, wxTE_RIGHT, true, wxSize(220, height * 2));
    m_pLegal = MakeRich(this, IDC_ABOUT_LEGAL, 0, false, wxSize(560, 300));
    m_pVersion = MakeRich(this, IDC_ABOUT_VERSION, wxTE_RIGHT, true, wxSize(220, height * 2));
    SetDefaultFont(*m_pWeb, m_textFont);
    SetDefaultFont(*m_pVersion, m_textFont);

    product->SetLabel(ZuWx(ZuGetProductInfo().productName));
    m_pVersion->SetRichText("Version " + ZuGetVersionInfo().GetText());
    notice->SetLabel(ZuWx(ZuGetCompanyInfo().noticePrefix));
    m_pWeb->SetRichText(ZuAboutWebLinkRtf());
    m_pLegal->SetRichText(ZuAboutLegalRtf());
    auto* icon = new wxStaticBitmap(this, IDC_ABOUT_ICON, ProductBanner());

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(m_pVersion, 0, wxEXPAND | wxBOTTOM, 2);
    right->Add(notice, 0, wxALIGN_RIGHT | wxBOTTOM, 2);
    right->Add(m_pWeb, 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(icon, 0, wxBOTTOM, 6);
    left->Add(product, 0);
    top->Add(left, 1, wxEXPAND | wxRIGHT, 12);
    top->Add(right, 0, wxALIGN_BOTTOM);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 0, wxEXPAND | wxALL, 10);
    all->Add(m_pLegal, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* close = new wxButton(this, wxID_OK, "Close");
    close->SetDefault();
    all->Add(close, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(all);
    SetEscapeId(wxID_OK);
    return true;
}

void ZuShowAboutBox(wxWindow* parent)
{
    CAboutDlg dlg(parent);
    dlg.CentreOnParent();
    dlg.ShowModal();
}
