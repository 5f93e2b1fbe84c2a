#include "ui/widgets/docs/DocManagerSDI.h"

#include "foundation/system/FileHelpers.h"
#include "platform/MessageBoxStyles.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/docs/FileDialogXL.h"
#include "ui/widgets/model/HistoryRules.h"

#include <wx/menu.h>

namespace {
CZuTemplateStrings Strings(const wxDocTemplate* t)
{
    CZuTemplateStrings s;
    if (auto* own = dynamic_cast<const CSingleDocTemplateSDIsInSameFrame*>(t)) {
        own->GetDocString(s.filterName, CSingleDocTemplateSDIsInSameFrame::filterName);
        own->GetDocString(s.filterExt, CSingleDocTemplateSDIsInSameFrame::filterExt);
    } else {
        s.filterName = ZuText(t->GetDescription() + " (" + t->GetFileFilter() + ")");
        s.filterExt = "." + ZuText(t->GetDefaultExtension());
    }
    return s;
}

} // namespace

// ---- The document manager ----

CDocManagerSDIsInSameFrame::CDocManagerSDIsInSameFrame(const CString& combinedFilterLabel, BOOL allFilesFilter)
    : wxDocManager(0, true), m_bAllFilesFilter(allFilesFilter), m_strCombinedFilterLabel(combinedFilterLabel)
{
    m_pfnRunDialog = [](CFileDialogXL& dialog, CString& path) {
        const int answer = dialog.DoModal();
        if (answer == IDOK) path = dialog.GetPathName();
        return answer;
    };
}

CZuFileFilter CDocManagerSDIsInSameFrame::BuildFilter(BOOL open, wxDocTemplate* t)
{
    std::vector<CZuTemplateStrings> strings;
    int index = -1;
    for (wxObject* o : GetTemplates()) {
        auto* each = static_cast<wxDocTemplate*>(o);
        if (each == t) index = static_cast<int>(strings.size());
        strings.push_back(Strings(each));
    }
    if (t && index < 0) {
        strings.push_back(Strings(t));
        index = static_cast<int>(strings.size()) - 1;
    }
    if (t) strings = {strings[size_t(index)]}, index = 0;
    return ZuBuildFileFilter(strings, index, open != FALSE, m_strCombinedFilterLabel, m_bAllFilesFilter != FALSE,
                             "All Files (*.*)");
}

