#include "ui/widgets/controls/SmallDialogs.h"

#include "foundation/text/StringHelpers.h"
#include "platform/Registry.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/images/ImageListEx.h"
#include "ui/widgets/model/IconRegistry.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

namespace {
constexpr int IDC_INPUT_EDIT = 1511;
constexpr int IDC_INPUT_SPIN = 2400;
constexpr int IDC_HINT = 1000;
constexpr int IDC_DSA_ICON = 1683;
constexpr int IDC_TEXT = 1079;
constexpr int IDC_DONT_SHOW = 1063;
constexpr int IDC_BUTTON_GROUP = 1081;
constexpr int IDM_COPY = 57634;

wxString W(const CString& s)
{
    return wxString::FromUTF8(s.GetString());
}

void RegisterTemplates()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(
        IDD_INPUT_BOX, CDialogTemplate{"Caption", wxSize(320, 112), true, [](wxWindow* d) {
                                           new wxTextCtrl(d, IDC_INPUT_EDIT, "", wxPoint(10, 10), wxSize(284, 28));
                                           auto* spin = new wxSpinButton(d, IDC_INPUT_SPIN, wxPoint(294, 10),
                                                                         wxSize(16, 28), wxSP_VERTICAL);
                                           spin->Hide();
                                           new wxStaticText(d, IDC_HINT, "", wxPoint(10, 44), wxSize(300, 26));
                                           new wxButton(d, IDOK, "OK", wxPoint(140, 76), wxSize(80, 28));
                                           new wxButton(d, IDCANCEL, "Cancel", wxPoint(230, 76), wxSize(80, 28));
                                       }});
    CDialogEx2::RegisterTemplate(
        IDD_DONT_SHOW_AGAIN,
        CDialogTemplate{"Attention", wxSize(380, 170), true, [](wxWindow* d) {
                            new wxStaticBitmap(d, IDC_DSA_ICON,
                                               wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX),
                                               wxPoint(10, 10), wxSize(32, 32));
                            new wxStaticText(d, IDC_TEXT, "", wxPoint(52, 10), wxSize(318, 104));
                            new wxCheckBox(d, IDC_DONT_SHOW, "Don't show this anymore", wxPoint(10, 136));
                            new wxButton(d, IDOK, "OK", wxPoint(200, 132), wxSize(80, 28));
                            new wxButton(d, IDCANCEL, "Cancel", wxPoint(290, 132), wxSize(80, 28));
                            (new wxButton(d, IDYES, "&Yes", wxPoint(200, 132), wxSize(80, 28)))->Hide();
                            (new wxButton(d, IDNO, "&No", wxPoint(290, 132), wxSize(80, 28)))->Hide();
                        }});
    CDialogEx2::RegisterTemplate(
        IDD_RICH_INFO,
        CDialogTemplate{"Warning", wxSize(420, 280), true, [](wxWindow* d) {
                            new wxStaticBox(d, IDC_TEXT, "", wxPoint(10, 10), wxSize(400, 214));
                            (new wxStaticBox(d, IDC_BUTTON_GROUP, "", wxPoint(10, 230), wxSize(400, 44)))->Hide();
                            new wxButton(d, IDOK, "OK", wxPoint(230, 238), wxSize(80, 28));
                            new wxButton(d, IDCANCEL, "Cancel", wxPoint(320, 238), wxSize(80, 28));
                        }});
}

// ---- The profile of the list ----

CString& Section()
{
    static CString section = "General";
    return section;
}

CString ReadList()
{
    if (CWinAppEx2* app = ZuGetWinAppEx2()) return app->GetProfileString(Section(), "DontShowAgain", "");
    CString key = "Software/Tessvar/Marlowin/" + Section();
    key.Replace("\\", "/");
    DWORD type = 0;
    std::vector<unsigned char> data;
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, key, "DontShowAgain", type, data) ||
        (type != ZU_REG_SZ && type != ZU_REG_EXPAND_SZ))
        return CString();
    return CString(std::string(data.begin(), data.end()).c_str());
}

