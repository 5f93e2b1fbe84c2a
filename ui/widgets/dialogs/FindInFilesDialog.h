// The find-in-files dialog: what to search for, in which file types and folder, and four options.
// The find and folder combos remember their last 16 entries in the user's profile under
// "<section>\Find" and "<section>\Folder"; the folder can be picked with the folder browser; the
// dialog refuses to close with a folder that does not exist or a regular expression that does not
// compile. The caller reads the members after IDOK.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

class CComboBoxExEx;

constexpr UINT IDD_FIND_IN_FILES = 509;
constexpr int IDC_FIF_FIND = 1139;
constexpr int IDC_FIF_TYPES = 1140;
constexpr int IDC_FIF_FOLDER = 1141;
constexpr int IDC_FIF_WHOLE_WORDS = 1145;
constexpr int IDC_FIF_MATCH_CASE = 1146;
constexpr int IDC_FIF_SUBFOLDERS = 1147;
constexpr int IDC_FIF_BROWSE = 1148;
constexpr int IDC_FIF_REGEXP = 1149;

class CFindInFilesDialog : public CResizableDialog
{
public:
    CFindInFilesDialog(const CString& section, int iconId, const CString& find, const CString& fileTypes,
                       const CArrayEx<CString>& fileTypeList, const CString& folder,
                       const CArrayEx<CString>& folderList, BOOL matchCase, BOOL wholeWords, BOOL subfolders,
                       BOOL regExp, wxWindow* parent);
    ~CFindInFilesDialog() override;

    BOOL OnInitDialog() override;
    // Reads the controls into the members (save) or fills them from the members.
    void DoDataExchange(bool save);
    // The checks, the histories and the end of the dialog; false when it stays open.
    bool OnOK();
    void OnBrowse();
    // The folder browser's answer; empty when cancelled. Tests replace it.
    std::function<CString(const CString& initial)> m_pfnBrowseFolder;

    CString m_strSection;
    CArrayEx<CString> m_astrFileTypes;
    CArrayEx<CString> m_astrFolders;
    int m_nIconId;
    CComboBoxExEx* m_wndFind = nullptr;
    CComboBoxExEx* m_wndFileTypes = nullptr;
    CComboBoxExEx* m_wndFolder = nullptr;
    CString m_strFind, m_strFileTypes, m_strFolder;
    BOOL m_bMatchCase, m_bWholeWords, m_bSubfolders, m_bRegExp;
};
