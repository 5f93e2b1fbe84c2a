// Find in Files apart from any window: the values kept between searches, the file list, the text
// search line by line, the flowchart search of one model, and the listing with its result line.
// The dialog and the Output pane are the caller's (through IZuFindOutput).
#pragma once

#include "engine/records/CompiledRecords.h"
#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

#include <functional>
#include <memory>

class CZuSDL;
class CZuDataTypeRegistry;

// One line of the listing: text, message type (0 listing, 1 success, 2 notice), the block's
// position (flowcharts), the hit number (-1: none), the file as listed, and for text files the
// 0-based line with the first and last column of the hit (-1: none).
struct CZuFindLine
{
    CString text;
    int32_t type = 0;
    CZuScriptPos pos;
    int32_t number = -1;
    CString file;
    int32_t line = -1;
    int32_t firstColumn = -1;
    int32_t lastColumn = -1;
    // For the engine's error line (text then holds "Error (in file ...): " and it): the message
    // alone, which the Output pane shows as an error event of the file.
    CString errorMessage;
};

// Where the listing goes: the Output pane in the program, a recorder in the tests.
class IZuFindOutput
{
public:
    virtual ~IZuFindOutput() = default;
    // A new session for the document's path, not a run.
    virtual void StartSession(const CString& /*documentPath*/) {}
    virtual void ShowBar() {}
    virtual void AddLine(const CZuFindLine& line) = 0;
};

// The values of the dialog, kept for the process between searches.
struct CZuFindInFilesState
{
    CString findText;
    CString fileMask;        // the mask of all script kinds at first
    CArrayEx<CString> masks; // the masks offered
    CString lastFolder;
    bool matchCase = false;
    bool wholeWord = false;
    bool subfolders = true;
    bool regularExpression = false;
};

// The process-wide values (made on first use).
CZuFindInFilesState& ZuGetFindInFilesState();

// The folders the dialog offers: the open document's folder, the Workspace folder, the Common
// folder when not yet listed, then every include directory.
CArrayEx<CString> ZuFindInFilesFolders(const CString& documentPath, const CString& workspace, const CString& common,
                                       const CArrayEx<CString>& includeDirs);

// A classic (egrep-like) expression compiled for matching; null with the matcher's reason in
// error when it does not compile or is refused (too long, back-references).
class CZuClassicRegex
{
public:
    ~CZuClassicRegex();
    static std::unique_ptr<CZuClassicRegex> Compile(const CString& pattern, bool matchCase, CString& error);
    // Whether the expression matches inside text[0, length); start and length of the whole match.
    bool Match(const char* text, size_t length, size_t* start = nullptr, size_t* matchLength = nullptr) const;

private:
    CZuClassicRegex() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The longest expression accepted.
constexpr int32_t kZuFindRegexMaxLength = 1024;

// Where the text occurs in [begin, end) with the flags: whole word means neither the character
// before nor the one after is a letter, a digit or "_". Null when it does not occur.
const char* ZuFindTextInRange(const char* begin, const char* end, const CString& text, bool matchCase, bool wholeWord);

// The search of one flowchart model as Find in Files lists it: matching include and textual
// definition paths (numbered, not counted), then every matching block (its display text on one
// line, with the match's detail); poll (5, 0) before each listed block, the answer 2 stops the
// search (-1). Answers the number of matching blocks.
int32_t ZuListFlowchartMatches(CZuSDL& model, const CString& file, const std::function<int32_t(int32_t, int32_t)>& poll,
                               const CString& text, const CZuClassicRegex* matcher, bool matchCase, bool wholeWord,
                               int32_t firstNumber, CZuDataTypeRegistry* registry, IZuFindOutput& output);

// What a search runs with besides the dialog's values.
struct CZuFindInFilesContext
{
    CString documentPath;          // the open document's path (empty: none)
    CArrayEx<CString> includeDirs; // for the names made relative
    // The run poll: kind 5 before each text line and each listed block; the answer 2 interrupts.
    std::function<int32_t(int32_t kind)> poll;
    CZuDataTypeRegistry* registry = nullptr;
    IZuFindOutput* output = nullptr;
};

// What a search found.
struct CZuFindInFilesResult
{
    int32_t hits = 0;
    int32_t filesWithHits = 0;
    int32_t filesSearched = 0;
    int64_t linesSearched = 0;
    bool interrupted = false;
    bool badExpression = false;
};

// A folder without its trailing "/" and "\\" characters (a lone "/" stays).
CString ZuFolderWithoutSeparators(const CString& folder);
// A failure's reason on one line (line breaks become blanks).
CString ZuReasonOnOneLine(CString reason);

// The engine's error line of a file: "Error (in file \"%s\"): " and the message.
CZuFindLine ZuFileErrorLine(const CString& message, const CString& path);

// Lists the files to search: every file when the mask is "*" or "*.*", else the files matching
// one of its masks (split at ";", "," and "|"); with subfolders the subfolders first, depth first.
// Symbolic links to folders are never followed.
CArrayEx<CString> ZuFindInFilesList(const CString& folder, const CString& mask, bool subfolders);

// The search itself with the state's values (the folder loses its trailing separators): the
// heading, a line per hit, the separator and the result line.
CZuFindInFilesResult ZuRunFindInFiles(const CZuFindInFilesState& values, const CZuFindInFilesContext& context);

// Searches one text buffer line by line as Find in Files does (hits numbered from firstNumber).
// Answers the hits, or -1 when the poll interrupted.
int32_t ZuSearchTextLines(const char* data, size_t size, const CString& file, const CString& text,
                          const CZuClassicRegex* matcher, bool matchCase, bool wholeWord, int32_t firstNumber,
                          const std::function<int32_t(int32_t)>& poll, IZuFindOutput& output, int64_t* lines = nullptr);
