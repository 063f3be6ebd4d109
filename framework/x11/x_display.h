#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

// Included only by the X side of the presenter (Xlib's macros clash with ordinary names).
//
// The connection to the X server and what every window of the program shares: the atoms the
// window-manager protocol needs and the two cursors (arrow and watch). All Xlib resources it
// holds are released in the destructor, the connection last.
class CXDisplay {
public:
    // Opens the display named by `name` (empty: the DISPLAY environment variable). Returns null
    // when no connection can be made; `error` then says why, in words for the operator.
    static std::unique_ptr<CXDisplay> Open(const std::string& name, std::string& error);

private:
    // Only Open makes one: the key is private, so only Open can call the constructor, through
    // std::make_unique.
    struct Key {
        explicit Key() = default;
    };

public:
    CXDisplay(Key, Display* display);
    ~CXDisplay();
    CXDisplay(const CXDisplay&) = delete;
    CXDisplay& operator=(const CXDisplay&) = delete;

    Display* Get() const { return m_display; }
    int ScreenNumber() const { return m_screen; }
    ::Window Root() const { return RootWindow(m_display, m_screen); }
    Visual* GetVisual() const { return DefaultVisual(m_display, m_screen); }
    int ScreenWidth() const { return DisplayWidth(m_display, m_screen); }
    int ScreenHeight() const { return DisplayHeight(m_display, m_screen); }
    int Fd() const { return ConnectionNumber(m_display); }

    Atom wmProtocols = None;
    Atom wmDeleteWindow = None;
    Atom netWmName = None;
    Atom utf8String = None;
    Atom netWmWindowType = None;
    Atom netWmWindowTypeNormal = None;
    Atom netWmWindowTypeDialog = None;
    Atom netWmState = None;
    Atom netWmStateModal = None;

    // The class part of every window's WM_CLASS, which the program sets (its name part is the
    // name the program was started under); empty: the name part again.
    std::string windowClass;

    Cursor ArrowCursor() const { return m_arrow; }
    Cursor WatchCursor() const { return m_watch; }

private:
    Display* m_display;
    int m_screen;
    Cursor m_arrow = None;
    Cursor m_watch = None;
};
