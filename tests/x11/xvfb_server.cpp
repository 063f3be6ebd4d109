/*
 * Starts a private Xvfb as a child process and learns its display number through a pipe whose
 * write end is passed with -displayfd; the destructor terminates and reaps the child. A missing
 * pipe, a failed fork or exec, or no number within the wait leaves the display name empty.
 */
#include "tests/x11/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

CXvfbServer::CXvfbServer() {
    int report[2];
    if (pipe(report) != 0) {
        return;
    }
    std::string fd = std::to_string(report[1]);
    std::string program = "Xvfb";
    std::string a1 = "-displayfd", a3 = "-screen", a4 = "0", a5 = "1024x768x24", a6 = "-nolisten",
                a7 = "tcp";
    char* argv[] = {program.data(), a1.data(), fd.data(), a3.data(), a4.data(),
                    a5.data(),      a6.data(), a7.data(), nullptr};
    m_pid = fork();
    if (m_pid == 0) {
        close(report[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execvp(argv[0], argv);
        _exit(127);
    }
    // The parent drops its write end so that read sees end-of-file once the child exits or exec
    // fails, rather than waiting out the timeout.
    close(report[1]);
    if (m_pid < 0) {
        close(report[0]);
        return;
    }
    // Xvfb writes the display number once it accepts connections; give it ten seconds.
    std::string number;
    pollfd p{report[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (read(report[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    close(report[0]);
    if (!number.empty()) {
        m_display = ":" + number;
    }
}

CXvfbServer::~CXvfbServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}
