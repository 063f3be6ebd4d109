/*
 * Makes the one connection to the X server that every window of the program shares, and owns it
 * for the object's lifetime. Open picks the display name, connects, and hands the Display to the
 * constructor. The constructor marks the socket close-on-exec, interns the window-manager atoms
 * and creates the two cursors. The destructor frees the cursors while the connection is still
 * open, then closes it.
 */
#include "framework/x11/x_display.h"

#include <X11/cursorfont.h>
#include <fcntl.h>

#include <cstdlib>

std::unique_ptr<CXDisplay> CXDisplay::Open(const std::string& name, std::string& error) {
    // An empty name falls back to DISPLAY. getenv returns null when the variable is absent, and
    // the next check treats an empty value the same way.
    const char* displayName = name.empty() ? std::getenv("DISPLAY") : name.c_str();
    if (displayName == nullptr || *displayName == '\0') {
        error = "no X display: the DISPLAY environment variable is not set";
        return nullptr;
    }
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        error = std::string("cannot open X display \"") + displayName + "\"";
        return nullptr;
    }
    return std::make_unique<CXDisplay>(Key{}, display);
}

CXDisplay::CXDisplay(Key, Display* display) : m_display(display), m_screen(DefaultScreen(display)) {
    // Programs started from the panel (the help viewer) must not inherit the X connection.
    const int fd = ConnectionNumber(m_display);
    const int flags = fcntl(fd, F_GETFD);
    // F_GETFD returns -1 on failure; the flags are then left alone rather than rebuilt from -1.
    if (flags >= 0) {
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }

    wmProtocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    wmDeleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    utf8String = XInternAtom(m_display, "UTF8_STRING", False);
    netWmWindowType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
    netWmWindowTypeNormal = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    netWmWindowTypeDialog = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    netWmState = XInternAtom(m_display, "_NET_WM_STATE", False);
    netWmStateModal = XInternAtom(m_display, "_NET_WM_STATE_MODAL", False);

    m_arrow = XCreateFontCursor(m_display, XC_left_ptr);
    m_watch = XCreateFontCursor(m_display, XC_watch);
}

CXDisplay::~CXDisplay() {
    // Cursors must be freed before XCloseDisplay, because freeing them needs the open connection.
    if (m_watch != None) {
        XFreeCursor(m_display, m_watch);
    }
    if (m_arrow != None) {
        XFreeCursor(m_display, m_arrow);
    }
    XCloseDisplay(m_display);
}
