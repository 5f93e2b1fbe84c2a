// Several single-document templates sharing the program's one main frame: the document manager
// with its open and save prompt (the combined "all kinds" type entry, the last folder), the
// template with its own document strings, extension-list matching, saving other templates'
// documents before an open and closing them before a document is shown, and the recent-file
// list that shows full paths.
#pragma once

#include "platform/String.h"
#include "ui/widgets/model/DocRules.h"

#include <wx/docview.h>
#include <wx/filehistory.h>

class CDocManagerSDIsInSameFrame : public wxDocManager
{
public:
    CDocManagerSDIsInSameFrame(const CString& combinedFilterLabel, BOOL allFilesFilter);

    void SetLastFolder(const CString& folder) { m_strLastFolder = folder; }
    const CString& GetLastFolder() const { return m_strLastFolder; }

    // The open (open true) or save dialog for a template (none: all of them). FALSE when
    // cancelled; fileName receives the chosen path.
    virtual BOOL DoPromptFileName(CString& fileName, const CString& title, DWORD flags, BOOL open, wxDocTemplate* t);
    // The type list the prompt shows.
    CZuFileFilter BuildFilter(BOOL open, wxDocTemplate* t);
    // How the prompt's dialog is shown (tests replace it): IDOK or IDCANCEL, path filled.
    std::function<int(class CFileDialogXL& dialog, CString& path)> m_pfnRunDialog;

    wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int noTemplates, wxString& path, long flags,
                                      bool save = false) override;

    BOOL m_bAllFilesFilter;
    CString m_strCombinedFilterLabel;
    CString m_strLastFolder;
};

class CSingleDocTemplateSDIsInSameFrame : public wxDocTemplate
{
public:
    // Document string indexes.
    enum DocStringIndex
    {
        windowTitle = 0,
        docName = 1,
        fileNewName = 2,
        filterName = 3,
        filterExt = 4,
        regFileTypeId = 5,
        regFileTypeName = 6
    };

    CSingleDocTemplateSDIsInSameFrame(wxDocManager* manager, UINT frameResourceID, wxClassInfo* docClass,
                                      wxClassInfo* viewClass, wxWindow* frameOwner, const CString& filterNameText,
                                      const CString& filterExtText, const CString& regFileTypeNameText);

    virtual BOOL GetDocString(CString& s, int index) const;
    // The match of a file: the plain answer (already open, the whole extension string, foreign)
    // adjusted for templates sharing the frame; match stays none (an open file is read again).
    ZuDocMatch MatchDocType(const char* path, wxDocument** match);
    bool FileMatchesTemplate(const wxString& path) override;
    // Opens a file after every modified document was offered for saving (none when one was
    // cancelled). An open document of the path is read again.
    virtual wxDocument* OpenDocumentFile(const char* path, BOOL addToMRU = TRUE, BOOL makeVisible = TRUE);
    // Closes every open document other than doc; then the frame shows doc.
    virtual void InitialUpdateFrame(wxWindow* frame, wxDocument* doc, BOOL makeVisible = TRUE);

    UINT m_nFrameResourceID;
    wxWindow* m_hWndFrameOwner;
    CString m_strFilterName;
    CString m_strFilterExt;
    CString m_strRegFileTypeName;
    const char* m_pszWindowTitle = nullptr;
    // The framework's strings (by index) the template does not hold itself.
    CString m_strResource[7];
};

// The recent-file list: up to 16 entries kept in the profile section "Recent File List"
// ("File1", "File2", ...), shown in its menus as full paths with "&" doubled and no number.
class CRecentFileListWithFullPaths : public wxFileHistory
{
public:
    CRecentFileListWithFullPaths(UINT firstId, const CString& section, const CString& entryFormat, int size,
                                 int maxDisplayLength = 0);
    ~CRecentFileListWithFullPaths() override;

    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;
    void UseMenu(wxMenu* menu) override;
    void RemoveMenu(wxMenu* menu) override;
    // Rebuilds the items of a menu from the list (the empty-list text, disabled, when it is empty).
    void UpdateMenu(wxMenu* menu);
    void ReadList();
    void WriteList() const;
    std::vector<CString> GetEntries() const;

    CString m_strSectionName;
    CString m_strEntryFormat;

private:
    void UpdateMenus();
    std::vector<wxMenu*> m_menus;
    CString m_strOriginal;
    bool m_bKnowOriginal = false;
    UINT m_nFirstId;
};
