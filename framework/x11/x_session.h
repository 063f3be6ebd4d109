#pragma once

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/keyboard_state.h"
#include "framework/presenter.h"
#include "framework/types.h"

// One piece of input from the X server in the framework's terms. Kept free of Xlib's names:
// Xlib defines macros such as None and Expose that collide with ordinary C++ names, so only the
// X side of this folder ever includes Xlib.
struct NativeInput {
    enum class Kind {
        MouseDown,
        MouseUp,
        MouseDoubleClick,  // instead of the second press of a double click
        MouseMove,
        KeyDown,
        KeyUp,
        Char,
        Close,    // the window manager's close request (WM_DELETE_WINDOW)
        Moved,    // point: the window's new top left on the desktop
        Repaint,  // the window was exposed before any pixels were presented
        ModifiersChanged,
        Resized,      // a sizable window got a new size from the user: size
        Wheel,        // wheelSteps notches at point, positive away from the user
        Deactivated,  // the keyboard went to another program
    };
    Kind kind = Kind::MouseMove;
    std::uint64_t window = 0;
    CPoint point;
    bool rightButton = false;
    bool middleButton = false;
    UINT key = 0;             // virtual key code, KeyDown and KeyUp
    char32_t ch = 0;          // Char
    ModifierState modifiers;  // held at the time of the event
    CSize size;               // Resized
    int wheelSteps = 0;       // Wheel
};

// The X side of the desktop presenter: the connection, one fixed-size X window per top-level
// window, cursors, the bell, and X events turned into NativeInput. All Xlib calls of the
// program are made here.
class CXSession {
public:
    // Frame: the main window. Dialog: a modal dialog or message box. Tool: a modeless dialog.
    // Sizable: a window of its own that the user may resize. Popup: an open drop-down list or
    // menu; while one is shown it has the pointer grabbed, so a click anywhere on the screen
    // reaches the program (relative to the popup when it lands outside the program's windows).
    enum class WindowKind { Frame, Dialog, Tool, Sizable, Popup };

    // Connects to the display (empty name: the DISPLAY environment variable). Returns null
    // with `error` set when there is no display.
    static std::unique_ptr<CXSession> Open(const std::string& displayName, std::string& error);
    // The class part of WM_CLASS for the windows created from now on.
    void SetWindowClass(const std::string& windowClass);

private:
    struct State;

public:
    explicit CXSession(std::unique_ptr<State> state);
    ~CXSession();
    CXSession(const CXSession&) = delete;
    CXSession& operator=(const CXSession&) = delete;

    // A new window, unmapped, at `rect` on the desktop. Dialogs and tools are transient for
    // `owner` (an id from CreateWindow; 0 for a modal dialog means the main window).
    std::uint64_t CreateWindow(const std::string& title, const CRect& rect, WindowKind kind,
                               std::uint64_t owner);
    void DestroyWindow(std::uint64_t id);
    void SetTitle(std::uint64_t id, const std::string& title);
    // Moves and resizes; the new size is fixed again for the user (a sizable window stays
    // sizable).
    void SetBounds(std::uint64_t id, const CRect& rect);
    void Show(std::uint64_t id, bool show);
    // Brings the window in front of the others and gives it the keyboard.
    void Raise(std::uint64_t id);
    // Copies the `dirty` part of `surface` onto the window. The surface is kept to answer
    // later exposes, until the next Present or a resize. A window not hidden with Show(false)
    // is mapped by its first Present.
    void Present(std::uint64_t id, cairo_surface_t* surface, const CRect& dirty);
    void SetWaitCursor(bool wait);
    void Beep();
    CSize DesktopSize() const;
    // The X resource Xft.dpi from the server's resource database, when it is set.
    std::optional<std::string> XftDpi() const;

    // The next input. Without `wait`, returns nothing when no input is pending; with it,
    // blocks until some arrives, or until `timeout` has passed when one is given. Sets
    // `disconnected` when the display connection is gone.
    std::optional<NativeInput> NextInput(bool wait, bool& disconnected,
                                         std::optional<std::chrono::milliseconds> timeout = {});

    // The CLIPBOARD or PRIMARY selection. Offering makes the program its owner: other programs
    // asking for it get the text (as UTF8_STRING, STRING or TEXT) until another owner takes
    // it. Requesting asks the owner for its text and waits at most `timeout` for the answer
    // (the program's own selection is answered at once). Nothing: no owner, no text, a refusal
    // or no answer in time.
    void OfferSelection(ClipboardKind kind, const std::string& utf8);
    std::optional<std::string> RequestSelection(ClipboardKind kind,
                                                std::chrono::milliseconds timeout);

    // The pictures the window manager and task bars show for a window (_NET_WM_ICON), any
    // number of sizes, each as 32-bit ARGB rows.
    struct Icon {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> argb;
    };
    void SetIcons(std::uint64_t id, const std::vector<Icon>& icons);

private:
    std::unique_ptr<State> m_state;
};
