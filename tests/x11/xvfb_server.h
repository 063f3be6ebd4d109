#pragma once

#include <sys/types.h>

#include <string>

// A private Xvfb server for tests that need a real X display. Xvfb picks a free display
// number itself (-displayfd). Not running when Xvfb is not installed: tests then skip.
class CXvfbServer {
public:
    CXvfbServer();
    ~CXvfbServer();
    CXvfbServer(const CXvfbServer&) = delete;
    CXvfbServer& operator=(const CXvfbServer&) = delete;

    bool Running() const { return !m_display.empty(); }
    // The display name, ":N".
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};
