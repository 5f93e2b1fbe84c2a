// The About box: product name, version, the maker's rights notice and web site, the legal notice
// and the outside works the program uses, each with links. The rich texts are made apart from the
// window so that they can be checked without a display.
#pragma once

#include "app/core/SoftwareCredits.h"
#include "platform/String.h"

#include <wx/dialog.h>

class CRichEditCtrlEx;

constexpr UINT IDD_ABOUTBOX = 100;
constexpr int IDC_ABOUT_PRODUCT = 2416;
constexpr int IDC_ABOUT_VERSION = 1663;
constexpr int IDC_ABOUT_NOTICE = 2231;
constexpr int IDC_ABOUT_WEB = 2233;
constexpr int IDC_ABOUT_LEGAL = 2232;
constexpr int IDC_ABOUT_ICON = 1664;

// The credits block: "Used 3rd party work:\par", then per credit the title and author as links,
// " used under " and the licence as a link when there is one, ", " and the note when there is
// one, ";" or "." after the last, and "\par".
CString ZuAboutCreditsRtf(const CArrayEx<CSoftwareCredit>& credits);
// The web-site control's text: a link to the maker's site (https) showing the domain.
CString ZuAboutWebLinkRtf();
// The legal-notice control's text: the legal notice, two paragraph ends and the credits block.
CString ZuAboutLegalRtf();

class CAboutDlg : public wxDialog
{
public:
    explicit CAboutDlg(wxWindow* parent);
    ~CAboutDlg() override;
    bool OnInitDialog();

    CRichEditCtrlEx* GetVersionCtrl() const { return m_pVersion; }
    CRichEditCtrlEx* GetWebCtrl() const { return m_pWeb; }
    CRichEditCtrlEx* GetLegalCtrl() const { return m_pLegal; }

private:
    wxFont m_titleFont;
    wxFont m_textFont;
    CRichEditCtrlEx* m_pVersion = nullptr;
    CRichEditCtrlEx* m_pWeb = nullptr;
    CRichEditCtrlEx* m_pLegal = nullptr;
};

// Command 57664: the About box, modal.
void ZuShowAboutBox(wxWindow* parent);
