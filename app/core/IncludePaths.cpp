#include "app/core/IncludePaths.h"

#include "flowchart/compile/Includes.h"

#include <sys/stat.h>

namespace {

// The folder of a path with its trailing "/", empty when it has none.
CString FolderWithSlash(const CString& path)
{
    const std::string p = path.GetString();
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return CString();
    return CString(p.substr(0, slash + 1).c_str());
}

bool StartsWith(const CString& text, const CString& prefix)
{
    return !prefix.IsEmpty() && std::string(text.GetString()).rfind(prefix.GetString(), 0) == 0;
}

CString WithSlash(const CString& dir)
{
    CString d = dir;
    if (!d.IsEmpty() && d[d.GetLength() - 1] != '/') d += "/";
    return d;
}

bool IsAbsoluteName(const CString& name)
{
    const std::string n = name.GetString();
    if (!n.empty() && n[0] == '/') return true;
    if (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]))) return true;
    return n.rfind("\\\\", 0) == 0;
}

} // namespace

CString ZuMakeRelativePath(const CString& path, const CString& basePath, const CZuIncludeFolders& folders)
{
    const CString base = basePath.IsEmpty() ? folders.documentPath : basePath;
    const CString folder = FolderWithSlash(base);
    if (StartsWith(path, folder)) return CString(path.GetString() + folder.GetLength());
    for (const CString& dir : folders.includeDirs) {
        const CString d = WithSlash(dir);
        if (StartsWith(path, d)) return CString(path.GetString() + d.GetLength());
    }
    return path;
}

CString ZuResolveIncludePath(const CString& name, const CZuIncludeFolders& folders)
{
    if (IsAbsoluteName(name)) return name;
    for (bool mustExist : {true, false}) {
        CString resolved = name;
        if (ResolveScriptPath(resolved, folders.documentPath, folders.includeDirs, nullptr, mustExist)) return resolved;
    }
    return name;
}

void ZuGetIncludeTimes(const CArrayEx<CString>& includes, const CZuIncludeFolders& folders, CArrayEx<int64_t>& times)
{
    times.RemoveAll();
    for (const CString& include : includes) {
        CString resolved = include;
        int64_t t = 0;
        struct stat st
        {
        };
        if (ResolveScriptPath(resolved, folders.documentPath, folders.includeDirs, nullptr, true) &&
            stat(resolved.GetString(), &st) == 0)
            t = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        times.Add(t);
    }
}

bool CZuIncludeChangeCheck::OnIdle(DWORD tick, bool idle, const CArrayEx<CString>& includes,
                                   const CZuIncludeFolders& folders,
                                   const std::function<bool(const CString& question)>& ask,
                                   const std::function<void()>& reload)
{
    if (!idle || m_bAsking || folders.documentPath.IsEmpty()) return false;
    if (m_bStated && static_cast<DWORD>(tick - m_nLastStat) < 1000) return false;
    m_bStated = true;
    m_nLastStat = tick;
    ++m_nStatPasses;
    CArrayEx<int64_t> now;
    ZuGetIncludeTimes(includes, folders, now);
    if (now.GetSize() != m_kept.GetSize()) {
        m_kept.Copy(now);
        return false;
    }
    CString names;
    for (int64_t i = 0; i < now.GetSize(); ++i) {
        if (now[i] == m_kept[i]) continue;
        if (!names.IsEmpty()) names += ",\n";
        names += includes[i];
    }
    if (names.IsEmpty()) return false;
    CString question;
    question.Format("The following include file(s) were modified externally:\n%s.\nDo you want to reload them?",
                    names.GetString());
    // The change counts as offered before the question shows: the idle passes of its modal loop
    // do not ask again.
    m_kept.Copy(now);
    m_bAsking = true;
    const bool yes = ask(question);
    m_bAsking = false;
    if (yes) reload();
    return true;
}
