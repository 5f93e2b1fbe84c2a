#include "ui/widgets/dialogs/FindInFilesDialog.h"

#include "platform/Exceptions.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/images/EnBitmap.h"
#include "ui/widgets/model/DocRules.h"
#include "ui/widgets/model/FindRules.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/stattext.h>

namespace {
void RegisterFindInFilesTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(
        IDD_FIND_IN_FILES,
        CDialogTemplate{"Find In Files", wxSize(480, 170), true, [](wxWindow* d) {
                            new wxStaticText(d, wxID_ANY, "What:", wxPoint(10, 14));
                            new CComboBoxExEx(d, IDC_FIF_FIND, wxPoint(140, 8), wxSize(240, -1));
                            new wxStaticText(d, wxID_ANY, "In files/file types:", wxPoint(10, 48));
                            new CComboBoxExEx(d, IDC_FIF_TYPES, wxPoint(140, 42), wxSize(240, -1));
                            new wxStaticText(d, wxID_ANY, "In folder", wxPoint(10, 82));
                            new CComboBoxExEx(d, IDC_FIF_FOLDER, wxPoint(140, 76), wxSize(206, -1));
                            // Wide enough for its label with the theme's padding.
                            new wxButton(d, IDC_FIF_BROWSE, "...", wxPoint(350, 76), wxSize(30, -1), wxBU_EXACTFIT);
                            new wxCheckBox(d, IDC_FIF_WHOLE_WORDS, "Match whole words", wxPoint(10, 116));
                            new wxCheckBox(d, IDC_FIF_MATCH_CASE, "Match case", wxPoint(200, 116));
                            new wxCheckBox(d, IDC_FIF_SUBFOLDERS, "Look in subfolders", wxPoint(10, 142));
                            new wxCheckBox(d, IDC_FIF_REGEXP, "Regular expression", wxPoint(200, 142));
                            new wxButton(d, IDOK, "Find", wxPoint(390, 8), wxSize(80, 30));
                            new wxButton(d, IDCANCEL, "Cancel", wxPoint(390, 44), wxSize(80, 30));
                        }});
}

CString DefaultBrowse(wxWindow* parent, const CString& initial)
{
    wxDirDialog dialog(parent, "", ZuWx(initial), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? ZuText(dialog.GetPath()) : CString();
}
} // namespace

CFindInFilesDialog::CFindInFilesDialog(const CString& section, int iconId, const CString& find,
                                       const CString& fileTypes, const CArrayEx<CString>& fileTypeList,
                                       const CString& folder, const CArrayEx<CString>& folderList, BOOL matchCase,
                                       BOOL wholeWords, BOOL subfolders, BOOL regExp, wxWindow* parent)
    : CResizableDialog((RegisterFindInFilesTemplate(), IDD_FIND_IN_FILES), parent), m_strSection(section),
      m_nIconId(iconId), m_strFind(find), m_strFileTypes(fileTypes), m_strFolder(folder), m_bMatchCase(matchCase),
      m_bWholeWords(wholeWords), m_bSubfolders(subfolders), m_bRegExp(regExp)
{
    for (int i = 0; i < fileTypeList.GetSize(); ++i)
        m_astrFileTypes.Add(fileTypeList[i]);
    for (int i = 0; i < folderList.GetSize(); ++i)
        m_astrFolders.Add(folderList[i]);
    m_pfnBrowseFolder = [this](const CString& initial) { return DefaultBrowse(this, initial); };
}

CFindInFilesDialog::~CFindInFilesDialog() = default;

void CFindInFilesDialog::DoDataExchange(bool save)
{
    auto* wholeWords = dynamic_cast<wxCheckBox*>(FindWindow(IDC_FIF_WHOLE_WORDS));
    auto* matchCase = dynamic_cast<wxCheckBox*>(FindWindow(IDC_FIF_MATCH_CASE));
    auto* subfolders = dynamic_cast<wxCheckBox*>(FindWindow(IDC_FIF_SUBFOLDERS));
    auto* regExp = dynamic_cast<wxCheckBox*>(FindWindow(IDC_FIF_REGEXP));
    if (save) {
        m_strFind = ZuText(m_wndFind->GetValue());
        m_strFileTypes = ZuText(m_wndFileTypes->GetValue());
        m_strFolder = ZuText(m_wndFolder->GetValue());
        m_bMatchCase = matchCase->GetValue();
        m_bWholeWords = wholeWords->GetValue();
        m_bSubfolders = subfolders->GetValue();
        m_bRegExp = regExp->GetValue();
        return;
    }
    m_wndFind->SetValue(ZuWx(m_strFind));
    m_wndFileTypes->SetValue(ZuWx(m_strFileTypes));
    m_wndFolder->SetValue(ZuWx(m_strFolder));
    matchCase->SetValue(m_bMatchCase);
    wholeWords->SetValue(m_bWholeWords);
    subfolders->SetValue(m_bSubfolders);
    regExp->SetValue(m_bRegExp);
    wholeWords->Enable(!m_bRegExp);
}

