#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <memory>
#include <string>

class CXDisplay;

// Included only by the X side of the presenter (Xlib's macros clash with ordinary names).
//
// One top-level X window and the cairo surface that draws into it. The window has a fixed size
// (equal minimum and maximum size hints, so window managers offer no resizing or maximising),
// asks for the close message WM_DELETE_WINDOW instead of being killed, and can be made transient
// for another window (dialogs and message boxes over the main window). The destructor destroys
// the surface and then the window.
class CXWindow {
public:
    // Dialog: modal (marked so for the window manager); Tool: a modeless dialog; Sizable: a
    // normal window whose size the user may change (only a small minimum size is hinted); Popup:
    // an open drop-down list or menu, override-redirect (the window manager leaves it alone).
    enum class Kind { Normal, Dialog, Tool, Sizable, Popup };

    // Creates the window, unmapped, at (x, y) with the given size. `transientFor` is None or the
    // window this one belongs to.
    CXWindow(const CXDisplay& display, Kind kind, const std::string& title, int x, int y, int width,
             int height, ::Window transientFor);
    ~CXWindow();
    CXWindow(const CXWindow&) = delete;
    CXWindow& operator=(const CXWindow&) = delete;

    ::Window Id() const { return m_window; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void SetTitle(const std::string& title);
    int X() const { return m_x; }
    int Y() const { return m_y; }
    // Moves the window's top-left corner on the desktop.
    void Move(int x, int y);
    // Changes the size; the size hints follow, so the new size is fixed again.
    void Resize(int width, int height);
    // The user (or the window manager) gave a sizable window this size: draw at that size.
    void TakeSize(int width, int height);
    bool IsSizable() const { return m_sizable; }
    void Show();
    void Hide();
    // In front of the other windows.
    void Raise();
    bool Visible() const { return m_mapped; }
    bool IsPopup() const { return m_popup; }
    void SetCursor(Cursor cursor);
    // Gives the keyboard focus to this window, when it is viewable.
    void Focus();

    // Copies `source` (a surface the size of the window, or larger, in device pixels whatever
    // its device scale) onto the window. When `clip` is given, only that rectangle is copied.
    void Present(cairo_surface_t* source, const XRectangle* clip = nullptr);

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    struct ContextDeleter {
        void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    };

    void SetFixedSizeHints();

    const CXDisplay& m_display;
    ::Window m_window = None;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> m_surface;
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    bool m_mapped = false;
    bool m_sizable = false;
    bool m_popup = false;
};
