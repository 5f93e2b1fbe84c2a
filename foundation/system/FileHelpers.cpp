#include "foundation/system/FileHelpers.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The parts of a path as the path splitter gives them: drive ("X:"), directory (with its final
// separator), file title and extension (from the last dot of the file name).
struct PathParts
{
    CString drive, dir, title, ext;
};

PathParts SplitPath(const char* path)
{
    PathParts parts;
    const std::string p = path ? path : "";
    size_t start = 0;
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        parts.drive = CString(p.substr(0, 2));
        start = 2;
    }
    size_t nameStart = start;
    for (size_t i = start; i < p.size(); ++i)
        if (IsSeparator(p[i])) nameStart = i + 1;
    parts.dir = CString(p.substr(start, nameStart - start));
    const std::string name = p.substr(nameStart);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        parts.title = CString(name);
    } else {
        parts.title = CString(name.substr(0, dot));
        parts.ext = CString(name.substr(dot));
    }
    return parts;
}

CString StripTrailingSeparators(const char* path)
{
    CString p(path ? path : "");
    while (p.GetLength() > 1 && IsSeparator(p[p.GetLength() - 1]))
        p.Truncate(p.GetLength() - 1);
    return p;
}

// Joins a folder and a name with one "/".
CString JoinPath(const CString& folder, const char* name)
{
    if (folder.IsEmpty()) return CString(name);
    if (IsSeparator(folder[folder.GetLength() - 1])) return folder + name;
    return folder + "/" + name;
}

// An absolute path with "\\" turned into "/" and ".", ".." and empty components resolved
// lexically (the path need not exist). Empty on failure.
CString NormalizePath(const char* path)
{
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty() || p[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return CString();
        p = std::string(cwd) + "/" + p;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        const std::string part = p.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return CString(result.empty() ? std::string("/") : result);
}

// True when path is dir or lies inside it, compared by whole path components (case-sensitive).
bool IsPathInside(const char* path, const char* dir)
{
    const CString p = NormalizePath(path);
    const CString d = NormalizePath(dir);
    if (p.IsEmpty() || d.IsEmpty()) return false;
    if (p == d || d == "/") return true;
    return p.GetLength() > d.GetLength() && std::strncmp(p, d, static_cast<size_t>(d.GetLength())) == 0 &&
           p[d.GetLength()] == '/';
}

// The entries of a folder sorted by name (a stable walk order); false when it cannot be read.
bool ListFolder(const char* folder, std::vector<std::string>& names, bool withDots)
{
    names.clear();
    DIR* d = opendir(folder);
    if (!d) return false;
    while (const dirent* e = readdir(d)) {
        const bool dot = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
        if (dot && !withDots) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

bool IsReadOnly(const struct stat& st)
{
    return (st.st_mode & S_IWUSR) == 0;
}

bool WriteAll(int fd, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Deletes the entries of an open folder and then the folder (name in parentFd). Links are
// removed, never followed; read-only files stay and make the result false.
bool DeleteFolderAt(int parentFd, const char* name)
{
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    bool ok = true;
    for (const std::string& entry : names) {
        struct stat st;
        if (fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!DeleteFolderAt(fd, entry.c_str())) ok = false;
        } else if (S_ISREG(st.st_mode) && IsReadOnly(st)) {
            ok = false;
        } else if (unlinkat(fd, entry.c_str(), 0) != 0) {
            ok = false;
        }
    }
    closedir(d);
    if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0) return false;
    return ok;
}

// Removes what stands at path so that a new entry can be created there; a folder or a read-only
// file is not replaced.
bool RemoveNonFolder(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st))) return false;
    return unlink(path) == 0;
}

// Copies one regular file, replacing an existing destination (never writing through a link).
bool CopyRegularFile(const char* from, const char* to)
{
    const int in = open(from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !RemoveNonFolder(to)) {
        close(in);
        return false;
    }
    const int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    if (fchmod(out, st.st_mode & 07777) != 0) ok = false;
    if (close(out) != 0) ok = false;
    close(in);
    if (!ok) unlink(to);
    return ok;
}

// Copies a symbolic link as a link (its target text unchanged).
bool CopySymlink(const char* from, const char* to)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(from, target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    if (!RemoveNonFolder(to)) return false;
    return symlink(target, to) == 0;
}

// Splits pattern text into tokens at ";,|", skipping white space before a token and cutting
// it after.
std::vector<std::string> SplitPatterns(const char* patterns)
{
    std::vector<std::string> tokens;
    const std::string p = patterns ? patterns : "";
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && (std::isspace(static_cast<unsigned char>(p[i])) || std::strchr(";,|", p[i])))
            ++i;
        size_t j = i;
        while (j < p.size() && !std::strchr(";,|", p[j]))
            ++j;
        std::string token = p.substr(i, j - i);
        while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back())))
            token.pop_back();
        if (!token.empty()) tokens.push_back(token);
        i = j;
    }
    return tokens;
}

} // namespace

