// File names that flowcharts store: shortened against the document's folder and the include
// directories for storing, resolved against the same folders when used; the last-write times
// of the open flowchart's include files and the check, in idle time, that offers to reload those
// changed outside the program.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

#include <functional>

// The folders a name is stored and resolved against.
struct CZuIncludeFolders
{
    // The open flowchart document's path (empty: none).
    CString documentPath;
    CArrayEx<CString> includeDirs;
};

// The path shortened for storing: the rest after the base path's folder (an empty base path
// stands for the document's path), else after the first include directory that holds it, else
// the path unchanged. File names compare with regard to case.
CString ZuMakeRelativePath(const CString& path, const CString& basePath, const CZuIncludeFolders& folders);

// A full path for a stored name: an absolute name unchanged; else the first existing file beside
// the document or in an include directory; else where it would be beside the document or in the
// first directory; else the name unchanged.
CString ZuResolveIncludePath(const CString& name, const CZuIncludeFolders& folders);

// The last-write time (nanoseconds since 1970) of each listed include, resolved as an existing
// file beside the document or in an include directory; 0 for one not found or not readable.
void ZuGetIncludeTimes(const CArrayEx<CString>& includes, const CZuIncludeFolders& folders, CArrayEx<int64_t>& times);

// The include change check of the idle time. The files are stated at most once a second; a
// change is offered once, and not again until the file changes again (also a deleted file).
class CZuIncludeChangeCheck
{
public:
    // The kept times: after a compile, an include resolution, a reload.
    void SetKeptTimes(const CArrayEx<int64_t>& times) { m_kept.Copy(times); }
    const CArrayEx<int64_t>& GetKeptTimes() const { return m_kept; }

    // One idle pass at the tick (ms). Not idle, or less than a second after the last pass that
    // stated the files: nothing. Else the current times are taken; a different count replaces the
    // kept times without a question; else the names of the changed includes are joined with ",\n"
    // and ask is called with the question's text: true (Yes) calls reload (which takes the times
    // again through SetKeptTimes), false keeps the current times. Answers whether it asked.
    bool OnIdle(DWORD tick, bool idle, const CArrayEx<CString>& includes, const CZuIncludeFolders& folders,
                const std::function<bool(const CString& question)>& ask, const std::function<void()>& reload);

    // How often the files were stated (for tests and benchmarks).
    int64_t GetStatPasses() const { return m_nStatPasses; }

private:
    CArrayEx<int64_t> m_kept;
    bool m_bStated = false;
    bool m_bAsking = false;
    DWORD m_nLastStat = 0;
    int64_t m_nStatPasses = 0;
};