void WriteList(const CString& list)
{
    if (CWinAppEx2* app = ZuGetWinAppEx2()) {
        app->WriteProfileString(Section(), "DontShowAgain", list);
        return;
    }
    CString key = "Software/Tessvar/Marlowin/" + Section();
    key.Replace("\\", "/");
    const std::string bytes(list.GetString());
    ZuRegSetValue(ZuRegRoot::CurrentUser, key, "DontShowAgain", ZU_REG_SZ,
                  std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

wxSize ScreenSize(wxWindow* w)
{
    const int index = wxDisplay::GetFromWindow(w);
    return wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetGeometry().GetSize();
}
} // namespace

// ---- Input box ----

CInputBox::CInputBox(wxWindow* parent) : CResizableDialog(IDD_INPUT_BOX, parent)
{
    RegisterTemplates();
}

BOOL CInputBox::OnInitDialog()
{
    ShowSizeGrip(false);
    CResizableDialog::OnInitDialog();
    m_pEdit = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_INPUT_EDIT));
    if (m_bMultiLine && m_pEdit) {
        const wxRect rect = m_pEdit->GetRect();
        m_pEdit->Destroy();
        m_pEdit = new wxTextCtrl(this, IDC_INPUT_EDIT, "", rect.GetPosition(), rect.GetSize(),
                                 wxTE_MULTILINE | wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
        m_pEdit->MoveAfterInTabOrder(FindWindow(IDC_INPUT_SPIN));
        AddAnchor(m_pEdit, AnchorTopLeft, AnchorBottomRight);
        AddAnchor(IDC_HINT, AnchorBottomLeft, AnchorBottomRight);
        AddAnchor(IDOK, AnchorBottomRight);
        AddAnchor(IDCANCEL, AnchorBottomRight);
        const wxRect outer = GetRect();
        SetSize(outer.x - 150, outer.y - 100, outer.width + 300, outer.height + 200);
        ArrangeLayout();
        Centre();
    } else {
        // Neither resizable nor with a gripper.
        SetWindowStyleFlag(GetWindowStyleFlag() & ~wxRESIZE_BORDER);
        SetMinSize(GetSize());
        HoldWindowSize(this, GetSize().x, GetSize().y);
    }
    if (m_bIntegerMode) {
        if (auto* spin = dynamic_cast<wxSpinButton*>(FindWindow(IDC_INPUT_SPIN))) {
            spin->Show();
            if (m_nMin < m_nMax)
                spin->SetRange(m_nMin, m_nMax);
            else
                spin->SetRange(INT_MIN / 2, INT_MAX / 2);
            spin->SetValue(m_nValue);
            spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
                if (m_pEdit) m_pEdit->ChangeValue(wxString::Format("%d", e.GetPosition()));
            });
        }
        m_strText.Format("%d", m_nValue);
    }
    if (m_pEdit) m_pEdit->ChangeValue(W(m_strText));
    if (!m_strHint.IsEmpty()) {
        m_pHint = new CRichEditCtrlEx;
        RemoveAnchor(FindWindow(IDC_HINT));
        if (ReplaceWithRichEdit(*m_pHint, FindWindow(IDC_HINT))) {
            SetInfoStyle(*m_pHint);
            m_pHint->SetRichText(m_strHint);
            if (m_bMultiLine) AddAnchor(m_pHint, AnchorBottomLeft, AnchorBottomRight);
        }
    } else if (wxWindow* hint = FindWindow(IDC_HINT)) {
        hint->Hide();
    }
    SetTitle(W(m_strTitle));
    if (m_icon.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(m_icon);
        SetIcon(icon);
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    // Enter in the one-line text is OK.
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(IDOK))) ok->SetDefault();
    if (m_pEdit) {
        m_pEdit->SetFocus();
        m_pEdit->SelectAll();
    }
    return TRUE;
}

