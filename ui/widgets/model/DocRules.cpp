#include "ui/widgets/model/DocRules.h"

#include "foundation/system/FileHelpers.h"

#include <mutex>

namespace {
std::mutex g_foldersLock;
ZuProgramFoldersHook g_folders;
} // namespace

void ZuSetProgramFoldersHook(ZuProgramFoldersHook hook)
{
    std::lock_guard<std::mutex> lock(g_foldersLock);
    g_folders = std::move(hook);
}

CZuProgramFolders ZuGetProgramFolders()
{
    ZuProgramFoldersHook hook;
    {
        std::lock_guard<std::mutex> lock(g_foldersLock);
        hook = g_folders;
    }
    return hook ? hook() : CZuProgramFolders{};
}

std::vector<CZuFolderButton> ZuFolderButtons(const CZuProgramFolders& folders)
{
    const CZuFolderButton all[] = {{ID_FOLDER_EXAMPLES, "Examples", folders.examples},
                                   {ID_FOLDER_COMMON, "Common", folders.common},
                                   {ID_FOLDER_WORKSPACE, "Workspace", folders.workspace}};
    std::vector<CZuFolderButton> buttons;
    for (const CZuFolderButton& b : all)
        if (!b.path.IsEmpty() && ZuDirExists(b.path)) buttons.push_back(b);
    return buttons;
}

CString ZuStripTrailingSlashes(const CString& folder)
{
    CString s = folder;
    s.TrimRight('/');
    if (s.IsEmpty() && !folder.IsEmpty()) s = "/";
    return s;
}

std::vector<bool> ZuPressedFolderButtons(const std::vector<CZuFolderButton>& buttons, const CString& current)
{
    const CString now = ZuStripTrailingSlashes(current);
    std::vector<bool> pressed;
    for (const CZuFolderButton& b : buttons)
        pressed.push_back(!now.IsEmpty() && ZuStripTrailingSlashes(b.path).CompareNoCase(now) == 0);
    return pressed;
}

CString ZuInitialDialogFolder(const char* fileName, const CString& workspace)
{
    if (fileName && *fileName && ZuIsAbsolutePath(fileName)) return CString();
    return workspace;
}

bool ZuGetTemplateFilterPattern(const CZuTemplateStrings& t, CString& pattern)
{
    const CString& name = t.filterName;
    const int open = name.Find('(');
    if (!name.IsEmpty() && open >= 0 && open < name.GetLength() - 1 && name[name.GetLength() - 1] == ')') {
        CString candidate = name.Mid(open + 1, name.GetLength() - open - 2);
        candidate.Trim();
        if (!candidate.IsEmpty() && candidate.Left(2) == "*.") {
            candidate.Replace("; *.", ";*.");
            pattern = candidate;
            return true;
        }
    }
    pattern = t.filterExt;
    return !t.filterExt.IsEmpty();
}

namespace {
void AppendTemplate(CZuFileFilter& f, const CZuTemplateStrings& t, bool withDefaultExt)
{
    CString pattern;
    if (t.filterName.IsEmpty() || !ZuGetTemplateFilterPattern(t, pattern)) return;
    if (withDefaultExt) {
        f.defaultExt = t.filterExt.Mid(1);
        f.filterIndex = static_cast<int>(f.entries.size()) + 1;
    }
    f.entries.push_back({t.filterName, pattern});
}
} // namespace

CZuFileFilter ZuBuildFileFilter(const std::vector<CZuTemplateStrings>& templates, int templateIndex, bool open,
                                const CString& combinedLabel, bool allFiles, const CString& allLabel)
{
    CZuFileFilter f;
    if (templateIndex >= 0 && size_t(templateIndex) < templates.size())
        AppendTemplate(f, templates[size_t(templateIndex)], true);
    else {
        if (open && templates.size() > 1) {
            CString combined;
            for (const CZuTemplateStrings& t : templates) {
                CString pattern;
                if (!ZuGetTemplateFilterPattern(t, pattern)) continue;
                if (!combined.IsEmpty()) combined += ";";
                combined += pattern;
            }
            CString shown = combined;
            shown.Replace(";*.", "; *.");
            f.entries.push_back({ZuFormat("%s (%s)", combinedLabel.GetString(), shown.GetString()), combined});
            f.filterIndex = static_cast<int>(f.entries.size());
        }
        bool first = true;
        for (const CZuTemplateStrings& t : templates) {
            AppendTemplate(f, t, first);
            first = false;
        }
        if (open) f.filterIndex = 1;
    }
    if (allFiles) f.entries.push_back({allLabel, "*.*"});
    return f;
}

CString ZuFileFilterText(const CZuFileFilter& filter)
{
    CString text;
    for (const CZuFileFilter::Entry& e : filter.entries) {
        if (!text.IsEmpty()) text += "|";
        text += e.label + "|" + e.pattern;
    }
    return text;
}

namespace {
CString PathExtension(const char* path)
{
    const CString p(path);
    const int slash = p.ReverseFind('/');
    const int dot = p.ReverseFind('.');
    return dot > slash ? p.Mid(dot) : CString();
}
} // namespace

ZuDocMatch ZuPlainDocMatch(const char* path, const CString& filterExt, bool alreadyOpen)
{
    if (alreadyOpen) return ZuYesAlreadyOpen;
    if (!filterExt.IsEmpty()) {
        const CString p(path);
        if (p.GetLength() >= filterExt.GetLength() && p.Right(filterExt.GetLength()).CompareNoCase(filterExt) == 0)
            return ZuYesAttemptNative;
    }
    return ZuYesAttemptForeign;
}

ZuDocMatch ZuSharedFrameDocMatch(const char* path, const CString& filterExt, ZuDocMatch plain)
{
    if (plain == ZuYesAlreadyOpen) return ZuYesAttemptNative;
    if (plain != ZuYesAttemptForeign || filterExt.FindOneOf(",;") < 0) return plain;
    const CString ext = PathExtension(path);
    if (ext.IsEmpty()) return plain;
    int start = 0;
    while (start <= filterExt.GetLength()) {
        int end = start;
        while (end < filterExt.GetLength() && filterExt[end] != ',' && filterExt[end] != ';')
            ++end;
        const CString part = filterExt.Mid(start, end - start);
        if (!part.IsEmpty() && part.CompareNoCase(ext) == 0) return ZuYesAttemptNative;
        start = end + 1;
    }
    return plain;
}

CString ZuRecentFileMenuText(const CString& path)
{
    CString text = path;
    text.Replace("&", "&&");
    return text;
}

std::vector<CString> ZuRecentFileMenuTexts(const std::vector<CString>& list)
{
    std::vector<CString> texts;
    for (const CString& path : list) {
        if (path.IsEmpty()) break;
        texts.push_back(ZuRecentFileMenuText(path));
    }
    return texts;
}
