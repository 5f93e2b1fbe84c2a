// The small dialogs that the user interface calls instead of writing its own: the input box, the
// don't-show-again message with its remembered list, and the rich information window. Their texts
// show in a read-only rich text control that replaces a placeholder of the template.
#pragma once

#include "platform/MessageBoxStyles.h"
#include "platform/String.h"
#include "ui/widgets/controls/RichEditCtrlEx.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <wx/bitmap.h>
#include <wx/font.h>

#include <optional>

class wxTextCtrl;

// Template and control ids.
constexpr UINT IDD_INPUT_BOX = 1594;
constexpr UINT IDD_DONT_SHOW_AGAIN = 510;
constexpr UINT IDD_RICH_INFO = 158;

class CInputBox : public CResizableDialog
{
public:
    explicit CInputBox(wxWindow* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK();

    BOOL m_bIntegerMode = FALSE;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nValue = 0;
    BOOL m_bMultiLine = FALSE;
    CString m_strTitle;
    CString m_strHint;
    wxBitmap m_icon;
    CString m_strText;
    // The message of a refused integer, for the tests; empty after a good one.
    CString m_strLastError;

private:
    wxTextCtrl* m_pEdit = nullptr;
    CRichEditCtrlEx* m_pHint = nullptr;
};

// Shows the input box; on OK the text is written back and the answer is TRUE.
BOOL InputBox(const CString& title, CString& text, BOOL multiLine, const CString& hint, const wxBitmap& icon);

class CDontShowAgainDlg : public CResizableDialog
{
public:
    CDontShowAgainDlg(int id, UINT type, wxWindow* parent, const CString& text, BOOL large);
    BOOL OnInitDialog() override;
    void OnOK();
    void OnNo();
    void OnCancel();

    int m_nId;
    CString m_strText;
    UINT m_nType;
    BOOL m_bLarge;
    BOOL m_bDontShow = FALSE;

private:
    CRichEditCtrlEx* m_pText = nullptr;
};

// The id's answer without a window when it is in the list, else the dialog's end code.
int DontShowAgainBox(int id, UINT type, int defaultAnswer, wxWindow* parent, const CString& text, BOOL large);
BOOL ShouldShowMessage(int id);
void RememberDontShowAgain(int id);
// The profile section of the list ("General" until the application sets its own).
void SetDontShowAgainSection(const CString& section);
CString GetDontShowAgainSection();

class CRichInfoDialog : public CResizableDialog
{
public:
    CRichInfoDialog(const CString& text, const CString& title, const wxBitmap& icon, wxSize size,
                    const std::optional<wxFont>& format, BOOL withButtons, BOOL hyperlinks, wxWindow* parent);
    BOOL OnInitDialog() override;
    CRichEditCtrlEx* GetTextCtrl() const { return m_pText; }

    CString m_strText;
    CString m_strTitle;
    wxBitmap m_icon;
    wxSize m_size;
    std::optional<wxFont> m_format;
    BOOL m_bWithButtons;
    BOOL m_bHyperlinks;

private:
    void OnContextMenu(wxContextMenuEvent& event);
    CRichEditCtrlEx* m_pText = nullptr;
};
