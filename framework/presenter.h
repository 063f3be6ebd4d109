#pragma once

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/keyboard_state.h"
#include "framework/types.h"

class CBitmap;
class CWnd;

// What a presenter (the X11 desktop, or the headless one tests use) does for the framework.
// The framework keeps one cairo image surface per top-level window and paints every window
// into it; the presenter only shows those pixels, turns native input into InputEvents and
// hands them to CWinApp::DispatchInput, the framework's single input entry point. An open
// drop-down list or menu is a native window of its own (role Popup), created for the control
// that owns it; its input goes to CWinApp::DispatchPopupInput.

using NativeWindowId = std::uint64_t;

enum class CursorShape { Arrow, Wait };

enum class WindowRole {
    Frame,     // the main window: fixed size, menu bar drawn by the framework inside
    Modal,     // a modal dialog or message box, transient for its owner
    Modeless,  // a top-level modeless dialog
    Sizable,   // a window of its own beside the main window that the user may resize
    Popup,     // an open drop-down list or menu: override-redirect, transient for its owner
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
    Deactivated,       // the program's windows lost the keyboard to another program
};

enum class MouseButton { Left, Right, Middle };

// The two text selections of the desktop: the clipboard (copy, cut, paste) and the primary
// selection (whatever text was selected last; the middle button pastes it).
enum class ClipboardKind { Clipboard, Primary };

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
    // The pictures the desktop shows for the window (task bar, switcher, title bar), one per
    // size; the desktop picks the size it needs.
    virtual void SetNativeIcons(NativeWindowId id, const std::vector<const CBitmap*>& icons) = 0;
    // The window's pixels changed inside dirty (window coordinates); surface is the whole
    // window, owned by the framework and valid until the window is destroyed or resized
    // (DestroyNativeWindow, or SetNativeBounds with a new size).
    virtual void Present(NativeWindowId id, cairo_surface_t* surface, const CRect& dirty) = 0;

    virtual void SetCursor(CursorShape shape) = 0;
    virtual void Beep() = 0;
    // The desktop's size in logical pixels.
    virtual CSize GetDesktopSize() const = 0;
    // The UI scale factor (framework/ui_scale.h): surfaces are this many device pixels per
    // logical pixel; every rectangle and point crossing this interface is logical.
    virtual double GetScale() const { return 1.0; }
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

    // The clock the framework's timers run on: monotonic milliseconds from any origin.
    virtual std::chrono::milliseconds Now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    // The next timer falls due at `due` on that clock (none: no timer runs). A PumpEvents that
    // waits returns, having delivered nothing, once that time has come.
    virtual void SetTimerDue(std::optional<std::chrono::milliseconds> due) = 0;

    // Text selections. OfferText makes the program the selection's owner with this text (other
    // programs asking for it get it); RequestText gets the selection's text from whichever
    // program owns it, waiting a bounded time for the answer. Nothing: no text to be had.
    virtual void OfferText(ClipboardKind kind, const std::string& utf8) = 0;
    virtual std::optional<std::string> RequestText(ClipboardKind kind) = 0;
};
