#include "foundation/trace/TraceFile.h"

#include "foundation/system/AppShellHooks.h"
#include "foundation/system/UserName.h"
#include "foundation/time/HighResClock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

bool IsSafeName(const CString& name)
{
    return !name.IsEmpty() && name != "." && name != ".." && name.Find('/') < 0;
}

// Opens a folder of ours: a real folder (never a link) owned by the effective user.
int OpenOwnFolderAt(int parentFd, const char* name)
{
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

bool IsFileAt(int dirFd, const CString& name)
{
    struct stat st;
    return fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// Creates every missing folder of an absolute path, each new one 0700.
bool MakeFolders(const CString& path)
{
    if (path.IsEmpty() || path[0] != '/') return false;
    std::string partial;
    const std::string& full = path.str();
    size_t pos = 1;
    while (pos <= full.size()) {
        size_t slash = full.find('/', pos);
        if (slash == std::string::npos) slash = full.size();
        partial = full.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        pos = slash + 1;
    }
    return true;
}

// Copies the trace file into "Previous", replacing an older copy; failures are ignored.
void CopyToPrevious(int makerFd, const CString& fileName)
{
    int src = openat(makerFd, fileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (src < 0) return;
    struct stat st;
    if (fstat(src, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(src);
        return;
    }
    mkdirat(makerFd, "Previous", 0700);
    int previousFd = OpenOwnFolderAt(makerFd, "Previous");
    if (previousFd >= 0) {
        int dst = openat(previousFd, fileName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (dst >= 0) {
            char buffer[65536];
            for (;;) {
                ssize_t n = read(src, buffer, sizeof buffer);
                if (n <= 0) break;
                if (write(dst, buffer, static_cast<size_t>(n)) != n) break;
            }
            close(dst);
        }
        close(previousFd);
    }
    close(src);
}

CString StateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return CString(state);
    CString folder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        folder = home;
    } else {
        struct passwd entry;
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
            found->pw_dir == nullptr || found->pw_dir[0] != '/')
            return CString();
        folder = found->pw_dir;
    }
    folder += "/.local/state";
    return folder;
}

} // namespace

CZuTraceFile::CZuTraceFile(Locator locator, Clock clock) : m_locator(std::move(locator)), m_clock(clock) {}

CZuTraceFile::~CZuTraceFile()
{
    if (m_fd >= 0) close(m_fd);
}

bool CZuTraceFile::LocateForProcess(Location& location)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    const char* slash = std::strrchr(exe, '/');
    if (slash == nullptr) return false;
    CString program(slash + 1);
    if (program.GetLength() > 4 && program.Right(4).CompareNoCase(".exe") == 0)
        program = program.Left(program.GetLength() - 4);
    CString state = StateFolder();
    CString maker = ZuGetShellMakerName();
    if (state.IsEmpty() || !IsSafeName(maker) || !MakeFolders(state)) return false;
    location.makerFolder = state + "/" + maker;
    location.programName = program;
    location.userName = ZuGetUserName();
    return true;
}

void CZuTraceFile::OpenOnce()
{
    Location location;
    if (!m_locator || !m_locator(location)) return;
    if (!IsSafeName(location.programName) || !IsSafeName(location.userName)) return;
    if (mkdir(location.makerFolder, 0700) != 0 && errno != EEXIST) return;
    int makerFd = OpenOwnFolderAt(AT_FDCWD, location.makerFolder);
    if (makerFd < 0) return;
    if (IsFileAt(makerFd, location.userName + ".nodbg")) {
        close(makerFd);
        return;
    }
    CString fileName = location.programName + "." + location.userName + ".dbg";
    bool restart = !IsFileAt(makerFd, location.userName + ".nodbgrestart");
    if (restart) CopyToPrevious(makerFd, fileName);
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (restart ? O_TRUNC : 0);
    int fd = openat(makerFd, fileName, flags, 0600);
    close(makerFd);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return;
    }
    m_path = location.makerFolder + "/" + fileName;
    m_fd = fd;
}

CString CZuTraceFile::GetPath() const
{
    return m_decided.load(std::memory_order_acquire) ? m_path : CString();
}

bool CZuTraceFile::Write(const char* message)
{
    std::call_once(m_openOnce, [this] {
        OpenOnce();
        m_decided.store(true, std::memory_order_release);
    });
    if (m_fd < 0) return false;

    hres_time t;
    try {
        t = m_clock != nullptr ? m_clock() : hrt::now();
    } catch (...) {
        // The clock could not be started: the line gets the system time.
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        t.seconds = static_cast<uint32_t>(ts.tv_sec);
        t.nanoseconds = static_cast<uint32_t>(ts.tv_nsec / 100 * 100);
    }
    int64_t stamp = static_cast<int64_t>(t.seconds) * 1000000 + t.nanoseconds / 1000;
    int64_t previous = m_lastStamp.exchange(stamp);
    int64_t delta = previous != 0 ? stamp - previous : 0;

    char line[kMaxLine + 1];
    int length;
    time_t when = static_cast<time_t>(t.seconds);
    struct tm local;
    if (localtime_r(&when, &local) != nullptr) {
        length =
            std::snprintf(line, sizeof line, "%d.%02d.%02d %02d:%02d:%02d.%06d (%8" PRId64 ") [thr %.16" PRIx64 "]: ",
                          local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(t.nanoseconds / 1000), delta, static_cast<uint64_t>(gettid()));
    } else {
        length = std::snprintf(line, sizeof line, "???: ");
    }
    if (length < 0) return false;

    const char* begin = message != nullptr ? message : "";
    const char* end = begin + std::strlen(begin);
    while (begin < end && (*begin == '\r' || *begin == '\n'))
        ++begin;
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n'))
        --end;
    size_t room = static_cast<size_t>(kMaxLine - 1 - length);
    size_t count = static_cast<size_t>(end - begin);
    if (count > room) count = room;
    std::memcpy(line + length, begin, count);
    size_t total = static_cast<size_t>(length) + count;
    line[total++] = '\n';
    return write(m_fd, line, total) == static_cast<ssize_t>(total);
}

CZuTraceFile& ZuGetProcessTraceFile()
{
    static CZuTraceFile* file = new CZuTraceFile(&CZuTraceFile::LocateForProcess, nullptr);
    return *file;
}
