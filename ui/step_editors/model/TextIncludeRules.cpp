#include "ui/step_editors/model/TextIncludeRules.h"

#include "foundation/system/FileHelpers.h"
#include "operations/names/ScriptPaths.h"

#include <algorithm>
#include <strings.h>

std::vector<CString> ZuListIncludeCandidates(const CString& path, const char* defaultExt,
                                             const CZuIncludeFolders& folders)
{
    CString listed = path;
    if (listed.IsEmpty()) {
        if (folders.documentPath.IsEmpty()) return {};
        listed = ZuStripFileExt(folders.documentPath.GetString()) + (defaultExt ? defaultExt : "");
    }
    const CString resolved = ZuResolveIncludePath(listed, folders);
    const CString folder = ZuGetFileDir(resolved.GetString(), false);
    const CString ext = ZuGetFileExt(resolved.GetString(), true);
    std::vector<CString> out;
    if (folder.IsEmpty() || !ZuDirExists(folder.GetString())) return out;
    CArrayEx<CString> files;
    ZuFindFiles(folder.GetString(), files, nullptr, false);
    for (const CString& f : files) {
        if (!ZuFileExists(f.GetString())) continue;
        if (::strcasecmp(ZuGetFileExt(f.GetString(), true).GetString(), ext.GetString()) != 0) continue;
        out.push_back(ZuMakeRelativePath(f, CString(), folders));
    }
    std::sort(out.begin(), out.end(), [](const CString& a, const CString& b) { return a < b; });
    return out;
}

ZuTextFileBrowse ZuTextFileBrowseSetup(const CString& textFile, const CZuIncludeFolders& folders)
{
    ZuTextFileBrowse b;
    b.startFile = textFile.IsEmpty() ? CString() : ZuResolveIncludePath(textFile, folders);
    CString ext = ZuGetFileExt(textFile.GetString(), true);
    if (!ext.IsEmpty() && ext[0] == '.') ext = ext.Mid(1);
    b.defaultExt = ext.IsEmpty() ? CString("txt") : ext;
    b.filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";
    if (b.defaultExt != "txt") {
        CString first;
        first.Format("*.%s|*.%s|", b.defaultExt.GetString(), b.defaultExt.GetString());
        b.filter = first + b.filter;
    }
    return b;
}

ZuTextFileBrowse ZuParserBrowseSetup(const CString& parserScript, const CZuIncludeFolders& folders)
{
    ZuTextFileBrowse b;
    b.startFile = parserScript.IsEmpty() ? CString() : ZuResolveIncludePath(parserScript, folders);
    b.defaultExt = "qdl";
    b.filter = BuildFileFilter(TRUE, FALSE, FALSE) + "|";
    return b;
}

CString ZuCheckTextInclude(const CString& textFile)
{
    return textFile.IsEmpty() ? CString("No text file specified") : CString();
}