CString ZuGetFileDir(const char* path, bool keepSlash)
{
    const PathParts parts = SplitPath(path);
    CString dir = parts.drive + parts.dir;
    if (!keepSlash && !dir.IsEmpty() && IsSeparator(dir[dir.GetLength() - 1])) dir.Truncate(dir.GetLength() - 1);
    return dir;
}

CString ZuGetFileExt(const char* path, bool lowerCase)
{
    CString ext = SplitPath(path).ext;
    if (lowerCase) ext.MakeLower();
    return ext;
}

CString ZuGetFileName(const char* path)
{
    const PathParts parts = SplitPath(path);
    return parts.title + parts.ext;
}

CString ZuGetFileTitle(const char* path)
{
    return SplitPath(path).title;
}

CString ZuStripFileExt(const char* path)
{
    const PathParts parts = SplitPath(path);
    return parts.drive + parts.dir + parts.title;
}

bool ZuIsAbsolutePath(const char* path)
{
    if (!path || !path[0]) return false;
    if (path[0] == '/') return true;
    return path[1] != '\0' && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'));
}

bool ZuFileExists(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ZuDirExists(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

uint64_t ZuGetFileSize(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

CString ZuGetTempPath()
{
    const char* dir = std::getenv("TMPDIR");
    CString path = (dir && dir[0] && ZuDirExists(dir)) ? dir : "/tmp";
    if (!ZuDirExists(path)) return CString();
    return StripTrailingSeparators(path);
}

CString ZuGetTempFileName(const char* prefix)
{
    const CString dir = ZuGetTempPath();
    if (dir.IsEmpty()) return CString();
    CString name(prefix ? prefix : "");
    name.Replace('/', '_');
    std::string pattern = (JoinPath(dir, name) + "XXXXXX").str();
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return CString();
    close(fd);
    return CString(pattern);
}

void ZuMakeUniqueFileName(CString& path)
{
    const CString ext = ZuGetFileExt(path, true);
    CString base = ZuStripFileExt(path);
    const int open = base.ReverseFind('(');
    if (open >= 0 && base.GetLength() > 0 && base[base.GetLength() - 1] == ')') {
        CString inner = base.Mid(open + 1, base.GetLength() - open - 2);
        inner.Trim();
        bool digits = !inner.IsEmpty();
        for (int i = 0; i < inner.GetLength(); ++i)
            if (inner[i] < '0' || inner[i] > '9') digits = false;
        if (digits) base.Truncate(open);
    }
    for (int n = 2; ZuFileExists(path) || ZuDirExists(path); ++n)
        path.Format("%s(%d)%s", base.GetString(), n, ext.GetString());
}

bool ZuMakeFullPath(const char* base, CString& name)
{
    if (name.IsEmpty() || ZuIsAbsolutePath(name)) return true;
    const CString joined = (base && base[0]) ? JoinPath(CString(base), name) : name;
    const CString full = NormalizePath(joined);
    if (full.IsEmpty() || full.GetLength() >= PATH_MAX) return false;
    name = full;
    return true;
}

void ZuReadFileText(const char* path, CString& text)
{
    const int fd = open(path ? path : "", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        AfxThrowFileException(CFileException::ErrnoToCause(error), error, path);
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            AfxThrowFileException(CFileException::ErrnoToCause(error), error, path);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    text = CString(std::move(content));
}

bool ZuReadFileBlock(const char* path, void* buffer, size_t length, uint64_t offset, bool exact)
{
    const int fd = open(path ? path : "", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < length) {
        const ssize_t n =
            pread(fd, static_cast<char*>(buffer) + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return ok && (!exact || done == length);
}

bool ZuWriteFileBlock(const char* path, const void* data, size_t length, bool create, int64_t position)
{
    int flags = O_WRONLY | O_CLOEXEC;
    if (create) flags |= O_CREAT;
    if (create && position >= 0) flags |= O_TRUNC;
    const int fd = open(path ? path : "", flags, 0666);
    if (fd < 0) return false;
    bool ok = true;
    if (data && length > 0) {
        off_t where = 0;
        if (position > 0)
            where = lseek(fd, static_cast<off_t>(position), SEEK_SET);
        else if (position < 0)
            where = lseek(fd, static_cast<off_t>(position + 1), SEEK_END);
        ok = where >= 0 && WriteAll(fd, data, length);
    }
    if (close(fd) != 0) ok = false;
    return ok;
}

bool ZuDeleteFile(const char* path)
{
    struct stat st;
    if (!path || lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (S_ISLNK(st.st_mode)) return unlink(path) == 0;
    // The file must be writable for us: a read-only file is not deleted.
    if (IsReadOnly(st)) return false;
    const int fd = open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    close(fd);
    return unlink(path) == 0;
}

bool ZuCreateDirPath(const char* path)
{
    CString p(path ? path : "");
    while (!p.IsEmpty() && IsSeparator(p[p.GetLength() - 1]))
        p.Truncate(p.GetLength() - 1);
    if (p.IsEmpty()) return path && IsSeparator(path[0]); // the root folder
    if (ZuDirExists(p)) return true;
    if (p.GetLength() == 2 && p[1] == ':') return false; // a bare drive
    const CString parent = ZuGetFileDir(p, false);
    if (!parent.IsEmpty() && parent != p && !ZuCreateDirPath(parent)) return false;
    return mkdir(p, 0777) == 0 || (errno == EEXIST && ZuDirExists(p));
}

bool ZuCreateFileDir(const char* path)
{
    const CString dir = ZuGetFileDir(path, false);
    if (dir.IsEmpty() || ZuDirExists(dir)) return true;
    return ZuCreateDirPath(dir);
}

bool ZuDeleteFolder(const char* path)
{
    const CString p = StripTrailingSeparators(path);
    struct stat st;
    if (p.IsEmpty() || lstat(p, &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    return DeleteFolderAt(AT_FDCWD, p);
}

int ZuCopyFolder(const char* root, const char* folder, const char* target, const ZuCopyFilter& filter,
                 const ZuCopyProgress& progress, int32_t base, double step, int32_t* counter)
{
    const CString rootPath = StripTrailingSeparators(root);
    const CString folderPath = StripTrailingSeparators(folder);
    const CString targetPath = StripTrailingSeparators(target);
    if (IsPathInside(folderPath, targetPath)) return ZU_COPY_DONE;
    // The target reached under another spelling (through a link) is not walked either.
    struct stat folderStat, targetStat;
    if (stat(folderPath, &folderStat) == 0 && stat(targetPath, &targetStat) == 0 &&
        folderStat.st_dev == targetStat.st_dev && folderStat.st_ino == targetStat.st_ino)
        return ZU_COPY_DONE;

    std::vector<std::string> names;
    if (!ListFolder(folderPath, names, true)) return ZU_COPY_FAILED;
    int32_t fresh = 0;
    for (const std::string& name : names) {
        if (counter) {
            ++*counter;
            if (progress && !progress(base + static_cast<int32_t>(std::floor(*counter * step)))) return ZU_COPY_STOPPED;
        }
        if (name == "." || name == "..") continue;
        const CString full = JoinPath(folderPath, name.c_str());
        struct stat st;
        if (lstat(full, &st) != 0) return ZU_COPY_FAILED;
        if (S_ISDIR(st.st_mode)) {
            const int result =
                ZuCopyFolder(rootPath, full, targetPath, filter, progress, base, step, counter ? counter : &fresh);
            if (result != ZU_COPY_DONE) return result;
            continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue; // devices, pipes, sockets
        if (filter && !filter(full)) continue;
        const CString below = folderPath.GetLength() > rootPath.GetLength() ? folderPath.Mid(rootPath.GetLength()) : "";
        const CString destDir = targetPath + below;
        if (!ZuCreateDirPath(destDir)) return ZU_COPY_FAILED;
        const CString dest = JoinPath(destDir, name.c_str());
        const bool copied = S_ISLNK(st.st_mode) ? CopySymlink(full, dest) : CopyRegularFile(full, dest);
        if (!copied) return ZU_COPY_FAILED;
    }
    return ZU_COPY_DONE;
}

void ZuFindFiles(const char* folder, CArrayEx<CString>& list, const char* patterns, bool recurse)
{
    CString pattern(patterns ? patterns : "");
    if (pattern == "*.*" || pattern == "*") pattern.Empty();
    const CString dir = StripTrailingSeparators(folder);
    std::vector<std::string> names;
    if (!ListFolder(dir, names, false)) return;

    for (const std::string& name : names) {
        const CString full = JoinPath(dir, name.c_str());
        struct stat lst;
        if (lstat(full, &lst) != 0) continue;
        if (S_ISDIR(lst.st_mode)) {
            if (recurse) ZuFindFiles(full, list, pattern, recurse);
            continue;
        }
        if (pattern.IsEmpty() && !ZuDirExists(full)) list.Add(full);
    }
    if (pattern.IsEmpty()) return;

    std::vector<std::string> found;
    for (const std::string& token : SplitPatterns(pattern)) {
        for (const std::string& name : names) {
            if (fnmatch(token.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
            const std::string full = JoinPath(dir, name.c_str()).str();
            if (ZuDirExists(full.c_str())) continue; // files only (links to folders too)
            if (std::find(found.begin(), found.end(), full) == found.end()) found.push_back(full);
        }
    }
    for (const std::string& f : found)
        list.Add(CString(f));
}
