#include "framework/x11/help_launcher.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Writes the whole buffer to a pipe, retrying on interruption; used only in the child.
void WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

bool CHelpLauncher::Start(const std::string& target, std::string& error) {
    // The child reports a failed exec through this pipe; a successful exec closes it
    // (close-on-exec) with nothing written.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start the help viewer: ") + std::strerror(errno);
        return false;
    }

    // Everything exec needs is prepared before fork: after fork only async-signal-safe calls.
    std::string viewer = m_viewer;
    std::string argument = target;
    char* argv[] = {viewer.data(), argument.data(), nullptr};

    const pid_t child = fork();
    if (child < 0) {
        error = std::string("cannot start the help viewer: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        execvp(argv[0], argv);
        const int code = errno;
        WriteAll(report[1], &code, sizeof code);
        _exit(127);
    }

    close(report[1]);
    int code = 0;
    ssize_t n;
    do {
        n = read(report[0], &code, sizeof code);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof code)) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        error = "cannot start the help viewer \"" + m_viewer + "\": " + std::strerror(code);
        return false;
    }
    m_running.push_back({child, target, std::chrono::steady_clock::now()});
    return true;
}

bool CHelpLauncher::Poll(const std::function<void(const std::string& target)>& failed) {
    std::vector<std::string> failures;
    for (auto it = m_running.begin(); it != m_running.end();) {
        int status = 0;
        const pid_t done = waitpid(it->pid, &status, WNOHANG);
        if (done == 0 || (done < 0 && errno == EINTR)) {
            ++it;
            continue;
        }
        const bool ok = done == it->pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const bool early = std::chrono::steady_clock::now() - it->started <= kReportWindow;
        if (done == it->pid && !ok && early) {
            failures.push_back(it->target);
        }
        it = m_running.erase(it);
    }
    // Reported once the list is consistent: the report may run a message loop that polls again.
    for (const std::string& target : failures) {
        failed(target);
    }
    return HasRunning();
}