BOOL CFindInFilesDialog::OnInitDialog()
{
    m_wndFind = dynamic_cast<CComboBoxExEx*>(FindWindow(IDC_FIF_FIND));
    m_wndFileTypes = dynamic_cast<CComboBoxExEx*>(FindWindow(IDC_FIF_TYPES));
    m_wndFolder = dynamic_cast<CComboBoxExEx*>(FindWindow(IDC_FIF_FOLDER));
    for (int id : {IDC_FIF_FIND, IDC_FIF_TYPES, IDC_FIF_FOLDER})
        AddAnchor(id, AnchorTopLeft, AnchorTopRight);
    for (int id : {IDC_FIF_BROWSE, int(IDOK), int(IDCANCEL)})
        AddAnchor(id, AnchorTopRight);
    CResizableDialog::OnInitDialog();
    DoDataExchange(false);
    if (m_nIconId) {
        const wxBitmap icon = LoadIconOfSize(UINT(m_nIconId), wxSize(16, 16));
        if (icon.IsOk()) {
            wxIcon small;
            small.CopyFromBitmap(icon);
            SetIcon(small);
        }
    }
    EnableSaveRestore(nullptr, nullptr);
    LoadComboHistory(m_strSection + "\\Find", m_wndFind);
    LoadComboHistory(m_strSection + "\\Folder", m_wndFolder);
    std::vector<CString> history, offered;
    for (unsigned i = 0; i < m_wndFolder->GetCount(); ++i)
        history.push_back(ZuText(m_wndFolder->GetString(i)));
    for (int i = 0; i < m_astrFolders.GetSize(); ++i)
        offered.push_back(m_astrFolders[i]);
    const std::vector<CString> merged = ZuMergeFolders(history, offered);
    for (size_t i = history.size(); i < merged.size(); ++i)
        m_wndFolder->AddItem(merged[i], -1);
    for (int i = 0; i < m_astrFileTypes.GetSize(); ++i)
        m_wndFileTypes->AddItem(m_astrFileTypes[i], -1);
    // The combos' lists filled, their texts are the members' again.
    m_wndFind->SetValue(ZuWx(m_strFind));
    m_wndFileTypes->SetValue(ZuWx(m_strFileTypes));
    m_wndFolder->SetValue(ZuWx(m_strFolder));

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    // Find is the default button: Enter in the texts and boxes starts the search (a button with
    // the focus keeps Enter for itself).
    if (auto* find = dynamic_cast<wxButton*>(FindWindow(IDOK))) find->SetDefault();
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !e.HasAnyModifiers() &&
            !dynamic_cast<wxButton*>(wxWindow::FindFocus())) {
            OnOK();
            return;
        }
        e.Skip();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(IDCANCEL); }, IDCANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_FIF_BROWSE);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            DoDataExchange(true);
            DoDataExchange(false);
        },
        IDC_FIF_REGEXP);
    m_wndFind->SetFocus();
    return FALSE;
}

void CFindInFilesDialog::OnBrowse()
{
    DoDataExchange(true);
    const CString chosen = m_pfnBrowseFolder ? m_pfnBrowseFolder(m_strFolder) : CString();
    if (chosen.IsEmpty()) return;
    m_strFolder = ZuStripTrailingSlashes(chosen);
    DoDataExchange(false);
}

bool CFindInFilesDialog::OnOK()
{
    DoDataExchange(true);
    CString message = ZuCheckSearchFolder(m_strFolder);
    if (message.IsEmpty() && m_bRegExp) message = ZuCheckSearchPattern(m_strFind, m_bMatchCase != FALSE);
    if (!message.IsEmpty()) {
        ZuMessageBox(message, MB_ICONERROR, IDOK);
        return false;
    }
    MoveComboTextToTop(m_wndFind);
    SaveComboHistory(m_strSection + "\\Find", m_wndFind);
    MoveComboTextToTop(m_wndFolder);
    SaveComboHistory(m_strSection + "\\Folder", m_wndFolder);
    EndModal(IDOK);
    return true;
}
