// Rules of the open and save dialogs and of the document templates apart from any window: the
// program folders as dialog shortcuts and the start folder, the file-type list with its combined
// "all kinds" entry, the extension-list match of a template and the recent-file menu texts.
#pragma once

#include "platform/String.h"

#include <functional>
#include <vector>

// ---- The program folders ----

struct CZuProgramFolders
{
    CString examples;
    CString common;
    CString workspace;
};
// The application shell tells where its folders are; until it does, all three are empty.
using ZuProgramFoldersHook = std::function<CZuProgramFolders()>;
void ZuSetProgramFoldersHook(ZuProgramFoldersHook hook);
CZuProgramFolders ZuGetProgramFolders();

// The folder buttons' commands.
constexpr UINT ID_FOLDER_EXAMPLES = 33094;
constexpr UINT ID_FOLDER_COMMON = 33095;
constexpr UINT ID_FOLDER_WORKSPACE = 33096;

struct CZuFolderButton
{
    UINT command;
    const char* text;
    CString path;
};
// One button per folder that is set and exists as a directory, in the order Examples, Common,
// Workspace.
std::vector<CZuFolderButton> ZuFolderButtons(const CZuProgramFolders& folders);
// Which buttons show as pressed while the dialog shows `current`: those whose folder equals it
// without regard to case (trailing "/" ignored on both).
std::vector<bool> ZuPressedFolderButtons(const std::vector<CZuFolderButton>& buttons, const CString& current);
// The folder a dialog starts in: the Workspace folder when no file name is given or the name is
// not an absolute path; empty (the dialog's own choice) otherwise or when Workspace is not set.
CString ZuInitialDialogFolder(const char* fileName, const CString& workspace);
// A folder text without its trailing "/" characters; a text of slashes only stays "/" (the root).
// "\" is a file-name character here and stays.
CString ZuStripTrailingSlashes(const CString& folder);

// ---- The file-type list ----

// What a template says of its files.
struct CZuTemplateStrings
{
    CString filterName; // "QDL Flowcharts (*.qdl)"
    CString filterExt;  // ".qdl", or a list separated by "," or ";"
};

// The pattern of a template: the text inside the last "(...)" of its filter name when that begins
// with "*." ("; *." becoming ";*."), else its extension string; false when neither exists.
bool ZuGetTemplateFilterPattern(const CZuTemplateStrings& t, CString& pattern);

struct CZuFileFilter
{
    struct Entry
    {
        CString label;
        CString pattern;
    };
    std::vector<Entry> entries;
    // The selected entry counted from 1; 0 leaves the dialog's choice.
    int filterIndex = 0;
    CString defaultExt;
};

// The list of a dialog: with a template, its entry alone; without one, in an open dialog with
// more than one template, first the combined entry "<label> (<p1>; <p2>)" of all patterns and
// selected; then every template's entry; last, with allFiles, "<allLabel>" over "*.*".
CZuFileFilter ZuBuildFileFilter(const std::vector<CZuTemplateStrings>& templates, int templateIndex, bool open,
                                const CString& combinedLabel, bool allFiles, const CString& allLabel);
// The toolkit's form: "label|pattern|label|pattern".
CString ZuFileFilterText(const CZuFileFilter& filter);

// ---- Matching a file to a template ----

// The framework's answers, best last.
enum ZuDocMatch
{
    ZuNoAttempt = 0,
    ZuMaybeAttemptForeign = 1,
    ZuMaybeAttemptNative = 2,
    ZuYesAttemptForeign = 3,
    ZuYesAttemptNative = 4,
    ZuYesAlreadyOpen = 5
};
// The plain template's answer: already open, native when the path ends with the whole extension
// string (any case), else foreign.
ZuDocMatch ZuPlainDocMatch(const char* path, const CString& filterExt, bool alreadyOpen);
// The answer of a template that shares the frame: already open becomes native (the file is read
// again); a foreign answer becomes native when the extension string is a "," or ";" list and one
// of its parts equals the path's extension (from its last dot) in any case.
ZuDocMatch ZuSharedFrameDocMatch(const char* path, const CString& filterExt, ZuDocMatch plain);

// ---- The recent-file menu ----

// The menu text of an entry: the full path with every "&" doubled, no number in front.
CString ZuRecentFileMenuText(const CString& path);
// The texts of the list up to its first empty entry.
std::vector<CString> ZuRecentFileMenuTexts(const std::vector<CString>& list);