BOOL CDocManagerSDIsInSameFrame::DoPromptFileName(CString& fileName, const CString& title, DWORD flags, BOOL open,
                                                  wxDocTemplate* t)
{
    const CZuFileFilter filter = BuildFilter(open, t);
    const DWORD all = CFileDialogXL::OFN_HIDEREADONLY | CFileDialogXL::OFN_OVERWRITEPROMPT | flags;
    CFileDialogXL dialog(open, nullptr, fileName.IsEmpty() ? nullptr : fileName.GetString(), all,
                         ZuFileFilterText(filter), wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    dialog.SetTitle(ZuWx(title));
    dialog.SetFilterIndex1(filter.filterIndex);
    if (open && !m_strLastFolder.IsEmpty()) dialog.SetInitialFolder(m_strLastFolder);
    CString path;
    if (m_pfnRunDialog(dialog, path) != IDOK) return FALSE;
    fileName = path;
    if (open) m_strLastFolder = ZuGetFileDir(path);
    return TRUE;
}

wxDocTemplate* CDocManagerSDIsInSameFrame::SelectDocumentPath(wxDocTemplate**, int, wxString& path, long, bool save)
{
    CString chosen;
    if (!DoPromptFileName(chosen, save ? "Save As" : "Open", CFileDialogXL::OFN_FILEMUSTEXIST, save ? FALSE : TRUE,
                          nullptr))
        return nullptr;
    path = ZuWx(chosen);
    return FindTemplateForPath(path);
}

// ---- The template ----

CSingleDocTemplateSDIsInSameFrame::CSingleDocTemplateSDIsInSameFrame(
    wxDocManager* manager, UINT frameResourceID, wxClassInfo* docClass, wxClassInfo* viewClass, wxWindow* frameOwner,
    const CString& filterNameText, const CString& filterExtText, const CString& regFileTypeNameText)
    : wxDocTemplate(manager, ZuWx(filterNameText), ZuWx(filterExtText), wxEmptyString,
                    ZuWx(filterExtText.Left(1) == "." ? filterExtText.Mid(1) : filterExtText),
                    ZuWx(regFileTypeNameText), wxEmptyString, docClass, viewClass, wxTEMPLATE_VISIBLE),
      m_nFrameResourceID(frameResourceID), m_hWndFrameOwner(frameOwner), m_strFilterName(filterNameText),
      m_strFilterExt(filterExtText), m_strRegFileTypeName(regFileTypeNameText)
{
}

BOOL CSingleDocTemplateSDIsInSameFrame::GetDocString(CString& s, int index) const
{
    if (index == windowTitle && m_pszWindowTitle) {
        s = m_pszWindowTitle;
        return TRUE;
    }
    const CString* own = index == filterName        ? &m_strFilterName
                         : index == filterExt       ? &m_strFilterExt
                         : index == regFileTypeName ? &m_strRegFileTypeName
                                                    : nullptr;
    if (own && !own->IsEmpty()) {
        s = *own;
        return TRUE;
    }
    s = index >= 0 && index < 7 ? m_strResource[index] : CString();
    return !s.IsEmpty();
}

ZuDocMatch CSingleDocTemplateSDIsInSameFrame::MatchDocType(const char* path, wxDocument** match)
{
    *match = nullptr;
    wxDocument* open = nullptr;
    if (GetDocumentManager())
        for (wxObject* o : GetDocumentManager()->GetDocuments()) {
            auto* doc = static_cast<wxDocument*>(o);
            if (doc->GetDocumentTemplate() == this && ZuText(doc->GetFilename()) == path) open = doc;
        }
    CString ext;
    GetDocString(ext, filterExt);
    // An open document is not handed back: the file is read again.
    return ZuSharedFrameDocMatch(path, ext, ZuPlainDocMatch(path, ext, open != nullptr));
}

bool CSingleDocTemplateSDIsInSameFrame::FileMatchesTemplate(const wxString& path)
{
    wxDocument* match = nullptr;
    return MatchDocType(ZuText(path), &match) >= ZuYesAttemptNative;
}

wxDocument* CSingleDocTemplateSDIsInSameFrame::OpenDocumentFile(const char* path, BOOL addToMRU, BOOL makeVisible)
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager) return nullptr;
    // Other templates save their documents first; this template's own document too, as the
    // single-document open asks before it replaces or re-reads it.
    std::vector<wxDocument*> docs;
    for (wxObject* o : manager->GetDocuments())
        docs.push_back(static_cast<wxDocument*>(o));
    for (wxDocument* doc : docs)
        if (doc->IsModified() && !doc->OnSaveModified()) return nullptr;
    // An open document of the path is read from the file again.
    for (wxObject* o : manager->GetDocuments()) {
        auto* doc = static_cast<wxDocument*>(o);
        if (doc->GetDocumentTemplate() == this && ZuText(doc->GetFilename()) == path) {
            if (!doc->OnOpenDocument(ZuWx(path))) return nullptr;
            InitialUpdateFrame(doc->GetDocumentWindow(), doc, makeVisible);
            return doc;
        }
    }
    wxDocument* doc = CreateDocument(ZuWx(path), wxDOC_SILENT);
    if (!doc) return nullptr;
    if (!doc->OnOpenDocument(ZuWx(path))) {
        doc->DeleteAllViews();
        return nullptr;
    }
    doc->SetFilename(ZuWx(path), true);
    if (addToMRU) manager->AddFileToHistory(ZuWx(path));
    InitialUpdateFrame(doc->GetDocumentWindow(), doc, makeVisible);
    return doc;
}

void CSingleDocTemplateSDIsInSameFrame::InitialUpdateFrame(wxWindow* frame, wxDocument* doc, BOOL makeVisible)
{
    wxDocManager* manager = GetDocumentManager();
    if (manager) {
        std::vector<wxDocument*> others;
        for (wxObject* o : manager->GetDocuments())
            if (o != doc) others.push_back(static_cast<wxDocument*>(o));
        for (wxDocument* other : others) {
            // Saving was asked before the open; the document closes without asking again, once:
            // through its views when it has any (the last one deletes it), else here.
            other->Modify(false);
            if (other->GetViews().empty()) {
                other->OnCloseDocument();
                delete other;
            } else
                other->DeleteAllViews();
        }
    }
    if (frame && makeVisible) frame->Show();
}

