#pragma once

// t5150-sim --vxi11 as a child process, with its portmapper on a free port (clients find it
// through SFP_PORTMAPPER_PORT).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// t5150-sim with --vxi11 for the life of the object; the ports from its banner lines.
class Vxi11Simulator {
public:
    Vxi11Simulator() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execl(T5150_SIM_PATH, T5150_SIM_PATH, "--port", "0", "--vxi11", "--portmapper-port",
                  "0", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::FILE* out = fdopen(fds[0], "r");
        char line[256];
        unsigned core = 0;
        unsigned portmapper = 0;
        if (std::fgets(line, sizeof line, out) != nullptr &&
            std::fgets(line, sizeof line, out) != nullptr &&
            std::sscanf(line, "t5150-sim VXI-11 on 127.0.0.1:%u, portmapper 127.0.0.1:%u", &core,
                        &portmapper) == 2) {
            m_corePort = static_cast<int>(core);
            m_portmapperPort = static_cast<int>(portmapper);
        }
        std::fclose(out);
    }
    ~Vxi11Simulator() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    Vxi11Simulator(const Vxi11Simulator&) = delete;
    Vxi11Simulator& operator=(const Vxi11Simulator&) = delete;

    int CorePort() const { return m_corePort; }
    int PortmapperPort() const { return m_portmapperPort; }

private:
    pid_t m_pid = -1;
    int m_corePort = 0;
    int m_portmapperPort = 0;
};

// Points our VXI-11 client at the simulator's portmapper for the life of the object.
class ScopedPortmapperPort {
public:
    explicit ScopedPortmapperPort(int port) {
        setenv("SFP_PORTMAPPER_PORT", std::to_string(port).c_str(), 1);
    }
    ~ScopedPortmapperPort() { unsetenv("SFP_PORTMAPPER_PORT"); }
    ScopedPortmapperPort(const ScopedPortmapperPort&) = delete;
    ScopedPortmapperPort& operator=(const ScopedPortmapperPort&) = delete;
};
