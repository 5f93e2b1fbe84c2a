// Runs a piece of a test in a child process with a time limit, for checks of calls that must not
// block (an open of a FIFO): what the piece answers comes back as text, or "blocked" when the
// child had not answered within the limit (it is then killed), or "ended without an answer".
// The limit is a minute: a call that blocks never answers, while a loaded machine may take seconds
// to start a sanitized child and run a call that does not block.
#pragma once

#include <functional>
#include <string>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

inline std::string ZuTestInChild(const std::function<std::string()>& piece, int limitMs = 60000)
{
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        close(fds[0]);
        const std::string answer = piece() + "\n";
        size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = write(fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string got;
    pollfd p{fds[0], POLLIN, 0};
    bool answered = false;
    while (poll(&p, 1, limitMs) > 0) {
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        if (!got.empty() && got.back() == '\n') {
            answered = true;
            break;
        }
    }
    close(fds[0]);
    if (!answered) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!answered) return got.empty() && WIFSIGNALED(status) ? "blocked" : "ended without an answer";
    got.pop_back();
    return got;
}