// ---- The recent-file list ----

CRecentFileListWithFullPaths::CRecentFileListWithFullPaths(UINT firstId, const CString& section,
                                                           const CString& entryFormat, int size, int)
    : wxFileHistory(size_t(size), ZuToWxId(firstId)), m_strSectionName(section), m_strEntryFormat(entryFormat),
      m_nFirstId(firstId)
{
}

CRecentFileListWithFullPaths::~CRecentFileListWithFullPaths() = default;

std::vector<CString> CRecentFileListWithFullPaths::GetEntries() const
{
    std::vector<CString> list;
    for (size_t i = 0; i < GetCount(); ++i)
        list.push_back(ZuText(GetHistoryFile(i)));
    return list;
}

void CRecentFileListWithFullPaths::AddFileToHistory(const wxString& file)
{
    wxFileHistory::AddFileToHistory(file);
    UpdateMenus();
}

void CRecentFileListWithFullPaths::RemoveFileFromHistory(size_t i)
{
    wxFileHistory::RemoveFileFromHistory(i);
    UpdateMenus();
}

void CRecentFileListWithFullPaths::UseMenu(wxMenu* menu)
{
    if (std::find(m_menus.begin(), m_menus.end(), menu) == m_menus.end()) m_menus.push_back(menu);
    UpdateMenu(menu);
}

void CRecentFileListWithFullPaths::RemoveMenu(wxMenu* menu)
{
    m_menus.erase(std::remove(m_menus.begin(), m_menus.end(), menu), m_menus.end());
}

void CRecentFileListWithFullPaths::UpdateMenus()
{
    for (wxMenu* menu : m_menus)
        UpdateMenu(menu);
}

void CRecentFileListWithFullPaths::UpdateMenu(wxMenu* menu)
{
    if (!menu) return;
    // Each entry carries the toolkit's id of its own command (entry = command minus the first):
    // the toolkit ids of commands at or above its limit are not consecutive.
    const auto entryId = [this](int i) { return ZuToWxId(m_nFirstId + UINT(i)); };
    const int first = entryId(0);
    // The place of the list: its first item, or the end of the menu.
    int position = -1;
    size_t index = 0;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetId() == first) {
            position = int(index);
            if (!m_bKnowOriginal) {
                m_strOriginal = ZuText(item->GetItemLabel());
                m_bKnowOriginal = true;
            }
            break;
        }
        ++index;
    }
    for (int i = 0; i < GetMaxFiles(); ++i)
        if (wxMenuItem* item = menu->FindItem(entryId(i))) menu->Destroy(item);
    if (position < 0) position = int(menu->GetMenuItemCount());
    const std::vector<CString> texts = ZuRecentFileMenuTexts(GetEntries());
    if (texts.empty()) {
        wxMenuItem* item = menu->Insert(size_t(position), first, ZuWx(m_bKnowOriginal ? m_strOriginal : CString()));
        item->Enable(false);
        return;
    }
    for (size_t i = 0; i < texts.size(); ++i)
        menu->Insert(size_t(position) + i, entryId(int(i)), ZuWx(texts[i]))->Enable(true);
}

void CRecentFileListWithFullPaths::ReadList()
{
    while (GetCount() > 0)
        wxFileHistory::RemoveFileFromHistory(0);
    std::vector<CString> files;
    for (int i = 1; i <= GetMaxFiles(); ++i) {
        const CString path = ZuAppProfileString(m_strSectionName, ZuFormat(m_strEntryFormat, i));
        if (path.IsEmpty()) break;
        files.push_back(path);
    }
    // Added oldest first, so the first entry ends on top.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        wxFileHistory::AddFileToHistory(ZuWx(*it));
    UpdateMenus();
}

void CRecentFileListWithFullPaths::WriteList() const
{
    for (int i = 1; i <= GetMaxFiles(); ++i) {
        const CString path = size_t(i) <= GetCount() ? ZuText(GetHistoryFile(size_t(i - 1))) : CString();
        ZuAppWriteProfileString(m_strSectionName, ZuFormat(m_strEntryFormat, i), path);
    }
}
