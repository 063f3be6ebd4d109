#pragma once

#include <string>
#include <utility>

// Starts the desktop's viewer for a file or address without a shell: the program and its
// arguments go straight to exec, so no character of the target is ever interpreted. The viewer
// runs detached (double fork), so the panel neither waits for it nor leaves a zombie.
class CHelpLauncher {
public:
    // The viewer program; xdg-open picks the user's preferred application.
    explicit CHelpLauncher(std::string viewer = "xdg-open") : m_viewer(std::move(viewer)) {}

    // Starts the viewer on `target`. Returns false when the viewer could not be started (no
    // such program, or no process could be made); `error` then says why.
    bool Open(const std::string& target, std::string& error) const;

private:
    std::string m_viewer;
};
