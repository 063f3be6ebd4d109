#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Starts the desktop's viewer for a file or address without a shell: the program and its
// arguments go straight to exec, so no character of the target is ever interpreted. The viewer
// runs as a child in a session of its own; the panel never waits for it. Poll, called from the
// message loop, reaps the children that have ended and tells which of them failed: a viewer
// that could start but could not show the target (xdg-open finds no application for it) exits
// with a status other than 0.
class CHelpLauncher {
public:
    // The viewer program; xdg-open picks the user's preferred application.
    explicit CHelpLauncher(std::string viewer = "xdg-open") : m_viewer(std::move(viewer)) {}
    CHelpLauncher(CHelpLauncher&&) = default;
    CHelpLauncher& operator=(CHelpLauncher&&) = default;

    // Starts the viewer on `target`. Returns false when the viewer could not be started (no
    // such program, or no process could be made); `error` then says why.
    bool Start(const std::string& target, std::string& error);

    // Reaps the viewers that have ended; `failed` is called with the target of each that ended
    // unsuccessfully within kReportWindow of its start (later ends are a browser closing, not a
    // failure to show the help). Returns whether any viewer still runs.
    bool Poll(const std::function<void(const std::string& target)>& failed);
    bool HasRunning() const { return !m_running.empty(); }

    // How long after its start a viewer's failure is still reported.
    static constexpr std::chrono::seconds kReportWindow{30};

private:
    struct Child {
        pid_t pid;
        std::string target;
        std::chrono::steady_clock::time_point started;
    };
    std::string m_viewer;
    std::vector<Child> m_running;
};
