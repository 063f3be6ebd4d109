#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "framework/keyboard_state.h"
#include "framework/types.h"

class CWnd;

// What a presenter (the X11 desktop, or the headless one tests use) does for the framework.
// The framework keeps one cairo image surface per top-level window and paints every window
// into it; the presenter only shows those pixels, turns native input into InputEvents and
// hands them to CWinApp::DispatchInput, the framework's single input entry point.

using NativeWindowId = std::uint64_t;

enum class CursorShape { Arrow, Wait };

enum class WindowRole {
    Frame,     // the main window: fixed size, menu bar drawn by the framework inside
    Modal,     // a modal dialog or message box, transient for its owner
    Modeless,  // a top-level modeless dialog
    Sizable,   // a window of its own beside the main window that the user may resize
};

struct NativeWindowSpec {
    std::string title;
    CRect screenRect;  // position and size of the drawn area on the desktop
    WindowRole role = WindowRole::Frame;
    NativeWindowId owner = 0;  // the owner's native window (0: none)
};

enum class InputType {
    MouseDown,
    MouseUp,
    MouseDoubleClick,  // delivered instead of the second MouseDown of a double click
    MouseMove,
    KeyDown,
    KeyUp,
    Char,              // one typed character (a Unicode code point in ch)
    Close,             // the close box or the window manager's close request
    Moved,             // the native window moved; point is its new top left on the desktop
    Expose,            // the presenter needs the window's pixels again
    ModifiersChanged,  // only the modifier state changed
    Resized,           // the user resized a Sizable window; size is its new drawn area
    MouseWheel,        // wheelSteps notches at point: positive away from the user
};

enum class MouseButton { Left, Right };

struct InputEvent {
    InputType type = InputType::MouseMove;
    CPoint point;  // mouse position relative to the window's drawn area
    MouseButton button = MouseButton::Left;
    UINT key = 0;               // VK_ code for KeyDown / KeyUp
    char32_t ch = 0;            // for Char
    bool hasModifiers = false;  // when set, modifiers replace the application's state
    ModifierState modifiers;
    CSize size;          // for Resized
    int wheelSteps = 0;  // for MouseWheel
};

class CPresenter {
  public:
    virtual ~CPresenter() = default;

    virtual NativeWindowId CreateNativeWindow(CWnd& window, const NativeWindowSpec& spec) = 0;
    virtual void DestroyNativeWindow(NativeWindowId id) = 0;
    virtual void SetNativeTitle(NativeWindowId id, const std::string& title) = 0;
    // Size and position change together; a window's size stays fixed for the user (but for a
    // Sizable window, whose new size the presenter reports as Resized input). When the
    // size changes, the surface presented before is already gone: forget it; the next Present
    // (before the next PumpEvents) brings the new one.
    virtual void SetNativeBounds(NativeWindowId id, const CRect& screenRect) = 0;
    virtual void ShowNativeWindow(NativeWindowId id, bool show) = 0;
    // Brings a window that is already shown in front of the others.
    virtual void RaiseNativeWindow(NativeWindowId id) = 0;
    // The window's pixels changed inside dirty (window coordinates); surface is the whole
    // window, owned by the framework and valid until the window is destroyed or resized
    // (DestroyNativeWindow, or SetNativeBounds with a new size).
    virtual void Present(NativeWindowId id, cairo_surface_t* surface, const CRect& dirty) = 0;

    virtual void SetCursor(CursorShape shape) = 0;
    virtual void Beep() = 0;
    virtual CSize GetDesktopSize() const = 0;
    // Open the help content (a file name, looked up by the viewer) on behalf of the program.
    virtual void RequestHelp(const std::string& helpFile) = 0;

    // Delivers pending native input through CWinApp::DispatchInput. With wait set and nothing
    // pending, blocks until something arrives. Returns false when no input can arrive any more
    // (the display is gone, or a headless run has nothing left to answer).
    virtual bool PumpEvents(bool wait) = 0;

    // A modal loop for the dialog starts or ends (the headless presenter records message
    // boxes and answers dialogs; the desktop one may ignore these).
    virtual void OnModalStarted(CWnd& /*dialog*/) {}
    virtual void OnModalEnded(CWnd& /*dialog*/) {}
};
