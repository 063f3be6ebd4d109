/*
 * Starts the simulator as a child process listening on port 0 and reads its first line of standard
 * output through a pipe to learn the port it chose, which Port() and Address() then report. The
 * destructor sends SIGTERM and waits for the child. If the pipe cannot be made or the first line
 * lacks the expected prefix, the port stays 0, which the fixture checks before any test runs.
 */
#pragma once

// Runs t5150-sim as a child process on a free loopback port for the life of the object.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class SimServerProcess {
public:
    explicit SimServerProcess(const char* program = T5150_SIM_PATH) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            // The child's standard output becomes the pipe, so its listening line reaches the
            // parent.
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            execl(program, program, "--port", "0", static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit leaves the child without running the parent's
            // copied state, and the parent then reads end of file and keeps port 0.
            _exit(127);
        }
        // With its own write end closed, the parent's read sees end of file once the child's end
        // closes, instead of blocking forever.
        close(pipeFds[1]);
        // "t5150-sim listening on <address>:<port>"
        std::string line;
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(pipeFds[0]);
        const std::size_t colon = line.rfind(':');
        if (line.rfind("t5150-sim listening on ", 0) == 0 && colon != std::string::npos) {
            m_port = std::atoi(line.c_str() + colon + 1);
        }
    }
    ~SimServerProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    // Copies are deleted so that only one object signals and waits for the child.
    SimServerProcess(const SimServerProcess&) = delete;
    SimServerProcess& operator=(const SimServerProcess&) = delete;

    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};
