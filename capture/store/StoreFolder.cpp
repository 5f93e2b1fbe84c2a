#include "capture/store/StoreFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kOwnerFile = "owner";

bool UsableDir(const char* path)
{
    struct stat st;
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

// Unlinks every entry of the folder (the store keeps no subfolders), then the folder.
void RemoveTree(const std::string& path)
{
    const int dfd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd >= 0) {
        if (DIR* dir = ::fdopendir(dfd)) {
            while (dirent* e = ::readdir(dir)) {
                if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
                ::unlinkat(dfd, e->d_name, 0);
            }
            ::closedir(dir);
        } else {
            ::close(dfd);
        }
    }
    ::rmdir(path.c_str());
}

} // namespace

CString ZuTraceStoreRoot()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* v = std::getenv(name);
        if (UsableDir(v)) return CString(v);
    }
    return CString("/tmp");
}

int ZuCreatePrivateFile(const char* path)
{
    return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

CTraceStoreFolder::CTraceStoreFolder(const char* root)
{
    std::string base = root && *root ? root : static_cast<const char*>(ZuTraceStoreRoot());
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string templ = base + "/" + kPrefix + "XXXXXX";
    if (!::mkdtemp(templ.data())) return;
    const std::string owner = templ + "/" + kOwnerFile;
    const int fd = ZuCreatePrivateFile(owner.c_str());
    if (fd < 0) {
        ::rmdir(templ.c_str());
        return;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool ok = ::write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
    ::close(fd);
    if (!ok) {
        RemoveTree(templ);
        return;
    }
    m_path = templ.c_str();
}

CTraceStoreFolder::~CTraceStoreFolder()
{
    Remove();
}

void CTraceStoreFolder::Remove()
{
    if (m_path.IsEmpty()) return;
    RemoveTree(static_cast<const char*>(m_path));
    m_path.Empty();
}

int ZuSweepStaleTraceStores(const char* root)
{
    const std::string base = root && *root ? root : static_cast<const char*>(ZuTraceStoreRoot());
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return 0;
    int removed = 0;
    const size_t prefix = std::strlen(CTraceStoreFolder::kPrefix);
    while (dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, CTraceStoreFolder::kPrefix, prefix) != 0) continue;
        const std::string path = base + "/" + e->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        long pid = 0;
        const std::string owner = path + "/" + kOwnerFile;
        const int fd = ::open(owner.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            char text[32] = {};
            const ssize_t n = ::read(fd, text, sizeof text - 1);
            ::close(fd);
            if (n > 0) pid = std::strtol(text, nullptr, 10);
        }
        const bool alive = pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (alive) continue;
        // A folder without its owner's mark may be one that another import is making right now.
        if (pid <= 0 && st.st_mtime + 60 > ::time(nullptr)) continue;
        RemoveTree(path);
        ++removed;
    }
    ::closedir(dir);
    return removed;
}