void CInputBox::OnOK()
{
    if (m_pEdit) m_strText = CString(m_pEdit->GetValue().utf8_str().data());
    m_strLastError.Empty();
    if (m_bIntegerMode) {
        const CString message = ZuCheckIntegerInput(m_strText, m_nMin, m_nMax, m_nValue);
        if (m_pEdit) m_pEdit->ChangeValue(W(m_strText));
        if (!message.IsEmpty()) {
            m_strLastError = message;
            AppMessageBox(this, nullptr, message, MB_OK | MB_ICONERROR, 0);
            return;
        }
    }
    EndModal(IDOK);
}

BOOL InputBox(const CString& title, CString& text, BOOL multiLine, const CString& hint, const wxBitmap& icon)
{
    CInputBox box(ZuModalOwner(nullptr));
    box.m_strTitle = title;
    box.m_strText = text;
    box.m_bMultiLine = multiLine;
    box.m_strHint = hint;
    box.m_icon = icon;
    if (box.DoModal() != IDOK) return FALSE;
    text = box.m_strText;
    return TRUE;
}

// ---- Don't show again ----

void SetDontShowAgainSection(const CString& section)
{
    Section() = section;
}

CString GetDontShowAgainSection()
{
    return Section();
}

BOOL ShouldShowMessage(int id)
{
    return ZuDontShowAgainContains(ReadList().GetString(), id) ? FALSE : TRUE;
}

void RememberDontShowAgain(int id)
{
    WriteList(ZuDontShowAgainAppend(ReadList().GetString(), id));
}

CDontShowAgainDlg::CDontShowAgainDlg(int id, UINT type, wxWindow* parent, const CString& text, BOOL large)
    : CResizableDialog(IDD_DONT_SHOW_AGAIN, parent), m_nId(id), m_strText(text), m_nType(type), m_bLarge(large)
{
    RegisterTemplates();
}

BOOL CDontShowAgainDlg::OnInitDialog()
{
    AddAnchor(IDC_DSA_ICON, AnchorTopLeft);
    AddAnchor(IDC_TEXT, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(IDC_DONT_SHOW, AnchorBottomLeft);
    for (int id : {IDOK, IDCANCEL, IDYES, IDNO})
        AddAnchor(id, AnchorBottomRight);
    CResizableDialog::OnInitDialog();
    if (m_bLarge) {
        EnableSaveRestore(nullptr, nullptr);
        const wxSize screen = ScreenSize(this);
        const wxSize size = GetSize();
        if (size.x < screen.x / 2 || size.y < screen.y / 2) SetSize(screen.x / 2, screen.y / 2);
        ArrangeLayout();
        Centre();
    } else {
        SetWindowStyleFlag(GetWindowStyleFlag() & ~wxRESIZE_BORDER);
        SetMinSize(GetSize());
        HoldWindowSize(this, GetSize().x, GetSize().y);
    }
    wxWindow* ok = FindWindow(IDOK);
    wxWindow* cancel = FindWindow(IDCANCEL);
    switch (ZuDontShowAgainButtons(m_nType)) {
    case CDontShowAgainButtons::OkOnly:
        cancel->Hide();
        ok->SetPosition(cancel->GetPosition());
        RemoveAnchor(ok);
        AddAnchor(ok, AnchorBottomRight);
        break;
    case CDontShowAgainButtons::YesNo:
        ok->Hide();
        cancel->Hide();
        FindWindow(IDYES)->Show();
        FindWindow(IDNO)->Show();
        SetEscapeId(wxID_NONE);
        break;
    case CDontShowAgainButtons::OkCancel: break;
    }
    wxBell();
    if (auto* icon = dynamic_cast<wxStaticBitmap*>(FindWindow(IDC_DSA_ICON)))
        icon->SetBitmap(wxArtProvider::GetBitmap(
            (m_nType & MB_ICONMASK) == MB_ICONINFORMATION ? wxART_INFORMATION : wxART_WARNING, wxART_MESSAGE_BOX));
    m_pText = new CRichEditCtrlEx;
    wxWindow* placeholder = FindWindow(IDC_TEXT);
    RemoveAnchor(placeholder);
    if (ReplaceWithRichEdit(*m_pText, placeholder)) {
        SetInfoStyle(*m_pText);
        m_pText->SetRichText(m_strText.IsEmpty() ? ZuLoadString(UINT(m_nId)) : m_strText);
        AddAnchor(m_pText, AnchorTopLeft, AnchorBottomRight);
    }
    SetTitle("Attention");
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDYES);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnNo(); }, IDNO);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDCANCEL);
    FindWindow(ZuDontShowAgainButtons(m_nType) == CDontShowAgainButtons::YesNo ? IDYES : IDOK)->SetFocus();
    return TRUE;
}

