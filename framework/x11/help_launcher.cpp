#include "framework/x11/help_launcher.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Writes the whole buffer to a pipe, retrying on interruption; used only in the child.
void WriteAll(int fd, const void* data, size_t size)
{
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

bool CHelpLauncher::Open(const std::string& target, std::string& error) const
{
    // The grandchild reports a failed exec through this pipe; a successful exec closes it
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
        const pid_t grandchild = fork();
        if (grandchild < 0) {
            const int code = errno;
            WriteAll(report[1], &code, sizeof code);
            _exit(1);
        }
        if (grandchild > 0) {
            _exit(0);
        }
        execvp(argv[0], argv);
        const int code = errno;
        WriteAll(report[1], &code, sizeof code);
        _exit(127);
    }

    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t n;
    do {
        n = read(report[0], &code, sizeof code);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof code)) {
        error = "cannot start the help viewer \"" + m_viewer + "\": " + std::strerror(code);
        return false;
    }
    return true;
}
