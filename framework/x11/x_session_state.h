#pragma once

// The state behind CXSession, shared by its files: the connection, the top-level windows, the
// selections the program owns and the input translated from X events. X side only.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cairo.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "framework/keyboard_state.h"
#include "framework/x11/click_tracker.h"
#include "framework/x11/x_display.h"
#include "framework/x11/x_session.h"
#include "framework/x11/x_window.h"

namespace xsession {

// An unmapped window that owns the program's selections and receives the answers to its own
// requests, so that a selection outlives the dialog it was made in.
class CSelectionWindow {
public:
    explicit CSelectionWindow(Display* display)
        : m_display(display),
          m_window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)) {}
    ~CSelectionWindow() { XDestroyWindow(m_display, m_window); }
    CSelectionWindow(const CSelectionWindow&) = delete;
    CSelectionWindow& operator=(const CSelectionWindow&) = delete;
    ::Window Id() const { return m_window; }

private:
    Display* m_display;
    ::Window m_window;
};

struct TopLevel {
    std::unique_ptr<CXWindow> native;
    cairo_surface_t* surface = nullptr;  // the framework's pixels, owned by the framework
    ::Window owner = None;
    bool focusWhenMapped = false;
    bool hidden = false;       // hidden on purpose: presenting does not map it
    bool userSized = false;    // a size from the user was reported the framework has not set yet
    bool hasPosition = false;  // reportedX/Y hold the last position reported as Moved
    int reportedX = 0;
    int reportedY = 0;
};

}  // namespace xsession

struct CXSession::State {
    using Handler = void (State::*)(XEvent& event);
    using TopLevel = xsession::TopLevel;

    explicit State(std::unique_ptr<CXDisplay> d);
    ~State() { windows.clear(); }  // every X window goes before the connection it lives on
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Windows (x_session.cpp).
    TopLevel* Find(::Window window);
    ::Window FocusedWindow() const;
    // The window that should have the keyboard when `window` is clicked: the last shown
    // window transient for it (its open dialog), else the window itself.
    ::Window KeyboardWindowFor(::Window window);
    void FocusSomeWindow(::Window preferred);

    // Selections (x_session_selection.cpp).
    Atom SelectionAtom(ClipboardKind kind) const {
        return kind == ClipboardKind::Primary ? XA_PRIMARY : clipboardAtom;
    }
    // Another program asks for a selection this program owns.
    void OnSelectionRequest(XEvent& event);
    void OnSelectionClear(XEvent& event) { selections.erase(event.xselectionclear.selection); }
    // Reads the answer to a conversion request from the transfer property; false when there
    // is none or it comes in increments (which this program does not take).
    bool ReadTransfer(std::string& text);

    // Input (x_session_input.cpp): X events become NativeInput in `pending`.
    // The modifier state after an event whose state mask (taken before the event) is `state`.
    // Insert and Delete are not X modifiers: only their own key events tell about them.
    void TakeMask(unsigned state);
    void Queue(NativeInput::Kind kind, ::Window window, CPoint point = {});
    void Key(XEvent& event, bool press);
    void OnKeyPress(XEvent& event) { Key(event, true); }
    void OnKeyRelease(XEvent& event) { Key(event, false); }
    void OnButton(XEvent& event);
    void OnMotion(XEvent& event);
    void OnFocusIn(XEvent& event);
    void OnFocusOut(XEvent& event);
    void OnExpose(XEvent& event);
    void OnMapNotify(XEvent& event);
    void OnConfigureNotify(XEvent& event);
    void OnClientMessage(XEvent& event);
    // The handler of each X event type (null: the event is dropped).
    static constexpr std::array<Handler, LASTEvent> MakeHandlers();

    std::unique_ptr<CXDisplay> display;
    std::unique_ptr<xsession::CSelectionWindow>
        selectionWindow;                     // after the display: destroyed before it
    std::map<Atom, std::string> selections;  // the selections this program owns
    Time lastTime = CurrentTime;             // of the last key or button event
    Atom clipboardAtom = None;
    Atom targetsAtom = None;
    Atom textAtom = None;
    Atom incrAtom = None;
    Atom transferAtom = None;
    Atom netWmIcon = None;
    std::map<::Window, TopLevel> windows;
    std::deque<NativeInput> pending;
    CClickTracker clicks;
    ModifierState mods;
    bool waitCursor = false;
};
