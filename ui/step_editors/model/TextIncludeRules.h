// The rules of the text-include editor that need no window: the candidate files of its two
// combos, the browse dialogs' default extension and filter, and the check of OK.
#pragma once

#include "app/core/IncludePaths.h"
#include "platform/String.h"

#include <vector>

// The files the combo of a path lists: the folder of the path resolved against the folders (an
// empty path stands for the open document's path with the given extension), every file there
// whose extension is the path's own (compared without regard to case), each made relative for
// storing; in name order. Nothing when the folder is empty or unreadable.
std::vector<CString> ZuListIncludeCandidates(const CString& path, const char* defaultExt,
                                             const CZuIncludeFolders& folders);

// What the browse command of the text file opens with.
struct ZuTextFileBrowse
{
    CString startFile;  // the text file resolved against the folders
    CString defaultExt; // lower case, without the dot; "txt" when the file has none
    CString filter;
};
ZuTextFileBrowse ZuTextFileBrowseSetup(const CString& textFile, const CZuIncludeFolders& folders);
// The parser script's: default extension "qdl", the flowchart kind's filter and "|".
ZuTextFileBrowse ZuParserBrowseSetup(const CString& parserScript, const CZuIncludeFolders& folders);

// OK of the editor: the message when it cannot close (an empty text file), else empty.
CString ZuCheckTextInclude(const CString& textFile);