void CDontShowAgainDlg::OnOK()
{
    if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(IDC_DONT_SHOW))) m_bDontShow = check->GetValue();
    if (m_bDontShow) RememberDontShowAgain(m_nId);
    const int code = (m_nType & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    if (IsModal())
        EndModal(code);
    else
        Destroy();
}

void CDontShowAgainDlg::OnNo()
{
    if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(IDC_DONT_SHOW))) m_bDontShow = check->GetValue();
    if (m_bDontShow) RememberDontShowAgain(m_nId);
    EndModal(IDNO);
}

void CDontShowAgainDlg::OnCancel()
{
    EndModal(IDCANCEL);
}

int DontShowAgainBox(int id, UINT type, int defaultAnswer, wxWindow* parent, const CString& text, BOOL large)
{
    if (!ShouldShowMessage(id)) return defaultAnswer;
    CDontShowAgainDlg dlg(id, type, parent, text, large);
    return dlg.DoModal();
}

// ---- Rich information ----

CRichInfoDialog::CRichInfoDialog(const CString& text, const CString& title, const wxBitmap& icon, wxSize size,
                                 const std::optional<wxFont>& format, BOOL withButtons, BOOL hyperlinks,
                                 wxWindow* parent)
    : CResizableDialog(IDD_RICH_INFO, parent), m_strText(text), m_strTitle(title), m_icon(icon), m_size(size),
      m_format(format), m_bWithButtons(withButtons), m_bHyperlinks(hyperlinks)
{
    RegisterTemplates();
}

BOOL CRichInfoDialog::OnInitDialog()
{
    if (m_bWithButtons) {
        AddAnchor(IDOK, AnchorBottomRight);
        AddAnchor(IDCANCEL, AnchorBottomRight);
    } else {
        ShowGroup(FindWindow(IDC_BUTTON_GROUP), SW_HIDE);
        HideControlAndCollapse(FindWindow(IDC_BUTTON_GROUP));
    }
    CResizableDialog::OnInitDialog();
    if (m_icon.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(m_icon);
        SetIcon(icon);
    }
    SetTitle(W(m_strTitle));
    m_pText = new CRichEditCtrlEx;
    wxWindow* placeholder = FindWindow(IDC_TEXT);
    RemoveAnchor(placeholder);
    if (ReplaceWithRichEdit(*m_pText, placeholder)) {
        AddAnchor(m_pText, AnchorTopLeft, AnchorBottomRight);
        if (m_format) SetDefaultFont(*m_pText, *m_format);
        EnableHyperlinks(*m_pText, m_bHyperlinks, m_bHyperlinks);
        m_pText->SetRichText(m_strText);
        m_pText->Bind(wxEVT_CONTEXT_MENU, &CRichInfoDialog::OnContextMenu, this);
        m_pText->SetFocus();
    }
    if (m_size.x != 0 && m_size.y != 0) {
        SetSize(m_size);
        ArrangeLayout();
        Centre();
    }
    return FALSE;
}

void CRichInfoDialog::OnContextMenu(wxContextMenuEvent&)
{
    wxMenu menu;
    menu.Append(IDM_COPY, "&Copy");
    menu.Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_pText->Copy(); }, IDM_COPY);
    m_pText->PopupMenu(&menu);
}
