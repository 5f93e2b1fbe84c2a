#include "tests/support/ExternalTool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool ZuTestToolAvailable(const std::string& program)
{
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry of PATH stands for the current folder.
        std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(1, '.');
        candidate += '/';
        candidate += program;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

namespace {

std::string& LastToolLine()
{
    thread_local std::string line;
    return line;
}

// Passes a child's standard error through to ours and keeps its last non-empty line.
void PassErrors(const char* data, size_t n, std::string& partial)
{
    size_t written = 0;
    while (written < n) {
        const ssize_t w = write(2, data + written, n - written);
        if (w <= 0) break;
        written += static_cast<size_t>(w);
    }
    partial.append(data, n);
    for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
        if (end > 0) LastToolLine() = partial.substr(0, end);
}

} // namespace

std::string ZuTestToolSaid()
{
    return LastToolLine().empty() ? std::string() : ": " + LastToolLine();
}

int ZuTestRunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                  std::string& output)
{
    output.clear();
    LastToolLine().clear();
    int toChild[2];
    int fromChild[2];
    int errChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return -1;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return -1;
    }
    if (pipe2(errChild, O_CLOEXEC) != 0) {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            close(fd);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errChild[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    close(errChild[1]);
    if (rc != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        close(errChild[0]);
        return -1;
    }
    // Feed the input and collect the output without blocking on either pipe.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int inFd = toChild[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    char buffer[4096];
    int outFd = fromChild[0], errFd = errChild[0];
    std::string partial;
    // Until both of the child's outputs are closed (a poll entry of -1 is left out), or, once its
    // standard output is closed, until it has ended (a peer it left running may hold its
    // standard error). A tool may stay silent for as long as it works (a script that gathers its
    // lines and prints them at the end, on a loaded machine): closing its output early would end
    // it with a broken pipe, so only the test's own time limit bounds the wait.
    int status = 0;
    bool ended = false;
    while (outFd >= 0 || errFd >= 0) {
        if (outFd < 0 && !ended) ended = waitpid(pid, &status, WNOHANG) == pid;
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        const int ready = poll(fds, 3, outFd < 0 ? (ended ? 0 : 100) : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && outFd < 0 && !ended) continue;
        if (ready <= 0) break;
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        if (outFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(outFd, buffer, sizeof buffer);
            if (n > 0) {
                output.append(buffer, static_cast<size_t>(n));
            } else {
                close(outFd);
                outFd = -1;
            }
        }
        if (errFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(errFd, buffer, sizeof buffer);
            if (n > 0) {
                PassErrors(buffer, static_cast<size_t>(n), partial);
            } else {
                close(errFd);
                errFd = -1;
            }
        }
    }
    if (!partial.empty()) LastToolLine() = partial;
    if (inFd >= 0) close(inFd);
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    while (!ended && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
